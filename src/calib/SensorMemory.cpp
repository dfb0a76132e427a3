#include "SensorMemory.h"

#include "ParameterTransfer.h"

namespace {

// Writes back every part of before that differs from now, then reads the RAM again: 1 when it
// holds before exactly.
int PutBack(Link& link, const SensorRam& before, const SensorRam& now) {
    for (int set = 0; set < 2; ++set) {
        if (now.sets[set] != before.sets[set] &&
            WriteParameterBlock(link, before.sets[set], set, false) != 1) {
            return -1;
        }
    }
    if (now.calibration.factors != before.calibration.factors &&
        SendCalibrationWords(link, kCalibFactors, before.calibration.factors) != 1) {
        return -1;
    }
    if (now.calibration.offsets != before.calibration.offsets &&
        SendCalibrationWords(link, kCalibOffsets, before.calibration.offsets) != 1) {
        return -1;
    }
    if (now == before) return 1;
    SensorRam check;
    return ReadSensorRam(link, check) == 1 && check == before ? 1 : -1;
}

}  // namespace

int ReadSensorRam(Link& link, SensorRam& ram) {
    for (int set = 0; set < 2; ++set) {
        if (ReadParameterBlock(link, ram.sets[set], set, false) != 1) return -1;
    }
    return ReadCalibration(link, ram.calibration);
}

EepromRead ReadEepromKeepingRam(Link& link, std::array<ParameterBlock, 2>& eeprom,
                                const std::array<bool, 2>& wanted, unsigned& eepromCount) {
    eepromCount = 0;
    SensorRam before;
    if (ReadSensorRam(link, before) != 1) return EepromRead::kFailed;
    // After the load the RAM holds the EEPROM's sets: reading them both tells what to put back
    // and gives the sets asked for.
    SensorRam loaded;
    const bool read = ReadParameterBlock(link, loaded.sets[0], 0, true, &eepromCount) == 1 &&
                      ReadParameterBlock(link, loaded.sets[1], 1, false) == 1 &&
                      ReadCalibration(link, loaded.calibration) == 1;
    if (read) {
        for (int set = 0; set < 2; ++set) {
            if (wanted[set]) eeprom[set] = loaded.sets[set];
        }
    }
    // A failed read may have come after the load: put back whatever it may have changed.
    if (!read) {
        SensorRam now;
        if (ReadSensorRam(link, now) != 1 || PutBack(link, before, now) != 1)
            return EepromRead::kRamNotRestored;
        return EepromRead::kFailed;
    }
    return PutBack(link, before, loaded) == 1 ? EepromRead::kDone : EepromRead::kRamNotRestored;
}
