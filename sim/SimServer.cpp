#include "SimServer.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come first.
#include <io.h>
#include <windows.h>

#include <thread>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

#include "FrameCodec.h"

namespace {

// How long before a paced reply's last byte the loop stops sleeping and spins.
constexpr double kSpinLead = 0.0001;
// Trace text kept for a reader that has fallen behind; beyond it lines are counted, not kept.
constexpr std::size_t kMaxPendingTrace = std::size_t{64} << 20;

#ifdef _WIN32

// The console's Ctrl+C, Ctrl+Break and close events arrive on a thread of their own.
SimServer* g_stopServer = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD) {
    if (g_stopServer) g_stopServer->Stop();
    return TRUE;
}

SOCKET Native(SimSocket s) {
    return static_cast<SOCKET>(s);
}

void SetNonBlocking(SimSocket s) {
    u_long on = 1;
    ioctlsocket(Native(s), FIONBIO, &on);
}

void CloseSocket(SimSocket s) {
    closesocket(Native(s));
}

// Whether the last socket call failed only because it would have had to wait.
bool SocketWouldBlock() {
    const int e = WSAGetLastError();
    return e == WSAEWOULDBLOCK || e == WSAEINTR;
}

std::string SocketErrorText() {
    return "Winsock error " + std::to_string(WSAGetLastError());
}

void StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

