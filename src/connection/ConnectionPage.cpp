/*
 * Runs the connection page: it reads the page's controls into the link settings, switches between
 * the serial and TCP controls, keeps the IP history, and drives TRY TO CONNECT and the baud-rate
 * change through OpenLink, IdentifySensor and the optional follow-up action. Two flags in g_app,
 * sensorIdentified and settingsInUse, are set only after a successful identification and are
 * cleared again by control changes, together with the dimming of the Accept, Change-baud-rate and
 * Generate-hardware-file buttons. Link failures reach the page through a report sink that is
 * installed once. BindConnectionCallbacks ties each control to its help text and callback.
 */
#include "Connection.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextCursor>
#include <cstdlib>
#include <cstring>

#include "AppState.h"
#include "Binders.h"
#include "ConnectionSequence.h"
#include "Controls.h"
#include "Events.h"
#include "HistoryCombo.h"
#include "Link.h"
#include "Panels.h"
#include "Request.h"
#include "Wait.h"

// Filled in where the program is wired together. A member left null is skipped here through
// RunAction or a null check, and a missing question counts as ReadParameters.
ConnectionActions g_connectionActions;

namespace {

constexpr int kIpHistoryMax = 10;

const QString kTryToConnect = QStringLiteral("TRY TO CONNECT!");

// Copies at most size - 1 bytes and always writes the terminator, so size must be at least 1. With
// a 16-byte buffer and a 20-byte text, 15 bytes are kept and byte 15 becomes the terminator.
void CopyText(char* target, std::size_t size, const QByteArray& text) {
    const std::size_t n = std::min<std::size_t>(size - 1, static_cast<std::size_t>(text.size()));
    std::memcpy(target, text.constData(), n);
    target[n] = '\0';
}

// Every link failure shows "TIMEOUT!" in the status field whatever the message says. It also adds
// the message and a blank line to the log, dims all three buttons with both flags cleared, and
// brings the connection page to the front.
void PresentLinkError(const char* message) {
    SetCtrlVal(g_ui.data.status, QStringLiteral("TIMEOUT!"));
    AppendConnectionLog(QString::fromLocal8Bit(message));
    AppendConnectionLog(QStringLiteral("\n\n"));
    DimConnectionButtons(true);
    SetActiveTabPage(g_ui.main.tab, kPageConnection);
}

}  // namespace

void ReadConnectionPage(LinkSettings& settings) {
    const ConnectionPageUi& c = g_ui.conn;
    // Without the panels, the settings are left exactly as they were.
    if (!c.protocol) return;  // panels not loaded
    settings.protocol = static_cast<std::int16_t>(GetCtrlValInt(c.protocol));
    settings.comPort = static_cast<std::uint16_t>(GetCtrlValInt(c.comPort));
    settings.baudIndex = static_cast<std::int16_t>(GetCtrlValInt(c.baudRate));
    settings.serialDevice = c.serialDevice ? c.serialDevice->currentText().trimmed() : QString();
    // Text longer than the fixed buffers is cut by CopyText, not rejected.
    CopyText(settings.ipAddress, sizeof settings.ipAddress,
             Combo_GetText(c.ipAddress).toLocal8Bit());
    CopyText(settings.portText, sizeof settings.portText,
             GetCtrlValText(c.portNumber).toLocal8Bit());
}

void AppendConnectionLog(const QString& text) {
    QPlainTextEdit* log = g_ui.conn.log;
    if (!log) return;
    // A cursor of its own puts the text at the document's end, wherever the operator left the
    // widget's cursor or selection. The widget's cursor is then moved to the end so the newest
    // line scrolls into view.
    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    log->moveCursor(QTextCursor::End);
    log->ensureCursorVisible();
}

void DimConnectionButtons(bool all) {
    // settingsInUse is always cleared. sensorIdentified and the other two buttons are cleared and
    // dimmed only when all is set.
    g_app.settingsInUse = 0;
    SetCtrlDimmed(g_ui.conn.accept, true);
    if (!all) return;
    g_app.sensorIdentified = 0;
    SetCtrlDimmed(g_ui.conn.changeBaud, true);
    SetCtrlDimmed(g_ui.conn.genHwFile, true);
}

void InstallLinkReportPresentation() {
    // Routes every failure the link reports to PresentLinkError.
    SetLinkReportSink(*g_app.link, &PresentLinkError);
}

// The device list offers the ports the system has as the serial settings come into view (an
// adapter plugged in since then shows up the next time). What was typed or chosen stays.
void ListSerialPorts() {
#ifdef Q_OS_WIN
    // Built only on Windows; on other systems this function does nothing.
    QComboBox* combo = g_ui.conn.serialDevice;
    if (!combo) return;
    const QString current = combo->currentText();
    // Signals are blocked while the list is cleared and refilled, so the combo reports no
    // intermediate text. setEditText then restores what the operator had typed or chosen.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(AvailableSerialPorts());
    combo->setEditText(current);
#endif
}

