/*
 * Composes the screen images cell by cell from frames, fills and texts. Each make function starts
 * with a blank Canvas, draws the windows that share one image at the rectangles given by their
 * ImageWindow constants, and returns the finished cells. Drawing simply overwrites, so the order
 * counts: a frame blanks its whole rectangle, and titles, texts and fields must follow it. The
 * results fill the global images, which reset_screen_images builds again by the same functions.
 */
#include "console/screen_images.h"

#include "platform/cp437.h"
#include "platform/screen.h"

#include <initializer_list>
#include <string_view>

namespace {

// Draws on a screen image with texts given as UTF-8, each character standing for
// the code page 437 byte whose glyph it is.
struct Canvas {
    ScreenImage image{};

    constexpr Canvas() {
        // A cell is two bytes, the character and then its attribute, so the loop steps by two and
        // leaves blanks in attribute 0x07.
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
        // The loop has no step of its own: next_byte moves i past a whole UTF-8 sequence, while
        // column grows by one for each glyph. The text is not wrapped at a window's edge, so it
        // has to fit.
        for (std::size_t i = 0; i < utf8.size();) put(column++, row, next_byte(utf8, i), attribute);
    }

    // Cells (left..right, row) in one attribute, characters kept.
    constexpr void paint_span(int left, int right, int row, std::uint8_t attribute) {
        for (int column = left; column <= right; ++column) paint(column, row, attribute);
    }

    // All four bounds are inclusive, so equal left and right fill a single column and equal top
    // and bottom a single row.
    constexpr void fill(int left, int top, int right, int bottom, std::uint8_t character,
                        std::uint8_t attribute) {
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                put(column, row, character, attribute);
    }

