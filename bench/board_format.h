// What make_board writes and run_bench relies on.
#pragma once

// Raise when the generated boards change, so that cached boards are made again.
constexpr int board_format_version = 1;

// The summary file in every board directory, written last: its presence means
// the board is complete.
constexpr const char* board_summary_name = "board.txt";