void ApplyProtocolVisibility() {
    const ConnectionPageUi& c = g_ui.conn;
    const int protocol = GetCtrlValInt(c.protocol);
    // The value is stored even when it is neither serial nor TCP, but in that case the controls'
    // visibility is left as it was.
    g_app.link->settings.protocol = static_cast<std::int16_t>(protocol);
    if (protocol != kProtocolRs232 && protocol != kProtocolTcp) return;
    const bool serial = protocol == kProtocolRs232;
    if (serial) ListSerialPorts();
    SetCtrlVisible(c.comPort, serial);
    if (c.serialDevice) SetCtrlVisible(c.serialDevice, serial);
    SetCtrlVisible(c.baudRate, serial);
    SetCtrlVisible(c.changeBaud, serial);
    SetCtrlVisible(c.ipAddress, !serial);
    SetCtrlVisible(c.portNumber, !serial);
}

void UpdateIpHistory() {
    QComboBox* combo = g_ui.conn.ipAddress;
    const QString text = Combo_GetText(combo);
    CopyText(g_app.link->settings.ipAddress, sizeof g_app.link->settings.ipAddress,
             text.toLocal8Bit());
    // Moves the entry to the front without duplicates: a history a, b, c with b entered becomes b,
    // a, c. An eleventh entry drops the item past index 9.
    const int existing = Combo_FindItem(combo, text);
    if (existing >= 0) Combo_DeleteItems(combo, existing, 1);
    Combo_InsertItem(combo, 0, text);
    const int count = Combo_GetItemCount(combo);
    if (count > kIpHistoryMax) Combo_DeleteItems(combo, kIpHistoryMax, count - kIpHistoryMax);
    // Inserting and deleting items can change the edit text, so the entered text is put back.
    Combo_SetText(combo, text);
}

void TryToConnect(AfterIdentify after) {
    // A new attempt: until the sensor answers, nothing of the last one holds.
    g_app.sensorIdentified = 0;
    g_app.settingsInUse = 0;
    // Closed whatever the protocol, before the settings are read again from the page.
    CloseComPort(*g_app.link);
    SetCtrlVal(g_ui.data.status, kTryToConnect);
    AppendConnectionLog(kTryToConnect + QStringLiteral("\n"));
    ReadConnectionPage(g_app.link->settings);
    // Lets the status and log text show before the open, which can take a while.
    ProcessSystemEvents();

    SetCtrlVal(g_ui.data.comPort, static_cast<int>(g_app.link->settings.comPort));
    SetCtrlVal(g_ui.data.ipAddress, QString::fromLocal8Bit(g_app.link->settings.ipAddress));
    // The port text is turned into a number here, not in ReadConnectionPage; text that is not a
    // number gives 0 from atoi.
    g_app.link->settings.tcpPort = std::atoi(g_app.link->settings.portText);

    const bool tcp = g_app.link->settings.protocol == kProtocolTcp;
    SetCtrlVisible(g_ui.data.comPort, !tcp);
    SetCtrlVisible(g_ui.data.ipAddress, tcp);
    // Identification and everything after it run only when the open succeeded; a failed open has
    // already been reported.
    if (OpenLink(*g_app.link) == 1) ReadFirmwareVersion(after);
}

void ReadFirmwareVersion(AfterIdentify after) {
    // On failure nothing on the page changes here; the failure has already gone through the report
    // sink.
    if (IdentifySensor(*g_app.link) != 1) return;
    const QString shown = QString::fromLatin1(g_app.link->state.messageText);
    SetCtrlVal(g_ui.data.status, shown);
    g_ui.data.status->setCursorPosition(0);  // a text longer than the field shows its start
    AppendConnectionLog(shown + QStringLiteral("\n\n"));

    // linkOk is set before the follow-up step and tested after it, so the three buttons unlock
    // only if that step left it at 1. With KeepShown or no action set, it is tested unchanged.
    g_app.link->state.linkOk = 1;
    if (after == AfterIdentify::ReadParameters && g_connectionActions.afterIdentification)
        g_connectionActions.afterIdentification();
    if (g_app.link->state.linkOk == 1) {
        g_app.sensorIdentified = 1;
        g_app.settingsInUse = 1;
        ShowConnectionButtonsForLink();
    }
}

