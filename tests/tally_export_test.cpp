#include "outputs/tally_export.h"

#include <gtest/gtest.h>

#include <string>

#include "outputs/html_page.h"

namespace {

// One question with one entry of this text.
std::vector<ExportQuestionnaire> one_entry(const std::string& text) {
    ExportQuestion question{
        2, "Line one\nline \"two\"", {{text, true, {1, 0, 1, 0, 1}}}, {1, 0, 1, 0, 1}};
    return {{"FOOD", {question}}};
}

TEST(TallyExport, AnswerBytesBecomeTheScreensGlyphsInUtf8) {
    const struct {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"plain", "plain"},
        {"\x01\x1b[31m", "\u263a\u2190[31m"}, // control bytes as their glyphs
        {"S\x81shi \xe1", "S\u00fcshi \u00df"},
        {"a\r\nb", "a\nb"}, // question texts keep their line ends
        {std::string("\0\x7f", 2), " \u2302"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_text(c.bytes.data(), c.bytes.size()), c.utf8);
}

std::string document(const DocumentPieces& pieces, const std::vector<ExportQuestionnaire>& tally) {
    return whole_document(pieces, {"board", "16-DEC-26 23:30"}, tally);
}

// The CSV row of the single entry, without the heading row.
std::string csv_row(const DocumentPieces& pieces, const std::vector<ExportQuestionnaire>& tally) {
    std::string csv = document(pieces, tally);
    return csv.substr(csv.find("\r\n") + 2);
}

TEST(TallyExport, JsonEscapesQuotesBackslashesAndLineEnds) {
    std::string json = document(json_pieces, one_entry("say \"hi\" \\ <b>"));
    EXPECT_NE(json.find(R"("text": "say \"hi\" \\ <b>")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("text": "Line one\nline \"two\"")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("overall": {"count": 1, "percent": 100})"), std::string::npos);
}

TEST(TallyExport, CsvQuotesOnlyFieldsThatNeedIt) {
    EXPECT_EQ(csv_row(csv_pieces, one_entry("a, \"b\"")),
              "FOOD,2,\"Line one\nline \"\"two\"\"\",pattern,\"a, \"\"b\"\"\","
              "1,100,0,0,1,100,0,0,1,100\r\n");
}

// A cell that a spreadsheet would run as a formula starts with ', inside the
// quotes where it has them; --csv-raw keeps the bytes. Names and question texts
// get the same treatment as answers.
TEST(TallyExport, CsvDefusesCellsThatLookLikeFormulas) {
    const struct {
        std::string text, cell, raw;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\"",
         "\"=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "'+1", "+1"},
        {"-2+3", "'-2+3", "-2+3"},
        {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
        {"\tx", "'\tx", "\tx"},
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0"},
        {"a=b", "a=b", "a=b"}, // only the first character counts
        {"", "", ""},
    };
    const std::string head = "FOOD,2,plain,pattern,", tail = ",1,100,0,0,1,100,0,0,1,100\r\n";
    for (const auto& c : cases) {
        auto tally = one_entry(c.text);
        tally[0].questions[0].text = "plain";
        EXPECT_EQ(csv_row(csv_pieces, tally), head + c.cell + tail);
        EXPECT_EQ(csv_row(csv_raw_pieces, tally), head + c.raw + tail);
    }
    auto tally = one_entry("x");
    tally[0].name = "-NAME";
    tally[0].questions[0].text = "=1+1";
    EXPECT_EQ(csv_row(csv_pieces, tally), "'-NAME,2,'=1+1,pattern,x" + tail);
    EXPECT_EQ(csv_row(csv_raw_pieces, tally), "-NAME,2,=1+1,pattern,x" + tail);
}

// How often the text occurs in the page.
std::size_t occurrences(const std::string& page, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1))
        ++count;
    return count;
}

TEST(TallyExport, HtmlEscapesEveryTextAndHasOneChartPerQuestion) {
    std::string page = document(html_pieces, one_entry("<script>alert('x')</script>&"));
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;"), std::string::npos);
    EXPECT_EQ(occurrences(page, "<svg"), 1u);
    std::vector<ExportQuestionnaire> two = one_entry("x");
    two[0].questions.push_back(two[0].questions[0]);
    two[0].questions[1].number = 3;
    EXPECT_EQ(occurrences(document(html_pieces, two), "<svg"), 2u);
    EXPECT_EQ(html_escaped("\"'<>&"), "&quot;&#39;&lt;&gt;&amp;");
    EXPECT_NE(page.find("<title>Poll and questionnaire results: board, 16-DEC-26 23:30</title>"),
              std::string::npos);
}

// A question of 25 answers counted 1 to 25: the chart shows the 20 most counted,
// most first, then one bar for the other five (1+2+3+4+5 = 15); the table lists
// all 25 in the same order, folded away.
TEST(TallyExport, HtmlChartShowsTheMostCountedAndOneBarForTheOthers) {
    ExportQuestion question{1, "", {}, {}};
    for (int i = 1; i <= 25; ++i) {
        question.entries.push_back({"answer " + std::to_string(i), false, {i, 0, i, 0, i}});
        question.totals[overall_column] += i;
    }
    std::string page = document(html_pieces, {{"FOOD", {question}}});
    std::string chart = page.substr(page.find("<svg"), page.find("</svg>") - page.find("<svg"));
    std::string table = page.substr(page.find("<details>"));
    EXPECT_EQ(chart.find("<title>answer 5<"), std::string::npos);
    EXPECT_LT(chart.find("<title>answer 25<"), chart.find("<title>answer 6<"));
    EXPECT_NE(chart.find("<title>All 5 others</title>"), std::string::npos);
    EXPECT_NE(chart.find(">15 (5%)</text>"), std::string::npos) << chart; // 15 of 325
    EXPECT_LT(table.find(">answer 25<"), table.find(">answer 1<"));
    EXPECT_NE(table.find(">answer 1<"), std::string::npos);
}

// A long label ends in an ellipsis after 40 characters (not bytes: Ä is two
// bytes), the whole text in the tooltip; blanks stay as they are.
TEST(TallyExport, HtmlLabelsKeepBlanksAndEndInAnEllipsis) {
    const std::string long_text = "\u00c4" + std::string(39, 'x') + "yz";
    std::string page = document(html_pieces, one_entry(long_text));
    EXPECT_NE(page.find("<title>" + long_text + "</title>"), std::string::npos);
    EXPECT_NE(page.find(">\u00c4" + std::string(38, 'x') + "\u2026</text>"), std::string::npos);
    page = document(html_pieces, one_entry("Mr.  Whiskers"));
    EXPECT_NE(page.find(">Mr.  Whiskers</text>"), std::string::npos);
    EXPECT_NE(page.find("white-space: pre;"), std::string::npos);
}

} // namespace
