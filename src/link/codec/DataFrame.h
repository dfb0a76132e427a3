#pragma once
// The 20 measurement words of a data-frame reply (command 8), in wire order.

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kDataFrameWords = 20;

enum DataWord : std::size_t {
    kDwRed = 0,
    kDwGreen = 1,
    kDwBlue = 2,
    kDwXs = 3,      // X in calculation modes 0 and 2, s in modes 1 and 3
    kDwYi = 4,      // Y or i
    kDwIntM = 5,    // INT or M
    kDwDeltaC = 6,  // signed: -1 when there is no hit or the intensity is below INTLIM
    kDwColor = 7,   // teach-table row; 255 = no colour detected
    kDwGroup = 8,   // 255 = no group
    kDwTrigger = 9,
    kDwTemp = 10,
    kDwRawRed = 11,
    kDwRawGreen = 12,
    kDwRawBlue = 13,
    kDwMinMax0 = 14,  // words 14..19: min RED, min GREEN, min BLUE, max RED, max GREEN, max BLUE
};

inline constexpr std::uint16_t kNoDetection = 255;

struct DataFrame {
    std::uint16_t words[kDataFrameWords] = {};

    std::int16_t deltaC() const { return static_cast<std::int16_t>(words[kDwDeltaC]); }
};
