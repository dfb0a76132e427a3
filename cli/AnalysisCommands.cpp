// check, replay and stats: the teach table's overlapping rows, a record file classified again
// against another parameter set, and the statistics of each row over a record file, with the
// window's classification, replay and statistics code.

#include <QDateTime>
#include <QSaveFile>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "HistoryExport.h"
#include "HistoryStore.h"
#include "Link.h"
#include "RecordReplay.h"
#include "StatsFile.h"
#include "StatsRecord.h"
#include "TeachOverlap.h"

namespace {

// Each read of a record file takes up to 1 << 20 = 1048576 bytes.
constexpr std::size_t kReadPiece = 1 << 20;

// Notes on what a set's evaluation mode makes of the check and of a replay.
void NoteEvaluation(const ParameterBlock& block, bool replaying) {
    const std::uint16_t mode = block.general[kPwEvalMode];
    // The check (replaying false) gets notes for MIN DIST and for threshold modes. These are
    // warnings only: the callers carry on afterwards.
    if (!replaying && mode == kEvalMinDist)
        CliError("MIN DIST does not bound a row by its colour tolerance: no regions to overlap");
    if (!replaying && IsThresholdMode(mode))
        CliError("a threshold mode compares RED, GREEN, BLUE with thresholds: no regions");
    // For a replay or statistics, dynamic power mode is noted whatever the evaluation mode is.
    if (replaying && block.general[kPwPowerMode] == kPowerDyn) {
        CliError(
            "POWER MODE DYN: the INT M column holds the transmitter power, not the intensity "
            "the sensor compared");
    }
}

// Prints one line per overlap: both row indices and the depth, then the intensity depth unless the
// calculation mode is three-dimensional, then each row's group word. An example line is "2 5 depth
// 3 intensity 1 groups 1 1".
void PrintOverlaps(const std::vector<RowOverlap>& overlaps, const ParameterBlock& block) {
    const bool threeD = IsThreeDimensional(block.general[kPwCalcMode]);
    for (const RowOverlap& o : overlaps) {
        std::printf("%d %d depth %d", o.rowA, o.rowB, static_cast<int>(o.depth));
        if (!threeD) std::printf(" intensity %d", static_cast<int>(o.intensityDepth));
        std::printf(" groups %u %u\n", static_cast<unsigned>(block.row(o.rowA, kRwGroup)),
                    static_cast<unsigned>(block.row(o.rowB, kRwGroup)));
    }
}

// The record file and the one parameter set (--params FILE or --from ram:N|eeprom:N) that replay
// and stats need; false after telling what is missing or wrong.
bool RecordAndParameterSetNamed(const std::string& record, const std::string& params,
                                const std::string& from) {
    if (record.empty()) {
        CliError("a RECORD file is needed");
        return false;
    }
    // Equal emptiness means neither or both were given; either case is refused.
    if (params.empty() == from.empty()) {
        CliError("name the parameter set once: --params FILE or --from ram:N|eeprom:N");
        return false;
    }
    // A --from value must parse as an operand naming sensor memory.
    if (!from.empty() && !ParseBlockOperand(from).sensor) {
        CliError("--from takes ram:0, ram:1, eeprom:0 or eeprom:1, not '" + from + "'");
        return false;
    }
    return true;
}

// Filled by ParseReplayOptions; record is the one bare operand the command takes.
struct ReplayOptions {
    std::string record;
    std::string params;           // --params FILE
    std::string from;             // --from ram:N|eeprom:N
    std::string output;           // -o; empty: standard output
    FileReadOptions fileOptions;  // --force, --accept-defaults: how a --params file is taken
};

// Any argument that is not an option is refused unless it is the first bare, non-empty one not
// starting with '-'. That includes a second bare operand, an empty argument or an unknown dash
// argument. The record and parameter set are then checked together.
bool ParseReplayOptions(const std::vector<std::string>& args, ReplayOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--params") {
            if (!TakeValue(args, i, options.params)) return false;
        } else if (arg == "--from") {
            if (!TakeValue(args, i, options.from)) return false;
        } else if (arg == "-o" || arg == "--output") {
            if (!TakeValue(args, i, options.output)) return false;
        } else if (arg == "--force") {
            options.fileOptions.force = true;
        } else if (arg == "--accept-defaults") {
            options.fileOptions.acceptDefaults = true;
        } else if (options.record.empty() && !arg.empty() && arg[0] != '-') {
            options.record = arg;
        } else {
            CliError("unexpected argument '" + arg + "'");
            return false;
        }
    }
    return RecordAndParameterSetNamed(options.record, options.params, options.from);
}

