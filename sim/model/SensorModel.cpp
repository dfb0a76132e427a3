/*
 * Models the sensor's output as a function of time t in seconds. A scene of colour patches with
 * dwell times and dark gaps gives reflectance. Scan turns that into raw, calibrated and coordinate
 * values under the gain, LED and power settings plus seeded per-cycle noise. Evaluate classifies
 * the result, and Frame packs it into data-frame words. A square wave on IN0, set by SetIn0Period,
 * selects trigger behaviour and the active parameter set. All results depend only on t, scene,
 * calibration and seed, so the min/max words rescan earlier times instead of keeping history.
 */
#include "SensorModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

namespace {

// Receiver sensitivity per channel: a white target is not equally bright in all three.
constexpr std::array<double, 3> kSensitivity = {1.0, 0.93, 0.82};
// Ambient light that only an unmodulated (DC) LED lets through, in raw counts.
constexpr double kAmbientDc = 55;
// Reflectance used for gaps between patches and for an empty scene.
constexpr double kDarkGapReflectance = 0.02;

// Rounds to nearest and clamps to 0..kFullScale.
std::uint16_t Clamp12(double v) {
    if (v <= 0) return 0;
    if (v >= kFullScale) return kFullScale;
    return static_cast<std::uint16_t>(std::lround(v));
}

// Code 5 gives 1.4·6/6 = 1.4 and code 0 gives about 0.233; codes above 7 count as 7, giving about
// 1.867.
double GainFactor(std::uint16_t gain) {
    // Codes 0..7 are AMP1..AMP8; the factory code 5 (AMP6) gives the scene's nominal level.
    return 1.4 * (std::clamp<int>(gain, 0, 7) + 1) / 6.0;
}

double LedFactor(std::uint16_t ledMode) {
    switch (ledMode) {
        case kLedAc:
            return 0.9;
        case kLedPulse:
            return 1.1;
        default:
            return 1.0;
    }
}

// Xor-shifts and multiplications spread every input bit over the whole result, so neighbouring
// inputs such as consecutive cycles give unrelated values.
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

}  // namespace

// x and y are each channel's share of the sum on a 4096 scale, and the third word is the mean.
// (1000, 2000, 1000) gives sum 4000, x 1024, y 2048 and 1333. A zero sum returns zeros instead of
// dividing by zero.
std::array<std::uint16_t, 3> XyIntCoordinates(const std::array<std::uint16_t, 3>& rgb) {
    const std::uint32_t sum = std::uint32_t(rgb[0]) + rgb[1] + rgb[2];
    if (sum == 0) return {0, 0, 0};
    return {static_cast<std::uint16_t>(4096u * rgb[0] / sum),
            static_cast<std::uint16_t>(4096u * rgb[1] / sum), static_cast<std::uint16_t>(sum / 3)};
}

// Signed 64-bit arithmetic keeps r − g and r + g − 2b from wrapping. Equal channels of 4095 give
// (5000, 2500, 1200), and black gives (5000, 2500, 0).
std::array<std::uint16_t, 3> SiMCoordinates(const std::array<std::uint16_t, 3>& rgb) {
    const std::int64_t r = rgb[0], g = rgb[1], b = rgb[2];
    return {static_cast<std::uint16_t>(5000 * (4095 + r - g) / 4095),
            static_cast<std::uint16_t>(2500 * (8190 + r + g - 2 * b) / 8190),
            static_cast<std::uint16_t>(1200 * (r + g + b) / 12285)};
}

// Wraps the values in a Measurement and prepares the evaluation again on each call.
Classification Classify(const ParameterSet& set, const std::array<std::uint16_t, 3>& coords,
                        std::uint16_t intensity, const std::array<std::uint16_t, 3>& calibrated) {
    Measurement m;
    m.coords = coords;
    m.intensity = intensity;
    m.rgb = calibrated;
    return Classify(PrepareEvaluation(set.general, set.teach), m);
}

