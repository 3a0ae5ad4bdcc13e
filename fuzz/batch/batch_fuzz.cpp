// The batch report road over an arbitrary responses file and template file: the
// input is the responses file, then "~~~~\n" and the template file when it has one.
#include "fuzz/fuzz_support.h"

#include "platform/files.h"
#include "report/catalogue.h"
#include "report/program.h"
#include "report/report_writer.h"
#include "report/response_reader.h"

#include <string>
#include <string_view>

namespace {

constexpr std::size_t size_cap = 16384;
constexpr std::string_view separator = "~~~~\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > size_cap) return 0;
    start_fuzzing();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find(separator);
    put_file("qorprsps.txt", std::string(input.substr(0, cut)));
    if (cut != std::string_view::npos)
        put_file("QORPLRPT.SPC", std::string(input.substr(cut + separator.size())));
    begin_road();
    const int status = road_status(generate_report);
    // A report is either complete and in place, or the run failed; no temporary
    // file survives the program's way out.
    if (status == -1 && !file_exists("QORPLRPT.TXT")) finding("report missing after a run");
    platform::remove_pending_temporary_files();
    if (temporary_file_left()) finding("temporary file left behind");
    end_road();
    return 0;
}
