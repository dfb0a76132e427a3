#pragma once
// Command codes of the sensor protocol (byte 1 of a request header).

#include <cstdint>

inline constexpr std::uint8_t kCmdWriteParameters = 1;  // a parameter part into RAM
inline constexpr std::uint8_t kCmdReadParameters = 2;   // a parameter part from RAM
inline constexpr std::uint8_t kCmdStoreEeprom = 3;      // RAM to EEPROM
inline constexpr std::uint8_t kCmdLoadEeprom = 4;       // EEPROM to RAM
inline constexpr std::uint8_t kCmdFirmwareVersion = 7;
inline constexpr std::uint8_t kCmdDataFrame = 8;
inline constexpr std::uint8_t kCmdTriggeredOutput = 30;   // parameter 1 on, 0 off
inline constexpr std::uint8_t kCmdDetectOffsets = 100;    // parameter 1: the sensor measures them
inline constexpr std::uint8_t kCmdSendCalibration = 101;  // parameter 0 factors, 1 offsets
inline constexpr std::uint8_t kCmdReadCalibration = 102;  // factors, then offsets
inline constexpr std::uint8_t kCmdSelfCalibration = 103;  // the sensor proposes factors
inline constexpr std::uint8_t kCmdCycleTime = 105;
inline constexpr std::uint8_t kCmdScope = 110;  // parameter 1 start a scan, 0 break
inline constexpr std::uint8_t kCmdChangeBaudrate = 190;
inline constexpr std::uint8_t kCmdHardwareInfo = 194;
