#pragma once
// What every word of the parameter block may hold, in one table: for each general word its
// file key, the kind of control that shows it, its range, its default and, for a ring, the
// items the ring lists; for each teach-row column its file key and range. The parameter-file
// reader, the acceptance check of both front ends and the panel builder all read it, so a
// value the window would refuse is refused from scripts too. Standard library only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ParameterBlock.h"

enum class ControlKind : std::uint8_t {
    kSlider,     // POWER
    kRing,       // one of a list of values
    kNumeric,    // a number between min and max
    kSwitch,     // 0 or 1
    kTableCell,  // a cell of the HOLD, GROUP or teach table
};

struct RingItem {
    const char* label;
    std::uint16_t value;
};

struct WordDescriptor {
    std::size_t word;     // index in the general part
    const char* key;      // item name in the "PARAMETER" section
    const char* listing;  // text naming it in the list of defaulted parameters
    ControlKind kind;
    std::uint16_t min;
    std::uint16_t max;
    std::uint16_t defaultValue;
    std::span<const RingItem> ring;  // rings: the items in the order the ring lists them

    // Whether the word's control can hold value.
    constexpr bool Accepts(std::uint16_t value) const {
        if (kind != ControlKind::kRing) return value >= min && value <= max;
        for (const RingItem& item : ring) {
            if (item.value == value) return true;
        }
        return false;
    }
};

struct ColumnDescriptor {
    std::size_t rowWord;  // word of the teach row
    const char* key;      // item name in a "TEACH VECTOR r" section (trailing blank included)
    std::uint16_t min;
    std::uint16_t max;
    std::uint16_t defaultValue;

    constexpr bool Accepts(std::uint16_t value) const { return value >= min && value <= max; }
};

namespace parameter_rings {
// The items of a word that no ring shows.
inline constexpr std::span<const RingItem> kNone{};
inline constexpr RingItem kPowerMode[] = {{"STAT", kPowerStat}, {"DYN", kPowerDyn}};
inline constexpr RingItem kEvalMode[] = {
    {"FIRST HIT", kEvalFirstHit},         {"BEST HIT", kEvalBestHit},
    {"MIN DIST", kEvalMinDist},           {"COL2", kEvalCol2},
    {"THD Red Green", kEvalThdRedGreen},  {"THD Red Blue", kEvalThdRedBlue},
    {"THD Green Blue", kEvalThdGreenBlue}};
inline constexpr RingItem kDigOutmode[] = {
    {"DIRECT LO", kOutDirectLo}, {"BINARY", kOutBinary}, {"DIRECT HI", kOutDirectHi}};
// EXTERN TEACH ON takes EXT1..PARA out of the ring for a while; what the word may hold does
// not depend on that.
inline constexpr RingItem kTrigger[] = {
    {"CONT", kTrigCont}, {"SELF", kTrigSelf},   {"EXT1", kTrigExt1}, {"EXT2", kTrigExt2},
    {"EXT3", kTrigExt3}, {"TRANS", kTrigTrans}, {"PARA", kTrigPara}};
inline constexpr RingItem kExteach[] = {
    {"OFF", kExtOff}, {"ON", kExtOn}, {"STAT1", kExtStat1}, {"DYN1", kExtDyn1}};
inline constexpr RingItem kCalcMode[] = {{"X Y INT - 2D", kCalcXy2d},
                                         {"s i M - 2D", kCalcSi2d},
                                         {"X Y INT - 3D", kCalcXy3d},
                                         {"s i M - 3D", kCalcSi3d}};
inline constexpr RingItem kLedMode[] = {
    {"DC", kLedDc}, {"AC", kLedAc}, {"PULSE", kLedPulse}, {"OFF", kLedOff}};
inline constexpr RingItem kGain[] = {{"AMP1", 0}, {"AMP2", 1}, {"AMP3", 2}, {"AMP4", 3},
                                     {"AMP5", 4}, {"AMP6", 5}, {"AMP7", 6}, {"AMP8", 7}};
}  // namespace parameter_rings