// Two connected loopback sockets: what a pipe is to poll() on POSIX, for WSAPoll, which
// watches sockets only. ends[0] reads, ends[1] writes. The accepted end must be the one this
// function connected, not some other local program that raced to the port.
bool LoopbackPair(SimSocket ends[2]) {
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    SOCKET writer = INVALID_SOCKET, reader = INVALID_SOCKET;
    bool ok = bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    if (ok) {
        writer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ok = writer != INVALID_SOCKET &&
             connect(writer, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    if (ok) {
        reader = accept(listener, nullptr, nullptr);
        sockaddr_in mine{}, peer{};
        int mineLen = sizeof mine, peerLen = sizeof peer;
        ok = reader != INVALID_SOCKET &&
             getsockname(writer, reinterpret_cast<sockaddr*>(&mine), &mineLen) == 0 &&
             getpeername(reader, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0 &&
             mine.sin_port == peer.sin_port;
    }
    closesocket(listener);
    if (!ok) {
        if (writer != INVALID_SOCKET) closesocket(writer);
        if (reader != INVALID_SOCKET) closesocket(reader);
        return false;
    }
    const int one = 1;
    setsockopt(writer, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    ends[0] = static_cast<SimSocket>(reader);
    ends[1] = static_cast<SimSocket>(writer);
    return true;
}

#else

volatile std::sig_atomic_t g_signalWakeFd = -1;

void OnStopSignal(int) {
    if (g_signalWakeFd >= 0) {
        const char c = 's';
        [[maybe_unused]] const auto n = write(g_signalWakeFd, &c, 1);
    }
}

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

speed_t SpeedOfIndex(int index) {
    switch (BaudRateOfIndex(index)) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        default:
            return B115200;
    }
}

#endif

std::string Hex(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
    std::string text;
    char b[4];
    for (std::size_t i = from; i < bytes.size() && i < from + count; ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        if (!text.empty()) text += ' ';
        text += b;
    }
    return text;
}

std::string DescribeFrame(const char* tag, const std::vector<std::uint8_t>& f) {
    if (f.size() < kHeaderSize) return tag;
    std::ostringstream s;
    s << tag << " cmd=" << int(f[1]) << " par=" << (f[2] | (f[3] << 8))
      << " len=" << (f[4] | (f[5] << 8)) << " data=" << Hex(f, kHeaderSize, 8);
    return s.str();
}

}  // namespace

SimServer::SimServer(SimDevice& device, const ServerOptions& options)
    : device_(device), options_(options) {
    lineBaud_ = device_.baudIndex();
    // A blocking write to a reader that is not reading (a test busy elsewhere, a pipe nobody
    // drains) would stop the whole loop with replies queued: the lines wait here instead and
    // leave as the reader makes room (see Run).
    traceSink_ = [this](const std::string& line) {
        if (!traceOutOpen_) return;
        if (traceOut_.size() - traceWritten_ + line.size() + 1 > kMaxPendingTrace) {
            ++traceLost_;
            return;
        }
        if (traceLost_ > 0) {
            traceOut_ += "TRACE LOST " + std::to_string(traceLost_) + " lines\n";
            traceLost_ = 0;
        }
        traceOut_ += line;
        traceOut_ += '\n';
    };
    epoch_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#ifdef _WIN32
    StartWinsock();
    if (LoopbackPair(wake_)) {
        SetNonBlocking(wake_[0]);
        SetNonBlocking(wake_[1]);
    }
    // A console or a pipe cannot be polled with the sockets: a reader of its own hands the
    // control bytes on through a loopback socket. It blocks in the read for the rest of the
    // process, so it owns its end and closes it itself when the control file ends.
    SimSocket control[2] = {-1, -1};
    if (options_.controlFd >= 0 && LoopbackPair(control)) {
        SetNonBlocking(control[0]);
        controlSocket_ = control[0];
        std::thread([fd = options_.controlFd, out = control[1]] {
            char buffer[1024];
            for (;;) {
                const int n = _read(fd, buffer, sizeof buffer);
                if (n <= 0 || send(Native(out), buffer, n, 0) != n) break;
            }
            shutdown(Native(out), SD_SEND);
            CloseSocket(out);
        }).detach();
    }
    controlOpen_ = controlSocket_ >= 0;
#else
    if (pipe(wake_) == 0) {
        SetNonBlocking(wake_[0]);
        SetNonBlocking(wake_[1]);
    }
    controlOpen_ = options_.controlFd >= 0;
#endif
}

SimServer::~SimServer() {
#ifdef _WIN32
    if (g_stopServer == this) g_stopServer = nullptr;
    WriteTrace(0);
    CloseClient();
    if (listenFd_ >= 0) CloseSocket(listenFd_);
    if (controlSocket_ >= 0) CloseSocket(controlSocket_);
    for (SimSocket s : wake_)
        if (s >= 0) CloseSocket(s);
#else
    if (g_signalWakeFd == wake_[1]) g_signalWakeFd = -1;
    WriteTrace(0);
    CloseClient();
    if (listenFd_ >= 0) close(listenFd_);
    if (ptySlaveKeep_ >= 0) close(ptySlaveKeep_);
    if (options_.pty && !options_.ptyLink.empty()) unlink(options_.ptyLink.c_str());
    for (int fd : wake_)
        if (fd >= 0) close(fd);
#endif
}

double SimServer::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
               .count() -
           epoch_;
}

bool SimServer::Open(std::string& error) {
#ifdef _WIN32
    if (options_.pty) {
        error = "Windows has no pseudo-terminals; serve over TCP with --tcp HOST:PORT";
        return false;
    }
    if (wake_[0] < 0) {
        error = "cannot set up the server's wake-up socket: " + SocketErrorText();
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(options_.port));
    if (inet_pton(AF_INET, options_.host.c_str(), &addr.sin_addr) != 1) {
        error = "not an IPv4 address: " + options_.host;
        return false;
    }
    listenFd_ = static_cast<SimSocket>(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    // Windows lets SO_REUSEADDR take a port another program listens on; exclusive use gives
    // the "cannot listen" that the POSIX build reports for a busy port.
    const int one = 1;
    if (listenFd_ >= 0)
        setsockopt(Native(listenFd_), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&one), sizeof one);
    if (listenFd_ < 0 ||
        bind(Native(listenFd_), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(Native(listenFd_), 4) != 0) {
        error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " +
                SocketErrorText();
        return false;
    }
    int len = sizeof addr;
    getsockname(Native(listenFd_), reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    SetNonBlocking(listenFd_);
    return true;
#else
    if (options_.pty) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
            if (master >= 0) close(master);
            return false;
        }
        ptyPath_ = ptsname(master);
        // Holding the slave open keeps the master readable while no client has the device open.
        ptySlaveKeep_ = open(ptyPath_.c_str(), O_RDWR | O_NOCTTY);
        termios tio{};
        tcgetattr(ptySlaveKeep_, &tio);
        cfmakeraw(&tio);
        cfsetispeed(&tio, SpeedOfIndex(lineBaud_));
        cfsetospeed(&tio, SpeedOfIndex(lineBaud_));
        tcsetattr(ptySlaveKeep_, TCSANOW, &tio);
        SetNonBlocking(master);
        clientFd_ = master;
        if (!options_.ptyLink.empty()) {
            struct stat st {};
            if (lstat(options_.ptyLink.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                unlink(options_.ptyLink.c_str());
            if (symlink(ptyPath_.c_str(), options_.ptyLink.c_str()) != 0) {
                error = "cannot create symlink " + options_.ptyLink + ": " + std::strerror(errno);
                return false;
            }
        }
        return true;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(options_.port));
    if (inet_pton(AF_INET, options_.host.c_str(), &addr.sin_addr) != 1) {
        error = "not an IPv4 address: " + options_.host;
        return false;
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 4) != 0) {
        error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " +
                std::strerror(errno);
        return false;
    }
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    SetNonBlocking(listenFd_);
    return true;
#endif
}

std::string SimServer::ListeningLine() const {
    if (options_.pty) return "LISTENING pty " + ptyPath_;
    return "LISTENING tcp " + options_.host + " " + std::to_string(port_);
}

void SimServer::ClearFaults() {
    faults_.clear();
    silent_ = false;
}

std::string SimServer::Control(const std::string& rawLine) {
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    std::string error;
    if (verb == "fault") {
        FaultSwitch fault;
        if (!ParseFaultSwitch(rest, fault, error)) return "ERR " + error;
        AddFault(fault);
    } else if (verb == "clear") {
        ClearFaults();
    } else if (verb == "in0-period") {
        char* end = nullptr;
        const double ms = std::strtod(rest.c_str(), &end);
        if (rest.empty() || *end != '\0' || !(ms >= 0) || ms > 1e7) return "ERR bad period";
        device_.model().SetIn0Period(ms, Now());
    } else if (verb == "scene") {
        if (!ParseScene(rest, device_.model().scene, error)) return "ERR " + error;
    } else if (verb == "quit") {
        stop_ = true;
    } else {
        return "ERR unknown control " + verb;
    }
    return "OK";
}

void SimServer::Stop() {
    const char c = 's';
#ifdef _WIN32
    if (wake_[1] >= 0) send(Native(wake_[1]), &c, 1, 0);
#else
    [[maybe_unused]] const auto n = write(wake_[1], &c, 1);
#endif
}

void SimServer::InstallSignalHandlers(SimServer* server) {
#ifdef _WIN32
    g_stopServer = server;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    return;
#else
    g_signalWakeFd = server->wake_[1];
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
#endif
}

void SimServer::Trace(const std::string& line) {
    if (options_.trace && traceSink_) traceSink_(line);
}

void SimServer::WriteTrace(int waitMs) {
    std::size_t& done = traceWritten_;
#ifdef _WIN32
    // Standard error cannot be polled here: the text goes out whole, waiting for the reader.
    (void)waitMs;
    while (traceOutOpen_ && done < traceOut_.size()) {
        const std::size_t piece = std::min<std::size_t>(traceOut_.size() - done, 65536);
        const int n = _write(2, traceOut_.data() + done, static_cast<unsigned>(piece));
        if (n <= 0) {
            traceOutOpen_ = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
#else
    while (traceOutOpen_ && done < traceOut_.size()) {
        pollfd p{STDERR_FILENO, POLLOUT, 0};
        if (poll(&p, 1, waitMs) <= 0) break;
        if (p.revents & (POLLERR | POLLNVAL)) {
            traceOutOpen_ = false;
            break;
        }
        // A pipe with room takes up to PIPE_BUF bytes at once without blocking.
        const std::size_t piece = std::min<std::size_t>(traceOut_.size() - done, PIPE_BUF);
        const ssize_t n = write(STDERR_FILENO, traceOut_.data() + done, piece);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            traceOutOpen_ = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
#endif
    // The written part goes once it is most of the text, so a long backlog is not moved
    // about for every piece the reader takes.
    if (!traceOutOpen_ || done == traceOut_.size()) {
        traceOut_.clear();
        done = 0;
    } else if (done > traceOut_.size() / 2) {
        traceOut_.erase(0, done);
        done = 0;
    }
}

void SimServer::AcceptClient() {
#ifdef _WIN32
    const SOCKET s = accept(Native(listenFd_), nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    CloseClient();
    clientFd_ = static_cast<SimSocket>(s);
    SetNonBlocking(clientFd_);
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    Trace("CONNECT");
#else
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // The PC reconnects after errors: the newest connection is the one that counts.
    CloseClient();
    clientFd_ = fd;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The kernel's time of arrival, so the traced times do not depend on when this process
    // got round to reading.
    if (options_.traceTimes) setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    Trace("CONNECT");
#endif
}

void SimServer::CloseClient() {
    if (clientFd_ < 0) return;
    if (options_.pty) {
        // A pty cannot be closed from the sensor's side without losing the device: drop
        // what is pending and carry on.
        out_.clear();
        in_.clear();
        device_.DiscardInput();
        return;
    }
#ifdef _WIN32
    CloseSocket(clientFd_);
#else
    close(clientFd_);
#endif
    clientFd_ = -1;
    out_.clear();
    in_.clear();
    device_.ResetSession();
    Trace("DISCONNECT");
}

bool SimServer::LineSpeedMatches() const {
    if (!options_.pty) return true;
#ifdef _WIN32
    return true;
#else
    termios tio{};
    // On Linux the master reports the termios that the slave side set.
    if (tcgetattr(clientFd_, &tio) != 0) return true;
    return cfgetispeed(&tio) == SpeedOfIndex(lineBaud_) ||
           cfgetospeed(&tio) == SpeedOfIndex(lineBaud_);
#endif
}

void SimServer::ReadClient(double now) {
    std::uint8_t buffer[4096];
    ssize_t n = 0;
#ifdef _WIN32
    // Winsock keeps no receive time of its own: the traced times are this loop's (see Queue).
    lastArrival_ = std::nan("");
    n = recv(Native(clientFd_), reinterpret_cast<char*>(buffer), sizeof buffer, 0);
    if (n == 0 || (n < 0 && !SocketWouldBlock())) {
        CloseClient();
        return;
    }
#else
    if (options_.traceTimes && !options_.pty) {
        iovec io{buffer, sizeof buffer};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        n = recvmsg(clientFd_, &message, 0);
        lastArrival_ = std::nan("");
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); n > 0 && c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_TIMESTAMPNS) continue;
            timespec t;
            std::memcpy(&t, CMSG_DATA(c), sizeof t);
            lastArrival_ = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
        }
    } else {
        n = read(clientFd_, buffer, sizeof buffer);
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)) {
        if (!options_.pty) CloseClient();
        return;
    }
#endif
    if (n < 0) return;
    if (!LineSpeedMatches()) {
        Trace("GARBLED " + std::to_string(n) + " bytes (line speed differs)");
        return;
    }
    const double byteTime = ByteTime();
    for (ssize_t i = 0; i < n; ++i) {
        double at = now;
        if (options_.pace) {
            rxLineFree_ = std::max(rxLineFree_, now) + byteTime;
            at = rxLineFree_;
        }
        in_.emplace_back(at, buffer[i]);
    }
}

void SimServer::DeliverInput(double now) {
    std::vector<std::uint8_t> ready;
    double lastArrival = now;
    while (!in_.empty() && in_.front().first <= now) {
        lastArrival = in_.front().first;
        ready.push_back(in_.front().second);
        in_.pop_front();
    }
    std::vector<Outgoing> produced;
    if (!ready.empty()) {
        if (silent_) {
            Trace("IGNORED " + std::to_string(ready.size()) + " bytes (silent)");
            return;
        }
        device_.Receive(ready.data(), ready.size(), now, produced);
        // The device answers when the request's last byte has arrived, however late this
        // loop woke up to notice it.
        Dispatch(produced, lastArrival);
        produced.clear();
    }
    device_.Advance(now, produced);
    Dispatch(produced, now);
}

void SimServer::Dispatch(std::vector<Outgoing>& produced, double readyAt) {
    for (Outgoing& o : produced) {
        if (o.requestCommand < 0) {
            if (silent_) continue;
            if (!CorruptUnasked(o.frame)) continue;
            Trace(DescribeFrame("FRM", o.frame));
            Chunk c(readyAt);
            c.bytes = std::move(o.frame);
            out_.push_back(std::move(c));
            continue;
        }
        Queue(o, readyAt);
    }
}

bool SimServer::CorruptUnasked(std::vector<std::uint8_t>& frame) {
    if (frame.size() < kHeaderSize) return true;
    bool send = true;
    for (auto& f : faults_) {
        if (!f.unasked || !f.Fires(frame[1])) continue;
        Trace(std::string("FAULT ") + FaultKindName(f.kind) + " (unasked)");
        if (f.kind == FaultKind::kDrop) send = false;
        if (f.kind == FaultKind::kBadDataCrc) {
            frame[6] ^= 0xFF;
            frame[7] = Crc8(frame.data(), 0, 7);
        }
        if (f.kind == FaultKind::kBadHeaderCrc) frame[7] ^= 0xFF;
    }
    return send;
}

void SimServer::Queue(Outgoing& reply, double readyAt) {
    if (!reply.request.empty()) Trace("RQB " + Hex(reply.request, 0, reply.request.size()));
    {
        std::ostringstream s;
        s << "REQ cmd=" << reply.requestCommand << " par=" << reply.requestParameter
          << " len=" << reply.requestLength;
        Trace(s.str());
    }
    if (options_.traceTimes) {
        char line[48];
        std::snprintf(line, sizeof line, "RQT %.6f",
                      std::isnan(lastArrival_) ? Now() : lastArrival_);
        Trace(line);
    }
    if (silent_) {
        Trace("FAULT silent");
        return;
    }
    std::vector<FaultSwitch*> firing;
    for (auto& f : faults_)
        if (!f.unasked && f.Fires(reply.requestCommand)) firing.push_back(&f);
    auto has = [&firing](FaultKind kind) {
        return std::any_of(firing.begin(), firing.end(),
                           [kind](const FaultSwitch* f) { return f->kind == kind; });
    };
    for (const FaultSwitch* f : firing)
        Trace(std::string("FAULT ") + FaultKindName(f->kind));
    std::vector<std::uint8_t>& frame = reply.frame;
    if (has(FaultKind::kSilent)) {
        silent_ = true;
        return;
    }
    if (has(FaultKind::kDrop)) return;
    if (has(FaultKind::kClose)) {
        Chunk c(readyAt);
        c.closeAfter = true;
        out_.push_back(std::move(c));
        return;
    }
    // An error reply means the device refused the request: no baud-rate switch follows it.
    int newBaudIndex = reply.newBaudIndex;
    if (has(FaultKind::kError1)) frame = MakeFrame(0, kErrUnknownCommand, nullptr, 0);
    if (has(FaultKind::kError2)) frame = MakeFrame(0, kErrCommunication, nullptr, 0);
    if (has(FaultKind::kError1) || has(FaultKind::kError2)) newBaudIndex = -1;
    for (const FaultSwitch* f : firing) {
        if (f->kind != FaultKind::kZeroCommand) continue;
        frame[1] = 0;
        frame[2] = static_cast<std::uint8_t>(f->argMs & 0xFF);
        frame[3] = static_cast<std::uint8_t>(f->argMs >> 8);
        frame[7] = Crc8(frame.data(), 0, 7);
    }
    if (has(FaultKind::kOversize)) {
        std::vector<std::uint8_t> data(frame.begin() + kHeaderSize, frame.end());
        data.resize(kOversizeLength, 0);
        frame = MakeFrame(frame[1], static_cast<std::uint16_t>(frame[2] | (frame[3] << 8)),
                          data.data(), data.size());
    }
    if (has(FaultKind::kBadDataCrc)) {
        frame[6] ^= 0xFF;
        frame[7] = Crc8(frame.data(), 0, 7);
    }
    if (has(FaultKind::kBadHeaderCrc)) frame[7] ^= 0xFF;
    Trace(DescribeFrame("REP", frame));

    const bool bytewise = has(FaultKind::kBytewise);
    double headerDelay = 0, dataDelay = 0;
    for (const FaultSwitch* f : firing) {
        if (f->kind == FaultKind::kDelayHeader) headerDelay += f->argMs / 1000.0;
        if (f->kind == FaultKind::kDelayData) dataDelay += f->argMs / 1000.0;
    }
    Chunk header(readyAt);
    header.delay = headerDelay;
    header.bytewise = bytewise;
    if (dataDelay > 0 && frame.size() > kHeaderSize) {
        header.bytes.assign(frame.begin(), frame.begin() + kHeaderSize);
        Chunk data(readyAt);
        data.bytes.assign(frame.begin() + kHeaderSize, frame.end());
        data.delay = dataDelay;
        data.bytewise = bytewise;
        data.baudAfter = newBaudIndex;
        out_.push_back(std::move(header));
        out_.push_back(std::move(data));
    } else {
        header.bytes = std::move(frame);
        header.baudAfter = newBaudIndex;
        out_.push_back(std::move(header));
    }
    if (has(FaultKind::kGarbage)) {
        Chunk junk(readyAt);
        for (std::size_t i = 0; i < kGarbageBytes; ++i)
            junk.bytes.push_back(static_cast<std::uint8_t>(0xF0 ^ (i * 7)));  // never 0x55
        out_.push_back(std::move(junk));
    }
}

double SimServer::FlushOutput(double now) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    lastByteNext_ = false;
    while (!out_.empty() && clientFd_ >= 0) {
        Chunk& c = out_.front();
        if (!c.started) {
            c.started = true;
            // Paced, a chunk is next in line when the device had it ready or when the line
            // fell free, not when this loop woke up to see it.
            const double since =
                options_.pace ? std::clamp(std::max(c.readyAt, txLineFree_), now - 1.0, now) : now;
            c.notBefore = since + c.delay;
        }
        if (now < c.notBefore) return c.notBefore;
        if (c.closeAfter) {
            Trace("FAULT close: connection closed");
            CloseClient();
            return kNever;
        }
        std::size_t allowed = c.bytes.size() - c.sent;
        if (options_.pace) {
            const double byteTime = ByteTime();
            // An idle line starts afresh: the first byte has crossed it one byte time after
            // the reply began. Within a reply the credit of every elapsed byte time counts, so
            // the bytes leave at the line rate however late the poll wakes.
            if (!c.onLine) {
                c.onLine = true;
                txLineFree_ = std::max(txLineFree_, c.notBefore);
            }
            const auto credit = static_cast<std::size_t>((now - txLineFree_) / byteTime + 1e-9);
            // Over TCP the bytes go out as the serial-to-network converter in front of such a
            // sensor sends them: the whole chunk in one write once its last byte has crossed
            // the line. Written byte by byte, every byte is a segment of its own, and a reply
            // of hundreds of segments rests on the TCP stack's per-segment machinery
            // (congestion window and send buffer counted per segment, delayed acknowledgements,
            // loss probes, retransmission timers) instead of on the line's pace; one late
            // acknowledgement or timer on a busy machine then holds the rest of the reply back.
            if (!options_.pty && !c.bytewise && credit < allowed) {
                lastByteNext_ = true;
                return txLineFree_ + static_cast<double>(allowed) * byteTime;
            }
            if (credit == 0) {
                lastByteNext_ = c.bytes.size() - c.sent == 1;
                return txLineFree_ + byteTime;
            }
            allowed = std::min(allowed, credit);
        }
        if (c.bytewise) allowed = std::min<std::size_t>(allowed, 1);
#ifdef _WIN32
        const ssize_t n = allowed > 0 ? send(Native(clientFd_),
                                             reinterpret_cast<const char*>(c.bytes.data()) + c.sent,
                                             static_cast<int>(allowed), 0)
                                      : 0;
        if (n < 0) {
            if (SocketWouldBlock()) return now + 0.001;
            CloseClient();
            return kNever;
        }
#else
        const ssize_t n = allowed > 0 ? write(clientFd_, c.bytes.data() + c.sent, allowed) : 0;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) return now + 0.001;
            CloseClient();
            return kNever;
        }
#endif
        c.sent += static_cast<std::size_t>(n);
        if (options_.pace) txLineFree_ += n * ByteTime();
        if (c.sent < c.bytes.size()) {
            // A byte-wise reply leaves a gap so every byte arrives as a segment of its own.
            if (c.bytewise) {
                c.notBefore = now + 0.002;
                return c.notBefore;
            }
            // Paced: wake exactly when the next byte has crossed the line.
            if (!options_.pace) return now + 0.0005;
            lastByteNext_ = c.bytes.size() - c.sent == 1;
            return txLineFree_ + ByteTime();
        }
        if (c.baudAfter >= 0) {
            lineBaud_ = c.baudAfter;
            Trace("BAUD " + std::to_string(BaudRateOfIndex(lineBaud_)));
        }
        out_.pop_front();
    }
    return kNever;
}

