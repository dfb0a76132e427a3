#include "RecordReplay.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "DataFrame.h"
#include "RecorderFile.h"
#include "TeachEvaluate.h"

namespace {

// COLOR values the counts hold from the start (rows, 255 and the output bits); a larger
// value widens them.
constexpr std::size_t kColorValuesAtStart = 256;

void Count(std::vector<std::uint64_t>& counts, std::uint16_t color) {
    if (color >= counts.size()) counts.resize(std::size_t{color} + 1, 0);
    ++counts[color];
}

// A data line split at its tabs: the eleven words and where the three results stand.
struct DataLine {
    std::array<std::uint16_t, kDwTemp + 1> words{};  // delta C as its 16-bit pattern
    std::size_t resultsBegin = 0;                    // first byte of the delta C field
    std::size_t resultsEnd = 0;                      // the tab in front of TRIGGER
};

// How many of the eight bytes read at p, from the first on, are digits (8 when all are): the
// high half of a digit is 3 and its low half stays below 10 when 6 is added.
int LeadingDigits(const char* p) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, p, 8);
    const std::uint64_t notDigit =
        ((bytes & 0xF0F0F0F0F0F0F0F0) ^ 0x3030303030303030) |
        (((bytes + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) ^ 0x3030303030303030);
    return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
}

// The number whose digits start at p, behind which p is set; false without digits or above
// 65535. Eight bytes are looked at together where they may be read (up to readable): the bytes
// up to the first that is not a digit are the number.
bool ReadNumber(const char*& p, const char* end, const char* readable, std::uint32_t& value) {
    if (readable - p >= 8) {
        const int count = LeadingDigits(p);
        if (count == 0) return false;
        if (count <= 5 && count <= end - p) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, p, 8);
            // The digits moved to the top, zeros in front: eight digits, added up pairwise.
            std::uint64_t v = (bytes << (8 * (8 - count))) & 0x0F0F0F0F0F0F0F0F;
            v = (v * 2561) >> 8;
            v = ((v & 0x00FF00FF00FF00FF) * 6553601) >> 16;
            value = static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFF) * 42949672960001) >> 32);
            p += count;
            return value <= 65535;
        }
    }
    const char* const digits = p;
    value = 0;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
        value = value * 10 + static_cast<std::uint32_t>(*p - '0');
        if (value > 65535) return false;
        ++p;
    }
    return p != digits;
}

// Steps p over the digits of a number within 0..65535 whose value is not needed; false when
// there are none or the number is larger. Cheaper than ReadNumber: only five digits need a look
// at their value.
bool SkipNumber(const char*& p, const char* end, const char* readable) {
    if (readable - p >= 8) {
        const int count = LeadingDigits(p);
        if (count == 0) return false;
        if (count < 5 && count <= end - p) {
            p += count;
            return true;
        }
    }
    std::uint32_t ignored = 0;
    return ReadNumber(p, end, readable, ignored);
}

// The first tab in [p, end), nullptr when there is none. Eight bytes are looked at together where
// they may be read (up to readable): a byte that was a tab is zero after the exclusive or, and the
// lowest zero byte is found exactly (a borrow only reaches the bytes above it).
const char* FindTab(const char* p, const char* end, const char* readable) {
    for (; readable - p >= 8 && p < end; p += 8) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, p, 8);
        const std::uint64_t x = bytes ^ 0x0909090909090909;
        const std::uint64_t zero = (x - 0x0101010101010101) & ~x & 0x8080808080808080;
        if (zero != 0) {
            const char* tab = p + std::countr_zero(zero) / 8;
            return tab < end ? tab : nullptr;
        }
    }
    if (p >= end) return nullptr;
    return static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
}

// content: the line without its CR LF, in memory readable up to readable. True when it has
// the thirteen fields of a data line: the date and the time (any text), then eleven numbers,
// each within 0..65535 (delta C within -32768..32767).
bool ParseDataLine(std::string_view content, const char* readable, bool rgbNeeded, DataLine& line) {
    const char* p = content.data();
    const char* const end = p + content.size();
    for (std::size_t column = 0; column < kRecordFirstWordColumn; ++column) {
        const char* tab = FindTab(p, end, readable);
        if (!tab) return false;
        p = tab + 1;
    }
    for (std::size_t w = 0; w <= kDwTemp; ++w) {
        const bool deltaC = w == kDwDeltaC;
        if (deltaC) line.resultsBegin = static_cast<std::size_t>(p - content.data());
        const bool negative = deltaC && p < end && *p == '-';
        if (negative) ++p;
        std::uint32_t value = 0;
        const bool needed = (w >= kDwXs && w <= kDwGroup) || (rgbNeeded && w <= kDwBlue);
        if (!(needed ? ReadNumber(p, end, readable, value) : SkipNumber(p, end, readable)))
            return false;
        if (deltaC && value > (negative ? 32768u : 32767u)) return false;
        const bool last = w == kDwTemp;
        if (last ? p != end : p == end || *p != '\t') return false;
        line.words[w] = static_cast<std::uint16_t>(negative ? 0x10000u - value : value);
        if (w == kDwGroup) line.resultsEnd = static_cast<std::size_t>(p - content.data());
        ++p;
    }
    return true;
}

bool IsHeaderLine(std::string_view content) {
    return content.empty() || content.starts_with(kRecordTitlePrefix) ||
           content.starts_with(kRecordPanelIdPrefix) || content == kRecordColumnTitles;
}

