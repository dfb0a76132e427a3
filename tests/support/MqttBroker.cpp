/*
 * Starts a private mosquitto broker on a loopback port and drives mosquitto_sub clients against
 * it, all through LineProcess. start picks the port once and keeps the extra configuration, so
 * restart can launch again on the same port. launch rewrites the configuration file each time and
 * reports success only when the broker's standard error says it is running. MqttSubscriber runs
 * mosquitto_sub with debug output and a marked message format, waits for its SUBACK, and then
 * takes the marked lines out of its output as messages. RetainedMessage is a one-shot subscriber
 * that reads at most one retained message.
 */
#include "support/MqttBroker.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

namespace {

// Bounds the broker start, the subscription acknowledgement and the retained read's exit.
constexpr int kStartMs = 10000;
// Message lines are told apart from mosquitto_sub's debug lines by this mark.
const QString kMessageMark = QStringLiteral("MSG ");

// A loopback port nobody listens on: taken from the system, then given back.
quint16 FreePort() {
    QTcpServer server;
    // Port 0 lets the system choose a free port. The server closes when this function returns,
    // which releases the port for the broker.
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    return server.serverPort();
}

// mosquitto_sub's arguments for a subscription to filter at the broker on 127.0.0.1:port.
QStringList SubscriberArgs(quint16 port, const QString& filter) {
    return {QStringLiteral("-h"),  QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
            QString::number(port), QStringLiteral("-t"),        filter};
}

}  // namespace

bool MqttBroker::start(const QStringList& extraConfig) {
    if (!dir_.isValid()) return false;
    extraConfig_ = extraConfig;
    port_ = FreePort();
    return port_ != 0 && launch();
}

bool MqttBroker::restart() {
    stop();
    return launch();
}

void MqttBroker::stop() {
    process_.terminate();
}

bool MqttBroker::pause(bool paused) {
    const qint64 pid = process_.pid();
    // SIGSTOP freezes the broker without closing its sockets, and SIGCONT resumes it. The result
    // is false when no process runs or the signal cannot be sent.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), paused ? SIGSTOP : SIGCONT) == 0;
}

bool MqttBroker::launch() {
    const QString config = dir_.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QStringList lines = {QStringLiteral("listener %1 127.0.0.1").arg(port_)};
    lines << extraConfig_;
    // Anonymous access is added only when no extra line mentions allow_anonymous, so a test can
    // set it itself. Joining the lines lets one check cover them all.
    if (!extraConfig_.join(' ').contains(QStringLiteral("allow_anonymous")))
        lines << QStringLiteral("allow_anonymous true");
    // Logging to standard error is what lets launch find the version line on that channel.
    // Persistence off keeps stored messages from carrying over a restart.
    lines << QStringLiteral("persistence false") << QStringLiteral("log_dest stderr");
    // Started by root, the broker would change to its own user and could not read the files
    // in this folder; as anyone else the line changes nothing.
    if (const passwd* me = getpwuid(getuid())) lines << QStringLiteral("user %1").arg(me->pw_name);
    file.write((lines.join('\n') + '\n').toUtf8());
    file.close();
    if (!process_.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config})) return false;
    // A broker that exits before printing this line, for example on a bad configuration, makes the
    // wait return -1 early.
    return process_.waitForErr(QRegularExpression(QStringLiteral("mosquitto version .* running")),
                               kStartMs) >= 0;
}

bool MqttSubscriber::start(quint16 port, const QString& filter, const QStringList& extraArgs) {
    // -d prints the SUBACK line waited for below. -F prefixes each message with the mark, then the
    // retain flag, topic and payload. For example, a retained "on" on topic a/b gives "MSG 1 a/b
    // on", which messages returns as "1 a/b on".
    const QStringList args =
        SubscriberArgs(port, filter) +
        QStringList{QStringLiteral("-d"), QStringLiteral("-F"), kMessageMark + "%r %t %p"} +
        extraArgs;
    // Line-buffered, so each line arrives when it is printed and not when a buffer is full.
    if (!process_.start(QStringLiteral("stdbuf"),
                        QStringList{QStringLiteral("-oL"), QStringLiteral("mosquitto_sub")} + args))
        return false;
    return process_.waitForOut(QRegularExpression(QStringLiteral("received SUBACK")), kStartMs) >=
           0;
}

QStringList MqttSubscriber::messages() {
    QStringList result;
    for (const QString& line : process_.outLines()) {
        // Debug lines never start with the mark, so only messages are kept, with the mark cut off.
        if (line.startsWith(kMessageMark)) result << line.mid(kMessageMark.size());
    }
    return result;
}

int MqttSubscriber::waitFor(const QRegularExpression& pattern, int timeoutMs, int from) {
    static const QRegularExpression kAnyMessage(QStringLiteral("^") + kMessageMark);
    if (from < 0) return -1;  // after something that did not come
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Counts every output line, debug lines included, so the wait below looks only at lines
        // that arrive after this pass. Message indexes, in contrast, count marked lines only.
        const int linesSeen = static_cast<int>(process_.outLines().size());
        const QStringList seen = messages();
        for (int i = from; i < seen.size(); ++i) {
            if (pattern.match(seen[i]).hasMatch()) return i;
        }
        // Gives -1 when the time runs out, or when the subscriber ends without printing another
        // marked line.
        if (deadline.hasExpired() ||
            process_.waitForOut(kAnyMessage,
                                static_cast<int>(qMax<qint64>(1, deadline.remainingTime())),
                                linesSeen) < 0)
            return -1;
    }
}

QString RetainedMessage(quint16 port, const QString& topic, const QStringList& extraArgs) {
    LineProcess sub;
    const QStringList args = SubscriberArgs(port, topic) +
                             QStringList{QStringLiteral("--retained-only"),
                                         QStringLiteral("-C"),
                                         QStringLiteral("1"),
                                         QStringLiteral("-W"),
                                         QStringLiteral("3"),
                                         QStringLiteral("-F"),
                                         QStringLiteral("%r %t %p")} +
                             extraArgs;
    // --retained-only with -C 1 and -W 3 makes the client exit after one retained message, or
    // after three seconds with none.
    if (!sub.start(QStringLiteral("mosquitto_sub"), args)) return {};
    sub.waitForExit(kStartMs);
    const QStringList lines = sub.outLines();
    // Empty when nothing was retained or the subscriber did not start.
    return lines.isEmpty() ? QString() : lines.first();
}
