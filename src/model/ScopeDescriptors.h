#pragma once
// What each scan setting may hold, in one table: the caption of its control, the kind of
// control, its range, its default and, for a ring, the items the ring lists. The scope page's
// controls are built from it and kolvex-cli scan checks its options against it, so a value the
// window cannot hold is refused from scripts too. Standard library only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ScopeMath.h"

enum class ScanSettingKind : std::uint8_t {
    kRing,     // one of a list of values
    kNumeric,  // a number between min and max
};

struct ScanSettingItem {
    const char* label;
    std::uint16_t value;
};

struct ScanSettingDescriptor {
    std::uint16_t DodidSettings::*setting;  // the word of the scan it sets
    const char* caption;  // the control's caption; the printed report names the setting by it
    ScanSettingKind kind;
    std::uint16_t min;
    std::uint16_t max;
    std::uint16_t defaultValue;
    std::span<const ScanSettingItem> items;  // rings: the items in the order the ring lists them

    // Whether the setting's control can hold value.
    constexpr bool Accepts(std::uint16_t value) const {
        if (kind != ScanSettingKind::kRing) return value >= min && value <= max;
        for (const ScanSettingItem& item : items) {
            if (item.value == value) return true;
        }
        return false;
    }
};

namespace scan_setting_items {
inline constexpr ScanSettingItem kTriggerMode[] = {{"SINGLE SHOT", kTriggerSingleShot},
                                                   {"RISING EDGE", kTriggerRisingEdge},
                                                   {"FALLING EDGE", kTriggerFallingEdge},
                                                   {"INTERNAL C-No.0", kTriggerColour0},
                                                   {"EXTERNAL IN0", kTriggerIn0}};
inline constexpr ScanSettingItem kRecSignal[] = {{"RED GREEN BLUE", 0}, {"X Y INT / s i M", 1}};
}  // namespace scan_setting_items

// The five settings in the order the scope page lists them. The trigger level is a value of
// the 12-bit blue line; the pre-trigger count is a number of the trace's 128 samples; the
// sensor records one value every scan-rate scans, so 0 is no rate.
inline constexpr std::array<ScanSettingDescriptor, 5> kScanSettingDescriptors = {{
    {&DodidSettings::triggerMode, "TRIGGER MODE", ScanSettingKind::kRing, kTriggerSingleShot,
     kTriggerIn0, kTriggerSingleShot, scan_setting_items::kTriggerMode},
    {&DodidSettings::recSignal, "RECORD SIGNAL", ScanSettingKind::kRing, 0, 1, 0,
     scan_setting_items::kRecSignal},
    {&DodidSettings::preTrigger, "PRE TRIGGER", ScanSettingKind::kNumeric, 0, kTraceSamples, 0, {}},
    {&DodidSettings::triggerLevel, "TRIGGER LEVEL", ScanSettingKind::kNumeric, 0, 4095, 2000, {}},
    {&DodidSettings::scanRate, "SCAN RATE", ScanSettingKind::kNumeric, 1, 65535, 1, {}},
}};

// The descriptor of one setting (&DodidSettings::triggerLevel).
constexpr const ScanSettingDescriptor& DescriptorOfScanSetting(
    std::uint16_t DodidSettings::*setting) {
    for (const ScanSettingDescriptor& d : kScanSettingDescriptors) {
        if (d.setting == setting) return d;
    }
    return kScanSettingDescriptors[0];
}

// Every setting at its descriptor's default: what the scope page shows at start.
constexpr DodidSettings DefaultDodidSettings() {
    DodidSettings settings;
    for (const ScanSettingDescriptor& d : kScanSettingDescriptors)
        settings.*d.setting = d.defaultValue;
    return settings;
}

// The first setting whose value its control could not hold, or nullptr when all fit.
constexpr const ScanSettingDescriptor* RefusedScanSetting(const DodidSettings& settings) {
    for (const ScanSettingDescriptor& d : kScanSettingDescriptors) {
        if (!d.Accepts(settings.*d.setting)) return &d;
    }
    return nullptr;
}

static_assert(RefusedScanSetting(DefaultDodidSettings()) == nullptr,
              "every scan setting's default is a value its control holds");
