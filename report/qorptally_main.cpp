/*
 * Passes the command line on and returns tally_program_main's status.
 */
#include "report/tally_program.h"

int main(int argc, char** argv) {
    return tally_program_main(argc, argv);
}
