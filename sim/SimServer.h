#pragma once
// Transports of the simulated sensor: a TCP listener (one client at a time) or a
// pseudo-terminal, with optional byte pacing at the line's baud rate, fault injection, a
// request/reply trace and control lines. Single-threaded poll loop; Stop() may be called from
// any thread or a signal handler.
//
// On Windows the listener runs on Winsock with WSAPoll, the same loop and the same bytes;
// there is no pseudo-terminal (Open() says so), control lines reach the loop through a
// loopback socket fed by a reader of the control file, and trace lines are written as they
// come. Waits there have millisecond steps, so paced bytes leave in small bursts.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Faults.h"
#include "SimDevice.h"

#ifdef _WIN32
using SimSocket = std::intptr_t;  // a SOCKET; INVALID_SOCKET reads as -1
#else
using SimSocket = int;
#endif

struct ServerOptions {
    bool pty = false;
    std::string host = "127.0.0.1";
    int port = 10001;     // 0: any free port
    std::string ptyLink;  // optional symlink to the pty device
    // 10 bits per byte at the current baud rate, both ways. Over a pty each byte leaves at its
    // time; over TCP each reply leaves whole once its last byte has crossed the line.
    bool pace = false;
    bool trace = false;  // one line per request and reply on the trace sink
    // And after each request line its arrival time ("RQT seconds"; over TCP the kernel's
    // receive time of the wall clock, over a pty this process's monotonic clock).
    bool traceTimes = false;
    int controlFd = -1;     // control lines are read from here (-1: none)
    int controlOutFd = -1;  // and answered here
};

class SimServer {
  public:
    SimServer(SimDevice& device, const ServerOptions& options);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    bool Open(std::string& error);
    // "LISTENING tcp HOST PORT" or "LISTENING pty PATH".
    std::string ListeningLine() const;
    int port() const { return port_; }
    std::string ptyPath() const { return ptyPath_; }

    void AddFault(const FaultSwitch& fault) { faults_.push_back(fault); }
    void ClearFaults();
    // Executes one control line; returns "OK" or "ERR <reason>".
    std::string Control(const std::string& line);
    // Replaces the default sink, which writes the lines to standard error from the poll loop
    // as the reader makes room, so a reader that falls behind never holds the sensor up.
    void SetTraceSink(std::function<void(const std::string&)> sink) {
        traceSink_ = std::move(sink);
    }

    void Run();   // until Stop(), a quit control line or a stop signal
    void Stop();  // async-signal-safe
    // Routes SIGINT and SIGTERM to Stop() of this server (on Windows: Ctrl+C, Ctrl+Break and
    // the closing of the console).
    static void InstallSignalHandlers(SimServer* server);

  private:
    struct Chunk {
        explicit Chunk(double readyAtTime) : readyAt(readyAtTime) {}
        std::vector<std::uint8_t> bytes;
        std::size_t sent = 0;
        double readyAt;    // when the device had it ready (paced: the request's end)
        double delay = 0;  // counted from the moment the chunk is next in line
        bool started = false;
        bool onLine = false;  // paced: its first byte has begun to cross the line
        double notBefore = 0;
        bool bytewise = false;
        bool closeAfter = false;
        int baudAfter = -1;
    };

    double Now() const;
    void AcceptClient();
    void CloseClient();
    void ReadClient(double now);
    void ReadControl();
    void DeliverInput(double now);
    void Dispatch(std::vector<Outgoing>& produced, double readyAt);
    void Queue(Outgoing& reply, double readyAt);
    // Applies the faults meant for frames the device sends by itself; false: drop the frame.
    bool CorruptUnasked(std::vector<std::uint8_t>& frame);
    double FlushOutput(double now);  // returns the next time output wants to run
    void Trace(const std::string& line);
    // Writes pending trace text while its file takes it without blocking; with
    // waitMs > 0 waits up to that long each time for room (at the end of a run).
    void WriteTrace(int waitMs);
    double ByteTime() const { return 10.0 / BaudRateOfIndex(lineBaud_); }
    bool LineSpeedMatches() const;

    SimDevice& device_;
    ServerOptions options_;
    SimSocket listenFd_ = -1;
    SimSocket clientFd_ = -1;  // the TCP client, or the pty's master
    int ptySlaveKeep_ = -1;
    SimSocket wake_[2] = {-1, -1};
    SimSocket controlSocket_ = -1;  // Windows: where the control lines arrive
    int port_ = 0;
    std::string ptyPath_;
    int lineBaud_ = kDefaultBaudIndex;
    bool silent_ = false;
    bool stop_ = false;
    bool controlOpen_ = false;
    std::vector<FaultSwitch> faults_;
    std::deque<Chunk> out_;
    std::deque<std::pair<double, std::uint8_t>> in_;
    double rxLineFree_ = 0;
    double lastArrival_ = 0;  // kernel time of the last read's data (--trace-times over TCP)
    double txLineFree_ = 0;
    // Paced: the next wake-up sends the last byte of a chunk (see Run).
    bool lastByteNext_ = false;
    std::string controlBuffer_;
    std::function<void(const std::string&)> traceSink_;
    std::string traceOut_;          // trace text for standard error
    std::size_t traceWritten_ = 0;  // how much of traceOut_ it has taken
    std::size_t traceLost_ = 0;     // lines dropped while traceOut_ was full
    bool traceOutOpen_ = true;      // false once standard error failed
    double epoch_ = 0;
};
