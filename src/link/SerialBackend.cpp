// The serial transport: a QSerialPort, 8 data bits, no parity, 1 stop bit, no handshake.
// OpenComPort and CloseComPort live here with it.

#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "Clock.h"
#include "LinkInternal.h"
#include "RunState.h"
#include "Wait.h"

namespace {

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

class SerialBackend final : public LinkBackend {
  public:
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
        minimumBytes_ = -1;
        // The port object's notifier for received bytes (it made a new one for this open;
        // the one of an earlier open is disabled and on its way out).
        readNotifier_ = nullptr;
        for (QSocketNotifier* notifier : port->findChildren<QSocketNotifier*>()) {
            if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled() &&
                notifier->socket() == port->handle())
                readNotifier_ = notifier;
        }
        return 0;
    }

    void Close() override {
        if (IsOpen()) port_->close();
    }

    bool Usable() const override { return IsOpen() && g_link.portErrorStatus <= 0; }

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
        const char* data = reinterpret_cast<const char*>(bytes);
        qint64 n = size;
#ifdef Q_OS_UNIX
        if (port_->bytesToWrite() == 0) {
            const ssize_t written =
                ::write(static_cast<int>(port_->handle()), data, static_cast<size_t>(n));
            NoteSent(size);
            if (written == n) return true;
            if (written > 0) {
                data += written;
                n -= written;
            }
        }
#endif
#ifndef Q_OS_UNIX
        NoteSent(size);
#endif
        port_->write(data, n);
        port_->flush();
        return true;
    }

    int Read(std::uint8_t* into, int room) override {
        if (!IsOpen() || port_->bytesAvailable() <= 0) return 0;
        const qint64 got = port_->read(reinterpret_cast<char*>(into), room);
        awaited_ = 0;  // what a wait expects starts afresh from here
        return got > 0 ? static_cast<int>(got) : 0;
    }

    // Bytes cross a serial line one at a time, and a line paced byte by byte (a UART without
    // a FIFO, the simulator's pseudo-terminal) would wake the program for every byte: at
    // 115200 baud, 48 wake-ups for one data frame. So the wait does not look at the line
    // before the bytes it waits for can have crossed it at the line rate (counted from the
    // end of the request that went out, or from now), and then asks the system to report
    // the line readable only once all of them are in. Operator events run meanwhile as in any
    // wait, and a line that fails still ends the wait when it is looked at.
    void WaitForBytes(int count, double deadline) override {
        if (!IsOpen()) return;
        const double now = Timer();
        if (count != awaited_) {
            awaited_ = count;
            quietUntil_ = std::max(now, lineFreeAt_) + count * byteTime_;
        }
        // Whole milliseconds only: the event loop's timers go no finer, and a wake-up after
        // the last byte would delay every reply.
        const double quiet = std::floor((std::min(quietUntil_, deadline) - now) * 1000.0) / 1000.0;
        if (readNotifier_ && quiet > 0.0) {
            readNotifier_->setEnabled(false);
            WaitForEventsUntil(now + quiet);
            if (readNotifier_) readNotifier_->setEnabled(true);
            return;
        }
        SetMinimumBytes(count);
        WaitForEventsUntil(deadline);
    }

    // A dead line reports nothing by itself: the wait that meets it does.
    bool LossReported() const override {
        return false;
    }
    // A reader resumes at the next frame on the line.
    bool GoesOnAfterBadFrame() const override {
        return true;
    }

    bool IsOpen() const {
        return port_ && port_->isOpen();
    }

  private:
    // The request occupies the line for its bytes' time; no reply can start before.
    void NoteSent(int size) {
        lineFreeAt_ = Timer() + size * byteTime_;
        awaited_ = 0;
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
        return port_;
    }

    void OnError(QSerialPort::SerialPortError error) {
        if (error == QSerialPort::NoError) return;
        g_link.portErrorStatus = static_cast<std::int32_t>(error);
        // The device is gone (adapter unplugged, peer hung up: reads fail or return nothing).
        // Release it once, so that the event loop does not keep waking on a dead descriptor
        // and a later OpenComPort can take it again.
        if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && !closing_ &&
            port_->isOpen()) {
            closing_ = true;
            port_->close();
            closing_ = false;
        }
    }

    // The port object lives for the whole run; a transaction allocates nothing of its own.
    QSerialPort* port_ = nullptr;
    QPointer<QSocketNotifier> readNotifier_;
    bool closing_ = false;
    double byteTime_ = 10.0 / 115200;  // seconds a byte takes on the line
    double lineFreeAt_ = 0.0;          // when the last request has left
    int awaited_ = 0;                  // bytes the current wait expects
    double quietUntil_ = 0.0;          // when they can be in at the earliest
    int minimumBytes_ = -1;            // the line's minimum read count as last set
};

SerialBackend& Serial() {
    static SerialBackend backend;
    return backend;
}

}  // namespace

LinkBackend& SerialTransport() {
    return Serial();
}

const char* SerialOpenErrorText(int code) {
    switch (code) {
        case -1:
            return "Unknown system error";
        case -2:
            return "Invalid port number";
        case -3:
            return "Port is not open";
        case -4:
            return "Unknown I/0 error";
        case -6:
            return "No serial port found";
        case -7:
            return "Cannot open port";
        case -14:
            return "Invalid Baudrate";
        case -99:
            return "Timeout";
        default:
            return "RS-232 error!";
    }
}

QString SerialDevicePath(const LinkSettings& settings) {
    if (!settings.serialDevice.isEmpty()) return settings.serialDevice;
    if (settings.comPort == 0) return QString();
    return QStringLiteral("/dev/ttyS%1").arg(settings.comPort - 1);
}

void CloseComPort() {
    Serial().Close();
}

bool ComPortIsOpen() {
    return Serial().IsOpen();
}

void OpenComPort() {
    g_run.goRunning = 0;
    const int result = Serial().Open(g_linkSettings);
    g_link.openResult = result;
    if (result < 0) {
        SetLinkMessage(SerialOpenErrorText(result));
        ReportLinkError();
    }
}
