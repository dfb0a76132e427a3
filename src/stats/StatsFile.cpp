/*
 * Renders a StatsSession as text: an aligned table with a heading and event lines, a CSV, and a
 * JSON document. Helpers handle number formatting and the baseline option. The table and CSV share
 * ColumnTitlesOf and RowFiguresOf, so their columns come in the same order, and the public Stats*
 * wrappers return the same pieces. Subgroup indexes and the baseline's first subgroup are 0-based
 * in the session and shown 1-based. A non-finite number is "-", "inf" or "-inf" in the table and
 * CSV, and null in JSON.
 */
#include "StatsFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <vector>

#include "ParameterDescriptors.h"

namespace {

// Decimals for the table and CSV; the JSON writes 3 decimals throughout.
constexpr int kMeanDecimals = 2;
constexpr int kAngleDecimals = 1;
constexpr int kCapabilityDecimals = 2;

// Linear search of the ring; a value it lacks shows as "?".
const char* RingLabel(std::span<const RingItem> items, std::uint16_t value) {
    for (const RingItem& item : items) {
        if (item.value == value) return item.label;
    }
    return "?";
}

// JSON has no NaN or infinity, so non-finite values become null.
std::string Json(double value, int decimals) {
    return std::isfinite(value) ? FormatFigure(value, decimals) : std::string("null");
}

// Turns the 0-based index into the 1-based number shown: 0 gives "1".
std::string Subgroup(std::uint64_t index) {
    return std::to_string(index + 1);
}

const char* AlarmName(AlarmKind kind) {
    return kind == AlarmKind::kCapability ? "capability" : "run rule";
}

// The row's figures in column order, shared by the table and the CSV.
std::vector<std::string> RowFiguresOf(const StatsSession& s, int row) {
    // Column order must match ColumnTitlesOf: row, frames, a mean and an sd per axis, ellipse
    // major, minor and angle, the two margins, a capability per axis, the region capability,
    // subgroups, then alarms.
    const RowSummary r = SummariseRow(s, row);
    const RowStats& rs = s.rows[static_cast<std::size_t>(row)];
    std::vector<std::string> f;
    f.push_back(std::to_string(row));
    f.push_back(std::to_string(r.frames));
    for (double v : r.mean)
        f.push_back(FormatFigure(v, kMeanDecimals));
    for (double v : r.sd)
        f.push_back(FormatFigure(v, kMeanDecimals));
    f.push_back(FormatFigure(r.ellipse.major, kMeanDecimals));
    f.push_back(FormatFigure(r.ellipse.minor, kMeanDecimals));
    f.push_back(FormatFigure(r.ellipse.angle, kAngleDecimals));
    f.push_back(FormatFigure(r.margin, kMeanDecimals));
    f.push_back(FormatFigure(r.intensityMargin, kMeanDecimals));
    for (double v : r.axisCapability)
        f.push_back(FormatFigure(v, kCapabilityDecimals));
    f.push_back(FormatFigure(r.regionCapability, kCapabilityDecimals));
    f.push_back(std::to_string(rs.subgroups));
    // The last column reads "capability", "run rule", "capability+run rule" or "-".
    std::string alarms;
    if (rs.capabilityAlarm.on) alarms = "capability";
    if (rs.ruleAlarm.on) alarms += alarms.empty() ? "run rule" : "+run rule";
    f.push_back(alarms.empty() ? "-" : alarms);
    return f;
}

std::vector<std::string> ColumnTitlesOf(const StatsSession& s) {
    // The last axis name also titles the second margin column.
    const auto axes = AxisNames(s.table.calcMode);
    const bool threeD = s.table.ThreeD();
    std::vector<std::string> t = {"row", "frames"};
    for (const char* a : axes)
        t.push_back(std::string("mean ") + a);
    for (const char* a : axes)
        t.push_back(std::string("sd ") + a);
    t.insert(t.end(), {"major", "minor", "angle", "margin", std::string(axes[2]) + " margin"});
    for (const char* a : axes)
        t.push_back(std::string("cap ") + a);
    // A three-dimensional table measures the region capability against a sphere, otherwise a
    // circle.
    t.push_back(threeD ? "cap sphere" : "cap circle");
    t.insert(t.end(), {"subgroups", "alarms"});
    return t;
}

// The baseline is shown 1-based and inclusive: first 0 with count 5 reads "1..5".
std::string HeadingOf(const StatsSession& s) {
    const StatsConfig& c = s.config;
    return std::to_string(s.frames) + " frames, " + std::to_string(s.unclassified) +
           " in no row; " + CalcModeName(s.table.calcMode) + ", " + EvalModeName(s.table.evalMode) +
           "; subgroups of " + std::to_string(c.subgroupSize) + ", baseline subgroups " +
           Subgroup(static_cast<std::uint64_t>(c.baselineFirst)) + ".." +
           Subgroup(static_cast<std::uint64_t>(c.baselineFirst + c.baselineCount - 1));
}

// The stored event lists may be shorter than the counts, and the surplus is reported as one line
// per list.
std::string EventLinesOf(const StatsSession& s) {
    const auto axes = AxisNames(s.table.calcMode);
    std::string text;
    for (const RuleEvent& e : s.ruleEvents) {
        text += "row " + std::to_string(e.row) + " subgroup " + Subgroup(e.subgroup) + " " +
                axes[e.axis] + (e.rangeChart ? " R: " : " X-bar: ") + RunRuleText(e.rule) + "\n";
    }
    // Both sides are unsigned, so the comparison guards the subtraction below.
    if (s.ruleEventCount > s.ruleEvents.size()) {
        text += std::to_string(s.ruleEventCount - s.ruleEvents.size()) +
                " more run-rule points not listed\n";
    }
    for (const AlarmEvent& e : s.alarmEvents) {
        text += "row " + std::to_string(e.row) + " subgroup " + Subgroup(e.subgroup) + " " +
                AlarmName(e.kind) + " alarm " + (e.raised ? "raised" : "cleared");
        if (e.kind == AlarmKind::kCapability)
            text += " (capability " + FormatFigure(e.capability, kCapabilityDecimals) + ")";
        text += "\n";
    }
    if (s.alarmEventCount > s.alarmEvents.size()) {
        text += std::to_string(s.alarmEventCount - s.alarmEvents.size()) +
                " more alarm changes not listed\n";
    }
    return text;
}

std::string JsonLimits(const ChartLimits& l) {
    return "{\"centre\":" + Json(l.centre, 3) + ",\"lower\":" + Json(l.lower, 3) +
           ",\"upper\":" + Json(l.upper, 3) + "}";
}

// A comma precedes each element but the first, which is detected by text still being just "[".
template <typename Range>
std::string JsonArray(const Range& values, int decimals) {
    std::string text = "[";
    for (double v : values) {
        if (text.size() > 1) text += ",";
        text += Json(v, decimals);
    }
    return text + "]";
}

}  // namespace

