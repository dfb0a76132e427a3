#pragma once
// The hardware initial file: a service snapshot of the connected sensor (program version,
// firmware text, the 256 hardware-information words, calibration factors, offsets and the
// whole parameter set) as an INI text. Works on a plain record; no widgets.

#include <QString>
#include <array>
#include <cstdint>
#include <string>

#include "IniText.h"
#include "ParameterBlock.h"

inline constexpr std::size_t kHardwareInfoWords = 256;
inline constexpr const char* kHardwareFileDefaultName = "HardwareInitialFile.ini";
inline constexpr const char* kHardwareFileType = "Hardware Initial File";

struct HardwareFileRecord {
    std::string firmwareVersion;  // as the sensor sent it; may be empty
    std::array<std::uint16_t, kHardwareInfoWords> hardwareInfo{};
    std::array<std::uint16_t, 3> factors{};  // RED, GREEN, BLUE
    std::array<std::uint16_t, 3> offsets{};  // RED, GREEN, BLUE
    ParameterBlock parameters;
};

// The 256 words as 1024 upper-case hex digits, four per word with leading zeros, no
// separators (0x00AB gives "00AB").
std::string HardwareInfoText(const std::array<std::uint16_t, kHardwareInfoWords>& words);

// Puts the whole file into an empty document: "GENERAL INFO", "HARDWARE INFO",
// "CALIBRATION FACTOR", "OFFSET", then the parameter sections as the parameter file has them.
void PutHardwareFile(IniText* ini, const HardwareFileRecord& record);

// Writes the file to path; 0, or the INI store's negative error. A failed write leaves a file
// already at path exactly as it was.
int WriteHardwareFile(const std::string& path, const HardwareFileRecord& record);

// The remembered location of the hardware initial file: the dialog starts there and stores
// the chosen path back; kept across runs by the panel settings file.
extern QString g_hardwareFilePath;
