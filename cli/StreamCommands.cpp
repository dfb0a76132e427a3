// record, hwfile and scan: the recorder's, the hardware file's and the scope's core code, with
// Ctrl+C ending a recording or a scan the way STOP and BREAK end them in the window.

#include <unistd.h>

#include <QDateTime>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "CalibFile.h"
#include "CalibWire.h"
#include "CliCommon.h"
#include "Clock.h"
#include "ConnectionSequence.h"
#include "HistoryStore.h"
#include "Interrupts.h"
#include "Link.h"
#include "ModeEffect.h"
#include "ParameterFile.h"
#include "ParameterTransfer.h"
#include "RecorderFile.h"
#include "RecorderMath.h"
#include "RecorderSession.h"
#include "Request.h"
#include "RunState.h"
#include "ScopeDescriptors.h"
#include "ScopeWire.h"

namespace {

// Ctrl+C also breaks a scan that waits for its trigger.
void StopScan() {
    g_scope.scanning = 0;
}

bool ProgressShown() {
    return isatty(STDERR_FILENO) == 1;
}

void ShowProgress(const char* what, unsigned done, unsigned total) {
    if (!ProgressShown()) return;
    if (total > 0)
        std::fprintf(stderr, "\r%s %u/%u", what, done, total);
    else
        std::fprintf(stderr, "\r%s %u", what, done);
    std::fflush(stderr);
}

void EndProgress() {
    if (ProgressShown()) std::fprintf(stderr, "\n");
}

// Where the record lines go: the record file (opened, appended and closed for every line) or
// standard output.
struct RecordOutput {
    RecordSession session;
    bool toStdout = true;

    bool Start(const std::string& panelId) {
        if (toStdout) {
            const std::string header = RecordHeaderText(kProgramVersion, panelId);
            std::fwrite(header.data(), 1, header.size(), stdout);
            std::fflush(stdout);
            return true;
        }
        return WriteRecordHeader(session.path, kProgramVersion, panelId, true);
    }

    bool Append(const DataFrame& frame) {
        if (!toStdout) return AppendRecordLine(session, frame);
        const std::string line =
            RecordLineText(frame, DateStr().toStdString(), TimeStr().toStdString());
        return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
               std::fflush(stdout) == 0;
    }
};

struct RecordOptions {
    long count = -1;
    double interval = -1.0;
    bool triggered = false;
    std::string output;
    std::string panelId;
    bool history = false;  // keep every frame in the history too
};

bool ParseRecordOptions(const std::vector<std::string>& args, RecordOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        if (arg == "--count") {
            if (!TakeValue(args, i, value)) return false;
            if (!ParseInt(value, 1, 65535, options.count)) {
                CliError("--count takes 1..65535, not '" + value + "'");
                return false;
            }
        } else if (arg == "--interval") {
            if (!TakeValue(args, i, value)) return false;
            char* end = nullptr;
            options.interval = std::strtod(value.c_str(), &end);
            // The window raises a shorter interval to the minimum; a script is told instead of
            // getting another rate than it asked for. An endless wait is no interval.
            if (value.empty() || *end != '\0' || !(options.interval >= kMinRecordInterval) ||
                !std::isfinite(options.interval)) {
                char text[64];
                std::snprintf(text, sizeof text, "--interval takes seconds, at least %g, not '",
                              kMinRecordInterval);
                CliError(text + value + "'");
                return false;
            }
        } else if (arg == "--triggered") {
            options.triggered = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!TakeValue(args, i, options.output)) return false;
        } else if (arg == "--id") {
            if (!TakeValue(args, i, options.panelId)) return false;
        } else if (arg == "--history") {
            options.history = true;
        } else {
            CliError("unexpected argument '" + arg + "'");
            return false;
        }
    }
    if (options.count < 0) {
        CliError("record needs --count N");
        return false;
    }
    if (options.triggered == (options.interval >= 0.0)) {
        CliError("record needs either --interval S or --triggered");
        return false;
    }
    return true;
}

// The longest time limit a scan takes, in seconds (about 23 days; a timer counts in int ms).
constexpr double kScanTimeoutMaxSec = 2000000.0;

struct ScanOptions {
    DodidSettings settings = DefaultDodidSettings();
    std::string output;
    double timeout = -1.0;  // --timeout SEC; below 0: derived from the settings, 0: no limit
};

// The range a setting's option takes, as its descriptor gives it: "0..4095", or for a ring its
// items ("0 SINGLE SHOT, 1 RISING EDGE, ...").
std::string ScanSettingRangeText(const ScanSettingDescriptor& d) {
    if (d.kind != ScanSettingKind::kRing)
        return std::to_string(d.min) + ".." + std::to_string(d.max);
    std::string text;
    for (const ScanSettingItem& item : d.items) {
        if (!text.empty()) text += ", ";
        text += std::to_string(item.value) + " " + item.label;
    }
    return text;
}

