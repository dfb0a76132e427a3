#pragma once
// The panel settings file "PanelSettings.cfg" in the program's directory: the main window's
// state and geometry, the sensor identification text, the remembered file locations, the IP
// address history, the communication settings and the table attributes of the teach rows.
// Read twice at start-up, written when the main panel closes and on Accept. No failure is
// ever reported: a missing file, a file of another type or a missing key gives the defaults.

#include <QString>

inline constexpr const char* kPanelSettingsFileName = "PanelSettings.cfg";
inline constexpr const char* kPanelSettingsFileType = "Panel Settings";

// Window state values as stored: 2 is maximised; 1 minimised and 0 normal are what this
// program writes for the others, and every value but 2 restores the stored geometry.
inline constexpr int kWindowStateNormal = 0;
inline constexpr int kWindowStateMinimised = 1;
inline constexpr int kWindowStateMaximised = 2;

// The record file (opened directly for writing). Kept across runs here, with the parameter
// file path (g_parameterFilePath), the hardware initial file path (g_hardwareFilePath) and the
// table-attributes file path (g_tableAttributesPath).
extern QString g_recordFilePath;

// Window, sensor identification, file paths, IP history and row colours; then the row
// colours into the four tables and the light grey of the unused value cells.
void LoadPanelSettings();
// The link settings and the connection page's five settings (and the serial device).
void LoadCommunicationSettings();
// Writes every setting, taking the communication settings from the connection page.
void SavePanelSettings();
