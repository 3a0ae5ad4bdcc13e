/*
 * Turns a text screen and its cursor into one SVG string. screen_as_svg walks the cells row by
 * row: add_backgrounds and add_shape collect path data in maps keyed by colour, while row_text
 * writes finished text elements. The layers are joined only afterwards, because SVG paints in
 * document order: black ground, backgrounds, filled shapes, box lines, text, cursor. A glyph is
 * drawn either as text or as a shape; is_shape decides this for both routes, so they must keep
 * sharing it.
 */
#include "tools/screen_pictures/svg_screen.h"

#include "platform/cp437.h"
#include "support/html_text.h"

#include <array>
#include <cstdio>
#include <map>

namespace {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr int cell_width = 9;
constexpr int cell_height = 18;
constexpr int baseline = 14;
// The middle of the pixel nearest the cell's centre: one-pixel lines through it
// stay sharp.
constexpr double centre_x = 4.5, centre_y = 9.5;

// The VGA text palette: PC colour numbers 0 to 15.
constexpr std::array<const char*, 16> pc_colours = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// The arms of a line-drawing character from its centre: up, down, left, right,
// each 0 (none), 1 (single) or 2 (double). Bytes B3h to DAh.
struct Arms {
    int up, down, left, right;
};
// Entry n belongs to byte B3h + n, so the 40 entries must stay in code order: C4h is index 17, {0,
// 0, 1, 1}, a single horizontal line, and BAh is index 7, {2, 2, 0, 0}, a double vertical one.
constexpr Arms box_arms[] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0},
    {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1},
    {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};
constexpr int first_box = 0xB3, last_box = 0xDA;

bool is_box(std::uint8_t c) {
    return c >= first_box && c <= last_box;
}

// Blocks as rectangles in eighths of a cell (left, top, width, height), and the
// three shades as a full cell with an opacity in quarters.
struct Block {
    std::uint8_t code;
    int left, top, width, height;
};
constexpr Block blocks[] = {
    {0xDB, 0, 0, 8, 8}, {0xDC, 0, 4, 8, 4}, {0xDD, 0, 0, 4, 8},
    {0xDE, 4, 0, 4, 8}, {0xDF, 0, 0, 8, 4}, {0xFE, 2, 3, 4, 3},
};

const Block* block_of(std::uint8_t c) {
    for (const Block& block : blocks)
        if (block.code == c) return &block;
    return nullptr;
}

// B0h, B1h and B2h give 1, 2 and 3; 0 means no shade, which leaves 0 free to stand for solid in
// the keys add_shape builds.
int shade_of(std::uint8_t c) {
    return c >= 0xB0 && c <= 0xB2 ? c - 0xB0 + 1 : 0;
}

bool is_shape(std::uint8_t c) {
    return is_box(c) || block_of(c) != nullptr || shade_of(c) != 0;
}

// These codes get only a background; in row_text they also end a run.
bool is_blank(std::uint8_t c) {
    return c == 0x00 || c == 0x20 || c == 0xFF;
}

// The values are passed as doubles, so a pattern may use only conversions such as %g; surplus
// values are ignored. snprintf cuts the result to 95 characters; the longest one here, the svg
// start tag, takes 88 with its line end.
std::string format(const char* pattern, double a, double b, double c = 0, double d = 0) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

int foreground(std::uint8_t attribute) {
    return attribute & 0x0F;
}
// Three bits only, since the top bit is the blink flag: 9Fh gives background 1, foreground 15 and
// blinking.
int background(std::uint8_t attribute) {
    return (attribute >> 4) & 0x07;
}
bool blinks(std::uint8_t attribute) {
    return (attribute & 0x80) != 0;
}

// Path data, one string per colour (and per shade level), in a fixed order.
using Paths = std::map<int, std::string>;

void add_rectangle(std::string& path, double x, double y, double width, double height) {
    path += format("M%g %gh%gv%g", x, y, width, height) + format("h%gz", -width, 0);
}

