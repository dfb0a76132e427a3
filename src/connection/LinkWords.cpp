/*
 * Puts link settings and failures into short plain words: the target as host:port or as device at
 * rate, the reason an open failed from its negative result code, and the meaning of a reported
 * message text.
 */
#include "LinkWords.h"

#include <cstring>

std::string LinkTargetText(const LinkSettings& settings) {
    // Both fields are printed as stored text, so port text that is not a number shows as typed.
    if (settings.protocol == kProtocolTcp)
        return std::string(settings.ipAddress) + ":" + std::string(settings.portText);
    return SerialDevicePath(settings).toStdString() + " at " +
           std::to_string(BaudRateOfIndex(settings.baudIndex));
}

std::string OpenFailureWords(const Link& link) {
    const int openResult = link.state.openResult;
    if (link.settings.protocol == kProtocolTcp) {
        // The same code means different things per protocol. For TCP, -4 is a connect error, told
        // apart further by the socket's last error, while for a serial port it is an input/output
        // error; -14 also differs between the two.
        switch (openResult) {
            case -2:
                return "no such host";
            case -4:
                switch (LastTcpConnectError(link)) {
                    case QAbstractSocket::ConnectionRefusedError:
                        return "connection refused";
                    case QAbstractSocket::SocketAccessError:
                        return "not permitted";
                    default:
                        return "network unreachable";
                }
            case -9:
                return "not a valid address or port";
            case -10:
                return "out of resources for a connection";
            case -11:
                return "no answer within 5 s";
            case -14:
                return "the connection was closed at once";
            default:
                return "the connection failed";
        }
    }
    switch (openResult) {
        case -2:
            return "no serial device given";
        case -3:
            return "the port is not open";
        case -4:
            return "input/output error";
        case -6:
            return "no such device";
        case -7:
            return "the device cannot be opened (in use, or no permission)";
        case -14:
            return "the line rate is not supported";
        case -99:
            return "the port did not answer in time";
        default:
            return "the port failed";
    }
}

// Compares by content with strcmp, so a message copied into another buffer still matches; message
// must not be null. A message with no entry, such as a plausibility count, gives an empty string.
std::string ReportedFailureWords(const char* message) {
    struct Meaning {
        const char* message;
        const char* words;
    };
    static const Meaning kMeanings[] = {
        {kMsgTimeout, "no reply in time"},
        {kMsgPortError, "the port failed or the device went away"},
        {kMsgServerClosed, "the sensor closed the connection"},
        {kMsgBadHeader, "a reply with a broken header"},
        {kMsgBadData, "a reply with broken data"},
        {kMsgErrorReply1, "the sensor did not know the command (error reply 1)"},
        {kMsgErrorReply2, "the sensor had a communication error (error reply 2)"},
    };
    for (const Meaning& m : kMeanings) {
        if (std::strcmp(message, m.message) == 0) return m.words;
    }
    return {};
}
