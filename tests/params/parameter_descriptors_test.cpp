// The program's parameter descriptors against the simulated sensor's own plausibility table:
// the sensor is modelled apart from the program, so this is where the two are held together.

#include <gtest/gtest.h>

#include "ParameterDescriptors.h"
#include "SensorParams.h"

namespace {

// What the window offers for a general word is what the sensor keeps: the same range and
// default, every value of the range selectable (rings included) and nothing beyond it.
TEST(ParameterDescriptors, GeneralWordsAgreeWithTheSensorsPlausibilityTable) {
    for (const WordDescriptor& d : kGeneralDescriptors) {
        SCOPED_TRACE(d.key);
        const WordRange& sensor = kGeneralRanges[d.word];
        EXPECT_EQ(d.min, sensor.min);
        EXPECT_EQ(d.max, sensor.max);
        EXPECT_EQ(d.defaultValue, sensor.defaultValue);
        for (unsigned v = sensor.min; v <= sensor.max; ++v)
            EXPECT_TRUE(d.Accepts(static_cast<std::uint16_t>(v))) << v;
        if (sensor.max < 65535) {
            EXPECT_FALSE(d.Accepts(static_cast<std::uint16_t>(sensor.max + 1)));
        }
        if (sensor.min > 0) {
            EXPECT_FALSE(d.Accepts(static_cast<std::uint16_t>(sensor.min - 1)));
        }
    }
}

// A teach cell holds any 16-bit value (which group suits the output mode is a rule of its own):
// everything the sensor accepts can be typed, and both start from the same defaults.
TEST(ParameterDescriptors, TeachColumnsHoldWhatTheSensorAccepts) {
    for (const ColumnDescriptor& column : kTeachColumns) {
        SCOPED_TRACE(column.key);
        const WordRange& sensor = kRowRanges[column.rowWord];
        EXPECT_LE(column.min, sensor.min);
        EXPECT_GE(column.max, sensor.max);
        EXPECT_EQ(column.defaultValue, sensor.defaultValue);
    }
}

}  // namespace
