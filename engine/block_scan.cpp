// The scan of one block of the responses file, made once when the block is
// read (on the prefetch thread when there is one): the offsets of its line feeds,
// and whether the block is plain. With them the counting walks a block's lines by
// its list of line feeds instead of searching for each, and takes a line of a
// plain block where it stands instead of copying and cleaning it.
//
// Why so: the scan looks at every byte of the file, so it goes sixteen bytes at a
// time (SSE2) and runs on the reading thread beside the copying, off the main
// thread, which checks every line (on the 100 MB bench board the reading thread
// takes 178 of the run's 1 015 million instructions, the main thread 487).
//
// Invariants: line_feeds lists every line feed of the block in ascending order;
// plain is false whenever a byte is a NUL or a tab or a CR not followed by a line
// feed (a CR as the block's last byte included). The chunk loop and the byte loop
// must agree on every input: a chunk taken whole never ends on an undecided CR
// (the reader's tests move a CR across every position of a chunk).
#include "engine/block_scan.h"

#include <bit>
#include <cstdint>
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
}
