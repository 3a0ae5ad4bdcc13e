// mcvtool: builds compiled message files (.MCV) from a plain text description and
// lists what a message file holds. The description format is in help_text.
#include "msgfile/mcv_writer.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "platform/letter_case.h"

namespace {

constexpr long max_messages = 32767;
constexpr std::size_t max_length = 65535;

const char* const help_text = R"HELP(usage: mcvtool build DESCRIPTION OUT.mcv
       mcvtool list FILE.mcv
       mcvtool --help

build  writes a compiled message file from a plain text description.
list   prints every message: its number (n, or n.k for language k when the file
       has several languages), its length in bytes and its text in double quotes
       with the terminating NUL left out; control bytes, quotes, backslashes and
       bytes above 126 are shown as escapes. A message without a terminating NUL
       is marked "(no NUL)".

Description format (one item per line):
  # comment             lines starting with '#', and blank lines, are ignored
  languages N           number of languages (default 1); before any message
  messages N            the file holds at least messages 0 to N-1
  <n> <text>            message n, language 0
  <n>.<k> <text>        message n, language k
The text is everything after the one blank that follows the number. Escapes:
\e ESC, \n LF, \r CR, \t TAB, \\ backslash, \" quote, \xHH any byte. Every
stored text ends in a NUL that counts in its length; a message that is not
listed holds the NUL only. Message numbers run from 0 to 32766.

The sample board's message file is made with:
  build/mcvtool build examples/board/qorpolls.txt examples/board/qorpolls.mcv
)HELP";

struct Description {
    int languages = 1;
    long message_count = 0;
    std::map<std::pair<long, int>, std::string> texts;
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii_lower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

bool unescape(const std::string& text, std::string& out, std::string& error) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        char c = ++i < text.size() ? text[i] : '\0';
        switch (c) {
        case 'e':
            out.push_back('\x1b');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case '\\':
        case '"':
            out.push_back(c);
            break;
        case 'x': {
            int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                error = "\\x needs two hexadecimal digits";
                return false;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
            break;
        }
        default:
            error = "unknown escape";
            return false;
        }
    }
    return true;
}

// Reads a whole decimal number from the front of text; false when there is none.
bool take_number(const std::string& text, std::size_t& at, long& value) {
    std::size_t start = at;
    value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
           value <= max_messages) {
        value = value * 10 + (text[at++] - '0');
    }
    return at > start && value <= max_messages;
}

bool parse_setting(const std::string& line, Description& d, std::string& error) {
    std::istringstream words(line);
    std::string keyword;
    long value = -1;
    std::string rest;
    words >> keyword >> value;
    if (words.fail() || (words >> rest) || value < 1 || value > max_messages) {
        error = "expected '" + keyword + " N' with N from 1 to 32767";
        return false;
    }
    if (keyword == "languages") {
        if (!d.texts.empty()) {
            error = "'languages' must come before the messages";
            return false;
        }
        d.languages = static_cast<int>(value);
    } else {
        d.message_count = std::max(d.message_count, value);
    }
    return true;
}

bool parse_message(const std::string& line, Description& d, std::string& error) {
    std::size_t at = 0;
    long number = 0;
    long language = 0;
    if (!take_number(line, at, number) || number >= max_messages) {
        error = "message number from 0 to 32766 expected";
        return false;
    }
    if (at < line.size() && line[at] == '.' &&
        (!take_number(line, ++at, language) || language >= d.languages)) {
        error = "language number below the number of languages expected";
        return false;
    }
    if (at < line.size() && line[at] != ' ') {
        error = "a blank must follow the message number";
        return false;
    }
    std::string text;
    if (!unescape(at < line.size() ? line.substr(at + 1) : "", text, error)) return false;
    text.push_back('\0');
    if (text.size() > max_length) {
        error = "message longer than 65535 bytes";
        return false;
    }
    if (!d.texts.emplace(std::make_pair(number, static_cast<int>(language)), text).second) {
        error = "message given twice";
        return false;
    }
    d.message_count = std::max(d.message_count, number + 1);
    return true;
}

bool parse_description(std::istream& in, Description& d, std::string& error) {
    std::string line;
    for (int line_number = 1; std::getline(in, line); ++line_number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool ok = true;
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("languages", 0) == 0 || line.rfind("messages", 0) == 0) {
            ok = parse_setting(line, d, error);
        } else {
            ok = parse_message(line, d, error);
        }
        if (!ok) {
            error.insert(0, "line " + std::to_string(line_number) + ": ");
            return false;
        }
    }
    if (d.languages > 1 && static_cast<long>(d.languages) * d.message_count >= 32768) {
        error = "languages times messages must stay below 32768";
        return false;
    }
    return true;
}

