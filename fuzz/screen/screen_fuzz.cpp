// Formatted output with escape sequences over arbitrary text, windows and scroll
// regions. The input is a list of commands; each takes its operands from the
// bytes after it.
#include "fuzz/fuzz_support.h"

#include "console/screen_output.h"
#include "console/video.h"
#include "console/windows.h"

#include <cstring>
#include <string>

namespace {

// Plays the input as a script of console calls. Input is a cursor over the bytes, and run_commands
// spends one byte on choosing a call and further bytes on its operands. Every command consumes at
// least its own byte, so the loop ends.
constexpr std::size_t size_cap = 4096;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool more() const { return at < size; }
    // Past the end this yields 0, so a last command cut short still runs, with zeros for the
    // operands it lacks.
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t word() {
        // A statement of its own fixes the order of the two reads, which the operands of | would
        // not: bytes 0x34, 0x12 give 0x1234.
        std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    // The text up to the next NUL or the end.
    std::string text() {
        std::string out;
        while (at < size && data[at] != 0) out += static_cast<char>(data[at++]);
        // Steps over the NUL; at the end of the input this leaves at one past size, which the <
        // tests still take as finished.
        ++at;
        return out;
    }
};

void run_commands(Input& in) {
    set_ansi_mode(1);
    while (in.more()) {
        switch (in.byte() % 8) {
        case 0: {
            std::uint16_t left = in.word(), top = in.word(), right = in.word();
            std::uint16_t bottom = in.word();
            set_window(left, top, right, bottom, in.byte() & 1);
            break;
        }
        case 1:
            restore_window();
            break;
        case 2: {
            std::uint16_t column = in.word();
            move_cursor(column, in.word());
            break;
        }
        case 3:
            set_attribute(in.word());
            break;
        case 4:
            set_ansi_mode(in.byte() & 1);
            break;
        case 5:
            screen_printf("%d %u %x %c", static_cast<int>(static_cast<std::int16_t>(in.word())),
                          static_cast<unsigned>(in.word()), static_cast<unsigned>(in.word()),
                          static_cast<int>(in.byte()));
            break;
        case 6: {
            char field[81] = {};
            std::string text = in.text();
            // Copies at most 80 bytes into 81 zeroed ones, so a longer text is cut and still
            // terminated.
            std::strncpy(field, text.c_str(), 80);
            pad_with_blanks(field, 1 + in.byte() % 81);
            screen_printf("%s", field);
            break;
        }
        default:
            screen_printf("%s", in.text().c_str());
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > size_cap) return 0;
    start_fuzzing();
    Input in{data, size};
    begin_run();
    run_status([&] { run_commands(in); });
    end_run();
    return 0;
}
