// The history store without a front end: frames appended and read back across a reopen, the
// envelope against the frames the test wrote, retention, and the files it will not use.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "HistoryStore.h"
#include "support/TextFiles.h"

namespace {

// 2023-11-14T22:13:20.000Z
constexpr std::int64_t kT0 = 1700000000000;

// Frame i of a test: its index in words 0 and 1, the rest a pattern that varies from frame to
// frame and word to word, delta C (word 6) negative for a third of the frames.
DataFrame TestFrame(std::uint32_t i) {
    DataFrame f;
    f.words[0] = static_cast<std::uint16_t>(i & 0xFFFF);
    f.words[1] = static_cast<std::uint16_t>(i >> 16);
    for (std::size_t w = 2; w < kDataFrameWords; ++w)
        f.words[w] = static_cast<std::uint16_t>((i * (2 * w + 1) * 2654435761u >> 13) % 4096);
    f.words[kDwDeltaC] = static_cast<std::uint16_t>(static_cast<std::int16_t>(i % 300) - 100);
    return f;
}

std::uint32_t IndexOf(const DataFrame& f) {
    return f.words[0] | (static_cast<std::uint32_t>(f.words[1]) << 16);
}

// Appends frames first..first+count-1 of sensor, stepMs apart from startMs, the monotonic clock
// following the wall clock.
void AppendFrames(HistoryStore& store, const std::string& sensor, std::int64_t startMs,
                  std::int64_t stepMs, std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::int64_t ms = startMs + stepMs * k;
        store.Append(sensor, ms, static_cast<double>(ms - kT0) / 1000.0, TestFrame(first + k));
    }
}

std::vector<HistoryFrame> ReadAllFrames(HistoryStore& store, const std::string& sensor,
                                        std::int64_t from = INT64_MIN / 2,
                                        std::int64_t to = INT64_MAX / 2) {
    std::vector<HistoryFrame> frames;
    EXPECT_TRUE(store.ReadRange(from, to, sensor,
                                [&](const std::string&, const HistoryFrame* f, std::size_t n) {
                                    frames.insert(frames.end(), f, f + n);
                                    return true;
                                }));
    return frames;
}

QString StorePath(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("history.sqlite"));
}

TEST(HistoryStore, FramesAndSessionsComeBackAfterAReopen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        HistoryStore store;
        ASSERT_TRUE(store.Open(dir.path())) << store.error().toStdString();
        ASSERT_TRUE(store.SetRetention({0, 0}));  // the test's frames are years old
        // 2500 frames 5 ms apart: two full blocks and part of a third.
        AppendFrames(store, "127.0.0.1:10001", kT0, 5, 0, 2500);
        store.EndSession();
        // A second run of another sensor, a minute later, 1 s apart (at the ms step's limit).
        AppendFrames(store, "/dev/ttyUSB0", kT0 + 60000, 1000, 5000, 3);
    }
    HistoryStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    EXPECT_TRUE(store.TakeSetAsideMessage().isEmpty());

    const std::vector<HistorySession> sessions = store.Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].sensor, "127.0.0.1:10001");
    EXPECT_EQ(sessions[0].firstMs, kT0);
    EXPECT_EQ(sessions[0].lastMs, kT0 + 2499 * 5);
    EXPECT_EQ(sessions[0].frames, 2500);
    EXPECT_EQ(sessions[1].sensor, "/dev/ttyUSB0");
    EXPECT_EQ(sessions[1].firstMs, kT0 + 60000);
    EXPECT_EQ(sessions[1].lastMs, kT0 + 62000);
    EXPECT_EQ(sessions[1].frames, 3);

    const std::vector<HistoryFrame> frames = ReadAllFrames(store, "127.0.0.1:10001");
    ASSERT_EQ(frames.size(), 2500u);
    for (std::uint32_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].ms, kT0 + 5 * i) << i;
        const DataFrame want = TestFrame(i);
        ASSERT_TRUE(std::equal(std::begin(frames[i].frame.words), std::end(frames[i].frame.words),
                               std::begin(want.words)))
            << "frame " << i;
    }
    EXPECT_EQ(ReadAllFrames(store, "/dev/ttyUSB0").size(), 3u);
    // Both sensors: ordered by name, each in time order.
    const std::vector<HistoryFrame> both = ReadAllFrames(store, "");
    ASSERT_EQ(both.size(), 2503u);
    EXPECT_EQ(IndexOf(both[0].frame), 5000u);
    EXPECT_EQ(IndexOf(both[3].frame), 0u);
}

