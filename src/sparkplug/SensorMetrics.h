#pragma once
// A colour sensor as a Sparkplug device: the metrics of a data frame and those its birth adds.

#include <cstdint>
#include <string>
#include <vector>

#include "DataFrame.h"
#include "SparkplugPayload.h"

namespace sparkplug {

// What a birth tells besides the values: the firmware text and the parameter words that decide
// how the values read (X/Y/INT or s/i/M, what colour and delta C mean, the intensity below which
// nothing is detected, what the trigger word follows).
struct SensorFacts {
    std::string firmware;
    std::uint16_t calcMode = 0;
    std::uint16_t evalMode = 0;
    std::uint16_t intlim = 0;
    std::uint16_t triggerMode = 0;
};

// Words 0..10 of the frame under the names of the watcher's JSON keys: red, green, blue, x, y,
// int, color, group, trigger, temp as UInt16 and deltaC as Int32 (-1: no hit).
std::vector<Metric> SensorValues(const DataFrame& frame);

// "Properties/Firmware" (String) and "Parameters/CalcMode", "Parameters/EvalMode",
// "Parameters/Intlim", "Parameters/TriggerMode" (UInt16).
std::vector<Metric> SensorProperties(const SensorFacts& facts);

}  // namespace sparkplug
