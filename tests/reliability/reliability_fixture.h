#pragma once
// The whole program started against the simulated sensor, as the command line would start it,
// for the reliability suites: every callback bound, the sensor identified, and helpers for what
// the operator sees after a fault (the connection log, the flags, the dimmed buttons).

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <string>

#include "AppState.h"
#include "Application.h"
#include "Live.h"
#include "ParameterTransfer.h"
#include "connection/connection_fixture.h"

inline constexpr const char* kBadHeaderText = "ATTENTION! \nRECEIVED HEADER FRAME IS INCORRECT!";
inline constexpr const char* kBadDataText = "ATTENTION! \nRECEIVED DATA FRAME IS INCORRECT!";
inline constexpr const char* kErrorReply1Text =
    "INVALIDE ORDER NUMBER!\nVERIFY PC AND SENSOR SOFTWARE!";
inline constexpr const char* kErrorReply2Text =
    "COMMUNICATION ERROR ON CONTROL UNIT!\nYOU MAY HAVE TO REDUCE THE BAUDRATE!";
inline constexpr const char* kServerClosedText = "SERVER HAS CLOSED CONNECTION!";

// Presses GO and lets the loop show `frames` frames before pressing STOP; a loop ended by a
// failure before that returns earlier. The number of frames shown is returned.
inline std::uint32_t RunGo(std::uint32_t frames) {
    static std::uint32_t s_stopAt = 0;
    s_stopAt = g_goFramesShown + frames;
    const std::uint32_t before = g_goFramesShown;
    g_goFrameShownHook = [] {
        if (g_goFramesShown >= s_stopAt) FireEvent(g_ui.main.stop, EVENT_COMMIT);
    };
    FireEvent(g_ui.main.go, EVENT_COMMIT);
    g_goFrameShownHook = nullptr;
    return g_goFramesShown - before;
}

class ReliabilityFixture : public ConnectionFixture {
  protected:
    QTemporaryDir home;
    int spareSerial = -1;  // master side of the serial device a TCP program is given

    void TearDown() override {
        g_goFrameShownHook = nullptr;
        ConnectionFixture::TearDown();
        if (spareSerial >= 0) ::close(spareSerial);
    }

    // A program on TCP still opens the serial device of the connection page where the
    // protocol says so (after a baud-rate change): it gets a pseudo-terminal of this test's own,
    // never a serial port of the machine, which another test may hold at the same time.
    void GiveSpareSerialDevice() {
        spareSerial = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(spareSerial, 0);
        ASSERT_EQ(::grantpt(spareSerial), 0);
        ASSERT_EQ(::unlockpt(spareSerial), 0);
        const char* name = ::ptsname(spareSerial);
        ASSERT_NE(name, nullptr);
        g_ui.conn.serialDevice->setCurrentText(QString::fromLocal8Bit(name));
        link.settings.serialDevice = QString::fromLocal8Bit(name);
    }

    // Starts the simulator (TCP, or its pty at 115200 baud, reached through `ptyLink` when
    // given) and the program against it; the sensor ends up identified with its parameters
    // shown.
    void StartProgram(bool pty, const QString& ptyLink = {}) {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(StartSimulator(pty, ptyLink));
        QStringList args = {QStringLiteral("kolvex-dodid"), QStringLiteral("--home"), home.path()};
        if (pty) {
            args << QStringLiteral("--serial") << (ptyLink.isEmpty() ? sim.ptyPath() : ptyLink)
                 << QStringLiteral("--baud") << QStringLiteral("4");
        } else {
            args << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:%1").arg(sim.port());
        }
        const StartOptions start = ParseStartOptions(args);
        ASSERT_EQ(start.error, QString());
        InitApplication(link, start);
        if (!pty) GiveSpareSerialDevice();
        // The start loaded the protocol's waits; the rows use short ones (see kFaults).
        ShortenLinkWaits(link);
        ASSERT_FALSE(Firmware().isEmpty());
        ASSERT_EQ(ConnectionButtonsDimmed(), kAllUsable);
    }

    bool StartSimulator(bool pty, const QString& ptyLink = {}) {
        SimProcess::Options options;
        options.pty = pty;
        options.baudIndex = 4;
        if (!ptyLink.isEmpty()) options.extraArgs = {QStringLiteral("--pty"), ptyLink};
        return sim.start(options);
    }

    // The operator presses TRY TO CONNECT; true when the sensor was identified again.
    bool Reconnect() {
        ClearLog();
        PressTryToConnect();
        return Log() == QStringLiteral("TRY TO CONNECT!\n") + Firmware() + QStringLiteral("\n\n") &&
               ConnectionButtonsDimmed() == kAllUsable;
    }

    static QString LiveDisplays() {
        const DataPanelUi& d = g_ui.data;
        QString text;
        for (QSpinBox* box : {d.red, d.green, d.blue, d.x, d.y, d.intensity})
            text += QString::number(box->value()) + QLatin1Char(' ');
        return text;
    }
};
