// The serial transport: a QSerialPort, 8 data bits, no parity, 1 stop bit, no handshake.
// OpenComPort and CloseComPort live here with it.

#include <QCollator>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "Clock.h"
#include "FrameCodec.h"
#include "Link.h"
#include "LinkBackend.h"
#include "Wait.h"

namespace {

// A wait shorter than this is slept out without the event loop (see WaitForBytes).
constexpr double kShortestEventWait = 0.002;
// The longest turnaround of a device the serial wait allows for before it watches the line.
constexpr double kLongestTurnaround = 0.002;

// Serial open results (negative) for the conditions the operator can act on.
constexpr int kComUnknownSystemError = -1;
constexpr int kComInvalidPortNumber = -2;
constexpr int kComPortNotOpen = -3;
constexpr int kComIoError = -4;
constexpr int kComNoSerialPort = -6;
constexpr int kComCannotOpen = -7;
constexpr int kComInvalidBaudrate = -14;
constexpr int kComTimeout = -99;

int ComOpenResultOf(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return kComNoSerialPort;
        case QSerialPort::PermissionError:  // busy (locked by another program) or no rights
        case QSerialPort::OpenError:
        case QSerialPort::UnsupportedOperationError:
            return kComCannotOpen;
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
            return kComIoError;
        case QSerialPort::NotOpenError:
            return kComPortNotOpen;
        case QSerialPort::TimeoutError:
            return kComTimeout;
        default:
            return kComUnknownSystemError;
    }
}

// A wake-up of the event loop at a moment finer than its timers (they count whole
// milliseconds): a timer of the system, watched like any other descriptor. Where there is none,
// Arm refuses and the caller sleeps out the rest.
class PreciseWake {
  public:
    PreciseWake() = default;
    PreciseWake(const PreciseWake&) = delete;
    PreciseWake& operator=(const PreciseWake&) = delete;
    ~PreciseWake() {
#ifdef Q_OS_LINUX
        delete notifier_;
        if (fd_ >= 0) ::close(fd_);
#endif
    }

    // Wakes the event loop `seconds` from now. False when it cannot.
    bool Arm(double seconds) {
#ifdef Q_OS_LINUX
        if (fd_ < 0 && !tried_) {
            tried_ = true;
            fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
            if (fd_ < 0) return false;
            notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
            QObject::connect(notifier_, &QSocketNotifier::activated, [this] {
                std::uint64_t expirations = 0;
                [[maybe_unused]] const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
                if (woke) woke();
            });
        }
        if (fd_ < 0) return false;
        const auto ns = static_cast<long long>(std::max(seconds, 1e-6) * 1e9);
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        when.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        return timerfd_settime(fd_, 0, &when, nullptr) == 0;
#else
        Q_UNUSED(seconds);
        return false;
#endif
    }

    // Called when the wake-up comes (after the event loop has woken).
    std::function<void()> woke;

  private:
    int fd_ = -1;
    bool tried_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

// The size of the reply to the request that went out last, learned from the reply to the same
// request before it: the GO loop asks for one data frame after the other, and each reply is a
// frame of the same size. The size is read from the reply's header by the frame assembler. A
// wrong guess costs time only: a shorter reply is read a little late, a longer one waited for.
class ReplyShape {
  public:
    void NewRequest(const std::uint8_t* request, int size) {
        const bool header = size >= static_cast<int>(kHeaderSize);
        const bool same = header && std::equal(request, request + kHeaderSize, request_.begin());
        expected_ = same ? learned_ : 0;
        if (header) std::copy(request, request + kHeaderSize, request_.begin());
        learned_ = 0;
        received_ = 0;
    }

