/*
 * Reads and writes the panel settings file as an INI document. OpenSettings is shared by the two
 * loaders, and it only hands back a document whose header names it as a panel settings file.
 * LoadPanelSettings sets the four file-path globals to their defaults and then overrides them from
 * the file. It also restores the window, the sensor text, the IP history and the row colours.
 * LoadCommunicationSettings fills a LinkSettings, forces it into range and shows it on the
 * connection page. SavePanelSettings builds a new document from the current window, the globals
 * and the page, then writes it whole.
 */
#include "PanelSettings.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AppState.h"
#include "Application.h"
#include "CalibFile.h"
#include "Connection.h"
#include "Controls.h"
#include "FileText.h"
#include "HistoryCombo.h"
#include "IniFileHeader.h"
#include "IniText.h"
#include "Link.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterFile.h"
#include "Popups.h"
#include "RecorderFile.h"
#include "TableAttributes.h"
#include "TeachTableModel.h"

namespace {

// Section and key texts are matched exactly against files already on disk, so changing one makes
// older files look as if that key were missing.
constexpr const char* kInfo = "GENERAL INFO";
constexpr const char* kPosition = "PANEL POSITION";
constexpr const char* kDirectories = "DIRECTORIES";
constexpr const char* kIpAddresses = "IP ADDRESSES";
constexpr const char* kCommunication = "COMMUNICATION SETTINGS";

constexpr const char* kKeyPanelId = "PANEL ID:";
constexpr const char* kKeyFullscreen = "MAINPANEL FULLSCREEN";
constexpr const char* kKeyLeft = "MAINPANEL LEFT";
constexpr const char* kKeyTop = "MAINPANEL TOP";
constexpr const char* kKeyWidth = "MAINPANEL WIDTH";
constexpr const char* kKeyHeight = "MAINPANEL HEIGHT";
constexpr const char* kKeyParameterFile = "PARAMETER FILE";
constexpr const char* kKeyRecorderFile = "RECORDER FILE";
constexpr const char* kKeyHardwareFile = "HARDWARE INI FILE";
constexpr const char* kKeyAttributesFile = "TABLE ATTRIBUTES FILE";
constexpr const char* kKeyListItems = "LIST ITEMS";
constexpr const char* kKeyIpPrefix = "IP ADDR ";
constexpr const char* kKeyProtocol = "COMPROTOCOL";
constexpr const char* kKeyComPort = "COMPORT";
constexpr const char* kKeyBaudrate = "BAUDRATE";
constexpr const char* kKeyIpAddress = "IP ADRESS";
constexpr const char* kKeyPortNumber = "PORT NUMBER";
// Serial ports here are device paths as well as COM numbers; the device chosen is kept too.
constexpr const char* kKeySerialDevice = "SERIAL DEVICE";

constexpr const char* kParameterFileName = "Parameter.ini";

// The IP history is capped at ten entries both when read and when written.
constexpr int kIpHistoryMax = 10;
constexpr int kMaxBaudIndex = 4;  // 115200 baud
constexpr const char* kDefaultPortText = "10001";

// Window geometry used for each missing key once a window state is present.
constexpr int kDefaultLeft = 10;
constexpr int kDefaultTop = 40;

// Joins with '/': a projectDir of "/home/u/app" and "Parameter.ini" give
// "/home/u/app/Parameter.ini".
QString InProjectDir(const char* name) {
    return g_app.projectDir + QLatin1Char('/') + QLatin1String(name);
}

// Opens the settings file as a document when it exists and is a panel settings file; the
// caller disposes of it. nullptr otherwise (the file is then treated as missing). A file
// refused for its size is reported when reportRefusal is set: the settings are read twice
// at start-up, and the operator is told once.
IniText* OpenSettings(bool reportRefusal) {
    const QFileInfo info(g_app.panelSettingsPath);
    // An empty path, or a path that is a directory or missing, yields no document, so the callers
    // keep their defaults.
    if (g_app.panelSettingsPath.isEmpty() || !info.isFile()) return nullptr;
    IniText* ini = Ini_New(0);
    if (!ini) return nullptr;
    // Only the too-large result is handled here; any other read result goes on to the header
    // check.
    if (Ini_ReadFromFile(ini, g_app.panelSettingsPath.toUtf8().constData()) ==
        kIniErrFileTooLarge) {
        Ini_Dispose(ini);
        if (reportRefusal) {
            FileNotReadPopup(g_app.panelSettingsPath,
                             QString::fromLatin1(kIniFileTooLargeText) +
                                 QStringLiteral("\nThe program starts with its default settings "
                                                "and saves its own when it closes."));
        }
        return nullptr;
    }
    // A document whose header does not name the panel settings type is discarded like a missing
    // file.
    if (!CheckFileHeader(ini, kPanelSettingsFileType, "").typeMatches) {
        Ini_Dispose(ini);
        return nullptr;
    }
    return ini;
}

// The available geometry of every screen (the desktop without task bars and docks).
QList<QRect> AvailableScreenAreas() {
    // The screens keep QGuiApplication::screens() order, and UsableWindowGeometry accepts the
    // first one that qualifies.
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

// Window state and geometry; nothing when the state is missing.
void LoadWindowPosition(IniText* ini) {
    QWidget* window = g_ui.mainp;
    std::int32_t state = 0;
    // Without a window or without the state key, nothing is restored, even if the geometry keys
    // are present.
    if (!window || Ini_GetInt(ini, kPosition, kKeyFullscreen, &state) != 1) return;
    // A maximised state reads no geometry keys; the window keeps whatever normal geometry it
    // already has.
    if (state == kWindowStateMaximised) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    // Each missing geometry key keeps its own default, so a file with only a left value still
    // gives a full rectangle.
    std::int32_t left = kDefaultLeft;
    std::int32_t top = kDefaultTop;
    std::int32_t width = kMainWidth;
    std::int32_t height = kMainHeight;
    Ini_GetInt(ini, kPosition, kKeyLeft, &left);
    Ini_GetInt(ini, kPosition, kKeyTop, &top);
    Ini_GetInt(ini, kPosition, kKeyWidth, &width);
    Ini_GetInt(ini, kPosition, kKeyHeight, &height);
    // Bounds that keep the rectangle's arithmetic sound; the screen test does the rest.
    constexpr std::int32_t kCoordLimit = 1 << 20;
    // A stored width of -5 becomes 0, which makes the rectangle invalid, so UsableWindowGeometry
    // replaces it with the centred default.
    left = std::clamp(left, -kCoordLimit, kCoordLimit);
    top = std::clamp(top, -kCoordLimit, kCoordLimit);
    width = std::clamp(width, 0, kCoordLimit);
    height = std::clamp(height, 0, kCoordLimit);
    // The maximised, minimised and fullscreen flags are cleared first so that setGeometry applies
    // to a normal window.
    window->setWindowState(window->windowState() &
                           ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    window->setGeometry(UsableWindowGeometry(QRect(left, top, width, height)));
}

// A path from "DIRECTORIES", or fallback when the key is missing.
QString ReadPath(IniText* ini, const char* key, const QString& fallback) {
    // TextFromFile is given the buffer size, so it never reads past the 260 bytes.
    char buffer[260];
    if (Ini_GetStringIntoBuffer(ini, kDirectories, key, buffer, sizeof buffer) != 1)
        return fallback;
    return TextFromFile(buffer, sizeof buffer);
}

void LoadIpHistory(IniText* ini) {
    QComboBox* combo = g_ui.conn.ipAddress;
    std::int32_t count = 0;
    // With no count key the combo stays empty, because LoadPanelSettings cleared it before
    // calling.
    if (!combo || Ini_GetInt(ini, kIpAddresses, kKeyListItems, &count) != 1) return;
    // The count is capped at ten, and a negative count runs no loop. Keys are numbered from 1 ("IP
    // ADDR 1"), and a missing key is skipped without stopping the later ones.
    const int n = std::min(count, kIpHistoryMax);
    for (int i = 1; i <= n; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "%s%d", kKeyIpPrefix, i);
        char entry[1024];
        if (Ini_GetStringIntoBuffer(ini, kIpAddresses, key, entry, sizeof entry) == 1)
            Combo_InsertItem(combo, -1, TextFromFile(entry));
    }
}

// Each page's control is checked separately, because any of them may be absent; an empty text
// clears all four.
void ShowSensorId(const QString& text) {
    if (g_ui.conn.sensorId) SetCtrlVal(g_ui.conn.sensorId, text);
    if (g_ui.recorder.sensorId) SetCtrlVal(g_ui.recorder.sensorId, text);
    if (g_ui.colBig.sensorId) SetCtrlVal(g_ui.colBig.sensorId, text);
    if (g_ui.grpBig.sensorId) SetCtrlVal(g_ui.grpBig.sensorId, text);
}

void PutText(IniText* ini, const char* section, const char* key, const QString& text) {
    Ini_PutString(ini, section, key, text.toUtf8().constData());
}

}  // namespace

// Defaults are set before the file is opened, so a missing file or key leaves them in place.
void LoadPanelSettings() {
    g_parameterFilePath = InProjectDir(kParameterFileName);
    g_recordFilePath = DefaultRecordFilePath(g_app.projectDir);
    g_hardwareFilePath = InProjectDir(kHardwareFileDefaultName);
    g_tableAttributesPath = InProjectDir(kTableAttrDefaultName);

    ResetRowColourList();
    QString sensorId;
    // The history is emptied first so that loading again does not append a second copy of each
    // address.
    if (g_ui.conn.ipAddress) Combo_DeleteItems(g_ui.conn.ipAddress, 0, -1);

    // The document is disposed at the end of the block, after every section has been read from it.
    if (IniText* ini = OpenSettings(true)) {
        char id[100];
        Ini_GetStringIntoBuffer(ini, kInfo, kKeyPanelId, id, sizeof id);
        sensorId = TextFromFile(id, sizeof id);
        LoadWindowPosition(ini);
        g_parameterFilePath = ReadPath(ini, kKeyParameterFile, g_app.projectDir);
        g_recordFilePath = ReadPath(ini, kKeyRecorderFile, DefaultRecordFilePath(g_app.projectDir));
        g_hardwareFilePath = ReadPath(ini, kKeyHardwareFile, g_app.projectDir);
        g_tableAttributesPath = ReadPath(ini, kKeyAttributesFile, g_app.projectDir);
        LoadIpHistory(ini);
        ReadTableAttributeSections(ini, false);
        Ini_Dispose(ini);
    }

    // Controls are filled after the file is closed, from the globals, so they show the defaults
    // when there was no file.
    if (g_ui.recorder.filePath) SetCtrlVal(g_ui.recorder.filePath, g_recordFilePath);
    ShowSensorId(sensorId);
    ShowRowColours();
    ShowTeachTableColours();  // the value cells of rows 3..63 rest on grey
}

// Defaults come from a default-built LinkSettings. For example, a port text of " 8080 " is trimmed
// and kept, while "0", "70000" or "abc" is replaced by the default port text.
void KeepLinkSettingsInRange(LinkSettings& settings, int maxComPort) {
    const LinkSettings defaults;
    if (settings.protocol != kProtocolRs232 && settings.protocol != kProtocolTcp)
        settings.protocol = defaults.protocol;
    if (settings.comPort < 1 || settings.comPort > maxComPort) settings.comPort = defaults.comPort;
    if (settings.baudIndex < 0 || settings.baudIndex > kMaxBaudIndex)
        settings.baudIndex = defaults.baudIndex;
    bool ok = false;
    const int port = QByteArray(settings.portText).trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        std::snprintf(settings.portText, sizeof settings.portText, "%s", defaults.portText);
}

// For example, a saved 1920x1080 window at (0,0) on an area of 1920x1040 is too tall. It is
// replaced by the default size, capped to the primary area and centred there.
QRect UsableWindowGeometry(const QRect& saved, const QList<QRect>& screens, const QRect& primary) {
    for (const QRect& area : screens) {
        // On a screen, and no larger than it: the title bar and the window's edges can be
        // reached there.
        if (saved.isValid() && saved.intersects(area) && saved.width() <= area.width() &&
            saved.height() <= area.height())
            return saved;
    }
    // qMin keeps the fallback inside the primary area on screens smaller than the default window.
    QRect fallback(0, 0, qMin(kMainWidth, primary.width()), qMin(kMainHeight, primary.height()));
    fallback.moveCenter(primary.center());
    return fallback;
}

QRect UsableWindowGeometry(const QRect& saved) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen the saved rectangle is returned unchanged.
    if (!primary) return saved;
    return UsableWindowGeometry(saved, AvailableScreenAreas(), primary->availableGeometry());
}