void ChangeBaudrate(AfterIdentify after) {
    const int newIndex = GetCtrlValInt(g_ui.conn.baudRate);
    g_app.link->settings.baudIndex = static_cast<std::int16_t>(newIndex);
    AppendConnectionLog(QStringLiteral("TRY TO CHANGE BAUDRATE!\n"));

    // A refusal (an error reply) has been reported; the port stays at the old rate.
    if (RequestBaudrateChange(*g_app.link, newIndex) != 1) return;
    AppendConnectionLog(QStringLiteral("SUCCESS!\n"));

    // Reopens at the stored new rate; TryToConnect then identifies the sensor at that rate.
    OpenComPort(*g_app.link);
    // Set to 1 here so the attention line below depends only on what the reconnect leaves in
    // linkOk.
    g_app.link->state.linkOk = 1;
    TryToConnect(after);
    if (g_app.link->state.linkOk == 1)
        AppendConnectionLog(
            QStringLiteral("ATTENTION!!!   CONFIRM NEW BAUDRATE WITH EEPROM AND SEND!\n\n"));
}

namespace {

void RunAction(ConnectionAction action) {
    if (action) action();
}

void ChangeProtocol() {
    ApplyProtocolVisibility();
    DimConnectionButtons(true);
}

// Another port or another sensor: what the last identification unlocked no longer holds.
void DimAllConnectionButtons() {
    DimConnectionButtons(true);
}

// The same sensor at another address or rate: only Accept waits for a new identification.
void DimAcceptButton() {
    DimConnectionButtons(false);
}

void ChangeIpAddress() {
    DimConnectionButtons(false);
    UpdateIpHistory();
}

ConnectChoice AskBeforeReadingOverShownWork() {
    return g_connectionActions.mayReadOverShownWork ? g_connectionActions.mayReadOverShownWork()
                                                    : ConnectChoice::ReadParameters;
}

// The buttons are dimmed only after the question, so a cancel leaves them as they were.
void TryToConnectFromPage() {
    // Connecting reads the sensor's parameters over the controls: the operator may keep
    // changes not yet sent instead, connected or not.
    switch (AskBeforeReadingOverShownWork()) {
        case ConnectChoice::ReadParameters:
            RunWithButtonsDimmed([] { TryToConnect(AfterIdentify::ReadParameters); });
            break;
        case ConnectChoice::KeepShown:
            RunWithButtonsDimmed([] { TryToConnect(AfterIdentify::KeepShown); });
            break;
        case ConnectChoice::StayDisconnected:
            break;
    }
}

void AcceptSettings() {
    RunAction(g_connectionActions.savePanelSettings);
    SetActiveTabPage(g_ui.main.tab, kPageParameters);
}

void ChangeBaudrateFromPage() {
    // The reconnect at the new rate reads the parameters over the controls, as TRY TO CONNECT
    // does: the same question first; a cancel leaves the rate and the buttons as they are.
    const ConnectChoice choice = AskBeforeReadingOverShownWork();
    if (choice == ConnectChoice::StayDisconnected) return;
    // All three are dimmed before the request and stay dimmed until a later identification unlocks
    // them, even when the sensor refuses the rate.
    DimConnectionButtons(true);
    ChangeBaudrate(choice == ConnectChoice::KeepShown ? AfterIdentify::KeepShown
                                                      : AfterIdentify::ReadParameters);
}

void GenerateHardwareFileFromPage() {
    RunAction(g_connectionActions.generateHardwareFile);
}

}  // namespace

// The baud-rate change and the hardware file run wrapped with the buttons dimmed. TRY TO CONNECT
// dims them itself, after its question.
void BindConnectionCallbacks() {
    const ConnectionPageUi& c = g_ui.conn;
    BindPage(
        g_ui.main.pages[kPageConnection],
        {
            CommandRow(c.protocol, "Select RS232 or TCP/IP Interface. ", &ChangeProtocol),
            CommandRow({c.comPort, c.serialDevice}, "Select a serial COM-PORT.",
                       &DimAllConnectionButtons),
            CommandRow(c.baudRate,
                       "Select the Baudrate for data transfer. \n\nAttention! Sensor and user "
                       "surface \nmust work with the same Baudrate. ",
                       &DimAcceptButton),
            CommandRow(c.ipAddress, "Select a Server by name or IP address.", &ChangeIpAddress),
            CommandRow(c.portNumber, "Select a port number.", &DimAcceptButton),
            CommandRow(c.tryConnect, "Try to connect sensor.", &TryToConnectFromPage),
            CommandRow(c.accept, "Accept settings for communication \nand switch to parapanel. ",
                       &AcceptSettings),
            CommandRow(
                c.changeBaud,
                "Save selected Baudrate to sensor. \n\nConfirm new baudrate with EEPROM and SEND.",
                WithButtonsDimmed<&ChangeBaudrateFromPage>),
            CommandRow(c.genHwFile,
                       "Save Hardware Initial File to disk. \nSend this file to your supplier for "
                       "assistance.",
                       WithButtonsDimmed<&GenerateHardwareFileFromPage>),
        });
}
