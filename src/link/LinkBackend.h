#pragma once
// The transports under the link's transactions: a serial port, a TCP connection and a line in
// memory (tests and fuzzing). Each is a byte stream with the same few operations; the
// transactions (Link.cpp) are written once on top of them and never ask which one they use.
//
// Single-threaded, as the whole link: a wait sleeps in the event loop, so operator callbacks
// run inside it.

#include <cstdint>

struct LinkSettings;

class LinkBackend {
  public:
    virtual ~LinkBackend() = default;

    // Opens the transport from the settings, closing what was open first: 0 on success, or a
    // negative result of the transport's own table of failures.
    virtual int Open(const LinkSettings& settings) = 0;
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
    // True when the loss of the transport has been reported to the operator already (a
    // server that closed the connection), so a wait that ends on it adds no report.
    virtual bool LossReported() const = 0;
    // True when frames behind a bad one can still be read (a serial line: the reader resumes
    // at the next frame); false when a bad frame ends a stream of frames.
    virtual bool GoesOnAfterBadFrame() const = 0;
};