void ReplayDataLine(RecordReplay& r, std::string_view line, std::string_view content,
                    const DataLine& d, std::string& out) {
    Measurement m;
    m.coords = {d.words[kDwXs], d.words[kDwYi], d.words[kDwIntM]};
    m.intensity = d.words[kDwIntM];
    m.rgb = {d.words[kDwRed], d.words[kDwGreen], d.words[kDwBlue]};
    // Delta C is compared on the squared distance: its root is taken only for a line written anew.
    const Evaluation now = Evaluate(r.table, m);
    const Classification was{d.words[kDwColor], d.words[kDwGroup],
                             static_cast<std::int16_t>(d.words[kDwDeltaC])};
    ReplayTally& t = r.tally;
    ++t.lines;
    Count(t.before, was.color);
    Count(t.after, now.color);
    if (r.points) r.points->push_back({m.coords, now.color});
    if (now.color == was.color && now.group == was.group && DeltaCIs(now.d2, was.deltaC)) {
        if (r.textWanted) out += line;
        return;
    }
    ++t.changed;
    if (!r.textWanted) return;
    // The line with the three new numbers in place of the old ones, written in one piece.
    // At most 6 + 1 + 5 + 1 + 5 characters: "-32768", COLOR and GROUP, two tabs.
    std::array<char, 32> results{};
    std::size_t resultsSize = 0;
    const auto put = [&results, &resultsSize](long value, bool tab) {
        char* end = std::to_chars(results.data() + resultsSize, results.data() + 24, value).ptr;
        resultsSize = static_cast<std::size_t>(end - results.data());
        if (tab) results[resultsSize++] = '\t';
    };
    put(DeltaCOf(now.d2), true);
    put(now.color, true);
    put(now.group, false);
    const std::size_t tail = line.size() - d.resultsEnd;
    const std::size_t at = out.size();
    out.resize(at + d.resultsBegin + resultsSize + tail);
    char* w = out.data() + at;
    std::memcpy(w, content.data(), d.resultsBegin);
    std::memcpy(w + d.resultsBegin, results.data(), resultsSize);
    std::memcpy(w + d.resultsBegin + resultsSize, line.data() + d.resultsEnd, tail);
}

// line: one line with its LF, or the last one without.
void ReplayLine(RecordReplay& r, std::string_view line, std::string& out) {
    ++r.lineNumber;
    std::string_view content = line;
    if (content.ends_with('\n')) content.remove_suffix(1);
    if (content.ends_with('\r')) content.remove_suffix(1);
    if (r.state == ReplayState::kHeader) {
        if (content == kRecordColumnTitles) {
            r.state = ReplayState::kData;
            if (r.textWanted) {
                out += r.heldHeader;
                out += line;
            }
            r.heldHeader.clear();
        } else if (IsHeaderLine(content) && r.lineNumber < kRecordHeaderLinesMax) {
            r.heldHeader += line;
        } else {
            r.state = ReplayState::kNotRecordFile;
            r.heldHeader.clear();
        }
        return;
    }
    if (IsHeaderLine(content)) {
        if (r.textWanted) out += line;
        return;
    }
    DataLine d;
    if (!ParseDataLine(content, line.data() + line.size(), IsThresholdMode(r.table.evalMode), d)) {
        ++r.tally.malformed;
        if (r.tally.malformedLines.size() < kMalformedLinesKept)
            r.tally.malformedLines.push_back(r.lineNumber);
        if (r.textWanted) out += line;
        return;
    }
    ReplayDataLine(r, line, content, d, out);
}

}  // namespace

RecordReplay StartRecordReplay(const EvaluationTable& table) {
    RecordReplay r;
    r.table = table;
    IndexEvaluation(r.table);
    r.tally.before.assign(kColorValuesAtStart, 0);
    r.tally.after.assign(kColorValuesAtStart, 0);
    return r;
}

bool FeedRecordReplay(RecordReplay& r, std::string_view piece, std::string& out) {
    if (r.state == ReplayState::kNotRecordFile) return false;
    std::size_t begin = 0;
    if (!r.pending.empty()) {
        const std::size_t lf = piece.find('\n');
        if (lf == std::string_view::npos) {
            r.pending += piece;
            return true;
        }
        r.pending += piece.substr(0, lf + 1);
        ReplayLine(r, r.pending, out);
        r.pending.clear();
        begin = lf + 1;
    }
    while (r.state != ReplayState::kNotRecordFile) {
        const void* lf = std::memchr(piece.data() + begin, '\n', piece.size() - begin);
        if (!lf) {
            r.pending.assign(piece.substr(begin));
            break;
        }
        const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data());
        ReplayLine(r, piece.substr(begin, end + 1 - begin), out);
        begin = end + 1;
    }
    return r.state != ReplayState::kNotRecordFile;
}

bool FinishRecordReplay(RecordReplay& r, std::string& out) {
    if (r.state != ReplayState::kNotRecordFile && !r.pending.empty()) {
        ReplayLine(r, r.pending, out);
        r.pending.clear();
    }
    if (r.state != ReplayState::kData) {
        r.state = ReplayState::kNotRecordFile;
        r.heldHeader.clear();
        return false;
    }
    return true;
}

std::vector<ReplayRowCount> ReplayRowCounts(const ReplayTally& tally) {
    std::vector<ReplayRowCount> rows;
    const auto at = [](const std::vector<std::uint64_t>& counts, std::size_t c) {
        return c < counts.size() ? counts[c] : 0;
    };
    for (std::size_t c = 0; c < std::max(tally.before.size(), tally.after.size()); ++c) {
        const std::uint64_t before = at(tally.before, c);
        const std::uint64_t after = at(tally.after, c);
        if (before != 0 || after != 0)
            rows.push_back({static_cast<std::uint16_t>(c), before, after});
    }
    return rows;
}

std::string ReplaySummaryText(const ReplayTally& tally) {
    return std::to_string(tally.lines) + " lines, " + std::to_string(tally.changed) + " changed";
}
