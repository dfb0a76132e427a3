#pragma once
// The content of the printed scope report, as plain items: the page's header/footer fields,
// the title lines, the sensor identification, the comment and the place of the panel picture.
// The page turns them into a report and prints it.

#include <cstddef>
#include <string>
#include <vector>

// The comment box holds at most this many bytes of text (UTF-8): the report reads it into a
// zeroed 1024-byte buffer.
inline constexpr std::size_t kScopeCommentMaxBytes = 1023;

struct ScopeReportItem {
    enum Kind { kLine, kEmptyLine, kPanelImage } kind = kLine;
    std::string text;  // kLine: the text; kPanelImage: the caption
    double pointSize = 10.0;
};

struct ScopeReportContent {
    // Header/footer fields 0..2, placeholders the report expands.
    std::string headerFooter[3] = {"<shortdate>", "<time>", "<pagenofm>"};
    std::string fontFamily = "Arial";
    std::vector<ScopeReportItem> items;
};

// One scan setting as the scope page shows it: its caption and its shown value.
struct ScopeReportSetting {
    std::string caption;
    std::string value;
};

// The report for a sensor identification and a comment (both UTF-8): "Dodid Screen Shot"
// (20 pt), "KOLVEX-Dodid V1.1" (10 pt), "PANEL ID: <id>" when the identification is not
// empty, an empty line, "COMMENT:", the comment (one line per line of it) and an empty line
// when the comment is not empty, then one line "<caption>: <value>" per scan setting and an
// empty line when there are settings, then the panel picture captioned "Panel". The comment is
// read as at most kScopeCommentMaxBytes bytes.
ScopeReportContent BuildScopeReportContent(const std::string& panelId, const std::string& comment,
                                           const std::vector<ScopeReportSetting>& settings = {});

// text cut to at most maxBytes bytes, never inside a UTF-8 character.
std::string ClipUtf8(const std::string& text, std::size_t maxBytes);
