/*
 * Keeps one descriptor, either a TCP socket or a raw serial device, and runs every send and
 * receive over it. Requests are built as a header followed by 16-bit words sent low byte first,
 * with a CRC over the data part written into the header. ReadFrame lets FrameAssembler's scan say
 * how many bytes are still needed and fetches exactly that many through ReadExact, so bytes that
 * follow the frame stay unread. Drain instead takes whatever arrives until the line goes quiet.
 * End of stream and hard read errors set peerClosed_, and opening a new connection clears it.
 */
#include "SimClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "FrameAssembler.h"
#include "FrameCodec.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll treats a negative timeout as waiting forever, while zero returns at
// once.
int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Any index other than 0 to 3 falls to the default, so 4, 7 and -1 all give 115200.
speed_t SpeedOfIndex(int index) {
    switch (index) {
        case 0:
            return B9600;
        case 1:
            return B19200;
        case 2:
            return B38400;
        case 3:
            return B57600;
        default:
            return B115200;
    }
}

}  // namespace

SimClient::~SimClient() {
    Close();
}

// Resetting fd_ to -1 makes a second Close a no-op, and isOpen reads the same field.
void SimClient::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

// host must be a dotted IPv4 literal: inet_pton returns 1 only then, so a name such as "localhost"
// fails before any socket exists. The connect call blocks.
bool SimClient::ConnectTcp(std::uint16_t port, const char* host) {
    Close();
    peerClosed_ = false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, host, &addr.sin_addr) != 1) return false;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        Close();
        return false;
    }
    const int one = 1;
    // Small request frames go out at once instead of waiting to be coalesced with unacknowledged
    // data, which round-trip timing depends on. A failure here is ignored and leaves the
    // connection usable.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

bool SimClient::OpenSerial(const std::string& path, int baudIndex) {
    Close();
    peerClosed_ = false;
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    if (!SetSerialBaud(baudIndex)) {
        Close();
        return false;
    }
    // Discards bytes already queued in either direction, so stale input is not taken for a reply.
    tcflush(fd_, TCIOFLUSH);
    return true;
}

// Works on the already open fd_ and fails if tcgetattr does, for example on a socket. cfmakeraw
// turns off echo, line editing and character translation. CLOCAL ignores modem control lines and
// CREAD enables the receiver.
bool SimClient::SetSerialBaud(int baudIndex) {
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, SpeedOfIndex(baudIndex));
    cfsetospeed(&tio, SpeedOfIndex(baudIndex));
    return tcsetattr(fd_, TCSANOW, &tio) == 0;
}

// Data bytes are filled in before the header because the header carries their CRC, for example
// word 0x1234 becomes bytes 0x34, 0x12. With no words, kCrc8Init is used in place of a computed
// CRC.
std::vector<std::uint8_t> SimClient::Request(std::uint8_t command, std::uint16_t parameter,
                                             const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> frame(kHeaderSize + 2 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        frame[kHeaderSize + 2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
        frame[kHeaderSize + 2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    const std::size_t length = 2 * words.size();
    const std::uint8_t crc = length ? Crc8(frame.data(), kHeaderSize, length) : kCrc8Init;
    EncodeHeader(frame.data(), command, parameter, static_cast<std::uint16_t>(length), crc);
    return frame;
}

// write may take fewer bytes than offered, so the loop resumes at the first unsent byte. EINTR
// retries; any other error returns false after a partial send. An empty vector returns true
// without writing.
bool SimClient::Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + sent, bytes.size() - sent);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool SimClient::SendRequest(std::uint8_t command, std::uint16_t parameter,
                            const std::vector<std::uint16_t>& words) {
    return Send(Request(command, parameter, words));
}

// The deadline is fixed once, and each poll gets only the time left, so many short reads together
// still end within timeoutMs. On failure out is shrunk to the bytes received. Eight bytes arriving
// as 3 then 5 leave lastReadCount_ at 2, and n == 0 returns true with a count of 0.
bool SimClient::ReadExact(std::size_t n, std::vector<std::uint8_t>& out, int timeoutMs) {
    out.resize(n);
    lastReadCount_ = 0;
    std::size_t got = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got < n) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, RemainingMs(deadline));
        // A time-out or a poll error ends the read without marking the peer as closed.
        if (ready <= 0) {
            out.resize(got);
            return false;
        }
        const ssize_t r = read(fd_, out.data() + got, n - got);
        // A read of 0 means end of stream; EINTR and EAGAIN just go round to poll again.
        if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) {
            peerClosed_ = true;
            out.resize(got);
            return false;
        }
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            ++lastReadCount_;
        }
    }
    return true;
}

// One deadline covers the whole frame. Each round asks for the scan's needed count minus what is
// already assembled: first the header, then the data length it declares. The header is copied into
// lastHeader_ as soon as exactly kHeaderSize bytes are held, before the scan judges it, so a
// rejected header is still available. A data CRC mismatch still yields a reply, with dataCrcOk
// false.
std::optional<SimReply> SimClient::ReadFrame(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Exactly the bytes the frame needs are read, header first: what follows it stays unread.
    FrameAssembler frame;
    std::vector<std::uint8_t> part;
    FrameScan scan = frame.Scan();
    while (scan.Incomplete()) {
        if (!ReadExact(scan.needed - frame.size(), part, RemainingMs(deadline)))
            return std::nullopt;
        frame.Push(part.data(), part.size());
        if (frame.size() == kHeaderSize)
            std::copy(frame.data(), frame.data() + kHeaderSize, lastHeader_.begin());
        scan = frame.Scan();
    }
    // A rejected header ends the loop because it is not Incomplete, and gives no reply.
    if (scan.state == FrameScan::State::kBadHeader) return std::nullopt;
    SimReply reply;
    reply.header = lastHeader_;
    reply.command = scan.header.command;
    reply.parameter = scan.header.parameter;
    reply.length = scan.header.length;
    reply.data.assign(frame.data() + kHeaderSize, frame.data() + scan.needed);
    reply.dataCrcOk = scan.state == FrameScan::State::kFrame;
    return reply;
}

std::optional<SimReply> SimClient::Transact(std::uint8_t command, std::uint16_t parameter,
                                            const std::vector<std::uint16_t>& words,
                                            int timeoutMs) {
    // A failed send skips the read entirely.
    if (!SendRequest(command, parameter, words)) return std::nullopt;
    return ReadFrame(timeoutMs);
}

// Each poll waits at most quietMs, so the first silence that long ends the loop, and maxMs caps
// it. With quietMs 50, bytes every 20 ms keep it draining up to maxMs, and a 50 ms gap stops it.
// End of stream sets peerClosed_; a read error stops without setting it.
std::vector<std::uint8_t> SimClient::Drain(int quietMs, int maxMs) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
    std::uint8_t buffer[4096];
    while (RemainingMs(deadline) > 0) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, std::min(quietMs, RemainingMs(deadline))) <= 0) break;
        const ssize_t r = read(fd_, buffer, sizeof buffer);
        if (r <= 0) {
            if (r == 0) peerClosed_ = true;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + r);
    }
    return bytes;
}

// The request is built once, as command 8 with parameter 0 and no words. The count is of
// consecutive successes: the first failed send, missing reply or bad data CRC stops the loop.
int RunDataFrameRoundTrips(SimClient& client, int count) {
    static const std::vector<std::uint8_t> request = SimClient::Request(8, 0);
    int ok = 0;
    for (int i = 0; i < count; ++i) {
        if (!client.Send(request)) break;
        const auto reply = client.ReadFrame(3000);
        if (!reply || !reply->dataCrcOk) break;
        ++ok;
    }
    return ok;
}