std::vector<std::string> StatsColumnTitles(const StatsSession& session) {
    return ColumnTitlesOf(session);
}

std::vector<std::string> StatsRowFigures(const StatsSession& session, int row) {
    return RowFiguresOf(session, row);
}

std::string StatsHeading(const StatsSession& session) {
    return HeadingOf(session);
}

std::string StatsEventLines(const StatsSession& session) {
    return EventLinesOf(session);
}

const char* CalcModeName(std::uint16_t calcMode) {
    return RingLabel(parameter_rings::kCalcMode, calcMode);
}

const char* EvalModeName(std::uint16_t evalMode) {
    return RingLabel(parameter_rings::kEvalMode, evalMode);
}

// Writes fixed notation with the given decimals into a 64-byte buffer; NaN gives "-".
std::string FormatFigure(double value, int decimals) {
    if (std::isnan(value)) return "-";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // A value that rounds to zero is written without a sign.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Widths are measured over the titles and all rows. Every column but the last is right-aligned to
// its width and followed by two spaces, and trailing spaces are trimmed from each line.
std::string StatsTableText(const StatsSession& s) {
    std::vector<std::vector<std::string>> lines = {ColumnTitlesOf(s)};
    for (int row = 0; row < static_cast<int>(s.rows.size()); ++row)
        lines.push_back(RowFiguresOf(s, row));
    std::vector<std::size_t> width(lines[0].size(), 0);
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c)
            width[c] = std::max(width[c], line[c].size());
    }
    std::string text = HeadingOf(s) + "\n";
    if (s.rows.empty()) text += "no rows: the evaluation mode compares thresholds\n";
    // With no rows the titles are dropped too, leaving the heading, the note and any event lines.
    for (const auto& line : s.rows.empty() ? decltype(lines){} : lines) {
        std::string out;
        for (std::size_t c = 0; c < line.size(); ++c) {
            const bool last = c + 1 == line.size();
            // Numbers right-aligned, the alarms left-aligned at the end.
            if (last) {
                out += line[c];
            } else {
                out += std::string(width[c] - line[c].size(), ' ') + line[c] + "  ";
            }
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        text += out + "\n";
    }
    return text + EventLinesOf(s);
}

// Fields are joined with commas as they stand, without quoting; the CSV has neither heading nor
// event lines.
std::string StatsCsvText(const StatsSession& s) {
    std::string text;
    const auto join = [&text](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += (i ? "," : "") + fields[i];
        text += "\n";
    };
    join(ColumnTitlesOf(s));
    for (int row = 0; row < static_cast<int>(s.rows.size()); ++row)
        join(RowFiguresOf(s, row));
    return text;
}

