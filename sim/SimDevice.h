#pragma once
// The simulated sensor's device logic: parameter sets in RAM and EEPROM, the request
// dispatcher, triggered data frames and scope scans. It sees bytes and time only; transports,
// pacing and fault injection live in SimServer.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FrameAssembler.h"
#include "FrameCodec.h"
#include "SensorModel.h"
#include "SensorParams.h"

inline constexpr const char* kFirmwareText = "KOLVEX CS-3 colour sensor FW 2.07 (simulated)";
inline constexpr std::uint16_t kHardwareInfoKey = 11181;
inline constexpr std::size_t kHardwareInfoWords = 256;
inline constexpr std::size_t kScopeSamples = 128;
inline constexpr std::uint16_t kSelfCalSetValue = 2000;
inline constexpr std::uint16_t kSelfCalMaxDelta = 400;
inline constexpr int kDefaultBaudIndex = 4;

enum ErrorCode : std::uint16_t { kErrUnknownCommand = 1, kErrCommunication = 2 };

// BaudRateOfIndex (FrameCodec.h): 0..4 = 9600..115200; anything else 115200.

// Everything the EEPROM keeps, as stored in the EEPROM file.
struct EepromImage {
    std::array<ParameterSet, kParameterSets> sets;
    Calibration calibration;
    std::uint16_t baudIndex = kDefaultBaudIndex;
};

EepromImage FactoryEeprom();
// File layout: the 16-byte magic, then every word little-endian: set 0 general and teach,
// set 1 general and teach, 3 factors, 3 offsets, baud index.
bool ReadEepromFile(const std::string& path, EepromImage& image);
// Writes a temporary file beside path and renames it over path, so a crash never leaves a
// half-written EEPROM behind.
bool WriteEepromFile(const std::string& path, const EepromImage& image);

struct DeviceOptions {
    std::string eepromPath;  // empty: EEPROM only in memory
    int baudIndex = -1;      // -1: the rate stored in the EEPROM
    std::uint64_t seed = 1;
    double in0PeriodMs = 100;
};

// One frame for the line. requestCommand is -1 for frames the device sends by itself.
struct Outgoing {
    std::vector<std::uint8_t> frame;
    int requestCommand = -1;
    std::uint16_t requestParameter = 0;
    std::uint16_t requestLength = 0;
    int newBaudIndex = -1;              // switch the line to this rate once the frame has gone out
    std::vector<std::uint8_t> request;  // the request's bytes, header and data
};

std::vector<std::uint8_t> MakeFrame(std::uint8_t command, std::uint16_t parameter,
                                    const std::uint8_t* data, std::size_t length);
std::vector<std::uint8_t> MakeWordFrame(std::uint8_t command, std::uint16_t parameter,
                                        const std::uint16_t* words, std::size_t count);

struct ScopeSettings {
    std::uint16_t triggerMode = 0;  // 0 single shot, 1 rising, 2 falling, 3 colour 0, 4 IN0
    std::uint16_t preTrigger = 0;
    std::uint16_t level = 0;
    std::uint16_t scanRate = 1;
    std::uint16_t signal = 0;  // 0 calibrated RGB, 1 coordinates
};

class SimDevice {
  public:
    explicit SimDevice(const DeviceOptions& options = {});

    // Bytes from the line; every complete request is answered into out.
    void Receive(const std::uint8_t* data, std::size_t size, double now,
                 std::vector<Outgoing>& out);
    // Produces the unsolicited frames due by now (triggered output, scope traces).
    void Advance(double now, std::vector<Outgoing>& out);
    // When Advance next has something to do (infinity: nothing pending).
    double NextEventTime(double now) const;
    void DiscardInput() { rx_.Clear(); }
    // Forgets a waiting scan and triggered output (the line has gone away).
    void ResetSession();

    int baudIndex() const { return baudIndex_; }
    SensorModel& model() { return model_; }
    std::array<ParameterSet, kParameterSets>& ram() { return ram_; }
    const EepromImage& eeprom() const { return eeprom_; }
    bool triggeredOutput() const { return triggeredOutput_; }
    bool scanning() const { return scan_.active; }
    std::string eepromWarning() const { return eepromWarning_; }

  private:
    // One checked request: its bytes (header and data) and its header's fields.
    void Handle(const std::vector<std::uint8_t>& request, const ReplyFields& fields, double now,
                std::vector<Outgoing>& out);
    void SaveEeprom();
    int LoadRamFromEeprom();
    void StartScan(const ScopeSettings& settings, double now);
    void ScopeSample(double t, std::vector<Outgoing>& out);

    struct ScanState {
        bool active = false;
        bool triggered = false;
        ScopeSettings settings;
        double nextSample = 0;
        double period = 0;
        std::size_t samples = 0;
        std::size_t remaining = 0;
        std::uint16_t triggerIndex = 0;
        std::array<std::array<std::uint16_t, kScopeSamples>, 4> ring{};
        std::uint16_t lastLine = 0;
        bool lastIn0 = false;
    };

    DeviceOptions options_;
    SensorModel model_;
    std::array<ParameterSet, kParameterSets> ram_;
    EepromImage eeprom_;
    std::string eepromWarning_;
    int baudIndex_ = kDefaultBaudIndex;
    FrameAssembler rx_;
    double lastRx_ = 0;
    bool triggeredOutput_ = false;
    double lastAdvance_ = 0;
    ScanState scan_;
};