    void Received(const std::uint8_t* bytes, int count) {
        for (int i = 0; i < count && received_ + i < static_cast<int>(kHeaderSize); ++i)
            head_[static_cast<std::size_t>(received_ + i)] = bytes[i];
        const bool headerComplete = received_ < static_cast<int>(kHeaderSize) &&
                                    received_ + count >= static_cast<int>(kHeaderSize);
        received_ += count;
        if (headerComplete) {
            const FrameScan scan = ScanFrame(head_.data(), kHeaderSize);
            learned_ = scan.HeaderPassed() ? static_cast<int>(scan.needed) : 0;
        }
    }

    // Bytes of the expected reply still to come; 0 when nothing is expected.
    int ExpectedRest() const { return std::max(0, expected_ - received_); }

  private:
    std::array<std::uint8_t, kHeaderSize> request_{};
    std::array<std::uint8_t, kHeaderSize> head_{};
    int learned_ = 0;   // the size of the reply to request_, from its header
    int expected_ = 0;  // the size expected of the reply on its way
    int received_ = 0;  // bytes received since the request went out
};

class SerialBackend final : public LinkBackend {
  public:
    SerialBackend() {
        wake_.woke = [this] { Woke(); };
    }
    ~SerialBackend() override { delete port_; }

    int Open(const LinkSettings& settings) override {
        Close();
        const QString path = SerialDevicePath(settings);
        if (path.isEmpty()) return kComInvalidPortNumber;
        QSerialPort* port = Port();
        port->clearError();
        port->setPortName(path);
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::NoFlowControl);  // CTS handshake off
        if (!port->setBaudRate(BaudRateOfIndex(settings.baudIndex))) return kComInvalidBaudrate;
        if (!port->open(QIODevice::ReadWrite)) return ComOpenResultOf(port->error());
        port->clear(QSerialPort::AllDirections);
        byteTime_ = 10.0 / BaudRateOfIndex(settings.baudIndex);  // 8N1: 10 bits a byte
        lineFreeAt_ = 0.0;
        awaited_ = 0;
        reply_ = ReplyShape{};
        turnaround_ = 0.0;
        minimumBytes_ = -1;
        direct_ = false;
        telling_ = false;
        // The port object's notifier for received bytes (it made a new one for this open;
        // the one of an earlier open is disabled and on its way out).
        // Windows ports have no such notifier (overlapped reads): the port object reads there.
        readNotifier_ = nullptr;
#ifdef Q_OS_UNIX
        for (QSocketNotifier* notifier : port->findChildren<QSocketNotifier*>()) {
            if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled() &&
                notifier->socket() == port->handle())
                readNotifier_ = notifier;
        }
#endif
        return 0;
    }

    void Close() override {
        telling_ = false;
        if (IsOpen()) port_->close();
    }

    bool Usable() const override {
        return IsOpen() && portError_ <= 0;
    }

    // Flushing an empty queue changes nothing, but the call is not free (on a pseudo-terminal
    // it takes tens of microseconds, close to 1 % of a 115200-baud data-frame exchange), so a
    // queue is flushed only when something is in it: in the port object's buffers or in the
    // system's.
    void Flush() override {
        if (!IsOpen()) return;
        QSerialPort::Directions queued = QSerialPort::AllDirections;
#ifdef Q_OS_UNIX
        int in = 0, out = 0;
        const int fd = static_cast<int>(port_->handle());
        if (fd >= 0 && ioctl(fd, FIONREAD, &in) == 0 && ioctl(fd, TIOCOUTQ, &out) == 0) {
            queued = {};
            if (in > 0 || port_->bytesAvailable() > 0) queued |= QSerialPort::Input;
            if (out > 0 || port_->bytesToWrite() > 0) queued |= QSerialPort::Output;
        }
#endif
        if (queued) port_->clear(queued);
    }

    // With nothing waiting to go out the bytes are written to the device at once; the port
    // object's buffered write would also arm its write notifier and take an extra pass of the
    // event loop to disarm it, every request. Whatever the device does not take (or an error)
    // goes through the port object, which queues the rest and reports errors as usual.
    bool Write(const std::uint8_t* bytes, int size) override {
        if (!IsOpen()) return false;
        // The request occupies the line for its bytes' time; no reply can start before.
        lineFreeAt_ = Timer() + size * byteTime_;
        awaited_ = 0;
        afterRequest_ = true;
        telling_ = false;
        reply_.NewRequest(bytes, size);
        const char* data = reinterpret_cast<const char*>(bytes);
        qint64 n = size;
#ifdef Q_OS_UNIX
        if (port_->bytesToWrite() == 0) {
            const ssize_t written =
                ::write(static_cast<int>(port_->handle()), data, static_cast<size_t>(n));
            if (written == n) return true;
            if (written > 0) {
                data += written;
                n -= written;
            }
        }
#endif
        port_->write(data, n);
        port_->flush();
        return true;
    }

    int Read(std::uint8_t* into, int room) override {
        if (!IsOpen() || room <= 0) return 0;
        int got = 0;
        if (port_->bytesAvailable() > 0) {
            const qint64 n = port_->read(reinterpret_cast<char*>(into), room);
            got = n > 0 ? static_cast<int>(n) : 0;
            // Reading from the port object switches its notifier back on.
            if (direct_ && readNotifier_) readNotifier_->setEnabled(false);
        }
        if (direct_ && got < room) got += ReadDevice(into + got, room - got);
        if (got > 0) {
            const double now = Timer();
            gotSinceAsked_ += got;
            reply_.Received(into, got);
            const bool all = expected_ > 0 && got >= expected_;
            if (firstAfterRequest_ && (all || now >= quietUntil_))
                LearnTurnaround(all ? now - quietUntil_ : 0.0, all);
            firstAfterRequest_ = false;
            // Where the line stands, for the bytes after these (a reply's bytes follow each
            // other): all that was expected, read once its time was over, crossed the line
            // then, not when the program came round to read it; of a part read early, the
            // rest is still due when the whole was; of a part read late, the rest still has
            // to cross from now.
            if (all)
                lineFreeAt_ = std::min(now, quietUntil_);
            else if (now < quietUntil_)
                lineFreeAt_ = quietUntil_ - (expected_ - got) * byteTime_;
            else
                lineFreeAt_ = now;
            awaited_ = 0;  // what a wait expects starts afresh from here
        }
        return got;
    }

    // Bytes cross a serial line one at a time, and a line paced byte by byte (a UART without
    // a FIFO, the simulator's pseudo-terminal) would wake the program for every byte: at
    // 115200 baud, 48 wake-ups for one data frame. So the wait does not watch the line until
    // the bytes it waits for can have crossed it at the line rate (counted from the end of the
    // request that went out, or from the bytes before them); then it reads them from the device
    // itself, and waits for the time of any still missing. Only when nothing came does it watch
    // the line, with the system asked to report it readable once all of them are in. Operator
    // events run meanwhile as in any wait.
    void WaitForBytes(int count, double deadline) override {
        if (!IsOpen()) return;
        telling_ = false;
        const double now = Timer();
        Expect(count);
        const double remaining = std::min(quietUntil_, deadline) - now;
        if (readNotifier_ && remaining > 0.0) {
            ReadDirectly(true);
            if (wake_.Arm(remaining)) {
                WaitForEventsUntil(deadline);  // the wake-up ends it, or an event before
            } else if (remaining < kShortestEventWait) {
                // Finer than the event loop's timers go, and short enough that the window
                // can wait: slept out at once.
                std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
            } else {
                // Whole milliseconds only: a wake-up after the last byte would delay every
                // reply. The rest is slept out on the next call.
                WaitForEventsUntil(now + std::floor(remaining * 1000.0) / 1000.0);
            }
            return;
        }
        ReadDirectly(false);
        SetMinimumBytes(count);
        WaitForEventsUntil(deadline);
    }

    // A caller that does not wait is told as a wait would wake: once the bytes can have crossed
    // the line (one wake-up for a whole data frame, as its size is known from the one before),
    // read from the device then; for bytes still missing after that, the line is watched.
    void WakeForBytes(int count) override {
        if (!IsOpen()) return;
        telling_ = true;
        ++asked_;
        askedCount_ = count;
        gotSinceAsked_ = 0;
        Expect(count);
        const double remaining = quietUntil_ - Timer();
        if (readNotifier_ && remaining > 0.0 && wake_.Arm(remaining)) {
            ReadDirectly(true);
            return;
        }
        WatchLine(count);
    }

    // A dead line reports nothing by itself: the wait that meets it does.
    bool LossReported() const override {
        return false;
    }
    // A reader resumes at the next frame on the line.
    bool GoesOnAfterBadFrame() const override {
        return true;
    }

    bool IsOpen() const override {
        return port_ && port_->isOpen();
    }

  private:
    // What a wait for count more bytes expects, and from when they can all be in; planned
    // once per count (a wait that wakes early and waits again keeps its plan).
    void Expect(int count) {
        if (count == awaited_) return;
        awaited_ = count;
        // A request like the one before is answered like it was: the whole reply is awaited
        // at once, not its header and then its data part.
        expected_ = std::max(count, reply_.ExpectedRest());
        quietUntil_ = lineFreeAt_ + expected_ * byteTime_ + (afterRequest_ ? turnaround_ : 0.0);
        firstAfterRequest_ = afterRequest_;
        afterRequest_ = false;
    }

    // The bytes a caller that does not wait asked for can be in: it takes them. Asked for more
    // meanwhile, it has its own wake-up; with all it asked for in, nothing more is told until it
    // asks again; with some still missing, the line is watched for them.
    void Woke() {
        if (!telling_ || !IsOpen()) return;
        const unsigned asked = asked_;
        TellBytesArrived();
        if (!telling_ || asked_ != asked || !IsOpen()) return;
        if (gotSinceAsked_ >= askedCount_) {
            telling_ = false;
            return;
        }
        WatchLine(askedCount_ - gotSinceAsked_);
    }

    // The port object's notifier watches the line, reported readable once count bytes are in
    // where the system honours the minimum read count.
    void WatchLine(int count) {
        ReadDirectly(false);
        SetMinimumBytes(count);
    }

    // While reading directly the port object's notifier is off: the system wakes nobody for
    // the bytes that arrive meanwhile. Switching it takes a pass of the event loop, so it is
    // switched only when the mode changes: a line whose replies come on time stays direct.
    void ReadDirectly(bool direct) {
        if (direct == direct_ || !readNotifier_) return;
        direct_ = direct;
        readNotifier_->setEnabled(!direct);
    }

    // A reply starts a little after the request has crossed the line: the device turns round,
    // and the system carries the bytes. That time is learned from the replies themselves: a
    // reply not all in when its quiet time ended adds to it; one that was all in (by then, or
    // already earlier, by `late` seconds before) makes it shorter. So the wait ends just after
    // the last byte, and now and then a reply is read in two steps.
    void LearnTurnaround(double late, bool all) {
        if (!all) {
            turnaround_ = std::min(kLongestTurnaround, turnaround_ + byteTime_ / 2);
            return;
        }
        const double shorter = late < 0.0 ? -late : byteTime_ / 8;
        turnaround_ = std::max(0.0, turnaround_ - std::min(shorter, byteTime_));
    }

    // What the device holds, read past the port object (its notifier is off); a device that
    // has gone (a hung-up terminal, an unplugged adapter) is released as on a port error.
    int ReadDevice(std::uint8_t* into, int room) {
#ifdef Q_OS_UNIX
        // With a minimum read count set (the port object sets none), an empty line answers
        // "try again" and only a line that has gone answers with nothing.
        SetMinimumBytes(std::max(minimumBytes_, 1));
        const ssize_t n =
            ::read(static_cast<int>(port_->handle()), into, static_cast<size_t>(room));
        if (n > 0) return static_cast<int>(n);
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) OnError(QSerialPort::ResourceError);
#else
        Q_UNUSED(into);
        Q_UNUSED(room);
