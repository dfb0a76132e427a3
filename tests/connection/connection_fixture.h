#pragma once
// The connection page on the real panels: every panel built, the connection callbacks bound
// through the binder, link failures presented on the page as the program does, popups
// scripted, and a simulated sensor to talk to over loopback TCP or a pty.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <array>

#include "Connection.h"
#include "Controls.h"
#include "Events.h"
#include "HistoryCombo.h"
#include "ParameterControls.h"
#include "Wiring.h"
#include "support/ScriptedPanelsFixture.h"
#include "support/SimLinkFixture.h"

inline constexpr const char* kTimeoutText =
    "TIMEOUT! \nNO DATA RECEIVED! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. "
    "\nTRY TO CONNECT AGAIN!";

class ConnectionFixture : public ScriptedPanelsFixture<SimLinkFixture> {
  protected:
    void SetUp() override {
        ScriptedPanelsFixture::SetUp();
        if (HasFatalFailure()) return;
        WireSubsystems(link);
        InstallLinkReportPresentation();
        BindConnectionCallbacks();
        ControlsToParameterBlock();
    }

    static QString Log() { return g_ui.conn.log->toPlainText(); }
    static void ClearLog() { g_ui.conn.log->clear(); }
    static QString Status() { return GetCtrlValText(g_ui.data.status); }
    QString Firmware() const { return QString::fromLatin1(link.state.firmwareVersion); }

    // Accept, Change baud rate, Generate hardware file: dimmed or not, in that order.
    static std::array<bool, 3> ConnectionButtonsDimmed() {
        return {IsCtrlDimmed(g_ui.conn.accept), IsCtrlDimmed(g_ui.conn.changeBaud),
                IsCtrlDimmed(g_ui.conn.genHwFile)};
    }
    static constexpr std::array<bool, 3> kAllDimmed = {true, true, true};
    static constexpr std::array<bool, 3> kAllUsable = {false, false, false};

    // As after a successful identification of the sensor.
    static void MakeConnectionButtonsUsable() {
        g_app.sensorIdentified = 1;
        g_app.settingsInUse = 1;
        for (QPushButton* b : {g_ui.conn.accept, g_ui.conn.changeBaud, g_ui.conn.genHwFile})
            SetCtrlDimmed(b, false);
    }

    // The operator fills the page for TCP to the simulator.
    void FillPageForTcp(quint16 port, const QString& host = QStringLiteral("127.0.0.1")) {
        SetCtrlVal(g_ui.conn.protocol, static_cast<int>(kProtocolTcp));
        FireEvent(g_ui.conn.protocol, EVENT_COMMIT);
        Combo_SetText(g_ui.conn.ipAddress, host);
        SetCtrlVal(g_ui.conn.portNumber, QString::number(port));
    }

    // The operator fills the page for the serial device at the given baud-rate index.
    void FillPageForSerial(const QString& device, int baudIndex) {
        SetCtrlVal(g_ui.conn.protocol, static_cast<int>(kProtocolRs232));
        FireEvent(g_ui.conn.protocol, EVENT_COMMIT);
        SetCtrlVal(g_ui.conn.serialDevice, device);
        SetCtrlVal(g_ui.conn.baudRate, baudIndex);
    }

    static void PressTryToConnect() { FireEvent(g_ui.conn.tryConnect, EVENT_COMMIT); }

    // Starts the simulator on TCP and connects to it through the page; the sensor is identified.
    void ConnectTcpThroughPage(const QStringList& faults = {}) {
        SimProcess::Options options;
        options.faults = faults;
        ASSERT_TRUE(sim.start(options));
        FillPageForTcp(sim.port());
        PressTryToConnect();
        ASSERT_EQ(link.state.tcpConnected, 1);
        ASSERT_EQ(Log(), QStringLiteral("TRY TO CONNECT!\n") + Firmware() + QStringLiteral("\n\n"));
        ASSERT_EQ(ConnectionButtonsDimmed(), kAllUsable);
    }
};