void LoadCommunicationSettings(LinkSettings& settings) {
    // The reset comes first, so a missing or refused file leaves exactly the LinkSettings
    // defaults.
    settings = LinkSettings{};
    if (IniText* ini = OpenSettings(false)) {
        std::int32_t value = 0;
        // A value that does not fit its field is as bad as one out of range: -1 stands for
        // both until the range check below.
        auto narrow = [](std::int32_t v) { return v < -1 || v > 32767 ? -1 : v; };
        if (Ini_GetInt(ini, kCommunication, kKeyProtocol, &value) == 1)
            settings.protocol = static_cast<std::int16_t>(narrow(value));
        if (Ini_GetInt(ini, kCommunication, kKeyComPort, &value) == 1)
            settings.comPort = static_cast<std::uint16_t>(value < 1 || value > 65535 ? 0 : value);
        if (Ini_GetInt(ini, kCommunication, kKeyBaudrate, &value) == 1)
            settings.baudIndex = static_cast<std::int16_t>(narrow(value));
        Ini_GetStringIntoBuffer(ini, kCommunication, kKeyIpAddress, settings.ipAddress,
                                sizeof settings.ipAddress);
        // A missing port key gives "10001", which still passes through the range check below.
        if (Ini_GetStringIntoBuffer(ini, kCommunication, kKeyPortNumber, settings.portText,
                                    sizeof settings.portText) != 1)
            std::snprintf(settings.portText, sizeof settings.portText, "%s", kDefaultPortText);
        char device[260];
        if (Ini_GetStringIntoBuffer(ini, kCommunication, kKeySerialDevice, device, sizeof device) ==
            1)
            settings.serialDevice = TextFromFile(device);
        Ini_Dispose(ini);
    }

    // The COM port limit is the spin box's maximum when the page exists, otherwise 256.
    KeepLinkSettingsInRange(settings, g_ui.conn.comPort ? g_ui.conn.comPort->maximum() : 256);

    const ConnectionPageUi& c = g_ui.conn;
    // Only controls that exist on the page are set.
    if (c.protocol) SetCtrlVal(c.protocol, static_cast<int>(settings.protocol));
    if (c.comPort) SetCtrlVal(c.comPort, static_cast<int>(settings.comPort));
    if (c.baudRate) SetCtrlVal(c.baudRate, static_cast<int>(settings.baudIndex));
    if (c.ipAddress) Combo_SetText(c.ipAddress, TextFromFile(settings.ipAddress));
    if (c.portNumber) SetCtrlVal(c.portNumber, TextFromFile(settings.portText));
    if (c.serialDevice) SetCtrlVal(c.serialDevice, settings.serialDevice);
}

