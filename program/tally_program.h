// qorptally: the report's numbers for other programs. It reads the board in the
// current directory as "qorplrpt -R" does (the same files, rules, error texts
// and exit statuses) and writes the tally to standard output as JSON, CSV or a
// web page, never the report file and never on the screen.
#pragma once

int tally_program_main(int argc, char** argv);