// Works on a copy and writes scene only on success, so parts a text leaves out keep their values:
// "gap=50" alone keeps the patches. Accepted tokens are "exact R,G,B", gap= and noise=, and one
// comma list of hex colours with optional :dwell. A second colour list is rejected, and a list
// clears exact mode.
bool ParseScene(const std::string& text, Scene& scene, std::string& error) {
    Scene result = scene;
    std::istringstream in(text);
    std::string token;
    bool sawColours = false;
    bool expectExact = false;
    while (in >> token) {
        if (expectExact) {
            unsigned r = 0, g = 0, b = 0;
            char c1 = 0, c2 = 0;
            std::istringstream t(token);
            if (!(t >> r >> c1 >> g >> c2 >> b) || c1 != ',' || c2 != ',' || r > 4095 || g > 4095 ||
                b > 4095) {
                error = "exact needs R,G,B within 0..4095";
                return false;
            }
            result.exact = true;
            result.exactRaw = {std::uint16_t(r), std::uint16_t(g), std::uint16_t(b)};
            expectExact = false;
        } else if (token == "exact") {
            expectExact = true;
        } else if (token.rfind("gap=", 0) == 0 || token.rfind("noise=", 0) == 0) {
            const auto eq = token.find('=');
            char* end = nullptr;
            const std::string value = token.substr(eq + 1);
            const double v = std::strtod(value.c_str(), &end);
            // !(v >= 0) rejects NaN as well as negative numbers.
            if (value.empty() || *end != '\0' || !(v >= 0) || v > 1e7) {
                error = "bad number in " + token;
                return false;
            }
            (token[0] == 'g' ? result.gapMs : result.noise) = v;
        } else {
            if (sawColours) {
                error = "unexpected " + token;
                return false;
            }
            result.patches.clear();
            result.exact = false;
            std::istringstream list(token);
            std::string item;
            while (std::getline(list, item, ',')) {
                ScenePatch patch;
                const auto colon = item.find(':');
                std::string colour = item.substr(0, colon);
                // An optional 0x prefix is dropped and up to six hex digits are read, so "fff"
                // means 0x000fff.
                if (colour.rfind("0x", 0) == 0 || colour.rfind("0X", 0) == 0) colour.erase(0, 2);
                char* end = nullptr;
                const unsigned long rgb = std::strtoul(colour.c_str(), &end, 16);
                if (colour.empty() || colour.size() > 6 || *end != '\0') {
                    error = "bad colour " + item;
                    return false;
                }
                patch.rgb = static_cast<std::uint32_t>(rgb);
                if (colon != std::string::npos) {
                    const std::string ms = item.substr(colon + 1);
                    patch.dwellMs = std::strtod(ms.c_str(), &end);
                    if (ms.empty() || *end != '\0' || !(patch.dwellMs >= 0) ||
                        patch.dwellMs > 1e7) {
                        error = "bad dwell time " + item;
                        return false;
                    }
                }
                result.patches.push_back(patch);
            }
            if (result.patches.empty()) {
                error = "no colours";
                return false;
            }
            sawColours = true;
        }
    }
    if (expectExact) {
        error = "exact needs R,G,B";
        return false;
    }
    scene = result;
    return true;
}

// A non-positive period disables IN0; otherwise the wave starts a high phase at nowSec.
void SensorModel::SetIn0Period(double periodMs, double nowSec) {
    in0PeriodMs_ = periodMs > 0 ? periodMs : 0;
    in0EpochSec_ = nowSec;
}

// High in the first half of each period: with 100 ms and epoch 0, t 0.03 is high, 0.07 low and
// 0.13 high.
bool SensorModel::In0At(double t) const {
    if (in0PeriodMs_ <= 0 || t < in0EpochSec_) return false;
    const double period = in0PeriodMs_ / 1000.0;
    const double phase = std::fmod(t - in0EpochSec_, period);
    return phase < period / 2;
}

