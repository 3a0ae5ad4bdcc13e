// The message file reader over arbitrary file bytes: the first six bytes are three
// message numbers to read, the rest is the file.
#include "fuzz/fuzz_support.h"

#include "msgfile/message_file.h"

#include <cstring>

namespace {

constexpr std::size_t size_cap = 8192;
constexpr std::size_t buffer_size = 2048; // as start_fuzzing reserves it

void check_terminated(const char* text) {
    if (strnlen(text, buffer_size + 1) > buffer_size) finding("message text not terminated");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6 || size > size_cap) return 0;
    start_fuzzing();
    std::int16_t numbers[3];
    std::memcpy(numbers, data, sizeof numbers);
    put_file("fuzz.mcv", data + 6, size - 6);
    begin_run();
    run_status([&] {
        MessageFile* file = inimsg("fuzz.mcv");
        for (std::int16_t n : numbers) {
            check_terminated(read_message(n));
            check_terminated(read_message_text(n));
            last_message_tag();
        }
        close_message_file(file);
    });
    end_run();
    return 0;
}
