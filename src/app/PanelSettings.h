#pragma once
// The panel settings file "PanelSettings.cfg" in the program's directory: the main window's
// state and geometry, the sensor identification text, the remembered file locations, the IP
// address history, the communication settings and the table attributes of the teach rows.
// Read twice at start-up, written when the main panel closes and on Accept. No failure is
// ever reported: a missing file, a file of another type or a missing key gives the defaults.

#include <QList>
#include <QRect>
#include <QString>

inline constexpr const char* kPanelSettingsFileName = "PanelSettings.cfg";
inline constexpr const char* kPanelSettingsFileType = "Panel Settings";

// Window state values as stored: 2 is maximised; 1 minimised and 0 normal are what this
// program writes for the others, and every value but 2 restores the stored geometry.
inline constexpr int kWindowStateNormal = 0;
inline constexpr int kWindowStateMinimised = 1;
inline constexpr int kWindowStateMaximised = 2;

// The file paths kept across runs here live with their subsystems: the parameter file
// (g_parameterFilePath), the record file (g_recordFilePath), the hardware initial file
// (g_hardwareFilePath) and the table attributes (g_tableAttributesPath).

struct LinkSettings;

// Window, sensor identification, file paths, IP history and row colours; then the row
// colours into the four tables and the light grey of the unused value cells.
void LoadPanelSettings();
// The link settings and the connection page's five settings (and the serial device).
void LoadCommunicationSettings(LinkSettings& settings);
// Writes every setting, taking the communication settings from the connection page.
void SavePanelSettings(LinkSettings& settings);

// Replaces each communication setting that no control of the connection page can show by its
// default: a protocol other than RS-232 (0) and TCP (1), a COM port outside 1..maxComPort, a
// baud-rate index outside 0..4, a port number text that is not a number 1..65535.
void KeepLinkSettingsInRange(LinkSettings& settings, int maxComPort);

// The window rectangle to use for a saved one: the saved rectangle when it lies at least partly
// on one of the screens' available areas and is no larger than that area; otherwise the
// default size (or the primary area, if smaller) centred on the primary screen's area.
QRect UsableWindowGeometry(const QRect& saved, const QList<QRect>& screens, const QRect& primary);
// The same for the screens this program runs on.
QRect UsableWindowGeometry(const QRect& saved);