// The baseline's first subgroup and event subgroups are written 1-based; the event counts may
// exceed the listed events.
std::string StatsJsonText(const StatsSession& s) {
    const auto axes = AxisNames(s.table.calcMode);
    const StatsConfig& c = s.config;
    std::string text = "{\"frames\":" + std::to_string(s.frames) +
                       ",\"unclassified\":" + std::to_string(s.unclassified) +
                       ",\"calculation\":\"" + CalcModeName(s.table.calcMode) +
                       "\",\"evaluation\":\"" + EvalModeName(s.table.evalMode) + "\",\"axes\":[\"" +
                       axes[0] + "\",\"" + axes[1] + "\",\"" + axes[2] +
                       "\"],\"subgroupSize\":" + std::to_string(c.subgroupSize) +
                       ",\"baseline\":{\"first\":" + std::to_string(c.baselineFirst + 1) +
                       ",\"count\":" + std::to_string(c.baselineCount) + "},\"rows\":[";
    for (int row = 0; row < static_cast<int>(s.rows.size()); ++row) {
        const RowSummary r = SummariseRow(s, row);
        const RowStats& rs = s.rows[static_cast<std::size_t>(row)];
        if (row) text += ",";
        text += "{\"row\":" + std::to_string(row) + ",\"frames\":" + std::to_string(r.frames) +
                ",\"mean\":" + JsonArray(r.mean, 3) + ",\"sd\":" + JsonArray(r.sd, 3) +
                ",\"ellipse\":{\"major\":" + Json(r.ellipse.major, 3) +
                ",\"minor\":" + Json(r.ellipse.minor, 3) +
                ",\"angle\":" + Json(r.ellipse.angle, 3) + "},\"margin\":" + Json(r.margin, 3) +
                ",\"intensityMargin\":" + Json(r.intensityMargin, 3) +
                ",\"capability\":{\"axes\":" + JsonArray(r.axisCapability, 3) +
                ",\"region\":" + Json(r.regionCapability, 3) +
                "},\"subgroups\":" + std::to_string(rs.subgroups) + ",\"limits\":";
        // Limits are written per axis only once the row knows them, else null.
        if (rs.limitsKnown) {
            text += "[";
            for (int axis = 0; axis < kStatsAxes; ++axis) {
                text += std::string(axis ? "," : "") +
                        "{\"xbar\":" + JsonLimits(rs.limits[axis].xbar) +
                        ",\"range\":" + JsonLimits(rs.limits[axis].range) + "}";
            }
            text += "]";
        } else {
            text += "null";
        }
        text +=
            ",\"alarms\":{\"capability\":" + std::string(rs.capabilityAlarm.on ? "true" : "false") +
            ",\"runRule\":" + (rs.ruleAlarm.on ? "true" : "false") + "}}";
    }
    text += "],\"ruleEvents\":[";
    for (std::size_t i = 0; i < s.ruleEvents.size(); ++i) {
        const RuleEvent& e = s.ruleEvents[i];
        text += std::string(i ? "," : "") + "{\"row\":" + std::to_string(e.row) +
                ",\"subgroup\":" + Subgroup(e.subgroup) + ",\"axis\":\"" + axes[e.axis] +
                "\",\"chart\":\"" + (e.rangeChart ? "R" : "X-bar") + "\",\"rule\":\"" +
                RunRuleText(e.rule) + "\"}";
    }
    text += "],\"ruleEventCount\":" + std::to_string(s.ruleEventCount) + ",\"alarmEvents\":[";
    for (std::size_t i = 0; i < s.alarmEvents.size(); ++i) {
        const AlarmEvent& e = s.alarmEvents[i];
        text += std::string(i ? "," : "") + "{\"row\":" + std::to_string(e.row) +
                ",\"subgroup\":" + Subgroup(e.subgroup) + ",\"alarm\":\"" + AlarmName(e.kind) +
                "\",\"raised\":" + (e.raised ? "true" : "false");
        if (e.kind == AlarmKind::kCapability) text += ",\"capability\":" + Json(e.capability, 3);
        text += "}";
    }
    text += "],\"alarmEventCount\":" + std::to_string(s.alarmEventCount) + "}\n";
    return text;
}

// "N" means the first N subgroups, and "A-B" the 1-based inclusive range: "3-7" gives first 2 and
// count 5. At most 9 digits keep the int from overflowing, and config changes only on success.
bool ParseBaseline(std::string_view text, StatsConfig& config) {
    const auto number = [](std::string_view digits, int& value) {
        if (digits.empty() || digits.size() > 9) return false;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return ec == std::errc() && end == digits.data() + digits.size();
    };
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        int count = 0;
        if (!number(text, count)) return false;
        config.baselineFirst = 0;
        config.baselineCount = count;
        return true;
    }
    int first = 0, last = 0;
    if (!number(text.substr(0, dash), first) || !number(text.substr(dash + 1), last)) return false;
    // A leading '-' already failed on the empty first number; this refuses 0 and reversed ranges.
    if (first < 1 || last < first) return false;
    config.baselineFirst = first - 1;
    config.baselineCount = last - first + 1;
    return true;
}

// Inverse of ParseBaseline: first 2 with count 5 gives "3-7". A range entered from 1 prints as the
// plain count, which reads back as the same config.
std::string BaselineText(const StatsConfig& config) {
    if (config.baselineFirst == 0) return std::to_string(config.baselineCount);
    return std::to_string(config.baselineFirst + 1) + "-" +
           std::to_string(config.baselineFirst + config.baselineCount);
}