#endif
        return 0;
    }

    // The line is reported readable once `count` bytes are in (at most 255, the system's
    // limit); a read still takes whatever is there.
    void SetMinimumBytes(int count) {
#ifdef Q_OS_UNIX
        const int minimum = std::clamp(count, 1, 255);
        if (minimum == minimumBytes_) return;
        const int fd = static_cast<int>(port_->handle());
        termios tio{};
        if (fd < 0 || tcgetattr(fd, &tio) != 0) return;
        tio.c_cc[VMIN] = static_cast<cc_t>(minimum);
        tio.c_cc[VTIME] = 0;
        if (tcsetattr(fd, TCSANOW, &tio) == 0) minimumBytes_ = minimum;
#else
        Q_UNUSED(count);
#endif
    }

    QSerialPort* Port() {
        if (port_) return port_;
        port_ = new QSerialPort;
        QObject::connect(port_, &QSerialPort::errorOccurred,
                         [this](QSerialPort::SerialPortError error) { OnError(error); });
        QObject::connect(port_, &QSerialPort::readyRead, [this] {
            if (telling_) TellBytesArrived();
        });
        return port_;
    }

    void OnError(QSerialPort::SerialPortError error) {
        if (error == QSerialPort::NoError) return;
        portError_ = static_cast<int>(error);
        // The device is gone (adapter unplugged, peer hung up: reads fail or return nothing).
        // Release it once, so that the event loop does not keep waking on a dead descriptor
        // and a later OpenComPort can take it again.
        if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && !closing_ &&
            port_->isOpen()) {
            closing_ = true;
            port_->close();
            closing_ = false;
        }
        if (telling_) TellFailed();
    }

    // The port object lives as long as the transport; a transaction allocates nothing of its
    // own.
    QSerialPort* port_ = nullptr;
    QPointer<QSocketNotifier> readNotifier_;
    PreciseWake wake_;
    bool closing_ = false;
    double byteTime_ = 10.0 / 115200;  // seconds a byte takes on the line
    double lineFreeAt_ = 0.0;          // from when the next byte can cross the line
    int awaited_ = 0;                  // bytes the current wait asks for
    int expected_ = 0;                 // bytes it expects (the whole reply, when known)
    ReplyShape reply_;
    double turnaround_ = 0.0;         // from a request's end to its reply's first byte
    bool afterRequest_ = false;       // the next wait is the first after a request
    bool firstAfterRequest_ = false;  // the current one is
    double quietUntil_ = 0.0;         // when they can be in at the earliest
    int minimumBytes_ = -1;           // the line's minimum read count as last set
    bool direct_ = false;             // read from the device, the port object's notifier off
    bool telling_ = false;   // a caller that does not wait hears of arrivals (WakeForBytes)
    unsigned asked_ = 0;     // its requests so far
    int askedCount_ = 0;     // the bytes it asked for last
    int gotSinceAsked_ = 0;  // and the bytes read since
};

}  // namespace

std::unique_ptr<LinkBackend> MakeSerialBackend() {
    return std::make_unique<SerialBackend>();
}

QString SerialDevicePath(const LinkSettings& settings) {
    if (!settings.serialDevice.isEmpty()) return settings.serialDevice;
    if (settings.comPort == 0) return QString();
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(settings.comPort);
#else
    return QStringLiteral("/dev/ttyS%1").arg(settings.comPort - 1);
#endif
}

QStringList AvailableSerialPorts() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        names.append(info.portName());
#else
        names.append(info.systemLocation());
#endif
    }
    // COM10 after COM9, not after COM1.
    QCollator order;
    order.setNumericMode(true);
    std::sort(names.begin(), names.end(), order);
    return names;
}