    // A single-line frame with a blank interior, all in one attribute.
    constexpr void frame(int left, int top, int right, int bottom, std::uint8_t attribute) {
        // The fill covers the border cells too, so it has to come before the lines and corners.
        // Anything drawn earlier in this rectangle is lost.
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

    constexpr void frame(const CellRectangle& area, std::uint8_t attribute) {
        frame(area.left, area.top, area.right, area.bottom, attribute);
    }

    // The title stands in the top border after the corner and one line.
    constexpr void title(int left, int top, std::string_view utf8) {
        put(left + 2, top, ' ', window_title_attribute);
        text(left + 3, top, utf8, window_title_attribute);
        // The closing blank is placed by glyphs, not bytes: "Use ↑↓ and ENTER" has 16 glyphs in 20
        // bytes, as each arrow takes three. Counting bytes would put the blank four columns too
        // far right.
        put(left + 3 + glyph_count(utf8), top, ' ', window_title_attribute);
    }

    constexpr void title(const CellRectangle& area, std::string_view utf8) {
        title(area.left, area.top, utf8);
    }

    // Decodes the sequence at i, leaves i on the next one and returns the code page 437 byte. The
    // text must be well-formed UTF-8, since the following bytes are taken without a check of their
    // form.
    static constexpr std::uint8_t next_byte(std::string_view utf8, std::size_t& i) {
        const auto lead = static_cast<unsigned char>(utf8[i++]);
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        // The lead byte keeps its payload bits and each following byte adds six. For └, the bytes
        // E2 94 94, extra is 2: 0xE2 & 0x0F = 0x02, then 0x94, then 0x2514, which becomes byte
        // 0xC0.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        while (extra-- > 0) c = (c << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3F);
        const int byte = platform::cp437_byte_of_glyph(c);
        if (byte < 0) throw "a glyph that code page 437 lacks"; // stops the compilation
        return static_cast<std::uint8_t>(byte);
    }

    static constexpr int glyph_count(std::string_view utf8) {
        int count = 0;
        // Decodes only to step over the glyphs, so the count matches the columns that text fills.
        for (std::size_t i = 0; i < utf8.size(); ++count) next_byte(utf8, i);
        return count;
    }
};

// Texts of a window, one line each, at (column, row) relative to its top-left cell.
struct Line {
    int column, row;
    std::string_view text;
};

// Positions count from the frame's corner, so column 0 and row 0 are the border itself: {3, 2} in
// the main window, whose corner is at (13, 6), lands at column 16, row 8.
constexpr void window_lines(Canvas& canvas, int left, int top, std::uint8_t attribute,
                            std::initializer_list<Line> lines) {
    for (const Line& line : lines)
        canvas.text(left + line.column, top + line.row, line.text, attribute);
}

// The window's frame in its frame attribute, with its title.
constexpr void framed_window(Canvas& canvas, const ImageWindow& window, std::string_view title) {
    // The title overwrites part of the top border and so must be drawn after the frame.
    canvas.frame(window.area, window.attributes.frame);
    canvas.title(window.area, title);
}

// Four windows share this image: three side by side in rows 0 to 4 and the main window in rows 6
// to 24. These are places in the image, not on the screen, and the rectangles must not overlap,
// because each frame blanks its own.
constexpr ScreenImage make_main_image() {
    Canvas canvas;
    const CellRectangle& error = error_window.area;
    framed_window(canvas, error_window, "Error!");
    // Replaces the whole bottom border, corners included, in the text attribute. The 31 glyphs
    // match the window's columns 0 to 30; a change of its width needs a change of this text.
    canvas.text(error.left, error.bottom, "└──────<< Hit any key >>──────┘",
                error_window.attributes.text);
    // Only attributes change here; the characters remain the blanks left by the frame.
    canvas.paint_span(error.left + 1, error.right - 2, error.top + 2,
                      error_window.attributes.field);

    const CellRectangle& generating = generating_window.area;
    framed_window(canvas, generating_window, "Generating Report");
    canvas.text(generating.left + 5, generating.top + 2, "Please wait...",
                generating_window.attributes.text);

    const CellRectangle& reading = reading_window.area;
    framed_window(canvas, reading_window, "Reading Data");
    canvas.text(reading.left + 2, reading.top + 2, "Reading", reading_window.attributes.text);
    // Ten cells, image columns 64 to 73, after the word that ends at column 62.
    canvas.paint_span(reading.left + 10, reading.left + 19, reading.top + 2,
                      reading_window.attributes.field);

    // The main window with its text and the frame of the menu.
    const CellRectangle& main = main_window.area;
    const WindowAttributes& colours = main_window.attributes;
    framed_window(canvas, main_window, "Poll/Questionnaire Reporting Utility");
    // The lines start at column 16 and the right border is at column 66, which leaves room for 50
    // glyphs a line.
    window_lines(canvas, main.left, main.top, colours.text,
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
    canvas.frame(main.left + 14, main.top + 13, main.left + 40, main.top + 17, colours.text);
    canvas.title(main.left + 14, main.top + 13, "Use ↑↓ and ENTER");
    // Comes after the menu's frame, which blanks the interior in the text attribute. The field is
    // 25 columns by 3 rows, image columns 28 to 52 and rows 20 to 22.
    canvas.fill(main.left + 15, main.top + 14, main.left + 39, main.top + 16, ' ', colours.field);
    return canvas.image;
}

constexpr ScreenImage make_question_image() {
    Canvas canvas;
    // The question frame: the name and the number go into the blanks of its top border.
    canvas.frame(question_window.area, question_window.attributes.frame);
    // These two texts bring their own blanks in the title attribute, so they are drawn directly
    // and not by title(). They lie on the top border and must follow the frame.
    canvas.text(2, 0, " Current Questionnaire:          ", window_title_attribute);
    canvas.text(64, 0, " Question #   ", window_title_attribute);
    // The template entry frame; the field is its middle interior row.
    const CellRectangle& entry = entry_window.area;
    const WindowAttributes& colours = entry_window.attributes;
    // The title's 66 glyphs fill columns 7 to 72 and its closing blank column 73, which leaves one
    // cell of border line before the corner at column 75.
    framed_window(canvas, entry_window,
                  "Enter template for this question (F1 for help, PgUp/PgDn to scan):");
    const int left = entry.left + 1, right = entry.right - 1, middle = entry.top + 2;
    // The three rows inside the frame, 20 to 22, are recoloured from column 5 to 74, so the border
    // at columns 4 and 75 keeps the frame's attribute.
    canvas.fill(left, middle - 1, right, middle - 1, ' ', colours.text);
    canvas.fill(left, middle, right, middle, ' ', colours.field);
    canvas.fill(left, middle + 1, right, middle + 1, ' ', colours.text);
    return canvas.image;
}

constexpr ScreenImage make_help_image() {
    Canvas canvas;
    const CellRectangle& created = template_created_window.area;
    framed_window(canvas, template_created_window, "Template Created!");
    canvas.text(created.left + 2, created.top + 2,
                "You may now generate a report with this template!",
                template_created_window.attributes.text);
    // The 53 glyphs match the window's width, columns 13 to 65, as they redraw the bottom border
    // with its corners. The help window below is one column wider, so its text has 54.
    canvas.text(created.left, created.bottom,
                "└────<Hit any key to return to main report menu>────┘",
                template_created_window.attributes.frame);

    const CellRectangle& help = help_window.area;
    framed_window(canvas, help_window, "Template Creation Help");
    canvas.text(help.left, help.bottom, "└───<Hit ESC to exit, or any other key to return>────┘",
                help_window.attributes.frame);
    window_lines(canvas, help.left, help.top, help_window.attributes.text,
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
    // The interior stays blank in the frame's attribute: columns 27 to 51, rows 7 to 17 of the
    // image.
    framed_window(canvas, pick_window, "Pick one to configure");
    return canvas.image;
}

// The catastrophe box: a blinking outer frame of blocks with a blank column
// inside its sides, an inner frame of blocks and a 61x5 blank interior.
constexpr ScreenImage make_catastrophe_box() {
    const CellRectangle& box = catastrophe_window.area;
    const std::uint8_t outer = catastrophe_window.attributes.frame;
    const std::uint8_t inner = catastrophe_window.attributes.field;
    const std::uint8_t interior = catastrophe_window.attributes.text;
    constexpr std::uint8_t full = 0xDB, upper_half = 0xDF, lower_half = 0xDC;
    const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    Canvas canvas;
    canvas.fill(left, top, right, bottom, ' ', outer);
    // The half blocks put the foreground on the box's outer edge, the upper half at the top and
    // the lower half at the bottom. They stop one column short of the sides, where full blocks
    // form the corners.
    canvas.fill(left + 1, top, right - 1, top, upper_half, outer);
    canvas.fill(left + 1, bottom, right - 1, bottom, lower_half, outer);
    canvas.fill(left, top, left, bottom, full, outer);
    canvas.fill(right, top, right, bottom, full, outer);
    // Covers columns 2 to 64 and rows 1 to 7, including the cells of the inner frame, which is
    // therefore drawn afterwards. What remains is the interior, columns 3 to 63 and rows 2 to 6.
    canvas.fill(left + 2, top + 1, right - 2, bottom - 1, ' ', interior);
    canvas.fill(left + 3, top + 1, right - 3, top + 1, upper_half, inner);
    canvas.fill(left + 3, bottom - 1, right - 3, bottom - 1, lower_half, inner);
    canvas.fill(left + 2, top + 1, left + 2, bottom - 1, full, inner);
    canvas.fill(right - 2, top + 1, right - 2, bottom - 1, full, inner);
    return canvas.image;
}

} // namespace

// Not constant, since the images can be changed in place; the ImageWindow constants refer to them
// by address.
ScreenImage main_image = make_main_image();
ScreenImage question_image = make_question_image();
ScreenImage help_image = make_help_image();
ScreenImage pick_image = make_pick_image();
ScreenImage catastrophe_box = make_catastrophe_box();

void reset_screen_images() {
    // Assigns over the existing objects, so those addresses stay valid while every change made to
    // the cells is discarded. An image added above needs its line here too, or it would keep its
    // changes.
    main_image = make_main_image();
    question_image = make_question_image();
    help_image = make_help_image();
    pick_image = make_pick_image();
    catastrophe_box = make_catastrophe_box();
}
