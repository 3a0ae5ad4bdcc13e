// The scan of one block of the responses file, made once when the block is
// read (on the prefetch thread when there is one): the offsets of its line feeds,
// and whether the block is plain. With them the counting walks a block's lines by
// its list of line feeds instead of searching for each, and takes a line of a
// plain block where it stands instead of copying and cleaning it. The scan of a
// block of responses also lists its line users (LineUser): the lines that likely
// begin a visit, with the hash of their user-ID, which the main thread would
// otherwise work out itself and whose counted users' slots it fetches ahead.
//
// Why so: the scan looks at every byte of the file, so it goes sixteen bytes at a
// time (SSE2) and runs on the reading thread beside the copying, off the main
// thread, which checks every line (on the 100 MB bench board the reading thread
// takes 178 of the run's 1 015 million instructions, the main thread 487). The
// reading thread has time to spare, and what it works out for the line users
// depends on the line alone, never on what is counted.
//
// Invariants: line_feeds lists every line feed of the block in ascending order;
// plain is false whenever a byte is a NUL or a tab or a CR not followed by a line
// feed (a CR as the block's last byte included). The chunk loop and the byte loop
// must agree on every input: a chunk taken whole never ends on an undecided CR
// (the reader's tests move a CR across every position of a chunk). A line user's
// hash is that of the user-ID the field scan finds in the line without its final
// CR, so the reader may take it in place of its own.
#include "engine/block_scan.h"

#include <bit>
#include <cstdint>

#include "engine/response_line_scanner.h"
#include "engine/text_hash.h"
#include "engine/word_bytes.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What scan_block has found so far.
struct BlockScan {
    std::int64_t line_feeds;
    bool changes; // a NUL, a tab, or a CR not followed by a line feed
    bool cr_last; // the last byte scanned was a CR
};

// Out of line: chunks rarely need it, and the chunk loop keeps its registers.
[[gnu::noinline]] void scan_bytes(FileBlock& block, std::int64_t from, std::int64_t to,
                                  BlockScan& scan) {
    for (std::int64_t i = from; i < to; ++i) {
        char c = block.data[i];
        scan.changes |= c == 0 || c == '\t' || (scan.cr_last && c != '\n');
        scan.cr_last = c == '\r';
        if (c == '\n') block.line_feeds[scan.line_feeds++] = static_cast<std::int32_t>(i);
    }
}

#if defined(__SSE2__)
// Sixteen bytes at a time: the mask of their line feeds, and a flag for each
// byte at or below CR that is neither a line feed nor a CR before one (the byte
// after the sixteen is read too). A chunk with such a byte, or one that follows
// a CR that the byte loop left undecided, has its bytes looked at one by one; a
// chunk taken whole never ends undecided.
std::int64_t scan_chunks(FileBlock& block, BlockScan& scan) {
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    std::int64_t i = 0;
    for (; i + 17 <= block.length; i += 16) {
        auto at = [&](std::int64_t offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data + offset));
        };
        __m128i bytes = at(i);
        __m128i feeds = _mm_cmpeq_epi8(bytes, line_feed);
        __m128i crs = _mm_cmpeq_epi8(bytes, cr);
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, cr), bytes);
        __m128i fed_crs = _mm_and_si128(crs, _mm_cmpeq_epi8(at(i + 1), line_feed));
        __m128i odd = _mm_andnot_si128(_mm_or_si128(feeds, fed_crs), low);
        if (_mm_movemask_epi8(odd) != 0 || scan.cr_last) {
            scan_bytes(block, i, i + 16, scan);
            continue;
        }
        for (auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(feeds)); mask != 0;
             mask &= mask - 1)
            block.line_feeds[scan.line_feeds++] =
                static_cast<std::int32_t>(i + std::countr_zero(mask));
    }
    return i;
}
#else
std::int64_t scan_chunks(FileBlock&, BlockScan&) {
    return 0;
}
#endif

} // namespace

void scan_block(FileBlock& block) {
    BlockScan scan{};
    scan_bytes(block, scan_chunks(block, scan), block.length, scan);
    block.line_feed_count = scan.line_feeds;
    block.plain = !scan.changes && !scan.cr_last;
    block.line_user_count = 0;
}

namespace {

// Whether two lines of 44 characters or more agree in columns 0 to 7 and 11 to
// 43: a line that repeats the one after it so is of the same visit.
bool same_columns(const char* line, const char* other) {
    std::uint64_t differ = load_word(line) ^ load_word(other);
    for (int at = 11; at < 43; at += 8) differ |= load_word(line + at) ^ load_word(other + at);
    return (differ | (load_word(line + 36) ^ load_word(other + 36))) == 0;
}

// The user of the whole line [start, end) of the block, when it is a line user.
bool find_line_user(const FileBlock& block, std::int64_t i, std::int32_t start, LineUser& user) {
    const std::int32_t end = block.line_feeds[i];
    const char* line = block.data + start;
    auto length = static_cast<std::size_t>(end - start);
    if (length > 0 && line[length - 1] == '\r') --length;
    if (length < 44 || !common_number(line)) return false;
    if (i + 1 < block.line_feed_count && block.line_feeds[i + 1] - end > 44 &&
        same_columns(line, block.data + end + 1))
        return false;
    FieldsInLine fields;
    const char* rest;
    if (scan_four_fields(line, line + length, fields, rest) != 4 || !fields.common_layout)
        return false;
    user = {exact_hash(fields.user_id, fields.user_id_length), start, end};
    return true;
}

} // namespace

void scan_response_block(FileBlock& block) {
    scan_block(block);
    block.line_user_count = 0;
    // The first line feed ends a whole line only where the block begins the file.
    for (std::int64_t i = block.start == 0 ? 0 : 1; i < block.line_feed_count; ++i) {
        const std::int32_t start = i == 0 ? 0 : block.line_feeds[i - 1] + 1;
        if (find_line_user(block, i, start, block.line_users[block.line_user_count]))
            ++block.line_user_count;
    }
}
