// screen_svg: pictures of every screen of the program, drawn on a board, as SVG
// files. --write makes them; --check says which committed picture no longer
// matches what the program draws (the test that keeps the README's pictures
// true).
#include "tools/screen_pictures/screen_scenes.h"
#include "tools/screen_pictures/svg_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

const char* const usage = "usage: screen_svg --write|--check PICTURE_DIR BOARD_DIR\n";

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// The .svg files of the directory that no scene makes.
int count_strays(const std::filesystem::path& directory, const std::set<std::string>& made) {
    int strays = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored))
        if (entry.path().extension() == ".svg" && !made.count(entry.path().filename().string())) {
            std::fprintf(stderr, "%s: no screen makes this picture\n", entry.path().c_str());
            ++strays;
        }
    return strays;
}

int run(bool write, const std::filesystem::path& directory, const std::string& board) {
    int faults = 0;
    std::set<std::string> made;
    for (const Scene& scene : program_scenes()) {
        ScreenPicture picture;
        std::string error;
        if (!take_picture(scene, board, picture, error)) {
            std::fprintf(stderr, "screen_svg: %s\n", error.c_str());
            ++faults;
            continue;
        }
        const std::string file = std::string(scene.name) + ".svg";
        made.insert(file);
        const std::string svg = screen_as_svg(picture, scene.title);
        const std::filesystem::path path = directory / file;
        if (write && !write_text(path, svg)) {
            std::fprintf(stderr, "screen_svg: cannot write %s\n", path.c_str());
            ++faults;
        } else if (!write && read_text(path) != svg) {
            std::fprintf(stderr, "%s: not what the program draws now\n", path.c_str());
            ++faults;
        }
    }
    if (!write) faults += count_strays(directory, made);
    if (faults != 0 && !write)
        std::fprintf(stderr, "Look at the changes, then make the pictures again with:\n"
                             "  cmake --build BUILD_DIR --target screen_pictures\n");
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 ||
        (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--check") != 0)) {
        std::fputs(usage, stderr);
        return 2;
    }
    // The program must draw on its in-memory screen, even when this runs in a
    // terminal.
    unsetenv("TERM");
    return run(std::strcmp(argv[1], "--write") == 0, argv[2], argv[3]);
}
