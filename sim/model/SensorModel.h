#pragma once
// The optical and evaluation model of the sensor: a scene of colour patches lit by the LED,
// raw and calibrated RGB, colour coordinates, classification against the teach table, the
// trigger input IN0 and the temperature. Pure functions of time and parameters, no I/O, so the
// same values come out for the same time and seed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "DataFrame.h"
#include "SensorParams.h"
#include "TeachClassify.h"

inline constexpr int kFullScale = 4095;  // 12-bit raw and calibrated values
// Dark level of each receiver channel (what offset detection with a covered receiver finds).
inline constexpr std::array<std::uint16_t, 3> kDarkLevel = {38, 31, 44};
// One evaluation cycle of the sensor at AVERAGE 1.
inline constexpr double kBaseCycleSec = 0.00025;

struct ScenePatch {
    std::uint32_t rgb = 0;  // target colour 0xRRGGBB (reflectance per channel = byte / 255)
    double dwellMs = 0;     // 0: the patch stays for good
};

// What passes under the sensor: the patches in turn, each followed by a dark gap, repeating.
// With `exact` set the receiver sees exactRaw counts whatever the LED does (for hand-checked
// cases); noise still applies.
struct Scene {
    std::vector<ScenePatch> patches = {
        {0xE8E8E8, 400}, {0xC83020, 300}, {0x30A040, 300}, {0x2850C0, 300}};
    double gapMs = 60;
    double noise = 4;  // raw counts of noise at AVERAGE 1
    bool exact = false;
    std::array<std::uint16_t, 3> exactRaw{};
};

// Parses "COLOR[:MS][,COLOR[:MS]]... [gap=MS] [noise=N]" or "exact R,G,B [noise=N]".
bool ParseScene(const std::string& text, Scene& scene, std::string& error);

struct Calibration {
    std::array<std::uint16_t, 3> factors = {1024, 1024, 1024};
    std::array<std::uint16_t, 3> offsets = {0, 0, 0};
};

// Values of one evaluation: RGB before and after the calibration factor, the three coordinates
// of the calculation mode, the real intensity (compared with INTLIM) and the LED power used.
struct ScanValues {
    std::array<std::uint16_t, 3> raw{};
    std::array<std::uint16_t, 3> calibrated{};
    std::array<std::uint16_t, 3> coords{};
    std::uint16_t intensity = 0;
    std::uint16_t power = 0;
};

// X = 4096 R / (R+G+B), Y = 4096 G / (R+G+B), INT = (R+G+B) / 3 (integer division).
std::array<std::uint16_t, 3> XyIntCoordinates(const std::array<std::uint16_t, 3>& rgb);
// s = 5000 (4095 + R - G) / 4095, i = 2500 (8190 + R + G - 2B) / 8190,
// M = 1200 (R+G+B) / 12285: opponent colour axes with s 0..10000, i 0..5000, M 0..1200.
std::array<std::uint16_t, 3> SiMCoordinates(const std::array<std::uint16_t, 3>& rgb);

// Classifies coordinates (of the set's calculation mode) and calibrated RGB against the set's
// active teach rows by its evaluation mode (the program's classification, TeachClassify.h).
// intensity is the real INT or M.
Classification Classify(const ParameterSet& set, const std::array<std::uint16_t, 3>& coords,
                        std::uint16_t intensity, const std::array<std::uint16_t, 3>& calibrated);

class SensorModel {
  public:
    Scene scene;
    Calibration calibration;
    std::uint64_t seed = 1;

    // IN0: a pulse train, high for the first half of each period; period 0 keeps it low.
    void SetIn0Period(double periodMs, double nowSec);
    double in0PeriodMs() const { return in0PeriodMs_; }
    bool In0At(double t) const;
    // Time of the first rising edge of IN0 strictly after t (infinity without pulses).
    double NextIn0Rise(double t) const;
    // Start and end of the last complete high phase that ended at or before t; false if none.
    bool LastHighPhase(double t, double& start, double& end) const;

    // Evaluation cycle length for the set (grows with AVERAGE).
    static double CycleSec(const ParameterSet& set);
    // The set the sensor works with at time t (PARA selects by IN0).
    std::size_t ActiveSet(const std::array<ParameterSet, kParameterSets>& sets, double t) const;

    ScanValues Scan(const ParameterSet& set, double t) const;
    // Classification at time t including the trigger-mode hold rules.
    Classification Evaluate(const ParameterSet& set, double t) const;
    DataFrame Frame(const std::array<ParameterSet, kParameterSets>& sets, double t) const;
    // Raw values with the LED off and the receiver covered, before offsets.
    std::array<std::uint16_t, 3> DarkRaw() const { return kDarkLevel; }
    std::uint16_t Temperature(double t) const;

  private:
    double NoiseAt(double t, int channel, double amplitude) const;
    std::array<double, 3> ReflectanceAt(double t) const;
    double in0PeriodMs_ = 100;
    double in0EpochSec_ = 0;
};
