/*
 * Compares scan_response_line with a reference scan on 400000 generated lines. One line in four
 * comes from random_response_line, with odd spacing, signs and numbers at the limits of integer
 * types; the rest come from random_common_line, which keeps close to the fixed columns and often
 * alters the line before. converted() turns both results into text, with only the fields that the
 * count covers, so leftovers in the others are not compared.
 */
#include "engine/response_line_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "support/reference_tally.h"

namespace {

// The count and the fields that it says were converted.
template <typename Fields> std::string converted(int count, const Fields& f) {
    std::string text = std::to_string(count);
    if (count >= 1) text += "|" + std::string(f.name);
    if (count >= 2) text += "|" + std::to_string(f.number);
    if (count >= 3) text += "|" + std::string(f.user_id);
    if (count >= 4) text += "|" + std::string(f.sex);
    if (count >= 5) text += "|" + std::string(f.payment);
    return text;
}

std::string random_response_line(std::mt19937& random) {
    static const char* const spaces[] = {" ", "  ", "\t", "\v", "\f", "\r", "\n", ""};
    static const char* const numbers[] = {
        "3",
        "03",
        "-3",
        "+20",
        "0",
        "21",
        "+",
        "-",
        "x",
        "2147483648",
        "4294967297",
        "-4294967295",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "99999999999999999999999",
        "00000000000000000000017",
        "1a",
        "",
    };
    auto pick_space = [&] { return std::string(spaces[random() % 8]); };
    auto word = [&](int longest) {
        std::string w;
        int length = static_cast<int>(random() % (longest + 1));
        for (int i = 0; i < length; ++i) w += "aZ9_\x80\xff-+"[random() % 8];
        return w;
    };
    std::string line;
    for (int i = 0; i < 8; ++i) line += " ab\t\x01Z"[random() % 6];
    line += pick_space() + numbers[random() % (sizeof numbers / sizeof *numbers)];
    int words = static_cast<int>(random() % 6);
    // The first word may have up to 35 characters, past the 30 of the user column; the later ones
    // have at most 3.
    for (int i = 0; i < words; ++i) line += pick_space() + word(i == 0 ? 35 : 3);
    if (random() % 2) line += pick_space();
    if (random() % 20 == 0) line.resize(random() % (line.size() + 1));
    return line;
}

// A line in the common columns (the scanner's word-wide path), with a few bytes
// around the fields changed and sometimes cut short; or, as the lines of one
// visit, the previous one with one byte changed.
std::string random_common_line(std::mt19937& random, const std::string& previous) {
    if (previous.size() > 44 && random() % 2) {
        std::string line = previous;
        // The place is at least 8, which leaves the first 8 bytes alone; the length above 44 keeps
        // the divisor above 0.
        line[8 + random() % (line.size() - 8)] = " \vAz0\x80"[random() % 6];
        return line;
    }
    static const char* const codes[] = {"M P", "F F", "  P", "M  ", "   ", "MP ", "M P "};
    // 0 to 31 characters: 31 overflow the %-30s field and move the codes one column right.
    std::string user(random() % 32, 'U');
    for (char& c : user) c = "Ab9_\x80\xff!"[random() % 7];
    char text[300];
    std::snprintf(text, sizeof text, "SYSOPPOL%02d %-30s%s %s", static_cast<int>(random() % 100),
                  user.c_str(), codes[random() % 7], random() % 2 ? "yes" : "");
    std::string line = text;
    int changes = static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i)
        line[8 + random() % (line.size() - 8)] = " \t\v\f\r\x01\x1f!0a\x80\xff"[random() % 12];
    // The user column ends at offset 40, so cuts to 38 to 47 bytes fall in it, in the codes or
    // just behind them.
    if (random() % 8 == 0) line.resize(38 + random() % 10);
    return line;
}

TEST(ScanResponseLine, AgreesWithSscanfOnRandomLines) {
    std::mt19937 random(42);
    std::string line;
    for (int i = 0; i < 400000; ++i) {
        // line keeps the previous round's text, which random_common_line may alter by one byte.
        line = i % 4 == 0 ? random_response_line(random) : random_common_line(random, line);
        ResponseFields got{};
        ReferenceFields want{};
        int count = scan_response_line(line.c_str(), got);
        ASSERT_EQ(converted(count, got), converted(reference_scan(line.c_str(), want), want))
            << '"' << line << '"';
    }
}

} // namespace
