#include "report/tally_export.h"

#include <gtest/gtest.h>

#include <string>

#include "report/html_page.h"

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

TEST(TallyExport, JsonEscapesQuotesBackslashesAndLineEnds) {
    std::string json = json_document(one_entry("say \"hi\" \\ <b>"));
    EXPECT_NE(json.find(R"("text": "say \"hi\" \\ <b>")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("text": "Line one\nline \"two\"")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("overall": {"count": 1, "percent": 100})"), std::string::npos);
}

TEST(TallyExport, CsvQuotesOnlyFieldsThatNeedIt) {
    std::string csv = csv_document(one_entry("a, \"b\""));
    std::string row = csv.substr(csv.find("\r\n") + 2);
    EXPECT_EQ(row, "FOOD,2,\"Line one\nline \"\"two\"\"\",pattern,\"a, \"\"b\"\"\","
                   "1,100,0,0,1,100,0,0,1,100\r\n");
}

TEST(TallyExport, HtmlEscapesEveryTextAndHasOneChartPerQuestion) {
    std::string page = html_page(one_entry("<script>alert('x')</script>&"));
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;"), std::string::npos);
    EXPECT_EQ(page.find("<svg"), page.rfind("<svg"));
    EXPECT_EQ(html_escaped("\"'<>&"), "&quot;&#39;&lt;&gt;&amp;");
}

} // namespace
