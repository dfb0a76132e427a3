#pragma once
// A child process whose standard output and standard error are read line by line while it
// runs, for tests that wait for what another program says (a broker, a subscriber, a
// watcher). Every wait is bounded.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>

class LineProcess {
  public:
    LineProcess() = default;
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;
    ~LineProcess();  // kills a process still running

    // Starts the program (bounded wait); the lines of an earlier run are dropped.
    bool start(const QString& program, const QStringList& args, int timeoutMs = 10000);
    bool running() const;
    // The process id while it runs, else 0.
    qint64 pid() const { return running() ? process_->processId() : 0; }

    // The complete lines read so far.
    QStringList outLines();
    QStringList errLines();

    // Waits until a line of standard output (or error) from index `from` on matches; returns
    // its index, or -1 when the time is up or the process ended without one.
    int waitForOut(const QRegularExpression& pattern, int timeoutMs, int from = 0);
    int waitForErr(const QRegularExpression& pattern, int timeoutMs, int from = 0);

    // SIGTERM or SIGKILL, then a bounded wait for the end. The exit code afterwards, or -1
    // when it did not end normally (a signal ended it, or it did not end at all).
    int terminate(int timeoutMs = 10000);
    int kill(int timeoutMs = 10000);
    // Waits for a process that ends by itself.
    int waitForExit(int timeoutMs);

  private:
    void gather();
    int waitFor(const QStringList& lines, const QRegularExpression& pattern, int timeoutMs,
                int from);
    int result();
    int end(void (QProcess::*signal)(), int timeoutMs);

    std::unique_ptr<QProcess> process_;
    QByteArray outBuffer_;
    QByteArray errBuffer_;
    QStringList outLines_;
    QStringList errLines_;
};
