// Writing compiled message files (.MCV).
#include "msgfile/mcv_writer.h"

#include "platform/files.h"

#include <cstdint>

namespace {

// Builds the whole message file in memory, then puts it in place of the target. mcv_file_bytes
// runs the appenders in file order and notes the size of the output before each section, because
// the trailer records where the sections start. The texts come first in an empty string, so the
// offsets noted for them are also file positions. Numbers are written byte by byte, lowest first,
// whatever the byte order of the host.
void append_little_endian(std::string& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The shared empty string stands in for a language the message lacks; being static, it outlives
// the returned reference.
const std::string& text_of(const McvContents& contents, std::size_t n, int language) {
    static const std::string empty;
    const std::vector<std::string>& texts = contents.messages[n];
    return static_cast<std::size_t>(language) < texts.size() ? texts[language] : empty;
}

// A count of 0 still stores the first text of each message, though the trailer records the count
// as given.
int stored_languages(const McvContents& contents) {
    return contents.languages > 1 ? contents.languages : 1;
}

// The texts of every message, each language after the other; returns where
// each message starts, and where the last one ends.
std::vector<std::uint32_t> append_texts(std::string& out, const McvContents& contents) {
    const int languages = stored_languages(contents);
    std::vector<std::uint32_t> positions;
    for (std::size_t n = 0; n < contents.messages.size(); ++n) {
        positions.push_back(static_cast<std::uint32_t>(out.size()));
        for (int k = 0; k < languages; ++k) out += text_of(contents, n, k);
    }
    // The extra end position lets a reader of a single-language file get each length by
    // subtraction: texts of 3 and 5 bytes give 0, 3, 8.
    positions.push_back(static_cast<std::uint32_t>(out.size()));
    return positions;
}

// The names of the languages, each ended by a NUL.
void append_language_list(std::string& out, const McvContents& contents) {
    for (int k = 0; k < contents.languages; ++k) {
        out += "LANGUAGE " + std::to_string(k);
        out.push_back('\0');
    }
}

// With several languages, the length of every text, in the order of the texts.
void append_length_table(std::string& out, const McvContents& contents) {
    // With one language the positions already give the lengths, so the section stays empty and
    // starts where the pointer array does.
    if (contents.languages <= 1) return;
    for (std::size_t n = 0; n < contents.messages.size(); ++n)
        for (int k = 0; k < contents.languages; ++k)
            append_little_endian(out, static_cast<std::uint32_t>(text_of(contents, n, k).size()),
                                 2);
}

// Where the sections start, the number of languages and of messages.
void append_trailer(std::string& out, const McvContents& contents, std::uint32_t language_list,
                    std::uint32_t length_table, std::uint32_t pointer_array) {
    // Order and widths must match load_variables, which reads these fields from the last 16 bytes
    // of the file.
    append_little_endian(out, language_list, 4);
    append_little_endian(out, length_table, 4);
    append_little_endian(out, pointer_array, 4);
    append_little_endian(out, static_cast<std::uint32_t>(contents.languages), 2);
    append_little_endian(out, static_cast<std::uint32_t>(contents.messages.size()), 2);
}

} // namespace

std::string mcv_file_bytes(const McvContents& contents) {
    std::string out;
    const std::vector<std::uint32_t> positions = append_texts(out, contents);
    // For one language and texts of 3 and 5 bytes this is 8; the 11-byte name puts both later
    // sections at 19, and three pointers and the trailer end the file at 47.
    const auto language_list = static_cast<std::uint32_t>(out.size());
    append_language_list(out, contents);
    const auto length_table = static_cast<std::uint32_t>(out.size());
    append_length_table(out, contents);
    const auto pointer_array = static_cast<std::uint32_t>(out.size());
    for (std::uint32_t position : positions) append_little_endian(out, position, 4);
    append_trailer(out, contents, language_list, length_table, pointer_array);
    return out;
}

bool write_mcv_file(const char* path, const McvContents& contents) {
    std::string bytes = mcv_file_bytes(contents);
    platform::Replacement replacement;
    if (!platform::begin_replacement(path, replacement)) return false;
    if (!platform::write_replacement(replacement, bytes.data(), bytes.size())) {
        // Once begun, a replacement is either abandoned here or handed to the commit, whose result
        // is the caller's answer.
        platform::abandon_replacement(replacement);
        return false;
    }
    return platform::commit_replacement(replacement);
}
