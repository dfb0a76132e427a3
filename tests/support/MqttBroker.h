#pragma once
// A real mosquitto broker for tests: started on a free loopback port with a configuration
// written for it (listener on 127.0.0.1 only, no persistence, anonymous unless the extra lines
// say otherwise), stopped again by the destructor. Every wait is bounded.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/LineProcess.h"

class MqttBroker {
  public:
    // Lines added to the configuration after the listener line (TLS files, a password file:
    // they apply to that listener).
    bool start(const QStringList& extraConfig = {});
    // Stops and starts it again on the same port with the same configuration: what it held
    // (retained messages, sessions) is gone, as after a restart without a store.
    bool restart();
    void stop();
    bool running() const { return process_.running(); }
    // Stops the broker where it is (SIGSTOP): its connections stay open, nothing is read or
    // answered, until it goes on (SIGCONT).
    bool pause(bool paused);

    quint16 port() const { return port_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // A folder for the files the configuration names, removed with the broker.
    QString filePath(const QString& name) const { return dir_.filePath(name); }

  private:
    bool launch();

    QTemporaryDir dir_;
    QStringList extraConfig_;
    quint16 port_ = 0;
    LineProcess process_;
};

// mosquitto_sub as a process, printing every message it gets as "R TOPIC PAYLOAD" (R: 1 for a
// retained message from the broker's store, 0 for one published while subscribed).
class MqttSubscriber {
  public:
    // Subscribes to filter and waits (bounded) until the broker has confirmed it. extraArgs
    // go to mosquitto_sub as they are (--cafile, -u, -P).
    bool start(quint16 port, const QString& filter, const QStringList& extraArgs = {});
    // The messages so far, as "R TOPIC PAYLOAD".
    QStringList messages();
    // Waits until a message from index `from` on matches; its index, or -1 (also at once for a
    // negative `from`).
    int waitFor(const QRegularExpression& pattern, int timeoutMs = 10000, int from = 0);
    void stop() { process_.kill(); }

  private:
    LineProcess process_;
};

// The first retained message of topic from a fresh subscription ("R TOPIC PAYLOAD"), or an
// empty text when the broker holds none (bounded wait).
QString RetainedMessage(quint16 port, const QString& topic, const QStringList& extraArgs = {});