void SimServer::ReadControl() {
    char buffer[1024];
#ifdef _WIN32
    const ssize_t n = recv(Native(controlSocket_), buffer, sizeof buffer, 0);
    if (n <= 0) {
        if (n == 0 || !SocketWouldBlock()) controlOpen_ = false;
        return;
    }
#else
    const ssize_t n = read(options_.controlFd, buffer, sizeof buffer);
    if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) controlOpen_ = false;
        return;
    }
#endif
    controlBuffer_.append(buffer, static_cast<std::size_t>(n));
    if (controlBuffer_.size() > 65536) controlBuffer_.clear();  // no line is that long
    std::size_t eol;
    while ((eol = controlBuffer_.find('\n')) != std::string::npos) {
        const std::string line = controlBuffer_.substr(0, eol);
        controlBuffer_.erase(0, eol + 1);
        const std::string answer = Control(line) + "\n";
        if (options_.controlOutFd >= 0) {
#ifdef _WIN32
            [[maybe_unused]] const auto w =
                _write(options_.controlOutFd, answer.data(), static_cast<unsigned>(answer.size()));
#else
            [[maybe_unused]] const auto w =
                write(options_.controlOutFd, answer.data(), answer.size());
#endif
        }
    }
}

#ifdef _WIN32

void SimServer::Run() {
    while (!stop_) {
        WSAPOLLFD fds[4];
        ULONG count = 0;
        fds[count++] = {Native(wake_[0]), POLLIN, 0};
        const int listenSlot = listenFd_ >= 0 ? static_cast<int>(count) : -1;
        if (listenFd_ >= 0) fds[count++] = {Native(listenFd_), POLLIN, 0};
        const int clientSlot = clientFd_ >= 0 ? static_cast<int>(count) : -1;
        if (clientFd_ >= 0) fds[count++] = {Native(clientFd_), POLLIN, 0};
        const int controlSlot = controlOpen_ ? static_cast<int>(count) : -1;
        if (controlOpen_) fds[count++] = {Native(controlSocket_), POLLIN, 0};

        double now = Now();
        double next = FlushOutput(now);
        next = std::min(next, device_.NextEventTime(now));
        if (!in_.empty()) next = std::min(next, in_.front().first);
        // WSAPoll counts in whole milliseconds: round up, so a wait never ends early and turns
        // into a spin, except for the last byte of a paced reply, which spins as on POSIX.
        const bool spin = lastByteNext_ && next - now < 0.001;
        int timeoutMs = -1;
        if (std::isfinite(next)) {
            const double wait = std::clamp(next - now, 0.0, 1.0);
            timeoutMs = spin ? 0 : static_cast<int>(std::ceil(wait * 1000.0));
        }
        int ready = WSAPoll(fds, count, timeoutMs);
        if (spin) {
            while (ready == 0 && Now() < next)
                ready = WSAPoll(fds, count, 0);
        }
        if (ready == SOCKET_ERROR && !SocketWouldBlock()) break;
        now = Now();
        if (ready > 0) {
            if (fds[0].revents & POLLIN) break;
            if (listenSlot >= 0 && (fds[listenSlot].revents & POLLIN)) AcceptClient();
            if (clientSlot >= 0 && clientFd_ >= 0 &&
                (fds[clientSlot].revents & (POLLIN | POLLHUP | POLLERR)))
                ReadClient(now);
            if (controlSlot >= 0 && (fds[controlSlot].revents & (POLLIN | POLLHUP | POLLERR)))
                ReadControl();
        }
        DeliverInput(now);
        WriteTrace(0);
    }
    WriteTrace(0);
}