bool ParseScanOptions(const std::vector<std::string>& args, ScanOptions& options) {
    struct Option {
        const char* name;
        std::uint16_t DodidSettings::*setting;
    };
    static const Option kSettingOptions[] = {
        {"--trigger-mode", &DodidSettings::triggerMode},
        {"--pre-trigger", &DodidSettings::preTrigger},
        {"--level", &DodidSettings::triggerLevel},
        {"--rate", &DodidSettings::scanRate},
        {"--signal", &DodidSettings::recSignal},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        if (arg == "-o" || arg == "--output") {
            if (!TakeValue(args, i, options.output)) return false;
            continue;
        }
        if (arg == "--timeout") {
            if (!TakeValue(args, i, value)) return false;
            char* end = nullptr;
            options.timeout = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(options.timeout >= 0.0) ||
                options.timeout > kScanTimeoutMaxSec) {
                CliError("--timeout takes seconds, 0 (no limit) to 2000000, not '" + value + "'");
                return false;
            }
            continue;
        }
        const Option* option = nullptr;
        for (const Option& candidate : kSettingOptions) {
            if (arg == candidate.name) option = &candidate;
        }
        if (!option) {
            CliError("unexpected argument '" + arg + "'");
            return false;
        }
        const ScanSettingDescriptor& d = DescriptorOfScanSetting(option->setting);
        long n = 0;
        if (!TakeValue(args, i, value)) return false;
        if (!ParseInt(value, 0, 65535, n) || !d.Accepts(static_cast<std::uint16_t>(n))) {
            CliError(arg + " (" + d.caption + ") takes " + ScanSettingRangeText(d) + ", not '" +
                     value + "'");
            return false;
        }
        options.settings.*option->setting = static_cast<std::uint16_t>(n);
    }
    return true;
}

// sample, the three traces, the two digital lines (0 or 1) and, when the cycle time is known,
// the time of the sample in ms from the first one.
std::string ScanCsv(const ScopeTraces& traces, double cycleMs, std::uint16_t scanRate) {
    std::string csv = "sample,trace1,trace2,trace3,digital0,digital1";
    csv += cycleMs > 0.0 ? ",time_ms\n" : "\n";
    char line[160];
    for (std::size_t i = 0; i < kTraceSamples; ++i) {
        int n =
            std::snprintf(line, sizeof line, "%zu,%u,%u,%u,%u,%u", i, unsigned{traces.trace[0][i]},
                          unsigned{traces.trace[1][i]}, unsigned{traces.trace[2][i]},
                          traces.digitalUpper[i] - 2u, unsigned{traces.digitalLower[i]});
        if (cycleMs > 0.0) {
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ",%.6g",
                               static_cast<double>(i) * cycleMs * scanRate);
        }
        csv.append(line, static_cast<std::size_t>(n));
        csv += '\n';
    }
    return csv;
}

// Writes text to path whole (the old file stays until the new one is complete), or to
// standard output for an empty path or "-".
int WriteWhole(const std::string& path, const std::string& text) {
    if (path.empty() || path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return kExitOk;
    }
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        CliError(path + ": cannot be written");
        return kExitFile;
    }
    return kExitOk;
}

}  // namespace

int RunRecord(const CliCommandLine& line) {
    Link link;
    RecordOptions options;
    if (!ParseRecordOptions(line.args, options)) return kExitUsage;
    if (const int code = ConnectSensor(link, line); code != kExitOk) return code;
    WatchInterrupts(&StopScan);
    RecordOutput output;
    output.toStdout = options.output.empty() || options.output == "-";
    output.session.path = QString::fromStdString(options.output);
    if (!output.Start(options.panelId)) {
        CliError(options.output + ": the record file cannot be written");
        return kExitFile;
    }
    // As watch --history: the store is asked for, since a script that records to a file
    // expects nothing else to grow. No store is no reason not to record.
    HistoryStore history;
    if (options.history) {
        const bool opened = history.Open(DefaultHistoryFolder());
        if (const QString aside = history.TakeSetAsideMessage(); !aside.isEmpty())
            CliError(aside.toStdString());
        if (!opened) CliError("no history kept: " + history.error().toStdString());
    }
    const std::string sensor = HistorySensorName(link.settings);
    const int reportsBefore = LinkReportCount();
    const auto count = static_cast<std::uint32_t>(options.count);
    RecordingSink sink;
    sink.line = [&output, &history, &sensor](const DataFrame& frame) {
        // Kept when read, whether or not its line can be written.
        if (history.isOpen())
            history.Append(sensor, QDateTime::currentMSecsSinceEpoch(), Timer(), frame);
        return output.Append(frame);
    };
    sink.progress = [count](std::uint32_t passes) { ShowProgress("recorded", passes, count); };
    sink.stopAsked = [] { return Interrupted(); };
    g_run.goRunning = RunningUnlessInterrupted();
    const RecordingEnd end =
        options.triggered ? RunTriggeredRecording(link, count, sink, g_run.goRunning)
                          : RunTimedRecording(link, options.interval, count, sink, g_run.goRunning);
    if (history.isOpen()) {
        history.EndSession(sensor);
        if (!history.Commit()) CliError("history: " + history.error().toStdString());
    }
    EndProgress();
    if (end == RecordingEnd::kLineFailed) {
        CliError(output.toStdout ? std::string("standard output cannot be written")
                                 : LinesNotWrittenText(output.session.path, 1).toStdString());
        return kExitFile;
    }
    if (end == RecordingEnd::kLinkFailed || LinkReportCount() > reportsBefore) return kExitLink;
    return kExitOk;
}

