#include "SensorParams.h"

// Ranges follow what the operator's program offers for each word; the hold unit is the
// sensor's time base, so the hold words share one generous range.
const std::array<WordRange, kGeneralWords> kGeneralRanges = {{
    {0, 1000, 500},   // POWER
    {0, 1, 0},        // POWER MODE
    {1, 255, 1},      // AVERAGE
    {0, 6, 1},        // EVALUATION MODE
    {0, 65535, 10},   // HOLD FAIL
    {0, 4096, 0},     // INTLIM
    {0, 64, 1},       // MAX VEC NO
    {0, 2, 0},        // DIGITAL OUTMODE
    {0, 6, 0},        // TRIGGER
    {0, 3, 0},        // EXTERN TEACH
    {0, 3, 0},        // CALCULATION MODE
    {0, 4095, 3200},  // DYNWIN LO
    {0, 4095, 3300},  // DYNWIN HI
    {0, 1, 0},        // COLOR GROUP
    {0, 3, 0},        // LED MODE
    {0, 7, 5},        // GAIN (AMP1..AMP8)
    {0, 250, 1},      // INTEGRAL
}};

const std::array<WordRange, kRowWords - 1> kRowRanges = {{
    {0, 10000, 1},   // cell 1
    {0, 10000, 1},   // cell 2
    {0, 10000, 1},   // cell 3
    {0, 10000, 1},   // cell 4
    {0, 10000, 1},   // cell 5
    {0, 63, 0},      // group
    {0, 65535, 10},  // hold
}};

ParameterSet FactoryParameterSet() {
    ParameterSet set;
    for (std::size_t i = 0; i < kGeneralWords; ++i)
        set.general[i] = kGeneralRanges[i].defaultValue;
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        for (std::size_t w = 0; w < kRowRanges.size(); ++w)
            set.teach[r * kRowWords + w] = kRowRanges[w].defaultValue;
        set.teach[r * kRowWords + kRwReserved] = ReservedDefault(r);
    }
    return set;
}

int ResetImplausible(std::uint16_t* words, std::size_t count, const WordRange* ranges) {
    int resets = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (words[i] < ranges[i].min || words[i] > ranges[i].max) {
            words[i] = ranges[i].defaultValue;
            ++resets;
        }
    }
    return resets;
}

int CheckGeneral(std::array<std::uint16_t, kGeneralWords>& general) {
    return ResetImplausible(general.data(), general.size(), kGeneralRanges.data());
}

int CheckTeach(std::array<std::uint16_t, kTeachWords>& teach, std::size_t first,
               std::size_t count) {
    int resets = 0;
    for (std::size_t base = first; base + kRowWords <= first + count && base < kTeachWords;
         base += kRowWords)
        resets += ResetImplausible(teach.data() + base, kRowRanges.size(), kRowRanges.data());
    return resets;
}

int CheckSet(ParameterSet& set) {
    return CheckGeneral(set.general) + CheckTeach(set.teach, 0, kTeachWords);
}
