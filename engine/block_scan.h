// The scan of a block of the responses file: where its line feeds are, and
// whether its lines can be counted where they stand.
#pragma once

#include "engine/block_prefetch.h"

// Finds the block's line feeds and whether any line lying whole in it needs a
// change but its final CR (a CR as last byte counts as one); lists no line users.
void scan_block(FileBlock& block);

// scan_block, then the block's line users (LineUser): the scan of a block of the
// responses file on its way to the reader.
void scan_response_block(FileBlock& block);
