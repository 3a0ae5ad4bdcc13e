// The tally as one self-contained web page: no scripts, nothing fetched, the
// style inline. The title names the board's directory and when the page was
// made. For every question an SVG bar chart shows the most counted entries and
// one bar for all the others, with a table of every entry and all five columns
// below it (folded away when long), both the most counted first. Every text is
// escaped, so that any bytes in an answer show as text; labels keep their
// blanks and end in an ellipsis when long, the whole text in their tooltip; the
// layout fits the width of a phone.
#pragma once

#include <string>

#include "outputs/tally_export.h"

extern const DocumentPieces html_pieces;