// The document starts empty, so anything this function does not write is dropped from the file
// when it is replaced.
void SavePanelSettings(LinkSettings& settings) {
    const QString sensorId = g_ui.conn.sensorId ? GetCtrlValText(g_ui.conn.sensorId) : QString();
    IniText* ini = Ini_New(0);
    if (!ini) return;

    PutFileHeader(ini, kPanelSettingsFileType, kProgramTitle);
    PutText(ini, kInfo, kKeyPanelId, sensorId);

    if (QWidget* window = g_ui.mainp) {
        const Qt::WindowStates state = window->windowState();
        int stateValue = kWindowStateNormal;
        // When both flags are set, maximised wins over minimised.
        if (state & Qt::WindowMaximized)
            stateValue = kWindowStateMaximised;
        else if (state & Qt::WindowMinimized)
            stateValue = kWindowStateMinimised;
        // The geometry to come back to: a maximised or minimised window keeps its normal one.
        const QRect r = stateValue == kWindowStateNormal || window->normalGeometry().isEmpty()
                            ? window->geometry()
                            : window->normalGeometry();
        Ini_PutInt(ini, kPosition, kKeyFullscreen, stateValue);
        Ini_PutInt(ini, kPosition, kKeyLeft, r.left());
        Ini_PutInt(ini, kPosition, kKeyTop, r.top());
        Ini_PutInt(ini, kPosition, kKeyWidth, r.width());
        Ini_PutInt(ini, kPosition, kKeyHeight, r.height());
    }

    PutText(ini, kDirectories, kKeyParameterFile, g_parameterFilePath);
    PutText(ini, kDirectories, kKeyRecorderFile, g_recordFilePath);
    PutText(ini, kDirectories, kKeyHardwareFile, g_hardwareFilePath);
    PutText(ini, kDirectories, kKeyAttributesFile, g_tableAttributesPath);

    // Only the first ten combo items are kept, in their list order, numbered from 1.
    const int n =
        g_ui.conn.ipAddress ? std::min(Combo_GetItemCount(g_ui.conn.ipAddress), kIpHistoryMax) : 0;
    Ini_PutInt(ini, kIpAddresses, kKeyListItems, n);
    for (int i = 0; i < n; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "%s%d", kKeyIpPrefix, i + 1);
        PutText(ini, kIpAddresses, key, Combo_GetItemText(g_ui.conn.ipAddress, i));
    }

    // The communication values written are those in settings after ReadConnectionPage has filled
    // it, so the caller's settings change too.
    ReadConnectionPage(settings);
    Ini_PutInt(ini, kCommunication, kKeyProtocol, settings.protocol);
    Ini_PutInt(ini, kCommunication, kKeyComPort, settings.comPort);
    Ini_PutInt(ini, kCommunication, kKeyBaudrate, settings.baudIndex);
    // The IP address and port text go out as their raw bytes; the other texts go through PutText
    // as UTF-8.
    Ini_PutString(ini, kCommunication, kKeyIpAddress, settings.ipAddress);
    Ini_PutString(ini, kCommunication, kKeyPortNumber, settings.portText);
    PutText(ini, kCommunication, kKeySerialDevice, settings.serialDevice);

    WriteTableAttributeSections(ini);

    const int written =
        Ini_WriteToFile(ini, QFile::encodeName(g_app.panelSettingsPath).constData());
    Ini_Dispose(ini);
    // The store replaces the file whole or not at all; a failure keeps the old settings, and
    // the operator must know that this run's ones are lost.
    if (written < 0) FileNotSavedPopup(g_app.panelSettingsPath);
}