TEST(HistoryStore, RangeHoldsExactlyTheFramesBetweenItsEnds) {
    QTemporaryDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    AppendFrames(store, "s", kT0, 10, 0, 3000);  // blocks end after frames 1023 and 2047
    ASSERT_TRUE(store.Commit());
    struct Case {
        const char* name;
        std::int64_t from, to;
        std::uint32_t first, count;
    } cases[] = {
        {"inside one block, both ends on frames", kT0 + 100, kT0 + 200, 10, 11},
        {"ends between frames", kT0 + 105, kT0 + 199, 11, 9},
        {"across a block boundary", kT0 + 10200, kT0 + 10300, 1020, 11},
        {"starts before the first frame", kT0 - 5000, kT0 + 20, 0, 3},
        {"the last frame alone", kT0 + 29990, kT0 + 99999, 2999, 1},
        {"before every frame", kT0 - 5000, kT0 - 1, 0, 0},
        {"after every frame", kT0 + 30000, kT0 + 40000, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<HistoryFrame> frames = ReadAllFrames(store, "s", c.from, c.to);
        ASSERT_EQ(frames.size(), c.count) << c.name;
        for (std::uint32_t k = 0; k < c.count; ++k) {
            EXPECT_EQ(IndexOf(frames[k].frame), c.first + k) << c.name;
            EXPECT_EQ(frames[k].ms, kT0 + 10 * (c.first + k)) << c.name;
        }
    }
    EXPECT_TRUE(ReadAllFrames(store, "no such sensor").empty());
}

TEST(HistoryStore, TimesFollowTheMonotonicClockWhenTheWallClockJumps) {
    QTemporaryDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    // The wall clock is set back an hour after the second frame: the frames keep their order
    // and their spacing.
    store.Append("s", kT0, 100.0, TestFrame(0));
    store.Append("s", kT0 + 20, 100.02, TestFrame(1));
    store.Append("s", kT0 - 3600000, 100.04, TestFrame(2));
    ASSERT_TRUE(store.Commit());
    const std::vector<HistoryFrame> frames = ReadAllFrames(store, "s");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].ms, kT0);
    EXPECT_EQ(frames[1].ms, kT0 + 20);
    EXPECT_EQ(frames[2].ms, kT0 + 40);
}

// Per column the minimum and maximum of each word over the frames the test wrote whose times
// fall in the column, delta C compared signed.
std::vector<EnvelopeColumn> Expected(std::uint32_t frames, std::int64_t stepMs, std::int64_t from,
                                     std::int64_t to, int columns) {
    std::vector<EnvelopeColumn> out(static_cast<std::size_t>(columns));
    const std::int64_t span = to - from;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::int64_t ms = kT0 + stepMs * i;
        if (ms < from || ms >= to) continue;
        EnvelopeColumn& c = out[static_cast<std::size_t>((ms - from) * columns / span)];
        const DataFrame f = TestFrame(i);
        for (std::size_t w = 0; w < kDataFrameWords; ++w) {
            const std::int32_t v = w == kDwDeltaC ? f.deltaC() : f.words[w];
            c.min[w] = c.any ? std::min(c.min[w], v) : v;
            c.max[w] = c.any ? std::max(c.max[w], v) : v;
        }
        c.any = true;
    }
    return out;
}

TEST(HistoryStore, EnvelopeIsTheMinimumAndMaximumOfEachColumnsFrames) {
    QTemporaryDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    constexpr std::uint32_t kFrames = 20000;  // 100 s at 5 ms: 20 blocks
    AppendFrames(store, "s", kT0, 5, 0, kFrames);
    AppendFrames(store, "other", kT0, 5, 900000, 100);  // never in s's envelope
    ASSERT_TRUE(store.Commit());
    struct Case {
        const char* name;
        std::int64_t from, to;
        int columns;
    } cases[] = {
        {"whole range, few wide columns (summaries)", kT0, kT0 + 100000, 4},
        {"whole range, a column per 64 frames", kT0, kT0 + 100000, 313},
        {"whole range, columns narrower than a frame step", kT0, kT0 + 100000, 40000},
        {"one second in the middle, a frame per column", kT0 + 50000, kT0 + 51000, 200},
        {"range reaching past both ends", kT0 - 30000, kT0 + 130000, 16},
        {"columns ending between frames", kT0 + 7, kT0 + 99993, 977},
    };
    for (const Case& c : cases) {
        const std::vector<EnvelopeColumn> got = store.Envelope(c.from, c.to, "s", c.columns);
        const std::vector<EnvelopeColumn> want = Expected(kFrames, 5, c.from, c.to, c.columns);
        ASSERT_EQ(got.size(), want.size()) << c.name;
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].any, want[k].any) << c.name << " column " << k;
            if (!want[k].any) continue;
            for (std::size_t w = 0; w < kDataFrameWords; ++w) {
                ASSERT_EQ(got[k].min[w], want[k].min[w])
                    << c.name << " column " << k << " word " << w;
                ASSERT_EQ(got[k].max[w], want[k].max[w])
                    << c.name << " column " << k << " word " << w;
            }
        }
    }
    // The columns split the range evenly.
    const std::vector<EnvelopeColumn> four = store.Envelope(kT0, kT0 + 100000, "s", 4);
    EXPECT_EQ(four[1].fromMs, kT0 + 25000);
    EXPECT_EQ(four[1].toMs, kT0 + 50000);
}