// Holds both the record-file and the --history forms of the command; ParseStatsOptions decides
// which combination is accepted.
struct StatsOptions {
    std::string record;
    std::string params;  // --params FILE
    std::string from;    // --from ram:N|eeprom:N
    // --history: the stored frames from fromTime to toTime (--from and --to as history export
    // takes them) of one sensor, from the history in store (empty: the user's).
    bool history = false;
    std::string fromTime, toTime, sensor, store;
    // Validated while parsing, so later code only tells csv and json apart and treats anything
    // else as table.
    std::string format = "table";
    // Starts at StatsConfig's defaults and is changed by --subgroup, --baseline and --capability.
    StatsConfig config;
    FileReadOptions fileOptions;
};

bool ParseStatsOptions(const std::vector<std::string>& args, StatsOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Scratch for options whose value is checked or routed before it is stored.
        std::string value;
        if (arg == "--params") {
            if (!TakeValue(args, i, options.params)) return false;
        } else if (arg == "--from") {
            // A parameter set in the sensor or, for the history, a time: the two never look
            // alike (a time is a date, "now" or a span back).
            if (!TakeValue(args, i, value)) return false;
            (value.starts_with("ram:") || value.starts_with("eeprom:") ? options.from
                                                                       : options.fromTime) = value;
        } else if (arg == "--to") {
            if (!TakeValue(args, i, options.toTime)) return false;
        } else if (arg == "--sensor") {
            if (!TakeValue(args, i, options.sensor)) return false;
        } else if (arg == "--store") {
            if (!TakeValue(args, i, options.store)) return false;
        } else if (arg == "--format") {
            if (!TakeValue(args, i, options.format)) return false;
            // Refused at once, so PrintStats never sees an unknown format.
            if (options.format != "table" && options.format != "csv" && options.format != "json") {
                CliError("--format takes table, csv or json, not '" + options.format + "'");
                return false;
            }
        } else if (arg == "--subgroup") {
            long n = 0;
            if (!TakeValue(args, i, value)) return false;
            // The value must be an integer within kSubgroupSizeMin..kSubgroupSizeMax, ends
            // included.
            if (!ParseInt(value, kSubgroupSizeMin, kSubgroupSizeMax, n)) {
                CliError("--subgroup takes " + std::to_string(kSubgroupSizeMin) + ".." +
                         std::to_string(kSubgroupSizeMax) + ", not '" + value + "'");
                return false;
            }
            options.config.subgroupSize = static_cast<int>(n);
        } else if (arg == "--baseline") {
            if (!TakeValue(args, i, value)) return false;
            if (!ParseBaseline(value, options.config)) {
                CliError("--baseline takes K or FIRST-LAST (subgroups from 1), not '" + value +
                         "'");
                return false;
            }
        } else if (arg == "--capability") {
            if (!TakeValue(args, i, value)) return false;
            bool ok = false;
            // ok stays false when the text is not a number, and that is refused.
            options.config.capabilityThreshold = QString::fromStdString(value).toDouble(&ok);
            if (!ok) {
                CliError("--capability takes a number, not '" + value + "'");
                return false;
            }
        } else if (arg == "--history") {
            options.history = true;
        } else if (arg == "--force") {
            options.fileOptions.force = true;
        } else if (arg == "--accept-defaults") {
            options.fileOptions.acceptDefaults = true;
        } else if (options.record.empty() && !arg.empty() && arg[0] != '-') {
            options.record = arg;
        } else {
            CliError("unexpected argument '" + arg + "'");
            return false;
        }
    }
    // The configuration is checked only after every argument is read, so the options combine in
    // any order.
    if (const std::string problem = StatsConfigProblem(options.config); !problem.empty()) {
        CliError(problem);
        return false;
    }
    // Without --history, the history-only options are refused and the record form's own checks
    // apply.
    if (!options.history) {
        if (!options.fromTime.empty() || !options.toTime.empty() || !options.sensor.empty() ||
            !options.store.empty()) {
            CliError("--from TIME, --to, --sensor and --store go with --history");
            return false;
        }
        return RecordAndParameterSetNamed(options.record, options.params, options.from);
    }
    // With --history, the frames come from the store, so a record operand is refused.
    if (!options.record.empty()) {
        CliError("give a RECORD file or --history, not both");
        return false;
    }
    // Both ends of the time range are required; they are parsed later, in RunHistoryStats.
    if (options.fromTime.empty() || options.toTime.empty()) {
        CliError("--history needs --from TIME and --to TIME");
        return false;
    }
    if (options.params.empty() == options.from.empty()) {
        CliError("name the parameter set once: --params FILE or --from ram:N|eeprom:N");
        return false;
    }
    if (!options.from.empty() && !ParseBlockOperand(options.from).sensor) {
        CliError("--from takes ram:0, ram:1, eeprom:0 or eeprom:1, not '" + options.from + "'");
        return false;
    }
    return true;
}