// Each arm from the cell's centre to its edge; a double arm as two lines.
void add_arms(std::string& path, const Arms& arms, int column, int row) {
    const double left = column * cell_width, top = row * cell_height;
    const double cx = left + centre_x, cy = top + centre_y;
    auto vertical = [&](int kind, double from, double to) {
        for (double offset :
             kind == 2 ? std::array<double, 2>{-1.5, 1.5} : std::array<double, 2>{0, 0})
            path += format("M%g %gV%g", cx + offset, from, to);
    };
    auto horizontal = [&](int kind, double from, double to) {
        for (double offset :
             kind == 2 ? std::array<double, 2>{-1.5, 1.5} : std::array<double, 2>{0, 0})
            path += format("M%g %gH%g", from, cy + offset, to);
    };
    // Arms run a little past the centre, or corners would show a notch. For C9h in the top left
    // cell the double lines lie at x 3 and 6 and at y 8 and 11; a reach of 1.5 starts them at y 8
    // and x 3, so the outer corner closes. Where all arms are single, half the one-pixel stroke is
    // enough.
    const double reach =
        arms.left == 2 || arms.right == 2 || arms.up == 2 || arms.down == 2 ? 1.5 : 0.5;
    if (arms.up) vertical(arms.up, top, cy + reach);
    if (arms.down) vertical(arms.down, cy - reach, top + cell_height);
    if (arms.left) horizontal(arms.left, left, cx + reach);
    if (arms.right) horizontal(arms.right, cx - reach, left + cell_width);
}

// Call only when is_shape(c) holds, as the last branch takes whatever is left for a shade. Fill
// keys are colour * 4 + shade, with shade 0 for solid blocks: B1h in colour 7 gets key 30.
void add_shape(Paths& lines, Paths& fills, std::uint8_t c, int colour, int column, int row) {
    if (is_box(c)) {
        add_arms(lines[colour], box_arms[c - first_box], column, row);
    } else if (const Block* block = block_of(c)) {
        // The 8.0 keeps the division in floating point: half of a 9-pixel cell is 4.5, which
        // integer division would cut to 4.
        add_rectangle(fills[colour * 4], column * cell_width + block->left * cell_width / 8.0,
                      row * cell_height + block->top * cell_height / 8.0,
                      block->width * cell_width / 8.0, block->height * cell_height / 8.0);
    } else {
        add_rectangle(fills[colour * 4 + shade_of(c)], column * cell_width, row * cell_height,
                      cell_width, cell_height);
    }
}

// The row's text: one element for each run of non-blank glyphs in one colour,
// placed at its cell so that no font can shift it.
std::string row_text(const ScreenPicture& picture, int row) {
    std::string out;
    const std::uint8_t* cells = picture.cells + row * columns * 2;
    for (int column = 0; column < columns;) {
        const std::uint8_t c = cells[column * 2], attribute = cells[column * 2 + 1];
        if (is_blank(c) || is_shape(c)) {
            ++column;
            continue;
        }
        int end = column + 1;
        // The whole attribute is compared, so a change of background or blink ends the run too.
        // HELLO WORLD from column 0 gives two elements, at x 0 and x 54, each with textLength 45.
        while (end < columns && !is_blank(cells[end * 2]) && !is_shape(cells[end * 2]) &&
               cells[end * 2 + 1] == attribute)
            ++end;
        out += format("<text x=\"%g\" y=\"%g\" textLength=\"%g\"", column * cell_width,
                      row * cell_height + baseline, (end - column) * cell_width);
        out += std::string(" fill=\"") + pc_colours[foreground(attribute)] + "\"";
        if (blinks(attribute)) out += " class=\"blink\"";
        out += ">";
        std::string glyphs;
        for (int i = column; i < end; ++i)
            platform::append_utf8(glyphs, platform::cp437_glyphs[cells[i * 2]]);
        append_html_escaped(out, glyphs);
        out += "</text>\n";
        column = end;
    }
    return out;
}