// The general words in the order of the "PARAMETER" section of a parameter file.
inline constexpr std::array<WordDescriptor, kGeneralWords> kGeneralDescriptors = {{
    {kPwPower, "POWER", "POWER\n", ControlKind::kSlider, 0, 1000, kGeneralDefaults[kPwPower],
     parameter_rings::kNone},
    {kPwPowerMode, "POWER MODE", "POWER MODE\n", ControlKind::kRing, 0, 1,
     kGeneralDefaults[kPwPowerMode], parameter_rings::kPowerMode},
    {kPwAverage, "AVERAGE", "AVERAGE\n", ControlKind::kNumeric, 1, 255,
     kGeneralDefaults[kPwAverage], parameter_rings::kNone},
    {kPwEvalMode, "EVALUATION MODE", "EVALUATION MODE\n", ControlKind::kRing, 0, 6,
     kGeneralDefaults[kPwEvalMode], parameter_rings::kEvalMode},
    {kPwHoldFail, "HOLD FAIL", "HOLD FAIL\n", ControlKind::kTableCell, 0, 65535,
     kGeneralDefaults[kPwHoldFail], parameter_rings::kNone},
    {kPwIntlim, "INTLIM", "INTLIM\n", ControlKind::kNumeric, 0, 4096, kGeneralDefaults[kPwIntlim],
     parameter_rings::kNone},
    {kPwMaxVecNo, "MAX VEC NO", "MAX VEC NO\n", ControlKind::kNumeric, 0, 64,
     kGeneralDefaults[kPwMaxVecNo], parameter_rings::kNone},
    {kPwDigOutmode, "DIGITAL OUTMODE", "DIGITAL OUTMODE\n", ControlKind::kRing, 0, 2,
     kGeneralDefaults[kPwDigOutmode], parameter_rings::kDigOutmode},
    {kPwTrigger, "TRIGGER", "TRIGGER\n", ControlKind::kRing, 0, 6, kGeneralDefaults[kPwTrigger],
     parameter_rings::kTrigger},
    {kPwExteach, "EXTERN TEACH", "EXTEACH\n", ControlKind::kRing, 0, 3,
     kGeneralDefaults[kPwExteach], parameter_rings::kExteach},
    {kPwCalcMode, "CALCULATION MODE", "CALCULATION MODE\n", ControlKind::kRing, 0, 3,
     kGeneralDefaults[kPwCalcMode], parameter_rings::kCalcMode},
    {kPwDynWinLo, "DYNWIN LO", "DYNWIN LO\n", ControlKind::kNumeric, 0, 4095,
     kGeneralDefaults[kPwDynWinLo], parameter_rings::kNone},
    {kPwDynWinHi, "DYNWIN HI", "DYNWIN HI\n", ControlKind::kNumeric, 0, 4095,
     kGeneralDefaults[kPwDynWinHi], parameter_rings::kNone},
    {kPwColorGroup, "COLOR GROUP", "COLOR GROUP\n", ControlKind::kSwitch, 0, 1,
     kGeneralDefaults[kPwColorGroup], parameter_rings::kNone},
    {kPwLedMode, "LED MODE", "LED MODE\n", ControlKind::kRing, 0, 3, kGeneralDefaults[kPwLedMode],
     parameter_rings::kLedMode},
    {kPwGain, "GAIN", "GAIN\n", ControlKind::kRing, 0, 7, kGeneralDefaults[kPwGain],
     parameter_rings::kGain},
    {kPwIntegral, "INTEGRAL", "INTEGRAL\n", ControlKind::kNumeric, 0, 250,
     kGeneralDefaults[kPwIntegral], parameter_rings::kNone},
}};

// The columns of a teach row as a parameter file stores them (the reserved word is never
// stored). Every table cell holds any 16-bit value; whether a group number suits the output
// mode is a mode rule, shown in the GROUP table, not a range.
inline constexpr std::array<ColumnDescriptor, kRowWords - 1> kTeachColumns = {{
    {kRwValue0 + 0, "CELL 0", 0, 65535, kDefaultTeachValue},
    {kRwValue0 + 1, "CELL 1", 0, 65535, kDefaultTeachValue},
    {kRwValue0 + 2, "CELL 2", 0, 65535, kDefaultTeachValue},
    {kRwValue0 + 3, "CELL 3", 0, 65535, kDefaultTeachValue},
    {kRwValue0 + 4, "CELL 4", 0, 65535, kDefaultTeachValue},
    {kRwGroup, "GROUP ", 0, 65535, kDefaultGroup},
    {kRwHold, "HOLD ", 0, 65535, kDefaultHold},
}};

// The descriptor of general word `word` (0..16).
constexpr const WordDescriptor& DescriptorOfWord(std::size_t word) {
    for (const WordDescriptor& d : kGeneralDescriptors) {
        if (d.word == word) return d;
    }
    return kGeneralDescriptors[0];
}

// Every general word's descriptor default is the default of a parameter file without the key.
static_assert([] {
    for (const WordDescriptor& d : kGeneralDescriptors) {
        if (!d.Accepts(d.defaultValue)) return false;
    }
    return true;
}());
