#include "console/screen_images.h"

#include "platform/cp437.h"
#include "platform/screen.h"

#include <initializer_list>
#include <string_view>

namespace {

constexpr std::uint8_t title_attribute = 0x70;

// Draws on a screen image with texts given as UTF-8, each character standing for
// the code page 437 byte whose glyph it is.
struct Canvas {
    ScreenImage image{};

    constexpr Canvas() {
        for (int i = 0; i < screen_bytes; i += 2) {
            image.cells[i] = 0x20;
            image.cells[i + 1] = 0x07;
        }
    }

    constexpr void put(int column, int row, std::uint8_t character, std::uint8_t attribute) {
        image.cells[cell_at(row, column)] = character;
        image.cells[cell_at(row, column) + 1] = attribute;
    }

    constexpr void paint(int column, int row, std::uint8_t attribute) {
        image.cells[cell_at(row, column) + 1] = attribute;
    }

    constexpr void text(int column, int row, std::string_view utf8, std::uint8_t attribute) {
        for (std::size_t i = 0; i < utf8.size();) put(column++, row, next_byte(utf8, i), attribute);
    }

    // Cells (left..right, row) in one attribute, characters kept.
    constexpr void paint_span(int left, int right, int row, std::uint8_t attribute) {
        for (int column = left; column <= right; ++column) paint(column, row, attribute);
    }

    constexpr void fill(int left, int top, int right, int bottom, std::uint8_t character,
                        std::uint8_t attribute) {
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                put(column, row, character, attribute);
    }

    // A single-line frame with a blank interior, all in one attribute.
    constexpr void frame(int left, int top, int right, int bottom, std::uint8_t attribute) {
        fill(left, top, right, bottom, ' ', attribute);
        for (int column = left + 1; column < right; ++column) {
            put(column, top, 0xC4, attribute);
            put(column, bottom, 0xC4, attribute);
        }
        for (int row = top + 1; row < bottom; ++row) {
            put(left, row, 0xB3, attribute);
            put(right, row, 0xB3, attribute);
        }
        put(left, top, 0xDA, attribute);
        put(right, top, 0xBF, attribute);
        put(left, bottom, 0xC0, attribute);
        put(right, bottom, 0xD9, attribute);
    }

    // The title stands in the top border after the corner and one line.
    constexpr void title(int left, int top, std::string_view utf8) {
        put(left + 2, top, ' ', title_attribute);
        text(left + 3, top, utf8, title_attribute);
        put(left + 3 + glyph_count(utf8), top, ' ', title_attribute);
    }

    static constexpr std::uint8_t next_byte(std::string_view utf8, std::size_t& i) {
        const auto lead = static_cast<unsigned char>(utf8[i++]);
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        while (extra-- > 0) c = (c << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3F);
        const int byte = platform::cp437_byte_of_glyph(c);
        if (byte < 0) throw "a glyph that code page 437 lacks"; // stops the compilation
        return static_cast<std::uint8_t>(byte);
    }

