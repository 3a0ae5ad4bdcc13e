/*
 * Drives text-mode screens with keys queued beforehand and checks the characters and colours they
 * leave in video memory. The keys must be queued before the call, because the screen function
 * reads them while it runs. The fixture has the screen copied to a shared list when a key is read,
 * so a window that is gone again on return can still be inspected.
 */
#include "screens/main_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/video.h"
#include "console/windows.h"
#include "engine/catalogue.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "screens/template_editor.h"
#include "support/screen_text.h"
#include "widgets/keyboard.h"
#include "widgets/selection_menu.h"

namespace {

std::vector<std::string> screens;

void record_screen() {
    screens.push_back(screen_text());
}

// A cell is two bytes, the character and then its attribute, hence the + 1. The arguments go
// column first, the reverse of cell_at.
std::uint8_t attribute_at(int column, int row) {
    return get_video_memory()[cell_at(row, column) + 1];
}

class MainMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::clear_queued_keys();
        std::memset(get_video_memory(), 0, screen_bytes);
        console.animate_windows = 0;
        screens.clear();
        observe_key_reads(record_screen);
    }
    // Without this, key reads in later tests would go on filling the shared list.
    void TearDown() override { observe_key_reads(nullptr); }
};

TEST_F(MainMenuTest, MenuKeysGiveTheChoice) {
    // Choices count from 0. A letter only moves the bar, here to the item starting with
    // "Configure", and Enter still has to confirm it.
    struct {
        std::vector<KeyCode> keys;
        std::int16_t choice;
    } const cases[] = {
        {{key_enter}, 0},      {{key_down, key_enter}, 1},         {{key_escape}, MENU_ESCAPED},
        {{'c', key_enter}, 1}, {{key_down, key_up, key_enter}, 0},
    };
    for (const auto& c : cases) {
        for (KeyCode k : c.keys) platform::queue_key(k);
        EXPECT_EQ(main_menu(), c.choice) << screen_text();
    }
}

TEST_F(MainMenuTest, DrawsTheMainWindowWithItsItems) {
    platform::queue_keys({key_enter});
    main_menu();
    EXPECT_NE(screen_text_row(4).find("Poll/Questionnaire Reporting Utility"), std::string::npos)
        << screen_text();
    EXPECT_EQ(screen_text_columns(19, 28, 25), "Generate a report to disk");
    EXPECT_EQ(screen_text_columns(20, 28, 25), "Configure report template");
    EXPECT_NE(screen_text_row(17).find("Use ↑↓ and ENTER"), std::string::npos);
    // The 25 columns from 28 end at 52, so both ends of the selected item are checked. 0x7E and
    // 0x1E share the foreground E; only the background tells the bar from an unselected item.
    EXPECT_EQ(attribute_at(28, 19), 0x7E);
    EXPECT_EQ(attribute_at(52, 19), 0x7E);
    EXPECT_EQ(attribute_at(28, 20), 0x1E);
}

TEST_F(MainMenuTest, LaterMenusLeaveTheAnimationSettingAsItWas) {
    console.animate_windows = 1;
    platform::queue_keys({key_escape, key_escape});
    main_menu();
    EXPECT_EQ(console.animate_windows, 1);
    const std::string first = screen_text();
    // The second call must draw the whole menu itself, not find it left over from the first.
    std::memset(get_video_memory(), 0, screen_bytes);
    main_menu();
    EXPECT_EQ(console.animate_windows, 1);
    EXPECT_EQ(screen_text(), first);
}

TEST_F(MainMenuTest, HelpWindowTellsEscapeFromOtherKeysAndRestoresTheScreen) {
    struct {
        KeyCode key;
        bool result;
    } const cases[] = {{key_escape, false}, {key_f1, true}, {'a', true}};
    // The byte values run 0 to 255 and repeat, so a cell restored in the wrong place or not at all
    // shows up in the comparison.
    for (int i = 0; i < screen_bytes; ++i) get_video_memory()[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> before(get_video_memory(), get_video_memory() + screen_bytes);
    for (const auto& c : cases) {
        screens.clear();
        platform::queue_key(c.key);
        EXPECT_EQ(show_template_help(), c.result) << c.key;
        ASSERT_EQ(screens.size(), 1u);
        EXPECT_NE(screens[0].find("Template Creation Help"), std::string::npos) << screens[0];
        EXPECT_NE(screens[0].find("George^Washington"), std::string::npos) << screens[0];
        EXPECT_TRUE(std::equal(before.begin(), before.end(), get_video_memory())) << c.key;
    }
}

TEST_F(MainMenuTest, QuestionShowsNameNumberAndColouredText) {
    static char name[9] = "FOOD";
    static char text[] = "\x1b[1;33mYellow\x1b[0m plain\r\nSecond line";
    catalogue.count = 1;
    catalogue.names[0] = name;
    current_index = 0;
    current_question = 3;
    current_message = text;
    show_question();
    EXPECT_EQ(screen_text_columns(0, 26, 8), "    FOOD");
    EXPECT_EQ(screen_text_columns(0, 75, 2), " 3") << "%2.2d pads with a blank";
    EXPECT_EQ(attribute_at(26, 0), 0x70);
    EXPECT_EQ(screen_text_columns(2, 2, 13), "Yellow plain ");
    // Bold adds 8 to yellow's 6, which gives 0x0E. The escape sequences take no columns: "Yellow"
    // fills 2 to 7, and the "p" after the reset stands at 9.
    EXPECT_EQ(attribute_at(2, 2), 0x0E);
    EXPECT_EQ(attribute_at(9, 2), 0x07);
    EXPECT_EQ(screen_text_columns(3, 2, 11), "Second line");
    EXPECT_EQ(screen_text_row(16), std::string(80, ' ')) << "the text stays in its window";
}

} // namespace