// Infinity when disabled and the epoch itself before it starts. With period 0.1 s, epoch 0 and t
// 0.25, k = 3 and the next rise is 0.3.
double SensorModel::NextIn0Rise(double t) const {
    if (in0PeriodMs_ <= 0) return std::numeric_limits<double>::infinity();
    const double period = in0PeriodMs_ / 1000.0;
    if (t < in0EpochSec_) return in0EpochSec_;
    const double k = std::floor((t - in0EpochSec_) / period) + 1;
    const double next = in0EpochSec_ + k * period;
    // At an edge itself the division can round down to the edge before: the next rise is
    // always a clear step after t, or a caller stepping from edge to edge would not move on.
    return next > t + period * 1e-6 ? next : next + period;
}

// Finds the last high phase that has fully ended. With period 0.1 s and epoch 0: t 0.27 is low,
// giving 0.2 to 0.25; t 0.22 is still high, so k drops to 1, giving 0.1 to 0.15; t 0.02 has none.
bool SensorModel::LastHighPhase(double t, double& start, double& end) const {
    if (in0PeriodMs_ <= 0 || t < in0EpochSec_) return false;
    const double period = in0PeriodMs_ / 1000.0;
    double k = std::floor((t - in0EpochSec_) / period);
    if (In0At(t)) k -= 1;  // the current high phase has not ended yet
    if (k < 0) return false;
    start = in0EpochSec_ + k * period;
    end = start + period / 2;
    return true;
}

// An average count of 0 counts as 1.
double SensorModel::CycleSec(const ParameterSet& set) {
    return kBaseCycleSec * std::max<int>(1, set.general[kPwAverage]);
}

// Only set 0's trigger decides: set 1 is active only in PARA mode while IN0 is high.
std::size_t SensorModel::ActiveSet(const std::array<ParameterSet, kParameterSets>& sets,
                                   double t) const {
    return sets[0].general[kPwTrigger] == kTrigPara && In0At(t) ? 1 : 0;
}

// Depends only on seed, base cycle and channel, so repeated scans within one cycle agree. A
// uniform value on ±√3·amplitude has a standard deviation equal to amplitude.
double SensorModel::NoiseAt(double t, int channel, double amplitude) const {
    if (amplitude <= 0) return 0;
    // The min/max words look back before the start, where t is negative: a floating value
    // outside the unsigned range has no defined conversion, a signed one wraps.
    const auto cycle =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(t / kBaseCycleSec)));
    // cycle·4 + channel gives each channel of each cycle its own input.
    const std::uint64_t h = Mix(seed * 0x9E3779B97F4A7C15ULL ^ (cycle * 4 + channel));
    // The top 53 bits fill a double's mantissa, giving a value in [0, 1).
    const double u = double(h >> 11) / double(1ULL << 53);  // 0..1
    return (2 * u - 1) * amplitude * 1.7320508;  // uniform, standard deviation = amplitude
}

std::array<double, 3> SensorModel::ReflectanceAt(double t) const {
    std::array<double, 3> dark = {kDarkGapReflectance, kDarkGapReflectance, kDarkGapReflectance};
    if (scene.patches.empty()) return dark;
    double totalMs = 0;
    for (const auto& p : scene.patches) {
        if (p.dwellMs <= 0) {
            totalMs = -1;
            break;
        }
        totalMs += p.dwellMs + scene.gapMs;
    }
    const ScenePatch* current = &scene.patches.front();
    if (totalMs > 0) {
        double ms = std::fmod(t * 1000.0, totalMs);
        current = nullptr;
        for (const auto& p : scene.patches) {
            if (ms < p.dwellMs) {
                current = &p;
                break;
            }
            ms -= p.dwellMs;
            if (ms < scene.gapMs) return dark;
            ms -= scene.gapMs;
        }
        if (!current) return dark;
    }
    return {((current->rgb >> 16) & 0xFF) / 255.0, ((current->rgb >> 8) & 0xFF) / 255.0,
            (current->rgb & 0xFF) / 255.0};
}

