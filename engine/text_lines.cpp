#include "engine/text_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int longest_piece = 256;

std::size_t to_size(int n) {
    return static_cast<std::size_t>(n);
}

// Reads more bytes behind the ones still buffered; false when none came.
bool refill(TextLines& lines) {
    const int kept = lines.end - lines.at;
    std::memmove(lines.data, lines.data + lines.at, static_cast<std::size_t>(kept));
    lines.at = 0;
    lines.end = kept;
    while (!lines.finished && lines.end < static_cast<int>(sizeof lines.data)) {
        ssize_t got = ::read(lines.descriptor, lines.data + lines.end,
                             sizeof lines.data - static_cast<std::size_t>(lines.end));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            lines.finished = true;
            break;
        }
        lines.end += static_cast<int>(got);
        lines.offset += got;
        if (lines.end - lines.at >= longest_piece) break;
    }
    return lines.end > kept;
}

bool all_zero(const char* data, int size) {
    for (int i = 0; i < size; ++i) {
        if (data[i] != 0) return false;
    }
    return true;
}

// At the start of a piece, with the buffered bytes all NUL: the pieces that lie
// wholly in the hole after them are NUL only, which the readers pass over, so
// they are skipped without being read. Pieces keep the lengths they would have.
void skip_hole(TextLines& lines, int piece) {
    const int buffered = lines.end - lines.at;
    if (lines.finished || !all_zero(lines.data + lines.at, buffered)) return;
    off_t data = ::lseek(lines.descriptor, lines.offset, SEEK_DATA);
    if (data < 0 && errno == ENXIO) data = ::lseek(lines.descriptor, 0, SEEK_END);
    if (data <= lines.offset) return;
    const std::int64_t zeros = data - (lines.offset - buffered);
    const std::int64_t skipped = zeros / piece * piece;
    if (skipped < buffered) return;
    lines.offset += skipped - buffered;
    lines.at = lines.end = 0;
    if (::lseek(lines.descriptor, lines.offset, SEEK_SET) < 0) lines.finished = true;
}

} // namespace

void start_text_lines(TextLines& lines, std::FILE* stream) {
    lines.descriptor = ::fileno(stream);
    off_t position = ::lseek(lines.descriptor, 0, SEEK_CUR);
    lines.offset = position < 0 ? 0 : position;
    lines.line = lines.line_of_last = 1;
    lines.at = lines.end = 0;
    lines.finished = false;
}

bool read_text_line(TextLines& lines, char* buffer, int size) {
    const int piece = size - 1;
    if (lines.end - lines.at <= piece) {
        skip_hole(lines, piece);
        refill(lines);
    }
    lines.line_of_last = lines.line;
    const char* data = lines.data + lines.at;
    const int available = lines.end - lines.at;
    int n = 0;
    int used = 0;
    // Runs of bytes up to the next CR or line feed are copied whole. CR LF is
    // one line feed; a CR before anything else, or last in the file, stays.
    while (n < piece && used < available) {
        const char* run = data + used;
        const int space = std::min(piece - n, available - used);
        const auto* cr = static_cast<const char*>(std::memchr(run, '\r', to_size(space)));
        const int plain = cr ? static_cast<int>(cr - run) : space;
        const auto* lf = static_cast<const char*>(std::memchr(run, '\n', to_size(plain)));
        const int copied = lf ? static_cast<int>(lf - run) + 1 : plain;
        std::memcpy(buffer + n, run, to_size(copied));
        n += copied;
        used += copied;
        if (lf) {
            ++lines.line;
            break;
        }
        if (!cr) continue;
        ++used;
        const bool line_end = used < available && data[used] == '\n';
        buffer[n++] = line_end ? '\n' : '\r';
        if (line_end) {
            ++used;
            ++lines.line;
            break;
        }
    }
    lines.at += used;
    buffer[n] = 0;
    return n > 0;
}

namespace {

// The line feeds in [start, end) of the file, read in blocks.
std::int64_t line_feeds_between(int descriptor, std::int64_t start, std::int64_t end) {
    static char block[64 * 1024];
    std::int64_t count = 0;
    while (start < end) {
        std::int64_t want = std::min<std::int64_t>(end - start, sizeof block);
        ssize_t got = ::pread(descriptor, block, static_cast<std::size_t>(want), start);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (const char* at = block;
             (at = static_cast<const char*>(std::memchr(at, '\n', block + got - at))); ++at)
            ++count;
        start += got;
    }
    return count;
}

} // namespace

std::int64_t line_number_at(int descriptor, std::int64_t end) {
    std::int64_t count = 0;
    for (std::int64_t start = 0; start < end;) {
        off_t data = ::lseek(descriptor, start, SEEK_DATA);
        if (data < 0) data = errno == ENXIO ? end : start; // no data left, or no hole support
        if (data >= end) break;
        off_t hole = ::lseek(descriptor, data, SEEK_HOLE);
        std::int64_t stop = hole > data ? std::min<std::int64_t>(hole, end) : end;
        count += line_feeds_between(descriptor, data, stop);
        start = stop;
    }
    return count + 1;
}
