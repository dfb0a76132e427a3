#pragma once
// Sparkplug payloads read by an independent decoder: protoc --decode with the tests' own copy of
// the schema, giving protobuf's text format ("seq: 3", "metrics {", ...).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

#ifndef KOLVEX_SPARKPLUG_PROTO_DIR
#error "KOLVEX_SPARKPLUG_PROTO_DIR names the folder of sparkplug_b.proto"
#endif

// The text protoc makes of bytes, or "protoc: <what went wrong>".
inline QString ProtocDecode(const QByteArray& bytes) {
    QProcess protoc;
    protoc.start(QStringLiteral("protoc"),
                 {QStringLiteral("--proto_path=" KOLVEX_SPARKPLUG_PROTO_DIR),
                  QStringLiteral("--decode=kolvex.sparkplug.Payload"),
                  QStringLiteral(KOLVEX_SPARKPLUG_PROTO_DIR "/sparkplug_b.proto")});
    if (!protoc.waitForStarted(10000)) return QStringLiteral("protoc: cannot be started");
    protoc.write(bytes);
    protoc.closeWriteChannel();
    if (!protoc.waitForFinished(10000)) {
        protoc.kill();
        protoc.waitForFinished(1000);
        return QStringLiteral("protoc: no end");
    }
    if (protoc.exitStatus() != QProcess::NormalExit || protoc.exitCode() != 0)
        return QStringLiteral("protoc: ") + QString::fromUtf8(protoc.readAllStandardError());
    return QString::fromUtf8(protoc.readAllStandardOutput());
}

inline QString ProtocDecode(const std::string& bytes) {
    return ProtocDecode(QByteArray::fromStdString(bytes));
}

// The text format of one metric as protoc prints it: name, timestamp (when not 0), datatype and
// the value line ("int_value: 7", "boolean_value: true", "string_value: \"x\"").
inline QString MetricText(const QString& name, quint64 timestamp, int datatype,
                          const QString& value) {
    QString text = QStringLiteral("metrics {\n  name: \"%1\"\n").arg(name);
    if (timestamp != 0) text += QStringLiteral("  timestamp: %1\n").arg(timestamp);
    text += QStringLiteral("  datatype: %1\n").arg(datatype);
    if (!value.isEmpty()) text += QStringLiteral("  ") + value + QStringLiteral("\n");
    return text + QStringLiteral("}\n");
}
