/*
 * Parses the export format and time arguments, and writes history frames as CSV, recorder lines or
 * JSON lines. ParseHistoryTime accepts "now", a relative "-N" with a unit, or a calendar date with
 * an optional time and zone, giving ms since 1970. A writer is built for one format: Header comes
 * first, then Lines for each batch of one sensor's frames, appended to the caller's string. The
 * writer caches the formatted sensor field and the UTC or local time text of the current second,
 * so frames within one second reuse them.
 */
#include "HistoryExport.h"

#include <QDateTime>
#include <QTimeZone>
#include <charconv>
#include <cstdio>

#include "Clock.h"
#include "LiveFile.h"
#include "RecorderFile.h"

namespace {

void PutNumber(std::string& out, std::int32_t v) {
    // Twelve bytes hold the longest 32-bit value, "-2147483648", which is eleven characters.
    char buf[12];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

// Reads exactly count decimal digits starting at pos. A short text or any non-digit fails,
// possibly after value already holds part of the number.
bool ParseDigits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// CSV field: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
    // A quote is doubled inside the added quotes: a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

bool ParseHistoryFormat(std::string_view text, HistoryFormat& format) {
    if (text == "csv")
        format = HistoryFormat::kCsv;
    else if (text == "record")
        format = HistoryFormat::kRecord;
    else if (text == "jsonl")
        format = HistoryFormat::kJsonl;
    else
        return false;
    return true;
}

bool ParseHistoryTime(std::string_view text, std::int64_t nowMs, std::int64_t& ms) {
    if (text == "now") {
        ms = nowMs;
        return true;
    }
    if (!text.empty() && text[0] == '-') {
        std::int64_t n = 0;
        // The digits run from after the '-' to just before the last character, which must be the
        // unit. For example, "-90m" gives n 90 and unit 60000, so ms is nowMs - 5400000.
        const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size() - 1, n);
        if (ec != std::errc() || end != text.data() + text.size() - 1 || n < 0 || text.size() < 3)
            return false;
        std::int64_t unit = 0;
        switch (text.back()) {
            case 's':
                unit = 1000;
                break;
            case 'm':
                unit = 60000;
                break;
            case 'h':
                unit = 3600000;
                break;
            case 'd':
                unit = 86400000;
                break;
            default:
                return false;
        }
        // Keeps n × unit under half the int64 range so the product cannot overflow.
        if (n > INT64_MAX / unit / 2) return false;
        ms = nowMs - n * unit;
        return true;
    }
    // YYYY-MM-DD
    int year = 0, month = 0, day = 0;
    // The text must start with YYYY-MM-DD. The values are only range-checked later, by QDate.
    if (!ParseDigits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
        !ParseDigits(text, 5, 2, month) || text[7] != '-' || !ParseDigits(text, 8, 2, day))
        return false;
    int hour = 0, minute = 0, second = 0, milli = 0;
    std::size_t pos = 10;
    // After 'T' or a space come HH:MM, then optionally :SS and then .mmm with exactly three
    // digits; pos ends just after the last part read.
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
        if (!ParseDigits(text, pos + 1, 2, hour) || pos + 3 >= text.size() ||
            text[pos + 3] != ':' || !ParseDigits(text, pos + 4, 2, minute))
            return false;
        pos += 6;
        if (pos < text.size() && text[pos] == ':') {
            if (!ParseDigits(text, pos + 1, 2, second)) return false;
            pos += 3;
            if (pos < text.size() && text[pos] == '.') {
                if (!ParseDigits(text, pos + 1, 3, milli)) return false;
                pos += 4;
            }
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milli);
    if (!date.isValid() || !time.isValid()) return false;
    QDateTime when;
    // Nothing after the time means local time and "Z" means UTC. Otherwise only a six-character
    // ±HH:MM offset is taken, so "-05:30" gives -19800 s.
    if (pos == text.size()) {
        when = QDateTime(date, time);  // local time
    } else if (text.substr(pos) == "Z") {
        when = QDateTime(date, time, QTimeZone::utc());
    } else if (text.size() == pos + 6 && (text[pos] == '+' || text[pos] == '-') &&
               text[pos + 3] == ':') {
        int oh = 0, om = 0;
        if (!ParseDigits(text, pos + 1, 2, oh) || !ParseDigits(text, pos + 4, 2, om) || oh > 23 ||
            om > 59)
            return false;
        const int offset = (oh * 3600 + om * 60) * (text[pos] == '-' ? -1 : 1);
        when = QDateTime(date, time, QTimeZone(offset));
    } else {
        return false;
    }
    if (!when.isValid()) return false;
    ms = when.toMSecsSinceEpoch();
    return true;
}

HistoryExportWriter::HistoryExportWriter(HistoryFormat format, std::string title)
    : format_(format), title_(std::move(title)) {}

std::string HistoryExportWriter::Header() const {
    switch (format_) {
        case HistoryFormat::kCsv:
            // CSV starts with its titles line; JSON lines have no header and get the empty string.
            return std::string(kHistoryCsvTitles) + "\n";
        case HistoryFormat::kRecord:
            return RecordHeaderText(title_, {});
        case HistoryFormat::kJsonl:
            break;
    }
    return {};
}

std::string_view HistoryExportWriter::UtcText(std::int64_t ms) {
    // Floor division puts times before 1970 in the second below: ms -1 gives second -1 and 999
    // milliseconds.
    const std::int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    // The text is rebuilt only when the second changes. The milliseconds go into the three digits
    // before the closing 'Z', which start at size - 4.
    if (second != utcSecond_) {
        utcSecond_ = second;
        utc_ = UtcTimeText(second * 1000);  // "....:SS.000Z"
    }
    const int milli = static_cast<int>(ms - second * 1000);
    const std::size_t dot = utc_.size() - 4;
    utc_[dot] = static_cast<char>('0' + milli / 100);
    utc_[dot + 1] = static_cast<char>('0' + milli / 10 % 10);
    utc_[dot + 2] = static_cast<char>('0' + milli % 10);
    // The view points into utc_ and holds only until the next call.
    return std::string_view(utc_).substr(0, utc_.size());
}

void HistoryExportWriter::Lines(const std::string& sensor, const HistoryFrame* frames,
                                std::size_t count, std::string& out) {
    // The escaped sensor field is cached per sensor name, quoted for CSV and made a JSON string
    // otherwise; recorder lines do not use it.
    if (sensor != sensorName_ || sensorField_.empty()) {
        sensorName_ = sensor;
        sensorField_ = format_ == HistoryFormat::kCsv ? CsvField(sensor) : JsonString(sensor);
    }
    for (std::size_t i = 0; i < count; ++i) {
        switch (format_) {
            case HistoryFormat::kCsv:
                Csv(sensor, frames[i], out);
                break;
            case HistoryFormat::kRecord:
                Record(frames[i], out);
                break;
            case HistoryFormat::kJsonl:
                Jsonl(sensor, frames[i], out);
                break;
        }
    }
}

void HistoryExportWriter::Csv(const std::string&, const HistoryFrame& f, std::string& out) {
    const std::string_view time = UtcText(f.ms);
    out.append(time.data(), time.size());
    out += ',';
    out += sensorField_;
    for (std::size_t w = 0; w < kDataFrameWords; ++w) {
        out += ',';
        // Delta C is written signed through deltaC(); the other words are written as their
        // unsigned values.
        PutNumber(out, w == kDwDeltaC ? f.frame.deltaC() : f.frame.words[w]);
    }
    out += '\n';
}

void HistoryExportWriter::Record(const HistoryFrame& f, std::string& out) {
    // Same floor division as UtcText; the local date and time texts are rebuilt only once per
    // second.
    const std::int64_t second = f.ms >= 0 ? f.ms / 1000 : (f.ms - 999) / 1000;
    if (second != localSecond_) {
        localSecond_ = second;
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(second * 1000).toLocalTime();
        localDate_ = DateStr(when).toStdString();
        localTime_ = TimeStr(when).toStdString();
    }
    out += RecordLineText(f.frame, localDate_, localTime_);
}

void HistoryExportWriter::Jsonl(const std::string&, const HistoryFrame& f, std::string& out) {
    const std::string_view time = UtcText(f.ms);
    std::string json = LiveValuesJson(f.frame, std::string(time));
    // {"time":"...", then the sensor, then the values as the watcher publishes them.
    const std::size_t afterTime = json.find(',');
    out.append(json, 0, afterTime + 1);
    out += "\"sensor\":";
    out += sensorField_;
    out.append(json, afterTime);
    out += '\n';
}
