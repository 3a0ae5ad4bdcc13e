#include "outputs/tally_export.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tally.h"
#include "outputs/html_page.h"
#include "support/html_text.h"
#include "support/tally_text.h"

namespace {

// Question 2 with one pattern of this text, counted once (male, paid).
ExportQuestion one_entry(const std::string& text) {
    ExportQuestion question{2, "Line one\nline \"two\"", {{text, true, {1, 0, 1, 0, 1}, {}}}, {}};
    total_question(question);
    return question;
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

// The document of the tally model, as qorptally writes it.
std::string document(const DocumentPieces& pieces) {
    DocumentOut out;
    write_document(pieces, {"board", "16-DEC-26 23:30"}, out);
    return out.text;
}

// The text of one question of a questionnaire: for CSV, its rows.
std::string question_piece(const DocumentPieces& pieces, const ExportQuestion& question,
                           const std::string& questionnaire = "FOOD") {
    DocumentOut out;
    pieces.question(out, questionnaire, question, true);
    return out.text;
}

TEST(TallyExport, JsonEscapesQuotesBackslashesAndLineEnds) {
    std::string json = question_piece(json_pieces, one_entry("say \"hi\" \\ <b>"));
    EXPECT_NE(json.find(R"("text": "say \"hi\" \\ <b>")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("text": "Line one\nline \"two\"")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("overall": {"count": 1, "percent": 100})"), std::string::npos);
}

TEST(TallyExport, CsvQuotesOnlyFieldsThatNeedIt) {
    EXPECT_EQ(question_piece(csv_pieces, one_entry("a, \"b\"")),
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
        ExportQuestion question = one_entry(c.text);
        question.text = "plain";
        EXPECT_EQ(question_piece(csv_pieces, question), head + c.cell + tail);
        EXPECT_EQ(question_piece(csv_raw_pieces, question), head + c.raw + tail);
    }
    ExportQuestion question = one_entry("x");
    question.text = "=1+1";
    EXPECT_EQ(question_piece(csv_pieces, question, "-NAME"), "'-NAME,2,'=1+1,pattern,x" + tail);
    EXPECT_EQ(question_piece(csv_raw_pieces, question, "-NAME"), "-NAME,2,=1+1,pattern,x" + tail);
}

// How often the text occurs in the page.
std::size_t occurrences(const std::string& page, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1))
        ++count;
    return count;
}

TEST(TallyExport, HtmlEscapesEveryTextAndHasOneChartPerQuestion) {
    add_entry("FOOD", 2, "<script>alert('x')</script>&", 1, 1, 1);
    std::string page = document(html_pieces);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;"), std::string::npos);
    EXPECT_EQ(occurrences(page, "<svg"), 1u);
    add_entry("FOOD", 3, "x", 1, 1, 1);
    EXPECT_EQ(occurrences(document(html_pieces), "<svg"), 2u);
    EXPECT_EQ(html_escaped("\"'<>&"), "&quot;&#39;&lt;&gt;&amp;");
    EXPECT_NE(page.find("<title>Poll and questionnaire results: board, 16-DEC-26 23:30</title>"),
              std::string::npos);
}

// A question of 25 answers counted 1 to 25: the chart shows the 20 most counted,
// most first, then one bar for the other five (1+2+3+4+5 = 15); the table lists
// all 25 in the same order, folded away.
TEST(TallyExport, HtmlChartShowsTheMostCountedAndOneBarForTheOthers) {
    for (int i = 1; i <= 25; ++i)
        add_entry("FOOD", 1, ("answer " + std::to_string(i)).c_str(), i, i, i);
    std::string page = document(html_pieces);
    std::string chart = page.substr(page.find("<svg"), page.find("</svg>") - page.find("<svg"));
    std::string table = page.substr(page.find("<details>"));
    EXPECT_EQ(chart.find("<title>answer 5<"), std::string::npos);
    EXPECT_LT(chart.find("<title>answer 25<"), chart.find("<title>answer 6<"));
    EXPECT_NE(chart.find("<title>All 5 others</title>"), std::string::npos);
    EXPECT_NE(chart.find(">15 (5%)</text>"), std::string::npos) << chart; // 15 of 325
    EXPECT_LT(table.find(">answer 25<"), table.find(">answer 1<"));
    EXPECT_NE(table.find(">answer 1<"), std::string::npos);
}

// A long label ends in an ellipsis after 40 characters (not bytes: Ä, code page
// 437's 8Eh, is two bytes of UTF-8), the whole text in the tooltip; blanks stay
// as they are.
TEST(TallyExport, HtmlLabelsKeepBlanksAndEndInAnEllipsis) {
    add_entry("FOOD", 1, ("\x8e" + std::string(39, 'x') + "yz").c_str(), 1, 1, 1);
    add_entry("PETS", 1, "Mr.  Whiskers", 1, 1, 1);
    const std::string long_text = "\u00c4" + std::string(39, 'x') + "yz";
    std::string page = document(html_pieces);
    EXPECT_NE(page.find("<title>" + long_text + "</title>"), std::string::npos);
    EXPECT_NE(page.find(">\u00c4" + std::string(38, 'x') + "\u2026</text>"), std::string::npos);
    EXPECT_NE(page.find(">Mr.  Whiskers</text>"), std::string::npos);
    EXPECT_NE(page.find("white-space: pre;"), std::string::npos);
}

// Every output shows the report's rounded percentages: here 100 and 0 in the
// male, female, paid and free columns, and 1 and 2 of 3 overall (33% and 67%).
TEST(TallyExport, EveryFormatShowsTheReportsPercentages) {
    add_entry("FOOD", 1, "a", 1, 1, 0);
    add_entry("FOOD", 1, "b", 2, 0, 2);
    const std::string csv = document(csv_pieces);
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), "FOOD,1,,answer,a,1,100,0,0,0,0,1,100,1,33\r\n"
                                                "FOOD,1,,answer,b,0,0,2,100,2,100,0,0,2,67\r\n");
    const std::string json = document(json_pieces);
    EXPECT_NE(
        json.find(
            R"("free": {"count": 1, "percent": 100}, "overall": {"count": 1, "percent": 33})"),
        std::string::npos)
        << json;
    const std::string page = document(html_pieces);
    EXPECT_NE(page.find("<td>0 (0%)</td><td>2 (100%)</td><td>2 (100%)</td><td>0 (0%)</td><td>2 "
                        "(67%)</td>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(">1 (33%)</text>"), std::string::npos);
}

// The document holds the questions that have entries, each questionnaire in the
// model's order; a model with none is an empty list.
TEST(TallyExport, DocumentsHoldTheQuestionsThatHaveEntries) {
    EXPECT_EQ(document(json_pieces), "{\"questionnaires\": []}\n");
    EXPECT_NE(document(html_pieces).find("<p>No questionnaire has answers or templates.</p>"),
              std::string::npos);
    add_entry("PETS", 3, "dog", 1, 1, 1);
    add_entry("FOOD", 20, "pie", 1, 1, 1);
    const std::string json = document(json_pieces);
    EXPECT_LT(json.find(R"("name": "PETS")"), json.find(R"("name": "FOOD")"));
    EXPECT_NE(json.find(R"({"number": 3,)"), std::string::npos);
    EXPECT_NE(json.find(R"({"number": 20,)"), std::string::npos);
    EXPECT_EQ(json.find(R"({"number": 1,)"), std::string::npos) << json;
}

} // namespace
