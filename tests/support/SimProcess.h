#pragma once
// Runs the simulated sensor `kolvex-sim` as a child process for integration tests. The binary
// comes from the environment variable KOLVEX_SIM. Every wait is bounded.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class SimProcess {
  public:
    struct Options {
        bool pty = false;  // serve a pseudo-terminal instead of TCP
        int baudIndex = 4;
        bool pace = false;
        QStringList faults;  // --fault arguments: KIND[:ARG][@cmd=C][@every=N][@count=K]
        QString eepromFile;  // empty: a fresh temporary file per process
        QStringList extraArgs;
        bool trace = false;
    };

    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess();  // stops

    // Bounded wait (10 s) for the LISTENING line. (Two overloads: a default argument of a
    // nested type with member initialisers is not allowed inside its class.)
    bool start(const Options& options);
    bool start() { return start(Options()); }
    quint16 port() const { return port_; }
    QString ptyPath() const { return ptyPath_; }
    QString eepromFile() const { return eepromFile_; }
    bool control(const QString& line);  // writes a control line, waits for OK (bounded)
    QStringList traceLines();           // stderr lines gathered so far (with --trace)
    // Waits (bounded) until a gathered stderr line contains the text.
    bool waitForTrace(const QString& text, int timeoutMs = 5000);
    bool running() const;
    void stop();  // SIGTERM, bounded wait, then kill
    int exitCode() const { return exitCode_; }

  private:
    bool readStdoutLine(QString& line, int timeoutMs);
    void gatherStderr();

    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QTemporaryDir> tempDir_;
    quint16 port_ = 0;
    QString ptyPath_;
    QString eepromFile_;
    QByteArray stdoutBuffer_;
    QByteArray stderrBuffer_;
    QStringList traceLines_;
    int exitCode_ = -1;
};
