// mcvtool: builds compiled message files (.MCV) from a plain text description and
// lists what a message file holds. The description format is in help_text.
#include "msgfile/mcv_writer.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>

#include "platform/files.h"
#include "platform/letter_case.h"
#include "platform/version.h"

namespace {

// The top of the signed 16-bit range, since read_view takes the message count back as such a
// number. Message numbers stop one short of it, so that number + 1 still fits.
constexpr long max_messages = 32767;
// Lengths are kept as unsigned 16-bit numbers; this limit includes the terminating NUL, which
// leaves 65534 bytes for the text itself.
constexpr std::size_t max_length = 65535;

const char* const help_text = R"HELP(Usage: mcvtool build DESCRIPTION OUT.mcv
       mcvtool list FILE.mcv
       mcvtool --help | -h | --version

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

Inputs must be regular files. Exit status: 0 success; 1 a file that cannot be
read or written, or is malformed (the reason on standard error); 2 a wrong
command line.

Example: mcvtool build qorpolls.txt qorpolls.mcv && mcvtool list qorpolls.mcv
)HELP";

// What the parser gathers. Each key in texts is (message, language), with the message below
// message_count and the language below languages; contents_of indexes by these keys without
// checking them again.
struct Description {
    int languages = 1;
    long message_count = 0;
    std::map<std::pair<long, int>, std::string> texts;
};

// The value 0 to 15 of a digit in either case, or -1 for any other character, so that callers can
// test for a negative result.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii_lower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// Appends to out, so the caller passes an empty string. On false, out holds the part decoded
// before the fault.
bool unescape(const std::string& text, std::string& out, std::string& error) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        // A backslash at the end of the line gives NUL here, which matches no case and ends as an
        // unknown escape instead of reading past the text.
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
            // i stands on the 'x', so the digits are at i + 1 and i + 2. A missing digit counts as
            // -1, like a wrong one. For \x1B the digits give 1 * 16 + 11 = 27.
            int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                error = "\\x needs two hexadecimal digits";
                return false;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            // Leaves i on the second digit; the loop's own ++i then moves past it.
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

// Takes exactly a keyword and a number: a further word, as in 'messages 5 6' or 'messages 5x', is
// an error. The keyword read is repeated in the message.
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
        // Stored keys were checked against the language count in force when they were read;
        // lowering it later would leave keys that contents_of cannot place.
        if (!d.texts.empty()) {
            error = "'languages' must come before the messages";
            return false;
        }
        d.languages = static_cast<int>(value);
    } else {
        // Only raises the count, so a 'messages 5' after message 9 leaves it at 10.
        d.message_count = std::max(d.message_count, value);
    }
    return true;
}

// Splits the line into number, optional language and text, then stores the text under its key.
// Nothing in d changes unless all the checks pass.
bool parse_message(const std::string& line, Description& d, std::string& error) {
    std::size_t at = 0;
    long number = 0;
    long language = 0;
    if (!take_number(line, at, number) || number >= max_messages) {
        error = "message number from 0 to 32766 expected";
        return false;
    }
    // ++at steps over the dot before the digits are read. With the default single language, '5.0
    // text' is accepted and '5.1 text' refused.
    if (at < line.size() && line[at] == '.' &&
        (!take_number(line, ++at, language) || language >= d.languages)) {
        error = "language number below the number of languages expected";
        return false;
    }
    // A line that ends right after the number is allowed and means an empty text.
    if (at < line.size() && line[at] != ' ') {
        error = "a blank must follow the message number";
        return false;
    }
    std::string text;
    // Only one blank is dropped; further ones belong to the text, so '5  a' stores a blank and an
    // 'a'. For '5 ' the substring starts at the end of the line and is empty.
    if (!unescape(at < line.size() ? line.substr(at + 1) : "", text, error)) return false;
    // Added before the size check, because the NUL counts in the stored length.
    text.push_back('\0');
    if (text.size() > max_length) {
        error = "message longer than 65535 bytes";
        return false;
    }
    // emplace leaves an existing entry alone and reports it. '5 x' and '5.0 y' share the key (5,
    // 0), so the second is refused.
    if (!d.texts.emplace(std::make_pair(number, static_cast<int>(language)), text).second) {
        error = "message given twice";
        return false;
    }
    // Keeps every stored number below the count: message 9 on its own makes the count 10, and
    // messages 0 to 8 are filled in by contents_of.
    d.message_count = std::max(d.message_count, number + 1);
    return true;
}

