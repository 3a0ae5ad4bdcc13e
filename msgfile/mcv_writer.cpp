// Writing compiled message files (.MCV).
#include "msgfile/mcv_writer.h"

#include "platform/files.h"

#include <cstdint>

namespace {

void append_little_endian(std::string& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

const std::string& text_of(const McvContents& contents, std::size_t n, int language) {
    static const std::string empty;
    const std::vector<std::string>& texts = contents.messages[n];
    return static_cast<std::size_t>(language) < texts.size() ? texts[language] : empty;
}

int stored_languages(const McvContents& contents) {
    return contents.languages > 1 ? contents.languages : 1;
}

} // namespace

std::string mcv_file_bytes(const McvContents& contents) {
    const std::size_t count = contents.messages.size();
    const int languages = stored_languages(contents);
    std::string out;
    std::vector<std::uint32_t> positions;
    for (std::size_t n = 0; n < count; ++n) {
        positions.push_back(static_cast<std::uint32_t>(out.size()));
        for (int k = 0; k < languages; ++k) out += text_of(contents, n, k);
    }
    positions.push_back(static_cast<std::uint32_t>(out.size()));

    const auto language_list = static_cast<std::uint32_t>(out.size());
    for (int k = 0; k < contents.languages; ++k) {
        out += "LANGUAGE " + std::to_string(k);
        out.push_back('\0');
    }
    const auto length_table = static_cast<std::uint32_t>(out.size());
    if (contents.languages > 1) {
        for (std::size_t n = 0; n < count; ++n) {
            for (int k = 0; k < languages; ++k) {
                append_little_endian(out,
                                     static_cast<std::uint32_t>(text_of(contents, n, k).size()), 2);
            }
        }
    }
    const auto pointer_array = static_cast<std::uint32_t>(out.size());
    for (std::uint32_t position : positions) append_little_endian(out, position, 4);

    append_little_endian(out, language_list, 4);
    append_little_endian(out, length_table, 4);
    append_little_endian(out, pointer_array, 4);
    append_little_endian(out, static_cast<std::uint32_t>(contents.languages), 2);
    append_little_endian(out, static_cast<std::uint32_t>(count), 2);
    return out;
}

bool write_mcv_file(const char* path, const McvContents& contents) {
    std::string bytes = mcv_file_bytes(contents);
    platform::Replacement replacement;
    if (!platform::begin_replacement(path, replacement)) return false;
    if (!platform::write_replacement(replacement, bytes.data(), bytes.size())) {
        platform::abandon_replacement(replacement);
        return false;
    }
    return platform::commit_replacement(replacement);
}
