#pragma once
// The history: every data frame the program reads, with its time and the sensor it came from,
// kept in an SQLite database in the per-user data folder, so what the colour did an hour ago
// is still there after a shift change, a closed window or a crash.
//
// Appending is cheap: frames collect in memory and go to the database in one transaction at
// least every kHistoryCommitSeconds (a timer commits them also when no further frame comes).
// The journal is SQLite's write-ahead log, so a killed program loses only the frames not yet
// committed, and readers (the command line, the history window) never wait for the writer.
//
// A store file that is damaged (cut short, overwritten, not a database), that belongs to
// another program or that another version of this program wrote is never repaired or
// overwritten: it is renamed beside the new one and reported once; the history goes on in a new
// file.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataFrame.h"
#include "HistoryBlock.h"

struct sqlite3;
class QTimer;

inline constexpr char kHistoryFileName[] = "history.sqlite";
// Frames reach the database at most this long after they were appended.
inline constexpr double kHistoryCommitSeconds = 0.5;
// The layout version this program writes and reads.
inline constexpr int kHistoryFormatVersion = 1;
// A wall clock that goes back by more than this is taken as set back, not as drift.
inline constexpr std::int64_t kHistoryClockStepMs = 1000;

// How much history is kept: frames older than days, and the oldest frames beyond megabytes of
// disk, are dropped. 0 means no limit of that kind.
struct HistoryRetention {
    int days = 30;
    int megabytes = 2048;
};

// One run of frames of one sensor: from the first frame a front end appended until it ended
// the session (GO stopped, the watcher ended) or another sensor's frames came.
struct HistorySession {
    std::int64_t id = 0;
    std::string sensor;
    std::int64_t firstMs = 0;
    std::int64_t lastMs = 0;
    std::int64_t frames = 0;
};

// The values of one pixel column of a chart: the frames whose times fall in [fromMs, toMs).
struct EnvelopeColumn {
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    bool any = false;  // false: no frame in the column; min and max mean nothing
    std::int32_t min[kDataFrameWords] = {};
    std::int32_t max[kDataFrameWords] = {};
};

// One frame as read back.
struct HistoryFrame {
    std::int64_t ms = 0;
    DataFrame frame;
};

// The folder the window and kolvex-cli keep the history in: the user's data folder of the
// program (on Linux ~/.local/share/KOLVEX-Dodid), whatever the process's application name.
QString DefaultHistoryFolder();

class HistoryStore {
  public:
    HistoryStore();
    ~HistoryStore();  // commits what is buffered
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens folder/history.sqlite, making the folder and the file when missing. A file that
    // cannot be used is set aside first (see setAsideMessage). False (error() says why) when
    // no store can be opened at all; the program then goes on without a history.
    bool Open(const QString& folder);
    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }
    QString error() const { return error_; }
    // Not empty once when Open set a file aside: what was found, and the name it now has.
    // Reading it clears it, so the front end reports it exactly once.
    QString TakeSetAsideMessage();

    // Appends one frame of sensor. wallMs: ms since 1970 UTC; monoSeconds: a monotonic clock.
    // A frame is kept at its wall time, so it matches what the watcher published and the
    // record file wrote; but a wall clock set back (by more than kHistoryClockStepMs against the
    // monotonic clock) does not send the frames back in time: until the session ends they keep
    // following the monotonic clock from where the wall clock stood.
    void Append(const std::string& sensor, std::int64_t wallMs, double monoSeconds,
                const DataFrame& frame);
    // Ends sensor's session (all sessions with an empty sensor): the next frame starts a new one.
    void EndSession(const std::string& sensor = {});
    // Writes the buffered frames in one transaction. False on a write failure (error()).
    bool Commit();

    std::vector<HistorySession> Sessions();
    // The names of the sensors with frames in [fromMs, toMs].
    std::vector<std::string> SensorsIn(std::int64_t fromMs, std::int64_t toMs);

    // Calls take(sensor, frames) for the committed frames with fromMs <= time <= toMs, in
    // pieces, ordered by sensor name and then time; sensor empty means every sensor. Stops
    // early when take returns false. False when reading failed.
    using FrameTaker = std::function<bool(const std::string& sensor, const HistoryFrame* frames,
                                          std::size_t count)>;
    bool ReadRange(std::int64_t fromMs, std::int64_t toMs, const std::string& sensor,
                   const FrameTaker& take);

    // Like ReadRange for one sensor, but a range of more than maxFrames frames is read as a
    // sample: whole blocks spread evenly over the range, about maxFrames frames (at least one
    // block) in all, so the cost of drawing a range does not grow with its length.
    bool SampleRange(std::int64_t fromMs, std::int64_t toMs, const std::string& sensor,
                     std::size_t maxFrames, const FrameTaker& take);

    // The envelope of sensor's frames over [fromMs, toMs) in columns equal slices of the range:
    // per column the minimum and maximum of every word (delta C signed). Long ranges are drawn
    // from the blocks' summaries, short ones from the frames, so the cost follows the number
    // of columns more than the length of the range.
    std::vector<EnvelopeColumn> Envelope(std::int64_t fromMs, std::int64_t toMs,
                                         const std::string& sensor, int columns);

    // The retention kept in the store (shared by every program that opens it).
    HistoryRetention Retention();
    bool SetRetention(const HistoryRetention& retention);
    // Drops frames older than the retention's days before nowMs, then the oldest blocks until
    // the store holds at most its megabytes. Commits first. Run by Open and every few minutes
    // of appending; callable at any time.
    bool ApplyRetention(std::int64_t nowMs);

    // Bytes of the database's pages in use (the file without its free pages).
    std::int64_t UsedBytes();

  private:
    struct OpenBlock {
        std::int64_t sessionId = 0;
        std::int64_t sensorId = 0;
        std::int64_t rowId = 0;     // 0 until the block has a row
        std::size_t committed = 0;  // frames of the block already in its row
        bool clockSet = false;
        double wallMinusMonoMs = 0.0;  // the wall clock less the monotonic one, in ms
        HistoryBlock block;
    };

    bool OpenFile();
    bool SetAside(const QString& why, const QString& tag);
    bool CreateSchema();
    bool Exec(const char* sql);
    std::int64_t SensorId(const std::string& sensor);
    bool StartSession(OpenBlock& open, const std::string& sensor, std::int64_t ms);
    bool WriteBlock(OpenBlock& open);
    void Failed(const char* what);
    void ScheduleCommit();

    sqlite3* db_ = nullptr;
    QString folder_;
    QString path_;
    QString error_;
    QString setAside_;
    std::map<std::string, OpenBlock> open_;
    std::map<std::string, std::int64_t> sensorIds_;
    bool pending_ = false;
    double lastCommitMono_ = 0.0;
    double lastRetentionMono_ = 0.0;
    std::unique_ptr<QTimer> commitTimer_;
};

struct LinkSettings;
// The name a sensor's frames are kept under: its address, "HOST:PORT" over TCP, the device
// path over a serial line (the baud rate is no part of which sensor it is).
std::string HistorySensorName(const LinkSettings& settings);