#else

void SimServer::Run() {
    // Paced bytes are 87 us apart at 115200 baud; the default timer slack of 50 us would add
    // most of that again to every wake-up that ends a request or a reply.
    if (options_.pace) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    while (!stop_) {
        pollfd fds[5];
        nfds_t count = 0;
        fds[count++] = {wake_[0], POLLIN, 0};
        const int listenSlot = listenFd_ >= 0 ? static_cast<int>(count) : -1;
        if (listenFd_ >= 0) fds[count++] = {listenFd_, POLLIN, 0};
        const int clientSlot = clientFd_ >= 0 ? static_cast<int>(count) : -1;
        if (clientFd_ >= 0) fds[count++] = {clientFd_, POLLIN, 0};
        const int controlSlot = controlOpen_ ? static_cast<int>(count) : -1;
        if (controlOpen_) fds[count++] = {options_.controlFd, POLLIN, 0};
        const int traceSlot =
            traceWritten_ < traceOut_.size() && traceOutOpen_ ? static_cast<int>(count) : -1;
        if (traceSlot >= 0) fds[count++] = {STDERR_FILENO, POLLOUT, 0};

        double now = Now();
        double next = FlushOutput(now);
        next = std::min(next, device_.NextEventTime(now));
        if (!in_.empty()) next = std::min(next, in_.front().first);
        // Sub-millisecond wake-ups keep paced bytes on the line rate (87 us at 115200 baud).
        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        // The last byte of a paced reply ends the exchange for the client: the loop sleeps
        // until shortly before it is due and spins the rest, so it leaves within microseconds
        // of its time rather than a wake-up latency late (a UART's timing, not a scheduler's).
        const bool spin = lastByteNext_ && next - now < 0.001;
        if (std::isfinite(next)) {
            const double wait = std::clamp(next - now - (spin ? kSpinLead : 0.0), 0.0, 1.0);
            timeout.tv_sec = static_cast<time_t>(wait);
            timeout.tv_nsec = static_cast<long>((wait - static_cast<double>(timeout.tv_sec)) * 1e9);
            timeoutPtr = &timeout;
        }
        int ready = ppoll(fds, count, timeoutPtr, nullptr);
        if (spin) {
            const timespec zero{};
            while (ready == 0 && Now() < next)
                ready = ppoll(fds, count, &zero, nullptr);
        }
        if (ready < 0 && errno != EINTR) break;
        now = Now();
        if (ready > 0) {
            if (fds[0].revents & POLLIN) {
                char drain[64];
                while (read(wake_[0], drain, sizeof drain) > 0) {
                }
                break;
            }
            if (listenSlot >= 0 && (fds[listenSlot].revents & POLLIN)) AcceptClient();
            if (clientSlot >= 0 && clientFd_ >= 0 &&
                (fds[clientSlot].revents & (POLLIN | POLLHUP | POLLERR)))
                ReadClient(now);
            if (controlSlot >= 0 && (fds[controlSlot].revents & (POLLIN | POLLHUP))) ReadControl();
            if (traceSlot >= 0 && fds[traceSlot].revents != 0) WriteTrace(0);
        }
        DeliverInput(now);
    }
    // What the reader has not taken yet, for as long as it keeps taking it.
    WriteTrace(1000);
}

#endif
