#include "program/tally_program.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "engine/tally.h"
#include "engine/tally_storage.h"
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

// The tally of the built model, written one question at a time, so that beside
// the model only one question's export and 64 KiB of text are in memory.
bool write_tally(const DocumentPieces& pieces) {
    DocumentOut out{{}, stdout, false};
    pieces.start(out, heading());
    bool empty = true;
    for (const QuestionnaireTally* tally = tally_list.head; tally && !out.failed;
         tally = tally->next) {
        const std::string name = export_name(*tally);
        pieces.questionnaire_start(out, name, empty);
        empty = false;
        bool first = true;
        for (int question = 0; question < tally_questions && !out.failed; ++question) {
            if (question_entries(*tally, question).empty()) continue;
            pieces.question(out, name, export_question(*tally, question), first);
            first = false;
        }
        pieces.questionnaire_end(out);
    }
    pieces.end(out, empty);
    write_buffered(out);
    return !out.failed && std::fflush(stdout) == 0;
}

} // namespace

int tally_program_main(int argc, char** argv) {
    const Format format = format_of(argc, argv);
    if (format == Format::none) return exit_usage; // main takes the command line apart
    start_up(false);
    build_tally(remember_template_entries);
    bool written = false;
    try {
        written = write_tally(pieces_of(format));
    } catch (const std::bad_alloc&) {
        show_out_of_memory(); // the report's own text and status
    }
    if (!written) std::fputs("Can't write standard output!\n", stderr);
    shut_down();
    platform::exit_program(written ? exit_normal : exit_error);
}
