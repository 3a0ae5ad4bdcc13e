/*
 * Runs read_responses on one small file and checks the rules for which answers count, through the
 * entries and the order of tally_list.
 */
#include "engine/response_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/response_reader.h"
#include "engine/tally.h"
#include "support/response_lines.h"
#include "support/scratch_directory.h"

namespace {

TEST(ResponseRules, OnlyTheLatestBlockOfEachUserCounts) {
    ScratchDirectory scratch;
    write_file(
        "QORPRSPS.TXT", // another letter case reaches the same file
        response("FOOD", 1, "ANN", "F P", "Pizza") + response("FOOD", 2, "ANN", "F P", "no") +
            response("FOOD", 1, "BOB", "M F", "pizza") +
            response("FOOD", 1, "ANN", "F F", "Sushi") + response("FOOD", 2, "ANN", "F F", "yes") +
            response("PETS", 1, "ANN", "f p", "dog") + // 'f' male, 'p' free
            response("FOOD", 2, "CAT", "? P", "Yes") + // no question 1: unmarked
            response("FOOD", 2, "CAT", "M P", "YES"));
    read_responses();
    EXPECT_EQ(entries_of("FOOD    ", 1), (Entries{{"Sushi", {1, 0, 0}}, {"pizza", {1, 1, 0}}}));
    // Codes other than 'F' and 'P' count as male and free. From the end, CAT's "M P" and "? P" add
    // two male, paid answers and ANN's "F F" one that is neither, hence {3, 2, 2}.
    EXPECT_EQ(entries_of("FOOD    ", 2), (Entries{{"YES", {3, 2, 2}}}));
    EXPECT_EQ(entries_of("PETS    ", 1), (Entries{{"dog", {1, 1, 0}}}));
    EXPECT_STREQ(tally_list.head->name, "FOOD    ");
    EXPECT_STREQ(tally_list.head->next->name, "PETS    ");
}

} // namespace
