// The scan settings' descriptor rows: what each setting may hold, its default and its ring
// items, the one table the scope page and kolvex-cli scan both take their ranges from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScopeDescriptors.h"

namespace {

struct RowCase {
    std::uint16_t DodidSettings::*setting;
    const char* caption;
    ScanSettingKind kind;
    std::uint16_t min, max, defaultValue;
    std::vector<std::string> items;  // rings: "value label" in ring order
};

// The trigger modes and recorded signals with their labels, in the order the scope page lists
// them; the pre-trigger count is a number of the 128 samples; the level a value of the 12-bit
// blue line; one value every scan-rate scans needs a rate of at least 1.
const RowCase kRows[] = {
    {&DodidSettings::triggerMode,
     "TRIGGER MODE",
     ScanSettingKind::kRing,
     0,
     4,
     0,
     {"0 SINGLE SHOT", "1 RISING EDGE", "2 FALLING EDGE", "3 INTERNAL C-No.0", "4 EXTERNAL IN0"}},
    {&DodidSettings::recSignal,
     "RECORD SIGNAL",
     ScanSettingKind::kRing,
     0,
     1,
     0,
     {"0 RED GREEN BLUE", "1 X Y INT / s i M"}},
    {&DodidSettings::preTrigger, "PRE TRIGGER", ScanSettingKind::kNumeric, 0, 128, 0, {}},
    {&DodidSettings::triggerLevel, "TRIGGER LEVEL", ScanSettingKind::kNumeric, 0, 4095, 2000, {}},
    {&DodidSettings::scanRate, "SCAN RATE", ScanSettingKind::kNumeric, 1, 65535, 1, {}},
};

TEST(ScanSettingDescriptors, EachSettingHasItsRangeDefaultAndItems) {
    ASSERT_EQ(kScanSettingDescriptors.size(), std::size(kRows));
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const RowCase& c = kRows[i];
        SCOPED_TRACE(c.caption);
        const ScanSettingDescriptor& d = DescriptorOfScanSetting(c.setting);
        // The page lists the rows in this order; the lookup finds each setting's own row.
        EXPECT_EQ(&d, &kScanSettingDescriptors[i]);
        EXPECT_STREQ(d.caption, c.caption);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.min, c.min);
        EXPECT_EQ(d.max, c.max);
        EXPECT_EQ(d.defaultValue, c.defaultValue);
        std::vector<std::string> items;
        for (const ScanSettingItem& item : d.items)
            items.push_back(std::to_string(item.value) + " " + item.label);
        EXPECT_EQ(items, c.items);
        // Both ends are taken, one past either end is not.
        EXPECT_TRUE(d.Accepts(c.min));
        EXPECT_TRUE(d.Accepts(c.max));
        if (c.min > 0) {
            EXPECT_FALSE(d.Accepts(static_cast<std::uint16_t>(c.min - 1)));
        }
        if (c.max < 65535) {
            EXPECT_FALSE(d.Accepts(static_cast<std::uint16_t>(c.max + 1)));
        }
    }
}

TEST(ScanSettingDescriptors, DefaultsAndTheFirstRefusedSetting) {
    const DodidSettings defaults = DefaultDodidSettings();
    EXPECT_EQ(defaults.triggerMode, kTriggerSingleShot);
    EXPECT_EQ(defaults.recSignal, 0);
    EXPECT_EQ(defaults.preTrigger, 0);
    EXPECT_EQ(defaults.triggerLevel, 2000);
    EXPECT_EQ(defaults.scanRate, 1);
    EXPECT_EQ(RefusedScanSetting(defaults), nullptr);

    const struct {
        const char* name;
        std::uint16_t DodidSettings::*setting;
        std::uint16_t value;
    } refused[] = {
        {"level above the 12-bit line", &DodidSettings::triggerLevel, 5000},
        {"a trigger mode the ring lacks", &DodidSettings::triggerMode, 5},
        {"more samples before the trigger than the trace holds", &DodidSettings::preTrigger, 129},
        {"no scan rate", &DodidSettings::scanRate, 0},
        {"a signal the ring lacks", &DodidSettings::recSignal, 2},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        DodidSettings settings = defaults;
        settings.*c.setting = c.value;
        EXPECT_EQ(RefusedScanSetting(settings), &DescriptorOfScanSetting(c.setting));
    }
    // Two refused: the first in page order is named.
    DodidSettings two = defaults;
    two.scanRate = 0;
    two.triggerMode = 9;
    EXPECT_EQ(RefusedScanSetting(two), &DescriptorOfScanSetting(&DodidSettings::triggerMode));
}

}  // namespace
