/*
 * Runs the simulator binary named by KOLVEX_SIM as a child process, with arguments built from
 * Options, and reads its first stdout line to learn whether it listens on TCP (a port) or on a
 * pseudo-terminal (a path). Stdout carries only that handshake and the answers to control lines,
 * read one line at a time through stdoutBuffer_. Stderr carries the trace, gathered into
 * traceLines_ separately. stop() ends the child, keeps its exit code and clears the port, path and
 * stdout buffer, and start() calls stop() first, so one object can run several processes one after
 * another.
 */
#include "support/SimProcess.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

namespace {

// Used twice: for the process to start and again for its LISTENING line.
constexpr int kStartTimeoutMs = 10000;
constexpr int kControlTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 5000;

}  // namespace

SimProcess::~SimProcess() {
    stop();
}

bool SimProcess::start(const Options& options) {
    stop();
    const QString binary = QProcessEnvironment::systemEnvironment().value("KOLVEX_SIM");
    if (binary.isEmpty()) return false;
    eepromFile_ = options.eepromFile;
    // With no EEPROM file named, a new temporary folder holds a fresh file. Replacing tempDir_ at
    // the next start removes the previous folder.
    if (eepromFile_.isEmpty()) {
        tempDir_ = std::make_unique<QTemporaryDir>();
        if (!tempDir_->isValid()) return false;
        eepromFile_ = tempDir_->filePath("eeprom.bin");
    }
    QStringList args;
    if (options.pty) {
        args << "--pty";
    } else {
        // Port 0 lets the system choose a free port; the LISTENING line then reports which one.
        args << "--tcp"
             << "127.0.0.1:0";
    }
    args << "--baud" << QString::number(options.baudIndex) << "--eeprom" << eepromFile_;
    if (options.pace) args << "--pace";
    if (options.trace) args << "--trace";
    for (const QString& fault : options.faults)
        args << "--fault" << fault;
    args << options.extraArgs;

    process_ = std::make_unique<QProcess>();
    // Stdout and stderr stay apart, so trace lines never land inside the handshake or a control
    // answer.
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(binary, args);
    if (!process_->waitForStarted(kStartTimeoutMs)) {
        process_.reset();
        return false;
    }
    QString line;
    if (!readStdoutLine(line, kStartTimeoutMs)) {
        stop();
        return false;
    }
    // A TCP line needs at least four words and takes the fourth as the port. A port that does not
    // parse gives 0, and start then fails. A pty line takes its third word as the device path.
    const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
    if (parts.size() >= 4 && parts[0] == "LISTENING" && parts[1] == "tcp") {
        port_ = static_cast<quint16>(parts[3].toUInt());
        return port_ != 0;
    }
    if (parts.size() >= 3 && parts[0] == "LISTENING" && parts[1] == "pty") {
        ptyPath_ = parts[2];
        return true;
    }
    // Any other first line means the simulator did not come up as expected, so the process is
    // ended.
    stop();
    return false;
}

// Bytes after the first newline stay in stdoutBuffer_ for the next call. Gives up once the
// deadline passes or the process is no longer running.
bool SimProcess::readStdoutLine(QString& line, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        stdoutBuffer_ += process_->readAllStandardOutput();
        const int eol = stdoutBuffer_.indexOf('\n');
        if (eol >= 0) {
            line = QString::fromUtf8(stdoutBuffer_.left(eol)).trimmed();
            stdoutBuffer_.remove(0, eol + 1);
            return true;
        }
        if (deadline.hasExpired() || process_->state() != QProcess::Running) return false;
        // waitForReadyRead watches the current read channel, which traceLines and waitForTrace
        // switch to stderr.
        process_->setReadChannel(QProcess::StandardOutput);
        // Each wait lasts at least 1 ms.
        process_->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
}

bool SimProcess::control(const QString& line) {
    if (!running()) return false;
    process_->write((line + "\n").toUtf8());
    process_->waitForBytesWritten(kControlTimeoutMs);
    QString answer;
    if (!readStdoutLine(answer, kControlTimeoutMs)) return false;
    // Only an answer line of exactly "OK" counts as success.
    return answer == "OK";
}

// A last line without its newline stays in stderrBuffer_ until the rest arrives.
void SimProcess::gatherStderr() {
    if (!process_) return;
    stderrBuffer_ += process_->readAllStandardError();
    int eol;
    while ((eol = stderrBuffer_.indexOf('\n')) >= 0) {
        traceLines_ << QString::fromUtf8(stderrBuffer_.left(eol));
        stderrBuffer_.remove(0, eol + 1);
    }
}

QStringList SimProcess::traceLines() {
    if (process_ && process_->state() == QProcess::Running) {
        process_->setReadChannel(QProcess::StandardError);
        // Collect what is already on its way; stop at the first quiet moment.
        while (process_->waitForReadyRead(50))
            gatherStderr();
        process_->setReadChannel(QProcess::StandardOutput);
    }
    // Also runs after the process has ended, so trace written just before exit is still picked up.
    gatherStderr();
    return traceLines_;
}

// Searches every line gathered so far, including lines from before this call, so an earlier match
// returns at once.
bool SimProcess::waitForTrace(const QString& text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        gatherStderr();
        for (const QString& l : traceLines_)
            if (l.contains(text)) return true;
        if (deadline.hasExpired() || !running()) return false;
        process_->setReadChannel(QProcess::StandardError);
        process_->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        process_->setReadChannel(QProcess::StandardOutput);
    }
}

bool SimProcess::running() const {
    return process_ && process_->state() == QProcess::Running;
}

void SimProcess::stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(kStopTimeoutMs)) {
            process_->kill();
            process_->waitForFinished(kStopTimeoutMs);
        }
    }
    gatherStderr();
    // -1 when the process crashed or was killed. The trace lines are kept, so they stay readable
    // after the stop.
    exitCode_ = process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
    process_.reset();
    port_ = 0;
    ptyPath_.clear();
    stdoutBuffer_.clear();
}