ScanValues SensorModel::Scan(const ParameterSet& set, double t) const {
    ScanValues v;
    const auto& g = set.general;
    // Averaging lowers noise by the square root of the sample count: 4 × 4 samples quarter it.
    const int samples = std::max<int>(1, g[kPwAverage]) * std::max<int>(1, g[kPwIntegral]);
    const double noise = scene.noise / std::sqrt(double(samples));
    bool ledOn = g[kPwLedMode] != kLedOff;
    // In TRANS mode the LED counts as off while IN0 is low.
    if (g[kPwTrigger] == kTrigTrans && !In0At(t)) ledOn = false;
    std::array<double, 3> signal{};
    // Exact raw values bypass reflectance, gain and LED, but noise, offsets and factors still
    // apply.
    if (scene.exact) {
        for (int c = 0; c < 3; ++c)
            signal[c] = scene.exactRaw[c];
        v.power = g[kPwPower];
    } else {
        const auto refl = ReflectanceAt(t);
        const double gain = GainFactor(g[kPwGain]) * LedFactor(g[kPwLedMode]);
        double power = ledOn ? g[kPwPower] : 0;
        if (ledOn && g[kPwPowerMode] == kPowerDyn) {
            // Ideal regulation: the brightest channel sits in the middle of the window.
            const double target = (double(g[kPwDynWinLo]) + g[kPwDynWinHi]) / 2;
            double brightest = 0;
            for (int c = 0; c < 3; ++c)
                brightest = std::max(brightest, refl[c] * kSensitivity[c]);
            const double full = brightest * gain * kFullScale;
            // Solves the brightest channel's signal for the target: a target of 2000, a dark level
            // of 100 and full 3800 give power 1000·1900/3800 = 500, held within 1..1000. A black
            // reflectance gives 1000.
            power = full > 0 ? std::clamp(1000.0 * (target - kDarkLevel[0]) / full, 1.0, 1000.0)
                             : 1000.0;
        }
        v.power = static_cast<std::uint16_t>(std::lround(power));
        for (int c = 0; c < 3; ++c) {
            signal[c] =
                kDarkLevel[c] + refl[c] * kSensitivity[c] * gain * kFullScale * power / 1000;
            if (g[kPwLedMode] == kLedDc) signal[c] += kAmbientDc;
        }
    }
    for (int c = 0; c < 3; ++c) {
        const std::uint16_t raw = Clamp12(signal[c] + NoiseAt(t, c, noise));
        const std::uint16_t offset = calibration.offsets[c];
        // The offset is subtracted with a floor at zero, and factor 1024 means unity: raw 2000,
        // offset 50 and factor 1100 give floor(1950·1100/1024) = 2094.
        v.raw[c] = raw > offset ? static_cast<std::uint16_t>(raw - offset) : 0;
        v.calibrated[c] = Clamp12(std::floor(double(v.raw[c]) * calibration.factors[c] / 1024.0));
    }
    // Calculation modes 1 and 3 use the SiM coordinates; every other mode uses x, y and intensity.
    const bool sim = g[kPwCalcMode] == 1 || g[kPwCalcMode] == 3;
    v.coords = sim ? SiMCoordinates(v.calibrated) : XyIntCoordinates(v.calibrated);
    v.intensity = v.coords[2];
    return v;
}

