#pragma once
// A range of the history as text for other programs: CSV (every word of every frame), the
// record file format (so replay, check and the recorded-value teach take it) and JSON lines
// (the watcher's payload with the sensor's name). The writer is fed the frames piece by piece,
// so a range of any length streams through a small buffer.

#include <cstdint>
#include <string>
#include <string_view>

#include "HistoryStore.h"

enum class HistoryFormat { kCsv, kRecord, kJsonl };

// "csv", "record", "jsonl".
bool ParseHistoryFormat(std::string_view text, HistoryFormat& format);

// A moment on the command line, as ms since 1970 UTC:
//   2026-12-13T09:30:00 (also with a space for the T, with .mmm, without seconds, or a date
//   alone for its midnight), local time unless it ends in Z or +HH:MM / -HH:MM;
//   now; or now minus a span: -90s, -15m, -8h, -2d.
bool ParseHistoryTime(std::string_view text, std::int64_t nowMs, std::int64_t& ms);

class HistoryExportWriter {
  public:
    // title: the program title the record format's header names.
    HistoryExportWriter(HistoryFormat format, std::string title);

    // The text before the first frame: the CSV column titles, the record file's header; none
    // for JSON lines.
    std::string Header() const;
    // Appends the lines of count frames of sensor to out.
    void Lines(const std::string& sensor, const HistoryFrame* frames, std::size_t count,
               std::string& out);

  private:
    void Csv(const std::string& sensor, const HistoryFrame& f, std::string& out);
    void Record(const HistoryFrame& f, std::string& out);
    void Jsonl(const std::string& sensor, const HistoryFrame& f, std::string& out);
    // "2026-12-13T09:30:01.123Z" for ms, from a per-second cache.
    std::string_view UtcText(std::int64_t ms);

    HistoryFormat format_;
    std::string title_;
    std::int64_t utcSecond_ = INT64_MIN;
    std::string utc_;
    std::int64_t localSecond_ = INT64_MIN;
    std::string localDate_;
    std::string localTime_;
    std::string sensorName_;
    std::string sensorField_;  // the sensor as its CSV field or JSON string
};

// The CSV column titles line, without its line end.
inline constexpr std::string_view kHistoryCsvTitles =
    "time,sensor,RED,GREEN,BLUE,X s,Y i,INT M,delta C,COLOR,GROUP,TRIGGER,TEMP,RAW RED,"
    "RAW GREEN,RAW BLUE,MIN RED,MIN GREEN,MIN BLUE,MAX RED,MAX GREEN,MAX BLUE";
