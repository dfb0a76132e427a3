/*
 * Builds the two metric lists a colour sensor device publishes: its values from a data frame's
 * words, and the properties it gives once per birth from the sensor's facts.
 */
#include "SensorMetrics.h"

namespace sparkplug {

// The list order is the order the metrics appear in the payload; only deltaC is Int32, so its -1
// can travel.
std::vector<Metric> SensorValues(const DataFrame& frame) {
    const std::uint16_t* w = frame.words;
    const auto word = [](const char* name, std::uint16_t value) {
        return Metric::Integer(name, DataType::kUInt16, value);
    };
    return {word("red", w[kDwRed]),
            word("green", w[kDwGreen]),
            word("blue", w[kDwBlue]),
            word("x", w[kDwXs]),
            word("y", w[kDwYi]),
            word("int", w[kDwIntM]),
            Metric::Integer("deltaC", DataType::kInt32, frame.deltaC()),
            word("color", w[kDwColor]),
            word("group", w[kDwGroup]),
            word("trigger", w[kDwTrigger]),
            word("temp", w[kDwTemp])};
}

// Every property is UInt16 except the firmware, a String.
std::vector<Metric> SensorProperties(const SensorFacts& facts) {
    const auto word = [](const char* name, std::uint16_t value) {
        return Metric::Integer(name, DataType::kUInt16, value);
    };
    return {Metric::String("Properties/Firmware", facts.firmware),
            word("Parameters/CalcMode", facts.calcMode),
            word("Parameters/EvalMode", facts.evalMode), word("Parameters/Intlim", facts.intlim),
            word("Parameters/TriggerMode", facts.triggerMode)};
}

}  // namespace sparkplug