// 10 240 frames 10 ms apart fill ten blocks of 1024. A sample reads whole blocks, every
// stride-th of those that reach into the range, stride = ceil(frames of those blocks / most).
TEST(HistoryStore, SampleOfALongRangeIsWholeBlocksSpreadOverIt) {
    QTemporaryDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    ASSERT_TRUE(store.SetRetention({0, 0}));
    AppendFrames(store, "s", kT0, 10, 0, 10240);
    ASSERT_TRUE(store.Commit());
    struct Case {
        std::int64_t from, to;
        std::size_t most;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // [first, last) frames
    } cases[] = {
        {kT0, kT0 + 102390, 20000, {{0, 10240}}},              // fewer than most: all
        {kT0, kT0 + 102390, 2048, {{0, 1024}, {5120, 6144}}},  // stride 5: blocks 0 and 5
        // Frames 100..2999 reach into blocks 0..2 (3072 frames): stride 4, block 0 only.
        {kT0 + 1000, kT0 + 29990, 1000, {{100, 1024}}},
        {kT0 + 102400, kT0 + 200000, 10, {}},  // after the last frame
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> got, want;
        ASSERT_TRUE(
            store.SampleRange(c.from, c.to, "s", c.most,
                              [&](const std::string& sensor, const HistoryFrame* f, std::size_t n) {
                                  EXPECT_EQ(sensor, "s");
                                  for (std::size_t i = 0; i < n; ++i) {
                                      EXPECT_EQ(f[i].ms, kT0 + 10 * IndexOf(f[i].frame));
                                      got.push_back(IndexOf(f[i].frame));
                                  }
                                  return true;
                              }));
        for (const auto& [first, last] : c.runs)
            for (std::uint32_t i = first; i < last; ++i)
                want.push_back(i);
        EXPECT_EQ(got, want) << "from " << c.from - kT0 << " most " << c.most;
    }
    bool called = false;
    EXPECT_TRUE(store.SampleRange(
        kT0, kT0 + 102390, "no such sensor", 10,
        [&](const std::string&, const HistoryFrame*, std::size_t) { return called = true; }));
    EXPECT_FALSE(called);
}

TEST(HistoryStore, RetentionByDaysDropsExactlyTheFramesBeforeTheCut) {
    QTemporaryDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    ASSERT_TRUE(store.SetRetention({0, 0}));
    // Five days, a frame a minute: blocks of 1024 frames reach over the cut.
    AppendFrames(store, "s", kT0, 60000, 0, 5 * 1440);
    ASSERT_TRUE(store.Commit());
    ASSERT_TRUE(store.SetRetention({2, 0}));
    // Two days before "now" = day 5 is the start of day 3: frame 3 * 1440.
    ASSERT_TRUE(store.ApplyRetention(kT0 + 5 * 86400000LL));
    const std::vector<HistoryFrame> frames = ReadAllFrames(store, "s");
    ASSERT_EQ(frames.size(), 2u * 1440u);
    EXPECT_EQ(IndexOf(frames.front().frame), 3u * 1440u);
    EXPECT_EQ(frames.front().ms, kT0 + 3 * 86400000LL);
    EXPECT_EQ(IndexOf(frames.back().frame), 5u * 1440u - 1);
    const std::vector<HistorySession> sessions = store.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].firstMs, kT0 + 3 * 86400000LL);
    EXPECT_EQ(sessions[0].frames, 2 * 1440);
    // Appending goes on after the cut (ten seconds: the cut stays where it is).
    AppendFrames(store, "s", kT0 + 5 * 86400000LL, 1000, 5 * 1440, 10);
    ASSERT_TRUE(store.Commit());
    EXPECT_EQ(ReadAllFrames(store, "s").size(), 2u * 1440u + 10u);
}

