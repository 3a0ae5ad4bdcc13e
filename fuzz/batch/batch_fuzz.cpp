// The batch report path over an arbitrary responses file and template file, with
// the tally model checked against the tests' plain reference of the path. The
// input is one byte that picks the size of the blocks the responses file is read
// in (tiny blocks take small files down the multi-block path, with the prefetch
// and two counting threads, whatever processors the machine has), the responses
// file, then "~~~~\n" and the template file when it has one.
#include "fuzz/fuzz_support.h"

#include "engine/answer_counter.h"
#include "engine/backward_file.h"
#include "engine/response_reader.h"
#include "outputs/report_writer.h"
#include "platform/files.h"
#include "program/program.h"
#include "screens/status_windows.h"
#include "support/reference_tally.h"
#include "support/tally_text.h"

#include <string>
#include <string_view>

namespace {

constexpr std::size_t size_cap = 16384;
constexpr std::string_view separator = "~~~~\n";

// 0: the production size; 1 to 127 bytes; 64 to 8192 bytes in steps of 64.
std::int64_t block_size_of(std::uint8_t byte) {
    return byte < 128 ? byte : (byte - 127) * 64;
}

// The model as the template file left it, where the reference starts from.
ReferenceTally* noted_templates;
bool templates_noted;

void note_templates() {
    *noted_templates = reference_of_model();
    templates_noted = true;
}

// The model as the program counted the responses file, and whether it found the
// file sound, against the reference.
void check_against_reference(const ReferenceTally& templates, const std::string& responses,
                             bool sound) {
    ReferenceTally reference = templates;
    if (reference_read_responses(reference, responses) != sound)
        finding("the program and the reference disagree on whether the responses file is sound");
    if (model_text() != reference_text(reference))
        finding("the tally model differs from the reference's");
}

// Runs generate_report's steps with the check after the tally is built; a tally
// that a bad line ended is checked too. The reference's records are gone before
// end_run, which releases whatever the run allocated.
int run_checked_report(const std::string& responses) {
    ReferenceTally templates;
    noted_templates = &templates;
    templates_noted = false;
    bool tally_built = false;
    const int status = run_status([&] {
        build_tally(note_templates);
        tally_built = true;
        check_against_reference(templates, responses, true);
        show_generating_window();
        write_report();
    });
    if (templates_noted && !tally_built) check_against_reference(templates, responses, false);
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > size_cap) return 0;
    start_fuzzing();
    set_batch_block_size_for_tests(block_size_of(data[0]));
    set_counting_threads_for_tests(2);
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = input.find(separator);
    const std::string responses(input.substr(0, cut));
    put_file("qorprsps.txt", responses);
    if (cut != std::string_view::npos)
        put_file("QORPLRPT.SPC", std::string(input.substr(cut + separator.size())));
    begin_run();
    const int status = run_checked_report(responses);
    // A report is either complete and in place, or the run failed; no temporary
    // file survives the program's way out.
    if (status == -1 && !file_exists("QORPLRPT.TXT")) finding("report missing after a run");
    platform::remove_pending_temporary_files();
    if (temporary_file_left()) finding("temporary file left behind");
    end_run();
    return 0;
}