// Lets FileHandle close its FILE with fclose when it is reset or goes out of scope.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Whether the file starts as a record file does, looking at its first piece only, so a wrong
// file is refused before the sensor is asked for anything.
bool StartsAsRecordFile(std::FILE* file) {
    // Reads at most kRecordHeaderLinesMax * 512 bytes, and the string is shrunk to what fread
    // actually returned.
    std::string piece(kRecordHeaderLinesMax * 512, '\0');
    piece.resize(std::fread(piece.data(), 1, piece.size(), file));
    // End of file reached in this one read means the whole file is in piece.
    const bool whole = std::feof(file) != 0;
    // Back to byte 0, so the caller's later reads see the whole file.
    std::rewind(file);
    // An empty table is enough here: only the file's form is checked, not how its lines classify.
    RecordReplay probe = StartRecordReplay(EvaluationTable{});
    std::string ignored;
    if (!FeedRecordReplay(probe, piece, ignored)) return false;
    // When the whole file fit in the piece, the end-of-input checks of FinishRecordReplay decide.
    if (whole) return FinishRecordReplay(probe, ignored);
    // Otherwise the header must have ended within the piece, leaving the probe in the data state.
    return probe.state == ReplayState::kData;
}

void PrintReplayReport(const std::string& record, const ReplayTally& tally) {
    // Lines listed by number are reported one by one. Any further malformed lines are only
    // counted: with malformed 12 and 10 listed, "2 more lines" is printed.
    for (std::uint64_t line : tally.malformedLines) {
        CliError(record + ":" + std::to_string(line) +
                 ": not a data line of the record file, copied unchanged");
    }
    if (tally.malformed > tally.malformedLines.size()) {
        CliError(record + ": " + std::to_string(tally.malformed - tally.malformedLines.size()) +
                 " more lines that are not data lines, copied unchanged");
    }
    // The summary and the tab-separated per-row before/after table go to standard error, keeping
    // standard output for the replayed record.
    std::fprintf(stderr, "%s\nrow\tbefore\tafter\n", ReplaySummaryText(tally).c_str());
    for (const ReplayRowCount& row : ReplayRowCounts(tally)) {
        std::fprintf(stderr, "%u\t%llu\t%llu\n", static_cast<unsigned>(row.color),
                     static_cast<unsigned long long>(row.before),
                     static_cast<unsigned long long>(row.after));
    }
}

}  // namespace

// Exits kExitOk when no rows overlap and kExitFinding when any do.
int RunCheck(const CliCommandLine& line) {
    Link link;
    std::vector<std::string> operands;
    FileReadOptions fileOptions;
    if (!ParseOperandsAndFileOptions(line, operands, fileOptions)) return kExitUsage;
    if (operands.size() != 1) {
        CliError("check needs one parameter set: a parameter file, ram:N or eeprom:N");
        return kExitUsage;
    }
    ParameterBlock block;
    if (const int code =
            ReadEvaluatedBlock(link, line, ParseBlockOperand(operands[0]), block, fileOptions);
        code != kExitOk) {
        // A read failure's status passes through CompareExit rather than being returned as is.
        return CompareExit(code);
    }
    NoteEvaluation(block, false);
    const std::vector<RowOverlap> overlaps = FindOverlaps(PrepareEvaluation(block));
    PrintOverlaps(overlaps, block);
    return overlaps.empty() ? kExitOk : kExitFinding;
}

