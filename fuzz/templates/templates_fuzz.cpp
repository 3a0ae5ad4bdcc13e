// The template loaders over an arbitrary template file: the start-up loader into
// the template table (with the catalogue of a sample message file), the report
// time loader into the tally model, and the table written back and read again.
#include "fuzz/fuzz_support.h"

#include "engine/catalogue.h"
#include "msgfile/message_file.h"
#include "program/program.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t size_cap = 16384;

std::vector<char> table_copy() {
    std::size_t bytes = static_cast<std::size_t>(catalogue.count) * questions_per_questionnaire *
                        template_field_size;
    return {template_table, template_table + bytes};
}

void load_save_reload() {
    polls_message_file = inimsg("qorpolls.mcv");
    load_catalogue();
    const std::vector<char> loaded = table_copy();
    for (std::size_t field = 0; field < loaded.size(); field += template_field_size)
        if (std::memchr(loaded.data() + field, 0, template_field_size) == nullptr)
            finding("template field not terminated");
    if (!save_template_file()) finding("template file not saved");
    std::memset(template_table, 0, loaded.size());
    catalogue.count = 0;
    load_catalogue();
    if (table_copy() != loaded) finding("template table changed by saving and reading it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > size_cap) return 0;
    start_fuzzing();
    static const std::string message_file = sample_message_file();
    put_file("qorpolls.mcv", message_file);
    put_file("QORPLRPT.SPC", data, size);
    begin_run();
    run_status(load_save_reload);
    end_run();

    put_file("qorpolls.mcv", message_file);
    put_file("QORPLRPT.SPC", data, size);
    begin_run();
    run_status(load_template_tallies);
    end_run();
    return 0;
}