int RunHwfile(const CliCommandLine& line) {
    Link link;
    std::string output;
    long set = 0;
    for (std::size_t i = 0; i < line.args.size(); ++i) {
        std::string value;
        if (line.args[i] == "-o" || line.args[i] == "--output") {
            if (!TakeValue(line.args, i, output)) return kExitUsage;
        } else if (line.args[i] == "--set") {
            if (!TakeValue(line.args, i, value)) return kExitUsage;
            if (!ParseInt(value, 0, 1, set)) {
                CliError("--set takes 0 or 1, not '" + value + "'");
                return kExitUsage;
            }
        } else {
            CliError("unexpected argument '" + line.args[i] + "'");
            return kExitUsage;
        }
    }
    if (output.empty()) {
        CliError("hwfile needs -o FILE");
        return kExitUsage;
    }
    if (const int code = ConnectSensor(link, line); code != kExitOk) return code;
    // Any failure ends it with no file written.
    HardwareFileRecord record;
    if (IdentifySensor(link) != 1) return kExitLink;
    const int reportsBefore = LinkReportCount();
    if (!ReadHardwareFileRecord(link, record, static_cast<int>(set)).info ||
        LinkReportCount() > reportsBefore) {
        return kExitLink;
    }
    // The window writes the parameters as its controls hold them after the GET, that is with
    // the values the mode rules force.
    ApplyModeRulesToBlock(record.parameters, static_cast<int>(set));
    if (WriteHardwareFile(output, record) != 0) {
        CliError(output + ": cannot be written");
        return kExitFile;
    }
    return kExitOk;
}

int RunScan(const CliCommandLine& line) {
    Link link;
    ScanOptions options;
    if (!ParseScanOptions(line.args, options)) return kExitUsage;
    if (const int code = ConnectSensor(link, line); code != kExitOk) return code;
    WatchInterrupts(&StopScan);
    const int reportsBefore = LinkReportCount();
    const double cycleMs = MeasureCycleTime(link);
    if (LinkReportCount() > reportsBefore) return kExitLink;
    // Stopped before the sensor was armed: nothing to break.
    if (Interrupted()) {
        CliError("scan stopped before it started");
        return kExitLink;
    }
    const double limit = std::min(
        options.timeout >= 0.0 ? options.timeout : ScanTimeLimit(options.settings, cycleMs),
        kScanTimeoutMaxSec);
    if (SendScanStart(link, options.settings) != 1) return kExitLink;
    g_scope.scanning = RunningUnlessInterrupted();
    // The limit ends the wait as Ctrl+C does, by clearing the scanning flag the wait tests.
    bool timedOut = false;
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    limitTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limitTimer, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        g_scope.scanning = 0;
    });
    if (limit > 0.0) limitTimer.start(static_cast<int>(std::ceil(limit * 1000.0)));
    if (ProgressShown()) {
        if (limit > 0.0)
            std::fprintf(stderr, "waiting for the traces, at most %.1f s (Ctrl+C stops)\n", limit);
        else
            std::fprintf(stderr, "waiting for the trigger (Ctrl+C stops)\n");
    }
    ScopeTraces traces;
    const ScanResult result = ReceiveScanTraces(link, options.settings, traces, &g_scope.scanning);
    limitTimer.stop();
    g_scope.scanning = 0;
    if (result == ScanResult::kStopped) {
        // The sensor is still armed: BREAK, as the window's button sends it.
        SendScanBreak(link);
        if (Interrupted()) {
            CliError("scan stopped before the traces came");
        } else if (timedOut) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "no traces came within %.1f s of the scan's start: scan broken off "
                          "(--timeout SEC sets the limit)",
                          limit);
            CliError(text);
        } else {
            CliError("scan stopped");
        }
        return kExitLink;
    }
    if (result != ScanResult::kComplete || LinkReportCount() > reportsBefore) return kExitLink;
    return WriteWhole(options.output, ScanCsv(traces, cycleMs, options.settings.scanRate));
}