// Opens the record file a replay or the statistics read and reads the parameter set its lines
// are classified by (a file, or the sensor's RAM or EEPROM). kExitOk, or the exit status of the
// failure (already told on standard error).
int OpenRecordToEvaluate(const CliCommandLine& line, const std::string& record,
                         const std::string& params, const std::string& from,
                         const FileReadOptions& fileOptions, FileHandle& in,
                         ParameterBlock& block) {
    in.reset(std::fopen(record.c_str(), "rb"));
    if (!in) {
        CliError(record + ": cannot be read");
        return kExitFile;
    }
    // The form is checked before the parameter set is read.
    if (!StartsAsRecordFile(in.get())) {
        CliError(record + ": not a record file");
        return kExitFile;
    }
    BlockOperand source;
    // ParseReplayOptions and ParseStatsOptions already ensured exactly one of params and from is
    // set.
    if (params.empty())
        source = ParseBlockOperand(from);
    else
        source.path = params;
    Link link;
    if (const int code = ReadEvaluatedBlock(link, line, source, block, fileOptions);
        code != kExitOk)
        return code;
    NoteEvaluation(block, true);
    return kExitOk;
}

int RunReplay(const CliCommandLine& line) {
    ReplayOptions options;
    if (!ParseReplayOptions(line.args, options)) return kExitUsage;
    FileHandle in;
    ParameterBlock block;
    if (const int code = OpenRecordToEvaluate(line, options.record, options.params, options.from,
                                              options.fileOptions, in, block);
        code != kExitOk)
        return code;

    // An empty -o or "-" both mean standard output.
    const bool toStdout = options.output.empty() || options.output == "-";
    // Built even for standard output but opened only for a file. QSaveFile writes to a temporary
    // that replaces the output only on commit.
    QSaveFile saved(QString::fromStdString(options.output));
    if (!toStdout && !saved.open(QIODevice::WriteOnly)) {
        CliError(options.output + ": cannot be written");
        return kExitFile;
    }
    // Writes and then clears text whether or not the write succeeded, returning whether every byte
    // went out.
    const auto flushOut = [&](std::string& text) {
        const bool ok = toStdout ? std::fwrite(text.data(), 1, text.size(), stdout) == text.size()
                                 : saved.write(text.data(), static_cast<qint64>(text.size())) ==
                                       static_cast<qint64>(text.size());
        text.clear();
        return ok;
    };

    RecordReplay replay = StartRecordReplay(PrepareEvaluation(block));
    std::string piece(kReadPiece, '\0');
    std::string out;
    // Reserves 1.25 times kReadPiece (1310720 bytes) for the text produced from one piece.
    out.reserve(kReadPiece + kReadPiece / 4);
    bool written = true;
    bool recordFile = true;
    for (;;) {
        // A zero count ends the loop on end of file and on a read error alike; ferror below tells
        // the two apart.
        const std::size_t n = std::fread(piece.data(), 1, piece.size(), in.get());
        if (n == 0) break;
        recordFile = FeedRecordReplay(replay, std::string_view(piece.data(), n), out);
        // flushOut comes first so it still runs after an earlier failure; written stays false once
        // any write fails.
        written = flushOut(out) && written;
        // Reading stops at the first piece FeedRecordReplay refuses.
        if (!recordFile) break;
    }
    const bool readFailed = std::ferror(in.get()) != 0;
    // Finishing is only attempted when every piece was taken.
    if (recordFile) recordFile = FinishRecordReplay(replay, out);
    // Sends whatever FinishRecordReplay appended to out.
    written = flushOut(out) && written;
    if (readFailed || !recordFile) {
        CliError(options.record + (readFailed ? ": cannot be read" : ": not a record file"));
        return kExitFile;
    }
    // The file is committed only if every write succeeded. Otherwise commit is skipped by the
    // short-circuit and the temporary is discarded.
    if (toStdout ? std::fflush(stdout) != 0 || !written : !written || !saved.commit()) {
        CliError((toStdout ? std::string("standard output") : options.output) +
                 ": cannot be written");
        return kExitFile;
    }
    // The report is printed only after the output was fully written.
    PrintReplayReport(options.record, replay.tally);
    return kExitOk;
}

namespace {

int PrintStats(const StatsOptions& options, const StatsSession& stats) {
    // Anything but csv or json is printed as the table.
    const std::string text = options.format == "csv"    ? StatsCsvText(stats)
                             : options.format == "json" ? StatsJsonText(stats)
                                                        : StatsTableText(stats);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        CliError("standard output: cannot be written");
        return kExitFile;
    }
    return kExitOk;
}