McvContents contents_of(const Description& d) {
    McvContents contents;
    contents.languages = d.languages;
    contents.messages.assign(static_cast<std::size_t>(d.message_count),
                             std::vector<std::string>(d.languages, std::string(1, '\0')));
    for (const auto& [key, text] : d.texts) contents.messages[key.first][key.second] = text;
    return contents;
}

int build(const char* description_path, const char* output_path) {
    std::ifstream in(description_path, std::ios::binary);
    if (!in) {
        std::cerr << "mcvtool: cannot open " << description_path << "\n";
        return 1;
    }
    Description description;
    std::string error;
    if (!parse_description(in, description, error)) {
        std::cerr << "mcvtool: " << description_path << ": " << error << "\n";
        return 1;
    }
    if (!write_mcv_file(output_path, contents_of(description))) {
        std::cerr << "mcvtool: cannot write " << output_path << "\n";
        return 1;
    }
    return 0;
}

// The listing's view of a file, checked against its size before anything is read.
struct McvView {
    const std::string& bytes;
    std::int32_t pointer_array = 0;
    std::int32_t length_table = 0;
    int languages = 0;
    int messages = 0;
};

std::uint32_t number_at(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool inside(const std::string& bytes, std::int64_t start, std::int64_t size) {
    return start >= 0 && size >= 0 && start + size <= static_cast<std::int64_t>(bytes.size());
}

bool read_view(McvView& view, std::string& error) {
    const std::string& bytes = view.bytes;
    if (bytes.size() < 16) {
        error = "shorter than 16 bytes";
        return false;
    }
    std::size_t tail = bytes.size() - 16;
    view.length_table = static_cast<std::int32_t>(number_at(bytes, tail + 4, 4));
    view.pointer_array = static_cast<std::int32_t>(number_at(bytes, tail + 8, 4));
    view.languages = static_cast<std::int16_t>(number_at(bytes, tail + 12, 2));
    view.messages = static_cast<std::int16_t>(number_at(bytes, tail + 14, 2));
    if (view.languages < 0 || view.messages < 0) {
        error = "negative language or message count";
        return false;
    }
    if (!inside(bytes, view.pointer_array, (view.messages + 1) * std::int64_t{4})) {
        error = "pointer array outside the file";
        return false;
    }
    if (view.languages > 1 &&
        !inside(bytes, view.length_table, std::int64_t{view.languages} * view.messages * 2)) {
        error = "length table outside the file";
        return false;
    }
    return true;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case 27:
            out += "\\e";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        default:
            if (byte < 32 || byte > 126) {
                char hex[5];
                (void)std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                out += hex;
            } else {
                out.push_back(c);
            }
        }
    }
    return out;
}

void list_text(const std::string& label, const std::string& text) {
    bool terminated = !text.empty() && text.back() == '\0';
    std::string shown = escaped(terminated ? text.substr(0, text.size() - 1) : text);
    std::printf("%-7s %5zu \"%s\"%s\n", label.c_str(), text.size(), shown.c_str(),
                terminated ? "" : " (no NUL)");
}

// Lists message n; false when it lies outside the file.
bool list_message(const McvView& view, int n) {
    const std::string& bytes = view.bytes;
    std::int64_t start = static_cast<std::int32_t>(number_at(bytes, view.pointer_array + 4 * n, 4));
    if (view.languages <= 1) {
        std::int64_t next =
            static_cast<std::int32_t>(number_at(bytes, view.pointer_array + 4 * n + 4, 4));
        std::int64_t length = static_cast<std::uint16_t>(next - start);
        if (!inside(bytes, start, length)) return false;
        list_text(std::to_string(n), bytes.substr(start, length));
        return true;
    }
    for (int k = 0; k < view.languages; ++k) {
        std::int64_t length = number_at(bytes, view.length_table + 2 * (n * view.languages + k), 2);
        if (!inside(bytes, start, length)) return false;
        list_text(std::to_string(n) + "." + std::to_string(k), bytes.substr(start, length));
        start += length;
    }
    return true;
}

int list(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "mcvtool: cannot open " << path << "\n";
        return 1;
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string bytes = content.str();
    McvView view{bytes};
    std::string error;
    if (!read_view(view, error)) {
        std::cerr << "mcvtool: " << path << ": " << error << "\n";
        return 1;
    }
    std::printf("# %s: %d messages, language count %d\n", path, view.messages, view.languages);
    for (int n = 0; n < view.messages; ++n) {
        if (!list_message(view, n)) {
            std::cerr << "mcvtool: " << path << ": message " << n << " lies outside the file\n";
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        (void)std::fputs(help_text, stdout);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "build") == 0) return build(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return list(argv[2]);
    (void)std::fputs(help_text, stderr);
    return 2;
}
