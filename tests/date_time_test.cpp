/*
 * Packs the clock into the date and time words of DOS directory entries and turns such words back
 * into text. The clock is fixed for each test and released afterwards, as it is shared by the
 * whole process.
 */
#include "support/date_time.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

struct DateTimeTest : ::testing::Test {
    ~DateTimeTest() override { platform::set_fixed_time(nullptr); }
    void set_time(platform::LocalTime time) { platform::set_fixed_time(&time); }
};

TEST_F(DateTimeTest, TheClockIsPackedAsInDirectoryEntries) {
    set_time({2026, 12, 15, 14, 7, 59});
    // The day takes the low five bits, the month the next four and the year since 1980 the rest:
    // 46 * 512 + 384 + 15 is 23951.
    EXPECT_EQ(packed_date_today(), (2026 - 1980) * 512 + 12 * 32 + 15);
    EXPECT_EQ(packed_time_now(), 14 * 2048 + 7 * 32 + 29);
    EXPECT_STREQ(date_text(packed_date_today()), "15-DEC-26");
    EXPECT_STREQ(time_text(packed_time_now()), "14:07:58"); // seconds in steps of two
}

TEST_F(DateTimeTest, TextsOfPackedValues) {
    const struct {
        int year, month, day;
        // 2107 is the last year that fits, 127 after 1980.
        const char* text;
    } dates[] = {{1999, 8, 31, "31-AUG-99"},
                 {2000, 1, 1, "01-JAN-00"},
                 {1980, 2, 29, "29-FEB-80"},
                 {2107, 12, 31, "31-DEC-07"}};
    for (const auto& d : dates) {
        set_time({d.year, d.month, d.day, 0, 0, 0});
        EXPECT_STREQ(date_text(packed_date_today()), d.text);
    }
    EXPECT_STREQ(time_text(0), "00:00:00");
    EXPECT_STREQ(time_text(23 * 2048 + 59 * 32 + 29), "23:59:58");
    EXPECT_STREQ(date_text(0), "00-???"
                               "-80"); // no month: the text keeps its width
}

} // namespace
