// history: the frames the window, the recordings and the watcher kept, listed by session and
// exported over a range of time for other tools.

#include <QDateTime>
#include <QSaveFile>
#include <cstdio>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "HistoryExport.h"
#include "HistoryStore.h"
#include "LiveFile.h"
#include "ParameterFile.h"

const char* const kHistoryHelp =
    "usage: kolvex-cli history list [--store DIR]\n"
    "       kolvex-cli history export --from TIME --to TIME [--sensor S]\n"
    "                                 [--format csv|record|jsonl] [-o FILE] [--store DIR]\n"
    "       kolvex-cli history retention [--days D] [--megabytes M] [--store DIR]\n"
    "The history keeps every data frame that GO, the recordings and 'watch --history'\n"
    "read, with its time and the sensor's address, in DIR (default: the user's data\n"
    "folder of the program, shared with the window).\n"
    "list prints one line per session, tab-separated: the first and the last frame's\n"
    "time (UTC), the number of frames and the sensor.\n"
    "export writes the frames from TIME to TIME (both included) to FILE (replaced whole\n"
    "or not at all) or to standard output: csv (default) with all 20 words of each\n"
    "frame, record in the record file format (replay and check take it; one sensor:\n"
    "name it with --sensor when the range holds several), or jsonl, the watcher's\n"
    "values with the sensor, one object a line. TIME is 2026-12-13T09:30:00 (local\n"
    "time; a space for the T, .mmm, a date alone, a Z or +HH:MM at the end all do),\n"
    "now, or a span back from now: -90s, -15m, -8h, -2d.\n"
    "retention shows, or with --days and --megabytes sets, how much is kept: frames\n"
    "older than D days and the oldest beyond M megabytes are dropped (0: no limit).\n"
    "A history file that cannot be used is set aside under a new name, said once, and\n"
    "a new history is started.\n"
    "Exit status: 0 done, 2 usage error, 3 the history cannot be opened or read, or\n"
    "FILE cannot be written.\n";

namespace {

// Parsed history arguments; days and megabytes stay at -1 when not given, which Retention reads as
// "leave unchanged".
struct HistoryOptions {
    std::string action;
    std::string store;
    std::string from, to;
    bool fromGiven = false, toGiven = false;
    std::string sensor;
    HistoryFormat format = HistoryFormat::kCsv;
    std::string output;
    long days = -1, megabytes = -1;
};

// Prints the message and returns false, so a parse error can be reported and returned in one
// statement.
bool Usage(const std::string& text) {
    CliError(text);
    return false;
}

bool ParseHistoryOptions(const std::vector<std::string>& args, HistoryOptions& o) {
    // The first argument must be the action; options are read from the second onward.
    if (args.empty()) return Usage("history needs list, export or retention");
    o.action = args[0];
    if (o.action != "list" && o.action != "export" && o.action != "retention")
        return Usage("history takes list, export or retention, not '" + o.action + "'");
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        const bool exportOnly = arg == "--from" || arg == "--to" || arg == "--sensor" ||
                                arg == "--format" || arg == "-o";
        const bool retentionOnly = arg == "--days" || arg == "--megabytes";
        // Each option is checked as known and then as fitting the action before its value is
        // taken, so "--days" with export is refused even without a value.
        if (arg != "--store" && !exportOnly && !retentionOnly)
            return Usage("unknown option '" + arg + "'");
        if ((exportOnly && o.action != "export") || (retentionOnly && o.action != "retention"))
            return Usage(arg + " does not go with history " + o.action);
        // Every option takes a value; a repeated option overwrites the earlier one.
        if (!TakeValue(args, i, value)) return Usage("missing value after " + arg);
        if (arg == "--store") o.store = value;
        if (arg == "--from") o.from = value, o.fromGiven = true;
        if (arg == "--to") o.to = value, o.toGiven = true;
        if (arg == "--sensor") o.sensor = value;
        if (arg == "-o") o.output = value;
        if (arg == "--format" && !ParseHistoryFormat(value, o.format))
            return Usage("--format takes csv, record or jsonl, not '" + value + "'");
        if (arg == "--days" && !ParseInt(value, 0, 100000, o.days))
            return Usage("--days takes 0..100000, not '" + value + "'");
        // The upper bound is 1 << 30, which still fits the int that Retention casts to.
        if (arg == "--megabytes" && !ParseInt(value, 0, 1 << 30, o.megabytes))
            return Usage("--megabytes takes 0..1073741824, not '" + value + "'");
    }
    // list and retention need no times; export refuses to run without both.
    if (o.action == "export" && (!o.fromGiven || !o.toGiven))
        return Usage("history export needs --from TIME and --to TIME");
    return true;
}

int OpenStore(const HistoryOptions& o, HistoryStore& store) {
    const QString folder =
        o.store.empty() ? DefaultHistoryFolder() : QString::fromStdString(o.store);
    const bool opened = store.Open(folder);
    // The set-aside message is printed even when opening succeeds, since a replaced history is
    // still news.
    const QString setAside = store.TakeSetAsideMessage();
    if (!setAside.isEmpty()) CliError(setAside.toStdString());
    if (!opened) {
        CliError("the history cannot be opened: " + store.error().toStdString());
        return kExitFile;
    }
    return kExitOk;
}

