// The content of the printed scope report and the comment's byte limit.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ScopeFile.h"

namespace {

using Kind = ScopeReportItem::Kind;

// Flattens each item to its kind and text so whole reports compare with one EXPECT_EQ; point sizes
// are checked separately below.
std::vector<std::pair<Kind, std::string>> Items(const ScopeReportContent& report) {
    std::vector<std::pair<Kind, std::string>> items;
    for (const ScopeReportItem& item : report.items)
        items.emplace_back(item.kind, item.text);
    return items;
}

TEST(ScopeReportContent, WithAndWithoutIdCommentAndSettings) {
    using V = std::vector<std::pair<Kind, std::string>>;
    // With no id and no comment the report holds only the title, the version, one empty line and
    // the panel image.
    const V bare = {{Kind::kLine, "Dodid Screen Shot"},
                    {Kind::kLine, "KOLVEX-Dodid V1.1"},
                    {Kind::kEmptyLine, ""},
                    {Kind::kPanelImage, "Panel"}};
    EXPECT_EQ(Items(BuildScopeReportContent("", "")), bare);

    const V full = {{Kind::kLine, "Dodid Screen Shot"},
                    {Kind::kLine, "KOLVEX-Dodid V1.1"},
                    {Kind::kLine, "PANEL ID: LINE 4"},
                    {Kind::kEmptyLine, ""},
                    {Kind::kLine, "COMMENT:"},
                    {Kind::kLine, "first"},
                    {Kind::kLine, "second"},
                    {Kind::kEmptyLine, ""},
                    {Kind::kPanelImage, "Panel"}};
    // The id line follows the version, and the comment's "\r\n" splits it into two lines under
    // "COMMENT:", closed by an empty line.
    EXPECT_EQ(Items(BuildScopeReportContent("LINE 4", "first\r\nsecond")), full);

    // The scan settings follow the comment, one line each, then an empty line.
    const V settings = {{Kind::kLine, "Dodid Screen Shot"},
                        {Kind::kLine, "KOLVEX-Dodid V1.1"},
                        {Kind::kEmptyLine, ""},
                        {Kind::kLine, "COMMENT:"},
                        {Kind::kLine, "edge"},
                        {Kind::kEmptyLine, ""},
                        {Kind::kLine, "TRIGGER MODE: RISING EDGE"},
                        {Kind::kLine, "SCAN RATE: 5"},
                        {Kind::kEmptyLine, ""},
                        {Kind::kPanelImage, "Panel"}};
    EXPECT_EQ(Items(BuildScopeReportContent("", "edge",
                                            {{"TRIGGER MODE", "RISING EDGE"}, {"SCAN RATE", "5"}})),
              settings);

    const ScopeReportContent report = BuildScopeReportContent("", "");
    // Item 0 is the title at 20 points, item 1 the version at 10 points.
    EXPECT_EQ(report.items[0].pointSize, 20.0);
    EXPECT_EQ(report.items[1].pointSize, 10.0);
    EXPECT_EQ(report.fontFamily, "Arial");
    EXPECT_EQ(report.headerFooter[0], "<shortdate>");
    EXPECT_EQ(report.headerFooter[1], "<time>");
    EXPECT_EQ(report.headerFooter[2], "<pagenofm>");
}

TEST(ScopeReportContent, CommentReadAsAtMost1023Bytes) {
    // One two-byte UTF-8 character; 600 of them make 1200 bytes.
    const std::string eAcute = "\xC3\xA9";
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += eAcute;
    // 511 characters fill 1022 bytes; the 512th would end at byte 1024, so the clip stops before
    // it instead of splitting it.
    EXPECT_EQ(ClipUtf8(text, 1023).size(), 1022u);
    // Single-byte text is clipped exactly at the limit.
    EXPECT_EQ(ClipUtf8(std::string(1500, 'x'), 1023).size(), 1023u);
    EXPECT_EQ(ClipUtf8("short", 1023), "short");
    // Without an id, item 4 is the first comment line (title, version, empty line, "COMMENT:",
    // text), so the builder applies the same 1023-byte clip.
    EXPECT_EQ(BuildScopeReportContent("", std::string(1500, 'x')).items[4].text.size(), 1023u);
}

}  // namespace
