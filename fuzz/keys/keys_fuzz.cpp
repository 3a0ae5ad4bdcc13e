// The key decoder and the line editor's key loop over any byte stream a
// terminal could send, split anywhere: every byte comes after a gap of its
// own, so that the waits for the rest of a sequence, a character or a paste
// end both ways. The reader must never say that the terminal is gone while
// bytes remain, never wait for ever with bytes pending, and hand out every key
// within a bounded number of reads; the template field the keys are typed into
// must end up holding only characters it accepts, and the program must not end.
// The first byte picks the character set and the escape wait, the next two the
// field's text; the rest are pairs of a gap and a byte.
#include "fuzz/fuzz_support.h"

#include "engine/catalogue.h"
#include "msgfile/mcv_writer.h"
#include "msgfile/message_file.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "program/program.h"
#include "screens/template_editor.h"
#include "widgets/line_editor.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t size_cap = 4096;
constexpr int gaps_ms[4] = {0, 40, 150, 1500};

const std::uint8_t* bytes = nullptr;
std::size_t byte_count = 0, next_byte = 0;
int waited_ms = 0;
platform::KeyInput input;

// The terminal: the next byte once its gap has passed within the wait.
int scripted_byte(int timeout_ms) {
    if (timeout_ms < 0 && input.count != 0) finding("a wait for ever with bytes pending");
    if (next_byte == byte_count)
        return timeout_ms < 0 ? platform::byte_gone : platform::byte_timeout;
    const int gap = gaps_ms[bytes[next_byte] & 3];
    if (timeout_ms >= 0 && gap - waited_ms > timeout_ms) {
        waited_ms += timeout_ms;
        return platform::byte_timeout;
    }
    waited_ms = 0;
    const int byte = bytes[next_byte + 1];
    next_byte += 2;
    return byte;
}

// Ten questionnaires of twenty questions (the reader takes no empty message).
std::string message_file_bytes() {
    McvContents contents;
    contents.messages.resize(214, std::vector<std::string>{"What did you eat?"});
    contents.messages[0][0] = "qorpolls";
    for (int slot = 0; slot < 10; ++slot)
        contents.messages[4 + slot][0] = "LUNCH" + std::to_string(slot);
    return mcv_file_bytes(contents);
}

platform::ByteCharset latin1() {
    platform::ByteCharset charset;
    charset.utf8 = false;
    for (int byte = 0x80; byte < 0x100; ++byte) charset.high[byte - 0x80] = byte;
    return charset;
}

// Every key the stream gives, queued for the editor.
void read_all_keys(std::uint8_t settings) {
    input = platform::KeyInput{};
    if (settings & 1) input.state.charset = latin1();
    input.escape_wait_ms = (settings & 2) ? 0 : 100;
    // Each key takes at least one byte; a paste that pauses costs one read more.
    for (std::size_t keys = 0;; ++keys) {
        if (keys > byte_count) finding("more keys than bytes");
        const int key = platform::next_key(input, scripted_byte);
        if (key == platform::key_gone) break;
        if (key < 0 || key > 0xFFFF) finding("a key out of range");
        platform::queue_key(static_cast<std::uint16_t>(key));
    }
    if (next_byte != byte_count) finding("the terminal said gone with bytes left");
    if (input.count != 0) finding("bytes left undecoded");
}

void edit_field(const std::uint8_t* data) {
    polls_message_file = inimsg("qorpolls.mcv");
    load_catalogue();
    current_index = 0;
    current_question = 0;
    if (!next_question()) return;
    char* field = template_field(current_index, current_question);
    const std::size_t preset = data[0] % template_field_size;
    std::memset(field, 'a' + data[1] % 26, preset);
    field[preset] = 0;
    line_edit(6, 21, template_field_size, field, template_key_filter);
    for (const char* c = field; *c != '\0'; ++c)
        if (*c < 32 || *c > 126) finding("a character the field does not accept");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > size_cap) return 0;
    start_fuzzing();
    static const std::string message_file = message_file_bytes();
    put_file("qorpolls.mcv", message_file);
    bytes = data + 3;
    byte_count = (size - 3) & ~std::size_t{1};
    next_byte = 0;
    waited_ms = 0;
    begin_run();
    const int status = run_status([&] {
        read_all_keys(data[0]);
        edit_field(data + 1);
    });
    platform::clear_queued_keys();
    end_run();
    if (status != -1) finding("the program ended");
    return 0;
}