TEST(HistoryStore, RetentionByMegabytesKeepsTheNewestFramesWithinTheLimit) {
    QTemporaryDir dir;
    {
        HistoryStore store;
        ASSERT_TRUE(store.Open(dir.path()));
        ASSERT_TRUE(store.SetRetention({0, 1}));
        // About 3.8 MB of frames, two sessions, all within the same day.
        AppendFrames(store, "s", kT0, 5, 0, 60000);
        store.EndSession();
        AppendFrames(store, "s", kT0 + 400000, 5, 60000, 30000);
        ASSERT_TRUE(store.ApplyRetention(kT0 + 600000));
        EXPECT_LE(store.UsedBytes(), 1 << 20);
    }
    // The limit is kept in the store and holds for the file, once the program is gone.
    EXPECT_LE(QFileInfo(dir.filePath(QStringLiteral("history.sqlite"))).size(), 1 << 20);
    HistoryStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    EXPECT_EQ(store.Retention().megabytes, 1);
    EXPECT_EQ(store.Retention().days, 0);
    const std::vector<HistoryFrame> frames = ReadAllFrames(store, "s");
    // What is left is the newest frames, without a gap, up to the last one written; a megabyte
    // holds at least 20 000 frames.
    ASSERT_GE(frames.size(), 20000u);
    EXPECT_EQ(IndexOf(frames.back().frame), 89999u);
    for (std::size_t k = 1; k < frames.size(); ++k)
        ASSERT_EQ(IndexOf(frames[k].frame), IndexOf(frames[k - 1].frame) + 1) << k;
    const std::vector<HistorySession> sessions = store.Sessions();
    ASSERT_FALSE(sessions.empty());
    std::int64_t counted = 0;
    for (const HistorySession& s : sessions)
        counted += s.frames;
    EXPECT_EQ(counted, static_cast<std::int64_t>(frames.size()));
}

// A store with frames 0..2999 of sensor "s", closed (its log folded into the file).
void WriteStore(const QTemporaryDir& dir) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    ASSERT_TRUE(store.SetRetention({0, 0}));
    AppendFrames(store, "s", kT0, 5, 0, 3000);
}

std::string SqliteFile(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ReadAll(path);
}

TEST(HistoryStore, UnusableFileIsSetAsideOnceAndANewHistoryStarts) {
    struct Case {
        const char* name;
        const char* reason;  // in the message
        const char* tag;     // in the set-aside file's name
        std::string (*make)(const QTemporaryDir& dir);
    } cases[] = {
        {"cut short", "is damaged (cut short", "damaged",
         [](const QTemporaryDir& dir) {
             WriteStore(dir);
             QFile f(StorePath(dir));
             f.resize(f.size() / 2);
             return ReadAll(StorePath(dir));
         }},
        {"zero-filled", "is damaged (its start is zero-filled)", "damaged",
         [](const QTemporaryDir& dir) {
             const std::string zeros(64 * 1024, '\0');
             WriteAll(StorePath(dir).toStdString(), zeros);
             return zeros;
         }},
        {"a text file", "is not a history store (not an SQLite database)", "foreign",
         [](const QTemporaryDir& dir) {
             const std::string text = "time,red\n1,2\n";
             WriteAll(StorePath(dir).toStdString(), text);
             return text;
         }},
        {"another program's database", "is not a history store (another program's database)",
         "foreign",
         [](const QTemporaryDir& dir) {
             return SqliteFile(StorePath(dir), "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
         }},
        {"another version", "was written by another version of the program (layout 2)", "version-2",
         [](const QTemporaryDir& dir) {
             WriteStore(dir);
             return SqliteFile(StorePath(dir), "PRAGMA user_version=2;");
         }},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string before = c.make(dir);
        HistoryStore store;
        ASSERT_TRUE(store.Open(dir.path())) << c.name << ": " << store.error().toStdString();
        const QString message = store.TakeSetAsideMessage();
        EXPECT_TRUE(message.startsWith(QStringLiteral("The history ") + StorePath(dir) + ' ' +
                                       QLatin1String(c.reason)))
            << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("a new history was started")))
            << message.toStdString();
        EXPECT_TRUE(store.TakeSetAsideMessage().isEmpty()) << c.name;

        // The file is kept as it was, under a name that says why.
        const QStringList aside =
            QDir(dir.path())
                .entryList({QStringLiteral("history-%1-*.sqlite").arg(QLatin1String(c.tag))},
                           QDir::Files);
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_EQ(ReadAll(dir.filePath(aside[0])), before) << c.name;

        // The new history works and is taken as it is at the next start.
        ASSERT_TRUE(store.SetRetention({0, 0}));
        AppendFrames(store, "s", kT0, 5, 0, 10);
        ASSERT_TRUE(store.Commit()) << c.name;
        HistoryStore again;
        ASSERT_TRUE(again.Open(dir.path()));
        EXPECT_TRUE(again.TakeSetAsideMessage().isEmpty()) << c.name;
        EXPECT_EQ(ReadAllFrames(again, "s").size(), 10u) << c.name;
    }
}

TEST(HistoryStore, FolderThatCannotBeMadeIsAnErrorNotACrash) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain-file"));
    WriteAll(file.toStdString(), "x");
    HistoryStore store;
    EXPECT_FALSE(store.Open(file + QStringLiteral("/sub")));
    EXPECT_FALSE(store.error().isEmpty());
    store.Append("s", kT0, 0.0, TestFrame(0));  // ignored
    EXPECT_TRUE(store.Sessions().empty());
}

}  // namespace