// Stops at the first faulty line and puts its number in front of the reason. Skipped comments and
// blank lines are counted too, so the number matches what an editor shows.
bool parse_description(std::istream& in, Description& d, std::string& error) {
    std::string line;
    for (int line_number = 1; std::getline(in, line); ++line_number) {
        // Lets files with CR LF line ends through; otherwise the CR would become part of each
        // text, and a blank line would not look empty.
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
    // Checked after the last line, since any message can still raise the count. Two languages with
    // 16383 messages make 32766 and pass; 16384 messages make 32768 and fail. A single language is
    // bounded by the message number limit alone.
    if (d.languages > 1 && static_cast<long>(d.languages) * d.message_count >= 32768) {
        error = "languages times messages must stay below 32768";
        return false;
    }
    return true;
}

// Fills every message and language with a lone NUL first, then overwrites those that were listed,
// so gaps in the numbering still get a text of length 1.
McvContents contents_of(const Description& d) {
    McvContents contents;
    contents.languages = d.languages;
    contents.messages.assign(static_cast<std::size_t>(d.message_count),
                             std::vector<std::string>(d.languages, std::string(1, '\0')));
    for (const auto& [key, text] : d.texts) contents.messages[key.first][key.second] = text;
    return contents;
}

// The reason a file operation failed, for standard error.
std::string reason() {
    return platform::file_error_text(errno);
}

// The whole of a regular file (never a FIFO or device, which could block or
// never end); false with errno set when it cannot be read.
bool read_whole_file(const char* path, std::string& bytes) {
    std::FILE* file = platform::open_regular_file(path, "rb");
    if (file == nullptr) return false;
    char block[64 * 1024];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.append(block, got);
    // The error flag must be read before fclose, after which the stream may no longer be used.
    // fread returning 0 means either the end or an error, and only this flag tells them apart.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// The output is written only after the whole description has been parsed, so a faulty description
// leaves an existing output file untouched.
int build(const char* description_path, const char* output_path) {
    std::string bytes;
    if (!read_whole_file(description_path, bytes)) {
        std::cerr << "mcvtool: cannot open " << description_path << ": " << reason() << "\n";
        return 1;
    }
    std::istringstream in(bytes);
    Description description;
    std::string error;
    if (!parse_description(in, description, error)) {
        std::cerr << "mcvtool: " << description_path << ": " << error << "\n";
        return 1;
    }
    if (!write_mcv_file(output_path, contents_of(description))) {
        std::cerr << "mcvtool: cannot write " << output_path << ": " << reason() << "\n";
        return 1;
    }
    return 0;
}

// A message file being listed: its tables, checked against its size, and the
// descriptor its texts are read from one at a time, so that memory stays small
// whatever the file's size.
struct McvView {
    // Borrowed from the FILE that list opens and closes; the view must not be used after that.
    int descriptor = -1;
    std::int64_t size = 0;
    // Offset from the start of the file, like length_table. Both are signed, so a value with the
    // top bit set becomes negative and is refused by inside.
    std::int32_t pointer_array = 0;
    std::int32_t length_table = 0;
    int languages = 0;
    int messages = 0;
    std::string pointers; // the pointer array: messages + 1 numbers of 4 bytes
};

// Reads a little-endian number by starting at its highest byte: the bytes 34 12 (hex) give 0x1234.
// The cast to unsigned char prevents sign extension of bytes from 0x80 up. The caller makes sure
// that at + size lies within bytes.
std::uint32_t number_at(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Works in 64 bits, so that adding a length to a 32-bit offset cannot wrap. An empty range exactly
// at the end of the file counts as inside.
bool inside(const McvView& view, std::int64_t start, std::int64_t size) {
    return start >= 0 && size >= 0 && start + size <= view.size;
}

// size bytes at the offset, which lie inside the file; false when the read fails.
bool read_at(const McvView& view, std::int64_t offset, std::int64_t size, std::string& out) {
    out.resize(static_cast<std::size_t>(size));
    std::int64_t done = 0;
    while (done < size) {
        // pread takes its own offset and ignores the file position, which list has moved to the
        // end. It may return fewer bytes than asked for, hence the loop; 0 means the file ended
        // early.
        ssize_t got = ::pread(view.descriptor, out.data() + done,
                              static_cast<std::size_t>(size - done), offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

// Fills the view from the last 16 bytes of the file, which say where the tables are. The caller
// sets descriptor and size beforehand. list_message relies on the checks made here and does not
// repeat them for the tables.
bool read_view(McvView& view, std::string& error) {
    if (view.size < 16) {
        error = "shorter than 16 bytes";
        return false;
    }
    std::string tail;
    // The trailer sits at the end, so its place follows from the file size alone. Within it the
    // length table's offset is at 4, the pointer array's at 8, the language count at 12 and the
    // message count at 14.
    if (!read_at(view, view.size - 16, 16, tail)) {
        error = "cannot be read: " + reason();
        return false;
    }
    view.length_table = static_cast<std::int32_t>(number_at(tail, 4, 4));
    view.pointer_array = static_cast<std::int32_t>(number_at(tail, 8, 4));
    view.languages = static_cast<std::int16_t>(number_at(tail, 12, 2));
    view.messages = static_cast<std::int16_t>(number_at(tail, 14, 2));
    if (view.languages < 0 || view.messages < 0) {
        error = "negative language or message count";
        return false;
    }
    // One pointer more than there are messages, so that the last one also has a successor to
    // measure its length by: 3 messages need 16 bytes.
    const std::int64_t pointers_size = (view.messages + 1) * std::int64_t{4};
    if (!inside(view, view.pointer_array, pointers_size)) {
        error = "pointer array outside the file";
        return false;
    }
    // With at most one language the lengths come from the pointers and the length table is not
    // read, so its offset is not checked. Otherwise it has 2 bytes per text: 2 languages and 3
    // messages take 12.
    if (view.languages > 1 &&
        !inside(view, view.length_table, std::int64_t{view.languages} * view.messages * 2)) {
        error = "length table outside the file";
        return false;
    }
    if (!read_at(view, view.pointer_array, pointers_size, view.pointers)) {
        error = "cannot be read: " + reason();
        return false;
    }
    return true;
}

// The reverse of unescape: every escape written here is one that unescape accepts, so a listed
// text can be pasted into a description.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Unsigned, so that a byte such as 0xE9 compares as 233 and gets a hex escape, whether or
        // not char is signed.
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
                // Room for the backslash, the x, two digits and the closing NUL.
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
    // Only the final NUL is dropped from the display. One inside the text comes out as \x00, which
    // also keeps printf from ending the string there.
    bool terminated = !text.empty() && text.back() == '\0';
    std::string shown = escaped(terminated ? text.substr(0, text.size() - 1) : text);
    // The length printed is the stored one: 'ab' with its NUL shows as 3.
    std::printf("%-7s %5zu \"%s\"%s\n", label.c_str(), text.size(), shown.c_str(),
                terminated ? "" : " (no NUL)");
}

// Lists the text of the given length at start; false when it lies outside the
// file or cannot be read (error says which).
bool list_text_at(const McvView& view, const std::string& label, std::int64_t start,
                  std::int64_t length, std::string& error) {
    std::string text;
    if (!inside(view, start, length)) {
        error = "lies outside the file";
        return false;
    }
    if (!read_at(view, start, length, text)) {
        error = "cannot be read: " + reason();
        return false;
    }
    list_text(label, text);
    return true;
}

// Lists message n; false when it lies outside the file or cannot be read.
bool list_message(const McvView& view, int n, std::string& error) {
    std::int64_t start = static_cast<std::int32_t>(number_at(view.pointers, 4 * n, 4));
    // The text runs up to the next message's pointer. Pointers 100 and 106 give length 6; the
    // 16-bit cast keeps the length within 0 to 65535 even when the pointers descend, and
    // list_text_at then checks the range.
    if (view.languages <= 1) {
        std::int64_t next = static_cast<std::int32_t>(number_at(view.pointers, 4 * n + 4, 4));
        std::int64_t length = static_cast<std::uint16_t>(next - start);
        return list_text_at(view, std::to_string(n), start, length, error);
    }
    std::string lengths;
    // The table has one row per message with a length for each language, so message 3 of a file
    // with 2 languages starts 12 bytes in.
    if (!read_at(view, view.length_table + std::int64_t{2} * n * view.languages,
                 std::int64_t{2} * view.languages, lengths)) {
        error = "cannot be read: " + reason();
        return false;
    }
    // The pointer gives the first language's text and the others follow directly. With start 100
    // and lengths 5 and 7, the texts are at 100 and 105. One bad text ends the message, as later
    // positions depend on it.
    for (int k = 0; k < view.languages; ++k) {
        std::int64_t length = number_at(lengths, 2 * k, 2);
        std::string label = std::to_string(n) + "." + std::to_string(k);
        if (!list_text_at(view, label, start, length, error)) return false;
        start += length;
    }
    return true;
}

// The reason the first failed write to standard output gave, or 0.
int output_error = 0;

// True once a write to standard output has failed; its reason is kept.
bool output_failed() {
    if (!std::ferror(stdout)) return false;
    // Only the first reason is kept, because errno may have changed by the time of a later call.
    if (output_error == 0) output_error = errno;
    return true;
}

// Lists every message to standard output, stopping at a failed write.
int list(const char* path) {
    std::FILE* file = platform::open_regular_file(path, "rb");
    if (file == nullptr) {
        std::cerr << "mcvtool: cannot open " << path << ": " << reason() << "\n";
        return 1;
    }
    McvView view;
    view.descriptor = ::fileno(file);
    // A failed lseek gives -1, which read_view refuses as shorter than 16 bytes.
    view.size = ::lseek(view.descriptor, 0, SEEK_END);
    std::string error;
    const bool readable = read_view(view, error);
    if (readable) {
        std::printf("# %s: %d messages, language count %d\n", path, view.messages, view.languages);
    }
    int failed_at = -1;
    // A failed write ends the loop without setting failed_at, so the status stays 0 here and
    // finish_output turns it into 1.
    for (int n = 0; readable && n < view.messages && !output_failed(); ++n) {
        if (list_message(view, n, error)) continue;
        failed_at = n;
        break;
    }
    std::fclose(file);
    // At most one of these two reports appears, since no message is tried when the tables were
    // refused. Messages listed before a bad one remain in the output.
    if (!readable) std::cerr << "mcvtool: " << path << ": " << error << "\n";
    if (failed_at >= 0)
        std::cerr << "mcvtool: " << path << ": message " << failed_at << " " << error << "\n";
    return readable && failed_at < 0 ? 0 : 1;
}

// A command line that is not understood: what is wrong, and where to look.
int wrong_command_line(int argc, char** argv) {
    // Empty both for no argument and for an empty one, so the count is tested first. A lone '-' is
    // reported as an unknown command, as an option needs more than one character.
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc < 2)
        std::cerr << "mcvtool: missing command\n";
    else if (first == "build")
        std::cerr << "mcvtool: 'build' takes a DESCRIPTION and an OUT.mcv\n";
    else if (first == "list")
        std::cerr << "mcvtool: 'list' takes one FILE.mcv\n";
    else if (first[0] == '-' && first.size() > 1)
        std::cerr << "mcvtool: unrecognized option '" << first << "'\n";
    else
        std::cerr << "mcvtool: unknown command '" << first << "'\n";
    std::cerr << "Try 'mcvtool --help' for more information.\n";
    return 2;
}

// Standard output closed: a write that failed anywhere (a full disk, a closed
// descriptor) turns the status into 1, with the reason where there is one.
int finish_output(int status) {
    // Asked before fclose, which ends the use of stdout.
    const bool failed = output_failed();
    // Puts back the kept reason, or 0, so that an unrelated errno is not reported. If fclose is
    // what fails, it sets its own.
    errno = output_error;
    // Closing flushes what is still buffered, so a short listing may meet a full disk only here.
    if (std::fclose(stdout) == 0 && !failed) return status;
    std::cerr << "mcvtool: write error" << (errno != 0 ? ": " + reason() : "") << "\n";
    return 1;
}

int run(int argc, char** argv) {
    // Filled only when there is exactly one argument, so '--help extra' is taken as a wrong
    // command line.
    const std::string first = argc == 2 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::fputs(help_text, stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("mcvtool (%s) %s\n", package_name, package_version);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "build") == 0) return build(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return list(argv[2]);
    return wrong_command_line(argc, argv);
}

} // namespace

// Every path through run returns here, so help and version output get the same write check as a
// listing.
int main(int argc, char** argv) {
    return finish_output(run(argc, argv));
}