// The whole listing is built before writing, so a write or flush failure is detected once and
// returns kExitFile.
int List(HistoryStore& store) {
    std::string out;
    for (const HistorySession& s : store.Sessions()) {
        out += UtcTimeText(s.firstMs) + "\t" + UtcTimeText(s.lastMs) + "\t" +
               std::to_string(s.frames) + "\t" + s.sensor + "\n";
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        CliError("standard output cannot be written");
        return kExitFile;
    }
    return kExitOk;
}

int Retention(HistoryStore& store, const HistoryOptions& o) {
    // r starts from the stored limits, so giving only one of days and megabytes keeps the other.
    HistoryRetention r = store.Retention();
    if (o.days >= 0 || o.megabytes >= 0) {
        if (o.days >= 0) r.days = static_cast<int>(o.days);
        if (o.megabytes >= 0) r.megabytes = static_cast<int>(o.megabytes);
        // New limits are stored and applied at once using the current time, dropping frames beyond
        // them now.
        if (!store.SetRetention(r) || !store.ApplyRetention(QDateTime::currentMSecsSinceEpoch())) {
            CliError("the history cannot be written: " + store.error().toStdString());
            return kExitFile;
        }
    }
    // The values printed are those in effect after any change.
    std::printf("days %d\nmegabytes %d\n", r.days, r.megabytes);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFile;
}

int Export(HistoryStore& store, const HistoryOptions& o) {
    // One now is shared, so relative times such as -8h and now for the two ends refer to the same
    // moment.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    std::int64_t from = 0, to = 0;
    if (!ParseHistoryTime(o.from, now, from)) {
        CliError("--from: '" + o.from + "' is no time (2026-12-13T09:30:00, now, -8h)");
        return kExitUsage;
    }
    if (!ParseHistoryTime(o.to, now, to)) {
        CliError("--to: '" + o.to + "' is no time (2026-12-13T09:30:00, now, -8h)");
        return kExitUsage;
    }
    // Equal times are allowed, since both ends are included.
    if (to < from) {
        CliError("--to is before --from");
        return kExitUsage;
    }
    // With record format and no sensor named, one sensor or none in the range is fine; more than
    // one is refused before any output.
    if (o.format == HistoryFormat::kRecord && o.sensor.empty()) {
        const std::vector<std::string> sensors = store.SensorsIn(from, to);
        if (sensors.size() > 1) {
            std::string names;
            for (const std::string& s : sensors)
                names += (names.empty() ? "" : ", ") + s;
            CliError("a record file holds one sensor's frames; the range holds " + names +
                     ": name one with --sensor");
            return kExitUsage;
        }
    }

    const bool toStdout = o.output.empty() || o.output == "-";
    // Constructed even for standard output, where it is never opened; QSaveFile replaces the
    // target only on commit.
    QSaveFile saved(QString::fromStdString(o.output));
    if (!toStdout && !saved.open(QIODevice::WriteOnly)) {
        CliError(o.output + ": cannot be written");
        return kExitFile;
    }
    bool written = true;
    // written is sticky: after one failed write, later calls skip writing and still clear the
    // text.
    const auto flush = [&](std::string& text) {
        written =
            written && (toStdout ? std::fwrite(text.data(), 1, text.size(), stdout) == text.size()
                                 : saved.write(text.data(), static_cast<qint64>(text.size())) ==
                                       static_cast<qint64>(text.size()));
        text.clear();
        return written;
    };
    HistoryExportWriter writer(o.format, kProgramVersion);
    std::string out = writer.Header();
    out.reserve(1 << 20);
    std::uint64_t frames = 0;
    const bool read = store.ReadRange(
        from, to, o.sensor, [&](const std::string& sensor, const HistoryFrame* f, std::size_t n) {
            writer.Lines(sensor, f, n, out);
            frames += n;
            // Text is collected up to 983040 bytes (1 MiB less 64 KiB) before flushing, keeping it
            // within the reserved megabyte; the callback returns false once a write has failed.
            return out.size() < (1 << 20) - (1 << 16) || flush(out);
        });
    // Writes whatever the last batch left, including the header when no frames were read.
    flush(out);
    if (!read) {
        CliError("the history cannot be read: " + store.error().toStdString());
        return kExitFile;
    }
    // A read error is reported first; for a file, commit runs only if every write succeeded, so a
    // failed export leaves the old file in place.
    if (toStdout ? std::fflush(stdout) != 0 || !written : !written || !saved.commit()) {
        CliError((toStdout ? std::string("standard output") : o.output) + ": cannot be written");
        return kExitFile;
    }
    // An empty range is reported but still succeeds.
    if (frames == 0) CliError("no frames in that range");
    return kExitOk;
}

}  // namespace

int RunHistory(const CliCommandLine& line) {
    HistoryOptions options;
    if (!ParseHistoryOptions(line.args, options)) return kExitUsage;
    HistoryStore store;
    // The store is opened for every action; export is the remaining action, since parsing admits
    // only three.
    if (const int code = OpenStore(options, store); code != kExitOk) return code;
    if (options.action == "list") return List(store);
    if (options.action == "retention") return Retention(store, options);
    return Export(store, options);
}
