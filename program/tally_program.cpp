#include "program/tally_program.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "engine/engine_reports.h"
#include "outputs/html_page.h"
#include "outputs/tally_export.h"
#include "platform/exit_status.h"
#include "platform/program_exit.h"
#include "program/program.h"
#include "support/date_time.h"

namespace {

enum class Format { json, csv, csv_raw, html, none };

Format format_of(int argc, char** argv) {
    if (argc != 2) return Format::none;
    const std::string option = argv[1];
    if (option == "--json") return Format::json;
    if (option == "--csv") return Format::csv;
    if (option == "--csv-raw") return Format::csv_raw;
    if (option == "--html") return Format::html;
    return Format::none;
}

const DocumentPieces& pieces_of(Format format) {
    if (format == Format::json) return json_pieces;
    if (format == Format::csv) return csv_pieces;
    if (format == Format::csv_raw) return csv_raw_pieces;
    return html_pieces;
}

// The board's directory name, with any control byte as '?', and the date and
// time as the report's title line gives them.
DocumentHeading heading() {
    std::error_code error;
    std::string board = std::filesystem::current_path(error).filename().string();
    for (char& c : board)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    std::string date = date_text(packed_date_today());
    return {board, date + " " + std::string(time_text(packed_time_now()), 5)};
}

// The tally of the built model on standard output.
bool write_tally(const DocumentPieces& pieces) {
    DocumentOut out{{}, stdout, false};
    write_document(pieces, heading(), out);
    write_buffered(out);
    return !out.failed && std::fflush(stdout) == 0;
}

} // namespace

int tally_program_main(int argc, char** argv) {
    const Format format = format_of(argc, argv);
    if (format == Format::none) return exit_usage; // main takes the command line apart
    start_up(false);
    // No screen to show progress on; a failure ends the run with the report's
    // text on standard error and its status.
    install_engine_reports({nullptr, fail_in_error_window});
    build_tally(remember_template_entries);
    bool written = false;
    try {
        written = write_tally(pieces_of(format));
    } catch (const std::bad_alloc&) {
        report_out_of_memory(); // the report's own text and status
    }
    if (!written) std::fputs("Can't write standard output!\n", stderr);
    shut_down();
    platform::exit_program(written ? exit_normal : exit_error);
}
