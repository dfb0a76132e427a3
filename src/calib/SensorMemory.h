#pragma once
// Reading the sensor's EEPROM without leaving a trace: the EEPROM is only readable through the
// RAM (a load replaces both RAM parameter sets and the calibration values), so a read that is
// meant to look, not to change, takes a copy of the RAM first and puts it back after.

#include <array>

#include "CalibWire.h"
#include "ParameterBlock.h"

// What a load from the EEPROM overwrites: both parameter sets and the calibration values.
struct SensorRam {
    std::array<ParameterBlock, 2> sets;
    CalibValues calibration;
    bool operator==(const SensorRam&) const = default;
};

// Reads both RAM parameter sets and the calibration values. 1, or -1 (already reported).
int ReadSensorRam(Link& link, SensorRam& ram);

enum class EepromRead {
    kDone,            // the sets asked for are in, the RAM is as it was before
    kFailed,          // the reads failed (reported); the RAM is as it was or was put back
    kRamNotRestored,  // the RAM could not be put back: it now holds the EEPROM's values
};

// Loads the EEPROM into RAM and reads the sets marked in wanted into eeprom, then writes back
// what the load changed and reads it again to check. eepromCount gets the load's plausibility
// count (reported, as a GET from the EEPROM reports it).
EepromRead ReadEepromKeepingRam(Link& link, std::array<ParameterBlock, 2>& eeprom,
                                const std::array<bool, 2>& wanted, unsigned& eepromCount);