    static constexpr int glyph_count(std::string_view utf8) {
        int count = 0;
        for (std::size_t i = 0; i < utf8.size(); ++count) next_byte(utf8, i);
        return count;
    }
};

// Texts of a window, one line each, at (column, row) relative to its top-left cell.
struct Line {
    int column, row;
    std::string_view text;
};

constexpr void window_lines(Canvas& canvas, int left, int top, std::uint8_t attribute,
                            std::initializer_list<Line> lines) {
    for (const Line& line : lines)
        canvas.text(left + line.column, top + line.row, line.text, attribute);
}

constexpr ScreenImage make_main_image() {
    Canvas canvas;
    // The error window, the "Generating Report" and the "Reading Data" windows.
    canvas.frame(0, 0, 30, 4, 0x40);
    canvas.title(0, 0, "Error!");
    canvas.text(0, 4, "└──────<< Hit any key >>──────┘", 0x40);
    canvas.paint_span(1, 28, 2, 0x4E);

    canvas.frame(31, 0, 53, 4, 0x30);
    canvas.title(31, 0, "Generating Report");
    canvas.text(31 + 5, 2, "Please wait...", 0xBE);

    canvas.frame(54, 0, 76, 4, 0x30);
    canvas.title(54, 0, "Reading Data");
    canvas.text(54 + 2, 2, "Reading", 0x30);
    canvas.paint_span(54 + 10, 54 + 19, 2, 0x3F);

    // The main window with its text and the frame of the menu.
    canvas.frame(13, 6, 66, 24, 0x1A);
    canvas.title(13, 6, "Poll/Questionnaire Reporting Utility");
    window_lines(canvas, 13, 6, 0x1F,
                 {{3, 2, "This utility will generate a report on any polls"},
                  {3, 3, "and questionnaries you have online.  Before"},
                  {3, 4, "generating the report, you have the option of"},
                  {3, 5, "first entering in a \"template\" -- this is used"},
                  {3, 6, "to help classify the answers given by users."},
                  {3, 7, "After the report has been generated, it can be"},
                  {3, 8, "found in the DOS text file QORPLRPT.TXT.  (You"},
                  {3, 9, "may also generate this report directly from DOS"},
                  {3, 10, "by typing:  \"QORPLRPT -R\".)  Please select an"},
                  {3, 11, "option, or hit ESC to exit:"}});
    canvas.frame(13 + 14, 6 + 13, 13 + 40, 6 + 17, 0x1F);
    canvas.title(13 + 14, 6 + 13, "Use ↑↓ and ENTER");
    canvas.fill(13 + 15, 6 + 14, 13 + 39, 6 + 16, ' ', 0x1E);
    return canvas.image;
}

constexpr ScreenImage make_question_image() {
    Canvas canvas;
    // The question frame: the name and the number go into the blanks of its top border.
    canvas.frame(0, 0, 79, 16, 0x09);
    canvas.text(2, 0, " Current Questionnaire:          ", title_attribute);
    canvas.text(64, 0, " Question #   ", title_attribute);
    // The template entry frame; the field is its middle interior row.
    canvas.frame(4, 19, 75, 23, 0x21);
    canvas.title(4, 19, "Enter template for this question (F1 for help, PgUp/PgDn to scan):");
    canvas.fill(5, 20, 74, 20, ' ', 0x20);
    canvas.fill(5, 21, 74, 21, ' ', 0x2F);
    canvas.fill(5, 22, 74, 22, ' ', 0x20);
    return canvas.image;
}

constexpr ScreenImage make_help_image() {
    Canvas canvas;
    canvas.frame(13, 0, 65, 4, 0x1A);
    canvas.title(13, 0, "Template Created!");
    canvas.text(13 + 2, 2, "You may now generate a report with this template!", 0x1E);
    canvas.text(13, 4, "└────<Hit any key to return to main report menu>────┘", 0x1A);

    canvas.frame(13, 5, 66, 24, 0x1A);
    canvas.title(13, 5, "Template Creation Help");
    canvas.text(13, 24, "└───<Hit ESC to exit, or any other key to return>────┘", 0x1A);
    window_lines(canvas, 13, 5, 0x1F,
                 {{3, 2, "Each question's template is made up of all the"},
                  {3, 3, "answers that you wish the final report to tally,"},
                  {3, 4, "separated by spaces.  If you wish to specify an"},
                  {3, 5, "answer with a space in it, use a ^ in the"},
                  {3, 6, "template.  The * character matches any string of"},
                  {3, 7, "characters.  Here are some example templates:"},
                  {4, 9, "y* n* * ......... (used for a yes/no question)"},
                  {4, 10, "a b c d e * ..... (used for multipe choice)"},
                  {4, 11, "George^Washington (used in a history question)"},
                  {3, 13, "Using an * as the last answer in the template"},
                  {3, 14, "has the effect of an \"other\" tally in the final"},
                  {3, 15, "report.  If you need templates longer than 60"},
                  {3, 16, "characters, you can edit the QORPLRPT.SPC file"},
                  {3, 17, "yourself (see the manual for details)."}});
    return canvas.image;
}

constexpr ScreenImage make_pick_image() {
    Canvas canvas;
    canvas.frame(26, 6, 52, 18, 0x3F);
    canvas.title(26, 6, "Pick one to configure");
    return canvas.image;
}

// The catastrophe box, 67x9: a blinking outer frame of blocks with a blank
// column inside its sides, an inner frame of blocks and a 61x5 blank interior.
constexpr ScreenImage make_catastrophe_box() {
    constexpr std::uint8_t outer = 0xDE, inner = 0x4E, interior = 0x4F;
    constexpr std::uint8_t full = 0xDB, upper_half = 0xDF, lower_half = 0xDC;
    Canvas canvas;
    canvas.fill(0, 0, 66, 8, ' ', outer);
    canvas.fill(1, 0, 65, 0, upper_half, outer);
    canvas.fill(1, 8, 65, 8, lower_half, outer);
    canvas.fill(0, 0, 0, 8, full, outer);
    canvas.fill(66, 0, 66, 8, full, outer);
    canvas.fill(2, 1, 64, 7, ' ', interior);
    canvas.fill(3, 1, 63, 1, upper_half, inner);
    canvas.fill(3, 7, 63, 7, lower_half, inner);
    canvas.fill(2, 1, 2, 7, full, inner);
    canvas.fill(64, 1, 64, 7, full, inner);
    return canvas.image;
}

} // namespace

ScreenImage main_image = make_main_image();
ScreenImage question_image = make_question_image();
ScreenImage help_image = make_help_image();
ScreenImage pick_image = make_pick_image();
ScreenImage catastrophe_box = make_catastrophe_box();

void reset_screen_images() {
    main_image = make_main_image();
    question_image = make_question_image();
    help_image = make_help_image();
    pick_image = make_pick_image();
    catastrophe_box = make_catastrophe_box();
}
