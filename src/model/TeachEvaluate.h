#pragma once
// The classification without delta C's square root, for callers that classify many
// measurements and need the colour alone or only compare delta C (a replay, the statistics).
// Standard library only.

#include <cstdint>

#include "TeachClassify.h"

// COLOR and GROUP as Classify gives them and the squared distance delta C is the rounded root
// of (-1 where delta C is -1).
struct Evaluation {
    std::uint16_t color = kNoColour;
    std::uint16_t group = kNoColour;
    std::int64_t d2 = -1;
};
Evaluation Evaluate(const EvaluationTable& table, const Measurement& m);

// Delta C of a squared distance: its root rounded to the nearest integer, at most 32767; -1
// for a negative d2.
std::int16_t DeltaCOf(std::int64_t d2);

// Whether DeltaCOf(d2) == deltaC, decided on integers alone.
bool DeltaCIs(std::int64_t d2, std::int16_t deltaC);
