#include "report/tally_program.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "platform/exit_status.h"
#include "platform/program_exit.h"
#include "report/html_page.h"
#include "report/program.h"
#include "report/tally.h"
#include "report/tally_export.h"
#include "report/tally_storage.h"
#include "support/date_time.h"

namespace {

constexpr const char* usage_text =
    "Usage: qorptally --json | --csv | --csv-raw | --html\n"
    "       qorptally --help\n"
    "\n"
    "Run in a board's directory: reads qorpolls.mcv, QORPLRPT.SPC and qorprsps.txt\n"
    "as \"qorplrpt -R\" does and writes the tally of every questionnaire to standard\n"
    "output, without writing QORPLRPT.TXT.\n"
    "\n"
    "  --json   one JSON document (the schema is in the README)\n"
    "  --csv    CSV (RFC 4180), a heading row and one row per pattern or answer; a\n"
    "           cell that begins with = + - @ TAB or CR gets a leading ' so that a\n"
    "           spreadsheet does not run it as a formula\n"
    "  --csv-raw  the same CSV with every cell as it is\n"
    "  --html   one self-contained web page with a bar chart per question\n"
    "  --help   this text\n"
    "\n"
    "Exit status: 0 written, 1 an error of the report's files (its text on standard\n"
    "error), 2 a wrong command line, 90 or 80 a fatal error (see CATASTRO.TXT).\n";

enum class Format { json, csv, csv_raw, html, help, none };

Format format_of(int argc, char** argv) {
    if (argc != 2) return Format::none;
    const std::string option = argv[1];
    if (option == "--json") return Format::json;
    if (option == "--csv") return Format::csv;
    if (option == "--csv-raw") return Format::csv_raw;
    if (option == "--html") return Format::html;
    if (option == "--help") return Format::help;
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

bool write_out(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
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
            if (tally->answer_head[question] == nullptr) continue;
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
    if (format == Format::help) return write_out(usage_text) ? exit_normal : exit_error;
    if (format == Format::none) {
        std::fputs(usage_text, stderr);
        return exit_usage;
    }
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