// Background runs of one colour as rectangles; black is the picture's ground.
void add_backgrounds(Paths& fills, const ScreenPicture& picture, int row) {
    const std::uint8_t* cells = picture.cells + row * columns * 2;
    for (int column = 0; column < columns;) {
        const int colour = background(cells[column * 2 + 1]);
        int end = column + 1;
        while (end < columns && background(cells[end * 2 + 1]) == colour) ++end;
        if (colour != 0)
            add_rectangle(fills[colour], column * cell_width, row * cell_height,
                          (end - column) * cell_width, cell_height);
        column = end;
    }
}

// With shades, the key is split again: 30 is colour 7 and shade 2, giving opacity 0.5, so the
// cell's background shows through. Background keys are plain colours. The map's key order keeps
// the output the same for the same screen.
std::string fill_elements(const Paths& fills, bool with_shades) {
    std::string out;
    for (const auto& [key, path] : fills) {
        const int colour = with_shades ? key / 4 : key, shade = with_shades ? key % 4 : 0;
        out += std::string("<path fill=\"") + pc_colours[colour] + "\"";
        if (shade != 0) out += format(" fill-opacity=\"%g\"", shade * 0.25, 0);
        out += " d=\"" + path + "\"/>\n";
    }
    return out;
}

std::string cursor_element(const ScreenPicture& picture) {
    // This test must come before the attribute lookup, which would otherwise index outside the
    // cells.
    if (picture.cursor_height <= 0 || picture.cursor_column < 0 ||
        picture.cursor_column >= columns || picture.cursor_row < 0 || picture.cursor_row >= rows)
        return "";
    // Scales 16 scan lines to 18 pixels: height 2 becomes 2.25 and height 8 becomes 9, measured up
    // from the cell's bottom edge.
    const double height = picture.cursor_height * cell_height / 16.0;
    const std::uint8_t attribute =
        picture.cells[(picture.cursor_row * columns + picture.cursor_column) * 2 + 1];
    std::string path;
    add_rectangle(path, picture.cursor_column * cell_width,
                  (picture.cursor_row + 1) * cell_height - height, cell_width, height);
    return std::string("<path fill=\"") + pc_colours[foreground(attribute)] + "\" d=\"" + path +
           "\"/>\n";
}

} // namespace

std::string screen_as_svg(const ScreenPicture& picture, const std::string& title) {
    Paths backgrounds, lines, fills;
    std::string text;
    for (int row = 0; row < rows; ++row) {
        add_backgrounds(backgrounds, picture, row);
        text += row_text(picture, row);
        for (int column = 0; column < columns; ++column) {
            const std::uint8_t c = picture.cells[(row * columns + column) * 2];
            const std::uint8_t attribute = picture.cells[(row * columns + column) * 2 + 1];
            if (is_shape(c)) add_shape(lines, fills, c, foreground(attribute), column, row);
        }
    }
    const int width = columns * cell_width, height = rows * cell_height;
    std::string out = format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" "
                             "height=\"%g\" viewBox=\"0 0 %g %g\">\n",
                             width, height, width, height);
    out += "<title>" + html_escaped(title) + "</title>\n";
    out += "<style>text{font-family:'DejaVu Sans Mono',Consolas,Menlo,monospace;"
           "font-size:15px;white-space:pre}.blink{font-weight:bold}</style>\n";
    out += format("<rect width=\"%g\" height=\"%g\" fill=\"#000000\"/>\n", width, height);
    out += fill_elements(backgrounds, false);
    out += "<g shape-rendering=\"crispEdges\">\n" + fill_elements(fills, true);
    for (const auto& [colour, path] : lines)
        out += std::string("<path fill=\"none\" stroke=\"") + pc_colours[colour] + "\" d=\"" +
               path + "\"/>\n";
    // The group closes before the text so that crispEdges applies to shapes and not to glyphs. The
    // cursor comes last and so covers the character in its cell.
    out += "</g>\n" + text + cursor_element(picture) + "</svg>\n";
    return out;
}
