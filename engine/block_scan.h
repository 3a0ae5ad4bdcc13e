// The scan of a block of the responses file: where its line feeds are, and
// whether its lines can be counted where they stand.
#pragma once

#include "engine/block_prefetch.h"

// Finds the block's line feeds and whether any line lying whole in it needs a
// change but its final CR (a CR as last byte counts as one).
void scan_block(FileBlock& block);
