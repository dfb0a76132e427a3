#include "ScopeFile.h"

namespace {

constexpr double kTitlePointSize = 20.0;
constexpr double kTextPointSize = 10.0;

ScopeReportItem Line(const std::string& text, double pointSize = kTextPointSize) {
    return {ScopeReportItem::kLine, text, pointSize};
}

ScopeReportItem EmptyLine() {
    return {ScopeReportItem::kEmptyLine, std::string(), kTextPointSize};
}

}  // namespace

ScopeReportContent BuildScopeReportContent(const std::string& panelId, const std::string& comment,
                                           const std::vector<ScopeReportSetting>& settings) {
    ScopeReportContent report;
    auto& items = report.items;
    items.push_back(Line("Dodid Screen Shot", kTitlePointSize));
    items.push_back(Line("KOLVEX-Dodid V1.1"));
    if (!panelId.empty()) items.push_back(Line("PANEL ID: " + panelId));
    items.push_back(EmptyLine());
    const std::string text = ClipUtf8(comment, kScopeCommentMaxBytes);
    if (!text.empty()) {
        items.push_back(Line("COMMENT:"));
        // One report line per line of the box, so a comment of several lines keeps them.
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? end : end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            items.push_back(Line(line));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        items.push_back(EmptyLine());
    }
    // What the trace was taken with, so the printed graph can be read without the program.
    for (const ScopeReportSetting& setting : settings)
        items.push_back(Line(setting.caption + ": " + setting.value));
    if (!settings.empty()) items.push_back(EmptyLine());
    items.push_back({ScopeReportItem::kPanelImage, "Panel", kTextPointSize});
    return report;
}

std::string ClipUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}
