/*
 * Checks that spr hands out four buffers in turn, so a text lasts until the fourth call after it,
 * and that a text too long for them ends the program.
 */
#include "support/spr.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fatal_capture.h"
#include "support/scratch_directory.h"

namespace {

TEST(Spr, FourResultsStayValidAndTheFifthReusesTheFirstBuffer) {
    const char* results[5];
    for (int i = 0; i < 5; ++i) results[i] = spr("result %d", i + 1);
    EXPECT_EQ(results[4], results[0]);
    // Starts at 1 because the buffer of results[0] now holds "result 5".
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(std::string(results[i]), "result " + std::to_string(i + 1));
    EXPECT_STREQ(spr("%-*.*s|", 6, 3, "abcdef"), "abc   |");
}

TEST(Spr, TextsOf120CharactersOrMoreAreFatal) {
    ScratchDirectory scratch;
    std::string longest(119, 'x');
    EXPECT_EQ(std::string(spr("%s", longest.c_str())), longest);
    std::string oversize(200, 'y');
    EXPECT_EQ(fatal_message_of([&] { spr("%s!", oversize.c_str()); }),
              "SPR OVERSIZE: \"" + oversize + "!\"");
}

} // namespace
