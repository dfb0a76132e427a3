#pragma once
// The transports under the link's transactions: a serial port, a TCP connection and a line in
// memory (tests and fuzzing). Each is a byte stream with the same few operations; the
// transactions (Link.cpp) are written once on top of them and never ask which one they use.
//
// A transport does I/O only: it knows nothing of the link above it, its texts or its reports.
// What happens on the line between calls (bytes arrived, the other end closed, a connect the
// operator waits for) it tells the one listener the link installs; what a call met, it returns.
//
// Single-threaded, as the whole link: a wait sleeps in the event loop, so operator callbacks
// run inside it.

#include <cstdint>
#include <functional>
#include <memory>

struct LinkSettings;

// What a transport tells its link as it happens; each may be left empty.
struct LinkBackendListener {
    // Bytes have arrived and can be read.
    std::function<void()> bytesArrived;
    // The other end closed the connection (a TCP server, or a line in memory playing one).
    std::function<void()> closedByPeer;
    // The operator waits for the transport (a TCP connect in progress): true when the wait
    // begins, false when it is over.
    std::function<void(bool waiting)> waiting;
    // An opening begun by BeginOpen is over: 0, or a negative result as Open returns them.
    std::function<void(int result)> opened;
    // The line failed (a port error, a device gone): nothing more will arrive. Told by a
    // transport whose failures no close by a peer announces, while a caller that does not wait
    // is to be woken (WakeForBytes).
    std::function<void()> failed;
};

class LinkBackend {
  public:
    virtual ~LinkBackend() = default;

    // The listener the transport tells of events (nullptr: nobody).
    void SetListener(LinkBackendListener* listener) { listener_ = listener; }

    // Opens the transport from the settings, closing what was open first: 0 on success, or a
    // negative result of the transport's own table of failures.
    virtual int Open(const LinkSettings& settings) = 0;
    // Opens without waiting: as Open, or 1 when the opening is under way and its end is told
    // to the listener (Opened). Close abandons it, untold.
    virtual int BeginOpen(const LinkSettings& settings) { return Open(settings); }
    virtual void Close() = 0;
    // False once nothing more can arrive: not open, gone, or an error seen on the line.
    virtual bool Usable() const = 0;
    // Drops what has arrived and not been read, and what still waits to go out.
    virtual void Flush() = 0;
    // Sends size bytes in one piece. False when the transport is not open (nothing is sent).
    virtual bool Write(const std::uint8_t* data, int size) = 0;
    // Moves up to room bytes that have arrived to `into`, without waiting; returns how many.
    virtual int Read(std::uint8_t* into, int room) = 0;
    // Sleeps until `count` more bytes can be read or the deadline (a Timer() value, possibly
    // infinite) passes. Events of the program run meanwhile, and one of them may end the wait
    // early (an operator's STOP): the caller looks at what it waits for and waits again. It
    // never wakes on a tick of its own.
    virtual void WaitForBytes(int count, double deadline) = 0;
    // Asks to be told (bytesArrived) once count more bytes can be read, and of a failed line,
    // for a caller that does not wait, until the next Write or wait; a transport that tells of
    // every piece may ignore it.
    virtual void WakeForBytes(int /*count*/) {}
    // True when the loss of the transport has been reported to the operator already (a
    // server that closed the connection), so a wait that ends on it adds no report.
    virtual bool LossReported() const = 0;
    // True when frames behind a bad one can still be read (a serial line: the reader resumes
    // at the next frame); false when a bad frame ends a stream of frames.
    virtual bool GoesOnAfterBadFrame() const = 0;
    // True while the transport is open (a serial port closes itself when its device goes).
    virtual bool IsOpen() const = 0;
    // The error the line reported last (a serial port's error number; 0: none), and forgetting
    // it before a new exchange.
    int PortError() const { return portError_; }
    void ClearPortError() { portError_ = 0; }
    // The transport's own reason for the last failed Open, where it has one beyond the result
    // (a socket's error number); 0 otherwise.
    virtual int LastOpenDetail() const { return 0; }

  protected:
    void TellBytesArrived() {
        if (listener_ && listener_->bytesArrived) listener_->bytesArrived();
    }
    void TellClosedByPeer() {
        if (listener_ && listener_->closedByPeer) listener_->closedByPeer();
    }
    void TellWaiting(bool waiting) {
        if (listener_ && listener_->waiting) listener_->waiting(waiting);
    }
    void TellOpened(int result) {
        if (listener_ && listener_->opened) listener_->opened(result);
    }
    void TellFailed() {
        if (listener_ && listener_->failed) listener_->failed();
    }

    LinkBackendListener* listener_ = nullptr;
    int portError_ = 0;
};

// A serial port and a TCP client connection, each owned by the link that made it.
std::unique_ptr<LinkBackend> MakeSerialBackend();
std::unique_ptr<LinkBackend> MakeTcpBackend();
