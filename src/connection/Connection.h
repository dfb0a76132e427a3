#pragma once
// The connection page and the sequences behind it: protocol choice, IP address history,
// TRY TO CONNECT, the firmware version read, the baud-rate change, and the rule that the
// Accept, Change-baud-rate and Generate-hardware-file buttons are usable only after a
// successful firmware version and parameter read.

#include <QString>

struct LinkSettings;

class QWidget;

// Reads the page's settings (protocol, COM port, serial device, baud rate, IP address, port
// text) into settings, edited or not yet used.
void ReadConnectionPage(LinkSettings& settings);
// Reads the protocol selector into the link settings and shows that protocol's controls.
void ApplyProtocolVisibility();
// Puts the IP address field's text at the top of its history (at most 10, no duplicates).
void UpdateIpHistory();
// What the connection sequence does once the sensor has identified itself: the step after
// identification (the window reads the parameters into the controls), or nothing, so that
// what the window shows stays as it is.
enum class AfterIdentify { ReadParameters, KeepShown };

// Closes the serial port, opens the link from the page's settings and identifies the sensor.
void TryToConnect(AfterIdentify after = AfterIdentify::ReadParameters);
// Command 7, then (unless told to keep what is shown) the step after identification; undims
// the three buttons when both succeeded.
void ReadFirmwareVersion(AfterIdentify after = AfterIdentify::ReadParameters);
// Command 190 with the selected index, then reopens the port at the new rate and reconnects
// (reading the parameters, or keeping what is shown).
void ChangeBaudrate(AfterIdentify after = AfterIdentify::ReadParameters);

// Appends text as it stands to the connection log.
void AppendConnectionLog(const QString& text);
// Dims the Accept button, and when all is set also Change baud rate and Generate hardware file;
// what the last identification unlocked no longer holds until the next one.
void DimConnectionButtons(bool all);

// Presents every link failure on the connection page (status "TIMEOUT!", the log, the dimmed
// buttons, the page in front). Installed once at start-up.
void InstallLinkReportPresentation();

// Binds the connection page's callbacks.
void BindConnectionCallbacks();

// Work that belongs to other parts of the program, set where the program is wired together:
// the step after the sensor identified itself (the window reads the parameters), saving the
// panel settings (Accept), writing the hardware initial file, and the question TRY TO CONNECT
// asks first (go on and read the sensor over what the window shows, connect and keep what it
// shows, or do nothing). Any may stay unset.
enum class ConnectChoice { ReadParameters, KeepShown, StayDisconnected };
using ConnectionAction = void (*)();
using ConnectionQuestion = ConnectChoice (*)();
struct ConnectionActions {
    ConnectionAction afterIdentification = nullptr;
    ConnectionAction savePanelSettings = nullptr;
    ConnectionAction generateHardwareFile = nullptr;
    ConnectionQuestion mayReadOverShownWork = nullptr;
};
extern ConnectionActions g_connectionActions;