// Triggers other than EXT1 to EXT3 classify the live scan, and so do those three while IN0 is
// high. While it is low, EXT3 returns an empty classification, as do all three when no high phase
// has ended. EXT2 re-evaluates at one cycle before the last phase ended, but not before its start;
// that time lies in the high phase, so the recursive call scans directly.
Classification SensorModel::Evaluate(const ParameterSet& set, double t) const {
    const std::uint16_t trigger = set.general[kPwTrigger];
    const bool holdMode = trigger == kTrigExt1 || trigger == kTrigExt2 || trigger == kTrigExt3;
    if (!holdMode || In0At(t)) {
        const ScanValues v = Scan(set, t);
        return Classify(set, v.coords, v.intensity, v.calibrated);
    }
    double start = 0, end = 0;
    if (trigger == kTrigExt3 || !LastHighPhase(t, start, end)) return Classification{};
    const double cycle = CycleSec(set);
    if (trigger == kTrigExt2) return Evaluate(set, std::max(start, end - cycle));
    // EXT1: the colour seen most often while IN0 was high, sampled over the phase.
    constexpr int kSamples = 16;
    // Colours at or above kTeachRows share the last slot. max_element returns the first maximum,
    // so a tie goes to the lowest slot.
    std::array<int, kTeachRows + 1> votes{};
    std::array<Classification, kTeachRows + 1> seen{};
    for (int i = 0; i < kSamples; ++i) {
        const double at = start + (end - start) * (i + 0.5) / kSamples;
        const ScanValues v = Scan(set, at);
        const Classification c = Classify(set, v.coords, v.intensity, v.calibrated);
        const std::size_t slot = c.color < kTeachRows ? c.color : kTeachRows;
        ++votes[slot];
        seen[slot] = c;
    }
    const auto most = std::max_element(votes.begin(), votes.end()) - votes.begin();
    return seen[static_cast<std::size_t>(most)];
}

// Two sine swings with periods of 900 s and 97 s keep the value within 3047..3153.
std::uint16_t SensorModel::Temperature(double t) const {
    // Hundredths of a degree: a slow swing around 31 degrees.
    return static_cast<std::uint16_t>(3100 +
                                      std::lround(45 * std::sin(t * 2 * std::numbers::pi / 900.0)) +
                                      std::lround(8 * std::sin(t * 2 * std::numbers::pi / 97.0)));
}

// The frame shows the active set's scan and classification at t. In SELF mode, triggered means a
// colour other than 0 and kNoDetection; otherwise it follows IN0.
DataFrame SensorModel::Frame(const std::array<ParameterSet, kParameterSets>& sets, double t) const {
    const ParameterSet& set = sets[ActiveSet(sets, t)];
    const ScanValues v = Scan(set, t);
    const Classification c = Evaluate(set, t);
    DataFrame f;
    for (int i = 0; i < 3; ++i) {
        f.words[kDwRed + i] = v.calibrated[i];
        f.words[kDwXs + i] = v.coords[i];
        f.words[kDwRawRed + i] = v.raw[i];
    }
    // With dynamic power the intensity display shows the LED power instead.
    if (set.general[kPwPowerMode] == kPowerDyn) f.words[kDwIntM] = v.power;
    f.words[kDwDeltaC] = static_cast<std::uint16_t>(c.deltaC);
    f.words[kDwColor] = c.color;
    f.words[kDwGroup] = c.group;
    const bool triggered =
        set.general[kPwTrigger] == kTrigSelf ? (c.color != 0 && c.color != kNoDetection) : In0At(t);
    f.words[kDwTrigger] = triggered ? 1 : 0;
    f.words[kDwTemp] = Temperature(t);
    // Minimum and maximum of RED, GREEN, BLUE over the last 32 cycles, in the order the live
    // page shows them: min R, min G, min B, max R, max G, max B.
    std::array<std::uint16_t, 3> lo = v.calibrated, hi = v.calibrated;
    const double cycle = CycleSec(set);
    // Samples only 1, 5, … 29 cycles back, eight past scans plus the current one, rather than
    // every cycle.
    for (int i = 1; i < 32; i += 4) {
        const ScanValues past = Scan(set, t - i * cycle);
        for (int ch = 0; ch < 3; ++ch) {
            lo[ch] = std::min(lo[ch], past.calibrated[ch]);
            hi[ch] = std::max(hi[ch], past.calibrated[ch]);
        }
    }
    for (int ch = 0; ch < 3; ++ch) {
        f.words[kDwMinMax0 + ch] = lo[ch];
        f.words[kDwMinMax0 + 3 + ch] = hi[ch];
    }
    return f;
}
