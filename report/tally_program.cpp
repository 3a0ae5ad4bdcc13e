/*
 * Writes the tally to standard output in the one form that the command line names. The option is
 * checked before start_up, so a wrong command line returns with nothing to shut down. build_tally
 * gets remember_template_entries as a callback, since the export needs the entry counts it notes
 * to mark patterns.
 */
#include "report/tally_program.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "platform/program_exit.h"
#include "report/html_page.h"
#include "report/program.h"
#include "report/tally_export.h"

namespace {

enum class Format { json, csv, html, none };

Format format_of(int argc, char** argv) {
    if (argc != 2) return Format::none;
    const std::string option = argv[1];
    if (option == "--json") return Format::json;
    if (option == "--csv") return Format::csv;
    if (option == "--html") return Format::html;
    return Format::none;
}

std::string document(Format format) {
    std::vector<ExportQuestionnaire> tally = export_tally();
    if (format == Format::json) return json_document(tally);
    if (format == Format::csv) return csv_document(tally);
    return html_page(tally);
}

bool write_out(const std::string& text) {
    // fwrite may only fill the buffer, so a full disk can first show up in fflush; both must
    // succeed.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

} // namespace

int tally_program_main(int argc, char** argv) {
    const Format format = format_of(argc, argv);
    if (format == Format::none) return exit_usage; // main takes the command line apart
    start_up(false);
    build_tally(remember_template_entries);
    const bool written = write_out(document(format));
    // The message goes to stderr to keep it out of the exported document.
    if (!written) std::fputs("Can't write standard output!\n", stderr);
    shut_down();
    platform::exit_program(written ? exit_normal : exit_error);
}