// The statistics of one sensor's stored frames over a range of time, each frame classified as
// the frame's record line would be.
int RunHistoryStats(const CliCommandLine& line, const StatsOptions& options) {
    // Taken once so relative times in --from and --to count back from the same instant.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    std::int64_t from = 0, to = 0;
    if (!ParseHistoryTime(options.fromTime, now, from)) {
        CliError("--from: '" + options.fromTime + "' is no time (2026-12-13T09:30:00, now, -8h)");
        return kExitUsage;
    }
    if (!ParseHistoryTime(options.toTime, now, to)) {
        CliError("--to: '" + options.toTime + "' is no time (2026-12-13T09:30:00, now, -8h)");
        return kExitUsage;
    }
    // Equal ends are allowed; only a reversed range is refused.
    if (to < from) {
        CliError("--to is before --from");
        return kExitUsage;
    }
    HistoryStore store;
    const bool opened = store.Open(options.store.empty() ? DefaultHistoryFolder()
                                                         : QString::fromStdString(options.store));
    // The store's set-aside message is printed whether or not the store opened.
    if (const QString setAside = store.TakeSetAsideMessage(); !setAside.isEmpty())
        CliError(setAside.toStdString());
    if (!opened) {
        CliError("the history cannot be opened: " + store.error().toStdString());
        return kExitFile;
    }
    // Statistics of two sensors' frames mixed would describe neither line.
    if (options.sensor.empty()) {
        // Checked only when no --sensor is given; a range holding one sensor or none goes on.
        const std::vector<std::string> sensors = store.SensorsIn(from, to);
        if (sensors.size() > 1) {
            std::string names;
            for (const std::string& s : sensors)
                names += (names.empty() ? "" : ", ") + s;
            CliError("statistics are of one sensor's frames; the range holds " + names +
                     ": name one with --sensor");
            return kExitUsage;
        }
    }
    const BlockOperand source = EvaluatedSetOperand(options.params, options.from);
    ParameterBlock block;
    Link link;
    if (const int code = ReadEvaluatedBlock(link, line, source, block, options.fileOptions);
        code != kExitOk)
        return code;
    NoteEvaluation(block, true);
    // Only a note on standard error: the statistics are still gathered and printed.
    if (IsThresholdMode(block.general[kPwEvalMode]))
        CliError("a threshold mode compares RED, GREEN, BLUE with thresholds: no rows");

    StatsSession stats = StartFrameStats(PrepareEvaluation(block), options.config);
    // Frames are added in the order ReadRange delivers them; the callback ignores the sensor name
    // and always returns true.
    const bool read = store.ReadRange(
        from, to, options.sensor,
        [&stats](const std::string&, const HistoryFrame* frames, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i)
                AddStatsDataFrame(stats, frames[i].frame);
            return true;
        });
    if (!read) {
        CliError("the history cannot be read: " + store.error().toStdString());
        return kExitFile;
    }
    return PrintStats(options, stats);
}

}  // namespace

int RunStats(const CliCommandLine& line) {
    StatsOptions options;
    if (!ParseStatsOptions(line.args, options)) return kExitUsage;
    // The history form reads no record file, so it branches off before any file is opened.
    if (options.history) return RunHistoryStats(line, options);
    FileHandle in;
    ParameterBlock block;
    if (const int code = OpenRecordToEvaluate(line, options.record, options.params, options.from,
                                              options.fileOptions, in, block);
        code != kExitOk)
        return code;
    // Only a note on standard error, as in RunHistoryStats.
    if (IsThresholdMode(block.general[kPwEvalMode]))
        CliError("a threshold mode compares RED, GREEN, BLUE with thresholds: no rows");

    RecordStats stats = StartRecordStats(PrepareEvaluation(block), options.config);
    std::string piece(kReadPiece, '\0');
    bool recordFile = true;
    for (;;) {
        const std::size_t n = std::fread(piece.data(), 1, piece.size(), in.get());
        if (n == 0) break;
        // Same piecewise loop as in RunReplay, but nothing is written while reading.
        recordFile = FeedRecordStats(stats, std::string_view(piece.data(), n));
        if (!recordFile) break;
    }
    const bool readFailed = std::ferror(in.get()) != 0;
    if (recordFile) recordFile = FinishRecordStats(stats);
    if (readFailed || !recordFile) {
        CliError(options.record + (readFailed ? ": cannot be read" : ": not a record file"));
        return kExitFile;
    }
    // Malformed lines are left out of the statistics and only counted; a count of 1 gets the
    // singular wording.
    if (const std::uint64_t malformed = stats.replay.tally.malformed; malformed > 0) {
        CliError(options.record + ": " + std::to_string(malformed) +
                 (malformed == 1 ? " line that is not a data line, left out"
                                 : " lines that are not data lines, left out"));
    }
    // Only the statistics part of stats is printed; its replay part was only used for the
    // malformed count above.
    return PrintStats(options, stats.stats);
}
