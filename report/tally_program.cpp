#include "report/tally_program.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "report/html_page.h"
#include "report/program.h"
#include "report/tally_export.h"
#include "platform/exit_status.h"

namespace {

constexpr const char* usage_text =
    "Usage: qorptally --json | --csv | --html\n"
    "       qorptally --help\n"
    "\n"
    "Run in a board's directory: reads qorpolls.mcv, QORPLRPT.SPC and qorprsps.txt\n"
    "as \"qorplrpt -R\" does and writes the tally of every questionnaire to standard\n"
    "output, without writing QORPLRPT.TXT.\n"
    "\n"
    "  --json   one JSON document (the schema is in the README)\n"
    "  --csv    CSV (RFC 4180), a heading row and one row per pattern or answer\n"
    "  --html   one self-contained web page with a bar chart per question\n"
    "  --help   this text\n"
    "\n"
    "Exit status: 0 written, 1 an error of the report's files (its text on standard\n"
    "error), 2 a wrong command line, 90 or 80 a fatal error (see CATASTRO.TXT).\n";

enum class Format { json, csv, html, help, none };

Format format_of(int argc, char** argv) {
    if (argc != 2) return Format::none;
    const std::string option = argv[1];
    if (option == "--json") return Format::json;
    if (option == "--csv") return Format::csv;
    if (option == "--html") return Format::html;
    if (option == "--help") return Format::help;
    return Format::none;
}

std::string document(Format format) {
    std::vector<ExportQuestionnaire> tally = export_tally();
    if (format == Format::json) return json_document(tally);
    if (format == Format::csv) return csv_document(tally);
    return html_page(tally);
}

bool write_out(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

} // namespace

int tally_program_main(int argc, char** argv) {
    const Format format = format_of(argc, argv);
    if (format == Format::help) return write_out(usage_text) ? exit_normal : exit_error;
    if (format == Format::none) {
        std::fputs(usage_text, stderr);
        return exit_usage;
    }
    start_up(false);
    build_tally(remember_template_entries);
    const bool written = write_out(document(format));
    if (!written) std::fputs("Can't write standard output!\n", stderr);
    shut_down();
    platform::exit_program(written ? exit_normal : exit_error);
}
