// The selection menu and the line editor over arbitrary key sequences, with the
// template editor's key callback (which may open the help window and move between
// questions). The first byte picks the path, the next bytes its geometry, the rest
// are the keys, two bytes each.
#include "fuzz/fuzz_support.h"

#include "engine/catalogue.h"
#include "msgfile/message_file.h"
#include "platform/keyboard.h"
#include "program/program.h"
#include "screens/template_editor.h"
#include "widgets/line_editor.h"
#include "widgets/selection_menu.h"

#include <cstring>
#include <string>

namespace {

// Drives three interactive paths from queued keys: the menu, the line editor on one template
// field, and the whole template editor. The entry point strips the path byte, and each path then
// leaves six bytes for geometry and queues the rest before it calls the widget. The menu path
// checks the returned index and the line editor path the field's terminator.
constexpr std::size_t size_cap = 2048;

const char* const menu_items[] = {"LUNCH", "Survey", "colour", "Apples", "apricots", "Banana",
                                  "berry", "  Cut",  "",       "zz",     "Zulu",     "LUNCHES"};

void queue_input_keys(const std::uint8_t* data, std::size_t size) {
    // Keys are stored low byte first, so bytes 13, 0 queue Enter; an odd byte at the end is
    // dropped.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        platform::queue_key(static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8)));
}

void run_menu(const std::uint8_t* data, std::size_t size) {
    // Gives 1 to 12, the number of entries in menu_items.
    const std::int16_t count = static_cast<std::int16_t>(1 + data[0] % 12);
    const std::int16_t left = data[1] % 70, top = data[2] % 20;
    // Keeps right between left + 2 and 79: with left 69 the remainder is 0 to 8, so right is 71 to
    // 79.
    const std::int16_t right = static_cast<std::int16_t>(left + 2 + data[3] % (78 - left));
    const std::int16_t bottom = static_cast<std::int16_t>(top + data[4] % (25 - top));
    const bool escape_allowed = data[5] & 1;
    queue_input_keys(data + 6, size - 6);
    // Without ESC the menu ends only with Enter.
    if (!escape_allowed) platform::queue_key(13);
    const std::int16_t chosen =
        menu_select(count, menu_items, left, top, right, bottom, escape_allowed);
    if (chosen != MENU_ESCAPED && (chosen < 0 || chosen >= count))
        finding("menu result out of range");
}

void run_line_editor(const std::uint8_t* data, std::size_t size) {
    polls_message_file = inimsg("qorpolls.mcv");
    load_catalogue();
    // Needs the loaded catalogue, whose count is the divisor.
    current_index = static_cast<std::int16_t>(data[0] % catalogue.count);
    current_question = 0;
    if (!next_question()) return;
    char* field = template_field(current_index, current_question);
    // At most template_field_size - 1, which leaves room for the NUL written after the preset
    // letters.
    const std::size_t preset = data[1] % template_field_size;
    std::memset(field, 'a' + data[2] % 26, preset);
    field[preset] = 0;
    const std::int16_t width = static_cast<std::int16_t>(1 + data[3] % template_field_size);
    queue_input_keys(data + 6, size - 6);
    line_edit(static_cast<std::int16_t>(data[4] % 80), static_cast<std::int16_t>(data[5] % 25),
              width, field, template_key_filter);
    // Looks at the field where editing began, even if the key callback has moved to another
    // question.
    if (std::memchr(field, 0, template_field_size) == nullptr) finding("field not terminated");
}

void run_template_editor(const std::uint8_t* data, std::size_t size) {
    polls_message_file = inimsg("qorpolls.mcv");
    load_catalogue();
    queue_input_keys(data + 6, size - 6);
    configure_templates();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One path byte and six geometry bytes are the least input; with fewer, size - 6 in the paths
    // would wrap around.
    if (size < 7 || size > size_cap) return 0;
    start_fuzzing();
    static const std::string message_file = sample_message_file();
    put_file("qorpolls.mcv", message_file);
    const std::uint8_t path = data[0] % 3;
    data += 1;
    size -= 1;
    begin_run();
    run_status([&] {
        if (path == 0)
            run_menu(data, size);
        else if (path == 1)
            run_line_editor(data, size);
        else
            run_template_editor(data, size);
    });
    end_run();
    return 0;
}
