// The scan of a block: its line feeds in order, and whether it is plain (no NUL,
// no tab, a line feed after every CR). The wide scan takes sixteen bytes at a
// time, so each odd byte is put at every place of several chunks, and the result
// is compared with a byte-by-byte reading of the same block.
#include "engine/block_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/text_hash.h"
#include "support/response_lines.h"

namespace {

struct Scanned {
    std::vector<std::int32_t> line_feeds;
    bool plain;
    bool operator==(const Scanned&) const = default;
};

Scanned scanned(std::string bytes) {
    std::vector<std::int32_t> offsets(bytes.size() + 1);
    FileBlock block{};
    block.data = bytes.data();
    block.line_feeds = offsets.data();
    block.length = static_cast<std::int64_t>(bytes.size());
    scan_block(block);
    offsets.resize(static_cast<std::size_t>(block.line_feed_count));
    return {offsets, block.plain};
}

Scanned byte_by_byte(const std::string& bytes) {
    Scanned expected{{}, true};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') expected.line_feeds.push_back(static_cast<std::int32_t>(i));
        bool lone_cr = bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n');
        if (bytes[i] == 0 || bytes[i] == '\t' || lone_cr) expected.plain = false;
    }
    return expected;
}

TEST(BlockScan, EveryOddByteAtEveryPlaceOfAChunk) {
    const std::string odd[] = {"\n", "\r\n", "\r", std::string(1, '\0'), "\t", "\x0b", "\r\r\n"};
    for (std::size_t length : {15u, 16u, 17u, 48u}) {
        for (const std::string& bytes : odd) {
            for (std::size_t at = 0; at <= length; ++at) {
                std::string block(length, 'a');
                for (std::size_t k = 5; k < length; k += 11) block[k] = '\n';
                block.insert(at, bytes);
                EXPECT_EQ(scanned(block), byte_by_byte(block))
                    << "length " << length << ", byte " << int(bytes[0]) << " at " << at;
            }
        }
    }
}

// The line users that scan_response_block lists, as (first byte, user-ID).
using Users = std::vector<std::pair<std::int32_t, std::string>>;

Users line_users(std::string bytes, std::int64_t start) {
    std::vector<std::int32_t> offsets(bytes.size() + 1);
    std::vector<LineUser> users(
        static_cast<std::size_t>(line_users_space(static_cast<std::int64_t>(bytes.size()))));
    FileBlock block{};
    block.data = bytes.data();
    block.line_feeds = offsets.data();
    block.line_users = users.data();
    block.start = start;
    block.length = static_cast<std::int64_t>(bytes.size());
    scan_response_block(block);
    Users found;
    for (std::int64_t i = 0; i < block.line_user_count; ++i) {
        const LineUser& user = users[static_cast<std::size_t>(i)];
        std::string id = bytes.substr(static_cast<std::size_t>(user.start) + 11);
        id.resize(id.find(' '));
        EXPECT_EQ(user.hash, exact_hash(id.data(), id.size())) << id;
        EXPECT_EQ(bytes[static_cast<std::size_t>(user.end)], '\n');
        found.push_back({user.start, id});
    }
    return found;
}

// With CR LF line ends, as the board writes them.
std::string crlf(std::string line) {
    line.insert(line.size() - 1, "\r");
    return line;
}

TEST(BlockScan, LineUsersAreTheLinesUnlikeTheNextOneInTheCommonColumns) {
    const std::string lines[] = {
        crlf(response("FOOD", 1, "ANN", "F P", "pizza")),
        crlf(response("FOOD", 2, "ANN", "F P", "no")),  // repeats the columns of the next
        crlf(response("FOOD", 3, "ANN", "F P", "yes")), // next: another questionnaire
        crlf(response("PETS", 3, "ANN", "F P", "dog")), // next: another user
        crlf(response("PETS", 1, "BOB", "M F", "cat")), // next: another code
        crlf(response("PETS", 2, "BOB", "M P", "cat")), // next: not in the common columns
        "PETS    1 CAT M P cat\r\n",                    // not in the common columns
        crlf(response("PETS", 2, "a-user-of-29-characters-long", "M P", "x")), // the last
        crlf(response("PETS", 2, "DAN", "M P", "x")).substr(0, 20)};           // not whole
    std::string bytes;
    std::vector<std::int32_t> starts;
    for (const std::string& line : lines) {
        starts.push_back(static_cast<std::int32_t>(bytes.size()));
        bytes += line;
    }
    EXPECT_EQ(line_users(bytes, 0), (Users{{starts[2], "ANN"},
                                           {starts[3], "ANN"},
                                           {starts[4], "BOB"},
                                           {starts[5], "BOB"},
                                           {starts[7], "a-user-of-29-characters-long"}}));
    // A block that does not begin the file has no whole line before its first
    // line feed.
    const std::string later = bytes.substr(static_cast<std::size_t>(starts[2]));
    EXPECT_EQ(line_users(later, 1).front(),
              (std::pair<std::int32_t, std::string>{starts[3] - starts[2], "ANN"}));
}

} // namespace
