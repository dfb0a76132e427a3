/*
 * Runs a child process and splits its standard output and standard error into complete lines,
 * keeping each channel's unfinished tail in its own byte buffer until a newline arrives. Lines
 * grow only when a caller asks: each reader first calls gather, which drains what QProcess holds
 * and moves the finished lines into the line lists. The waits poll in slices of at most 50 ms
 * against one deadline. The ending calls all lead to result, which gives the exit code only for a
 * normal exit.
 */
#include "support/LineProcess.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace {

// A trailing partial line stays in buffer for the next read: "ab\ncd" yields the line "ab" and
// leaves "cd". The newline is dropped, but a "\r" before it stays in the line.
void TakeLines(QByteArray& buffer, QStringList& lines) {
    int eol;
    while ((eol = buffer.indexOf('\n')) >= 0) {
        lines << QString::fromUtf8(buffer.left(eol));
        buffer.remove(0, eol + 1);
    }
}

}  // namespace

LineProcess::~LineProcess() {
    if (running()) kill(2000);
}

bool LineProcess::start(const QString& program, const QStringList& args, int timeoutMs) {
    // A process started again begins with no lines: what the last one said is gone.
    outBuffer_.clear();
    errBuffer_.clear();
    outLines_.clear();
    errLines_.clear();
    process_ = std::make_unique<QProcess>();
    // Separate channels keep standard error out of the output lines, so each list holds only its
    // own channel.
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(program, args);
    return process_->waitForStarted(timeoutMs);
}

bool LineProcess::running() const {
    return process_ && process_->state() == QProcess::Running;
}

void LineProcess::gather() {
    if (!process_) return;
    outBuffer_ += process_->readAllStandardOutput();
    errBuffer_ += process_->readAllStandardError();
    TakeLines(outBuffer_, outLines_);
    TakeLines(errBuffer_, errLines_);
}

QStringList LineProcess::outLines() {
    // With no event loop running, waitForReadyRead(0) makes QProcess pull pending bytes from the
    // pipes without blocking.
    if (running()) process_->waitForReadyRead(0);
    gather();
    return outLines_;
}

QStringList LineProcess::errLines() {
    if (running()) process_->waitForReadyRead(0);
    gather();
    return errLines_;
}

int LineProcess::waitFor(const QStringList& lines, const QRegularExpression& pattern, int timeoutMs,
                         int from) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        gather();
        // lines refers to the member list that gather extends, so a line arriving during the wait
        // is seen on the next pass.
        for (int i = from; i < lines.size(); ++i) {
            if (pattern.match(lines[i]).hasMatch()) return i;
        }
        // Checked only after the search, so lines already gathered from a process that has ended
        // are still found. A timeout of 0 makes exactly one pass.
        if (deadline.hasExpired() || !running()) return -1;
        // Either channel wakes the wait.
        process_->waitForReadyRead(
            static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
    }
}

int LineProcess::waitForOut(const QRegularExpression& pattern, int timeoutMs, int from) {
    return waitFor(outLines_, pattern, timeoutMs, from);
}

int LineProcess::waitForErr(const QRegularExpression& pattern, int timeoutMs, int from) {
    return waitFor(errLines_, pattern, timeoutMs, from);
}

int LineProcess::result() {
    gather();
    // A process still running also gives -1, so it cannot be mistaken for exit code 0.
    if (process_->state() != QProcess::NotRunning) return -1;
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

// signal points at QProcess::terminate or QProcess::kill, so both endings share the bounded wait
// and the result.
int LineProcess::end(void (QProcess::*signal)(), int timeoutMs) {
    if (!process_) return -1;
    if (running()) {
        (process_.get()->*signal)();
        process_->waitForFinished(timeoutMs);
    }
    return result();
}

int LineProcess::terminate(int timeoutMs) {
    return end(&QProcess::terminate, timeoutMs);
}

int LineProcess::kill(int timeoutMs) {
    return end(&QProcess::kill, timeoutMs);
}

int LineProcess::waitForExit(int timeoutMs) {
    if (!process_) return -1;
    if (running()) process_->waitForFinished(timeoutMs);
    return result();
}
