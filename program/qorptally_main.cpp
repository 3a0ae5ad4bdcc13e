// qorptally's command line: one output format, or --help (-h) or --version; a
// command line it does not take is named on standard error with a hint, in the
// GNU way, and ends with status 2.
#include <cstdio>
#include <cstring>

#include "platform/exit_status.h"
#include "platform/version.h"
#include "program/tally_program.h"

namespace {

constexpr const char* help_text =
    "Usage: qorptally --json | --csv | --csv-raw | --html\n"
    "       qorptally --help | -h | --version\n"
    "\n"
    "Run in a board's directory: reads the board as \"qorplrpt -R\" does and writes\n"
    "the tally of every questionnaire to standard output, without writing\n"
    "QORPLRPT.TXT.\n"
    "\n"
    "  --json     one JSON document (the schema is in the README)\n"
    "  --csv      CSV (RFC 4180), a heading row and one row per pattern or answer; a\n"
    "             cell that begins with = + - @ TAB or CR gets a leading ' so that a\n"
    "             spreadsheet does not run it as a formula\n"
    "  --csv-raw  the same CSV with every cell as it is\n"
    "  --html     one self-contained web page with a bar chart per question\n"
    "  -h, --help this text\n"
    "  --version  the version\n"
    "\n"
    "Files, in the current directory (names in any letter case):\n"
    "  qorpolls.mcv   read: questionnaire names and question texts (required)\n"
    "  bbskrel.mcv    read if present: the colour option, as for qorplrpt\n"
    "  QORPLRPT.SPC   read if present: the answer patterns\n"
    "  qorprsps.txt   read: the responses (required)\n"
    "  CATASTRO.TXT   appended to by a fatal error\n"
    "\n"
    "Exit status: 0 written, 1 an error of the report's files or of standard output\n"
    "(its text on standard error), 2 a wrong command line, 90 or 80 a fatal error\n"
    "(see CATASTRO.TXT).\n";

// format_of in tally_program.cpp compares with the same spellings. A format added here alone would
// pass is_format and then end with exit_usage and no message.
constexpr const char* formats[] = {"--json", "--csv", "--csv-raw", "--html"};

// The comparison is exact, letter case included: "--JSON" is not a format.
bool is_format(const char* option) {
    for (const char* format : formats) {
        if (std::strcmp(option, format) == 0) return true;
    }
    return false;
}

// Prints the text to standard output; status 1 when it cannot be written.
int print(const char* text) {
    // fputs may only fill the buffer, so a full disk can show first at the flush. Without fflush
    // here the status could be 0 for text that was never written.
    const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    if (!written) std::perror("qorptally: write error");
    return written ? exit_normal : exit_error;
}

// The tests go from the argument count to the argument itself, so argv[1] is read only when there
// is exactly one. With "--json --csv" the second option is the one named.
int wrong_command_line(int argc, char** argv) {
    if (argc < 2)
        std::fputs("qorptally: no output format given (--json, --csv, --csv-raw or --html)\n",
                   stderr);
    else if (argc > 2)
        std::fprintf(stderr, "qorptally: one option only; '%s' is one too many\n", argv[2]);
    else if (argv[1][0] == '-')
        std::fprintf(stderr, "qorptally: unrecognized option '%s'\n", argv[1]);
    else
        std::fprintf(stderr, "qorptally: extra operand '%s'\n", argv[1]);
    std::fputs("Try 'qorptally --help' for more information.\n", stderr);
    return exit_usage;
}

} // namespace

int main(int argc, char** argv) {
    // Only a lone argument is taken as an option: "--help --csv" prints no help and ends as a
    // wrong command line.
    const char* option = argc == 2 ? argv[1] : "";
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0)
        return print(help_text);
    if (std::strcmp(option, "--version") == 0) {
        char text[64];
        // "qorptally (qorplrpt) 1.0.0" and its line feed take 27 of the 64 bytes; snprintf would
        // cut a longer text.
        std::snprintf(text, sizeof text, "qorptally (%s) %s\n", package_name, package_version);
        return print(text);
    }
    // Checked before tally_program_main, whose start_up already opens the board's files; a wrong
    // command line must end before that, with its message.
    if (!is_format(option)) return wrong_command_line(argc, argv);
    return tally_program_main(argc, argv);
}
