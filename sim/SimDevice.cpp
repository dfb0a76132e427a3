/*
 * Simulates the sensor's device side: the EEPROM file format, frame building, the request
 * dispatcher and the unsolicited frames. Receive collects line bytes in rx_, resynchronises,
 * refuses damaged frames and hands each checked request to Handle, which appends exactly one
 * Outgoing per request. Advance later produces frames nobody asked for: a data frame per IN0
 * rising edge while triggered output is on, and scope traces sampled by ScopeSample. ram_ is the
 * working copy of the parameter sets and model_ holds the calibration; commands 3 and 4 copy
 * between them and eeprom_, and SaveEeprom writes eeprom_ to the file. NextEventTime tells the
 * caller when Advance is next due.
 */
#include "SimDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include "FrameCodec.h"

namespace {

// The string and its terminating zero fill all 16 bytes, and sizeof counts both, so the file
// header is 16 bytes.
constexpr char kEepromMagic[16] = "KOLVEX-EEPROM-1";
// Words per set (general plus teach), then 3 factors, 3 offsets and the baud index; a valid file
// is exactly 16 + 2 * kEepromWords bytes long, and Flatten and ReadEepromFile must keep this
// order.
constexpr std::size_t kEepromWords = kParameterSets * (kGeneralWords + kTeachWords) + 3 + 3 + 1;
// A request whose bytes stop arriving for this long is thrown away.
constexpr double kInterByteTimeout = 0.5;

// Little-endian: bytes 0x34, 0x12 give 0x1234.
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Goes through the unsigned value, low byte first, so -1 becomes FF FF FF FF.
void PutLe32(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// Same word order as ReadEepromFile reads back; changing one without the other breaks every stored
// file.
std::vector<std::uint16_t> Flatten(const EepromImage& image) {
    std::vector<std::uint16_t> words;
    words.reserve(kEepromWords);
    for (const auto& set : image.sets) {
        words.insert(words.end(), set.general.begin(), set.general.end());
        words.insert(words.end(), set.teach.begin(), set.teach.end());
    }
    words.insert(words.end(), image.calibration.factors.begin(), image.calibration.factors.end());
    words.insert(words.end(), image.calibration.offsets.begin(), image.calibration.offsets.end());
    words.push_back(image.baudIndex);
    return words;
}

// Sum of the counts ResetImplausible returns for the three factors and three offsets, each checked
// against its own range.
int CheckCalibration(Calibration& c) {
    return ResetImplausible(c.factors.data(), 3,
                            std::array{kFactorRange, kFactorRange, kFactorRange}.data()) +
           ResetImplausible(c.offsets.data(), 3,
                            std::array{kOffsetRange, kOffsetRange, kOffsetRange}.data());
}

// An error reply is command 0 with the error code as parameter and no data.
std::vector<std::uint8_t> ErrorReply(std::uint16_t code) {
    return MakeFrame(0, code, nullptr, 0);
}

}  // namespace

EepromImage FactoryEeprom() {
    EepromImage image;
    image.sets = {FactoryParameterSet(), FactoryParameterSet()};
    return image;
}

// A missing file, a wrong size or a wrong magic returns false and leaves image as it was.
bool ReadEepromFile(const std::string& path, EepromImage& image) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (bytes.size() != sizeof kEepromMagic + 2 * kEepromWords ||
        std::memcmp(bytes.data(), kEepromMagic, sizeof kEepromMagic) != 0)
        return false;
    const std::uint8_t* p = bytes.data() + sizeof kEepromMagic;
    auto next = [&p] {
        const std::uint16_t w = Le16(p);
        p += 2;
        return w;
    };
    EepromImage result;
    for (auto& set : result.sets) {
        for (auto& w : set.general)
            w = next();
        for (auto& w : set.teach)
            w = next();
    }
    for (auto& w : result.calibration.factors)
        w = next();
    for (auto& w : result.calibration.offsets)
        w = next();
    result.baudIndex = next();
    // image is assigned only once every word has been read, so a caller never sees a half-filled
    // image.
    image = result;
    return true;
}

bool WriteEepromFile(const std::string& path, const EepromImage& image) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(kEepromMagic, sizeof kEepromMagic);
        for (const std::uint16_t w : Flatten(image)) {
            const char b[2] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
            out.write(b, 2);
        }
        out.flush();
        // A failed write removes the temporary file and leaves the existing file at path as it
        // was.
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// With data, the data CRC is taken over the length bytes after the header; an empty frame carries
// kCrc8Init instead. length is cast to 16 bits, so callers keep it within 65535.
std::vector<std::uint8_t> MakeFrame(std::uint8_t command, std::uint16_t parameter,
                                    const std::uint8_t* data, std::size_t length) {
    std::vector<std::uint8_t> frame(kHeaderSize + length);
    if (length > 0) std::memcpy(frame.data() + kHeaderSize, data, length);
    const std::uint8_t crc = length > 0 ? Crc8(frame.data(), kHeaderSize, length) : kCrc8Init;
    EncodeHeader(frame.data(), command, parameter, static_cast<std::uint16_t>(length), crc);
    return frame;
}

// Each word goes low byte first; three words make six data bytes.
std::vector<std::uint8_t> MakeWordFrame(std::uint8_t command, std::uint16_t parameter,
                                        const std::uint16_t* words, std::size_t count) {
    std::vector<std::uint8_t> data(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        data[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
        data[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    return MakeFrame(command, parameter, data.data(), data.size());
}

// A missing EEPROM file is not an error: factory values apply silently. Only a file that exists
// but cannot be parsed sets eepromWarning_.
SimDevice::SimDevice(const DeviceOptions& options) : options_(options) {
    eeprom_ = FactoryEeprom();
    if (!options_.eepromPath.empty()) {
        std::ifstream probe(options_.eepromPath, std::ios::binary);
        if (probe && !ReadEepromFile(options_.eepromPath, eeprom_)) {
            eeprom_ = FactoryEeprom();
            eepromWarning_ = "EEPROM file unreadable, factory values used";
        }
    }
    // Power-up: the sensor starts with its EEPROM contents, made plausible.
    LoadRamFromEeprom();
    // An explicit option wins over the stored index; any index above 4 falls back to
    // kDefaultBaudIndex.
    baudIndex_ = options_.baudIndex >= 0 ? options_.baudIndex : eeprom_.baudIndex;
    if (baudIndex_ > 4) baudIndex_ = kDefaultBaudIndex;
    model_.seed = options_.seed;
    model_.SetIn0Period(options_.in0PeriodMs, 0);
}

// eeprom_ keeps whatever the file held; only the RAM copy and the model's calibration are checked
// and reset. The returned reset count becomes the parameter of command 4's acknowledgement.
int SimDevice::LoadRamFromEeprom() {
    ram_ = eeprom_.sets;
    model_.calibration = eeprom_.calibration;
    int resets = 0;
    for (auto& set : ram_)
        resets += CheckSet(set);
    resets += CheckCalibration(model_.calibration);
    return resets;
}

// Only the calibration is copied here; command 3 copies the sets and the baud index itself before
// calling.
void SimDevice::SaveEeprom() {
    eeprom_.calibration = model_.calibration;
    if (!options_.eepromPath.empty()) WriteEepromFile(options_.eepromPath, eeprom_);
}

void SimDevice::ResetSession() {
    triggeredOutput_ = false;
    scan_.active = false;
    rx_.Clear();
}

void SimDevice::Receive(const std::uint8_t* data, std::size_t size, double now,
                        std::vector<Outgoing>& out) {
    // The inter-byte timeout is checked before the new bytes join: bytes at 1.0 s and then at 1.6
    // s discard the first ones.
    if (!rx_.Empty() && now - lastRx_ > kInterByteTimeout) rx_.Clear();
    // An empty call does not refresh lastRx_, so it cannot keep a stale partial request alive.
    if (size > 0) lastRx_ = now;
    rx_.Push(data, size);
    for (;;) {
        // Resynchronise on the sync byte: anything before it is line noise.
        rx_.SkipToSync();
        const FrameScan scan = rx_.Scan();
        if (scan.Incomplete()) return;
        Outgoing refusal;
        refusal.frame = ErrorReply(kErrCommunication);
        // A bad header still earns a refusal; its command is taken from byte 1 as it arrived.
        if (scan.state == FrameScan::State::kBadHeader) {
            refusal.requestCommand = rx_.data()[1];
            out.push_back(refusal);
            rx_.Clear();  // the length field cannot be trusted: drop what has arrived
            return;
        }
        // The request is copied before Drop, which removes these bytes from the assembler.
        const std::vector<std::uint8_t> request(rx_.data(), rx_.data() + scan.needed);
        rx_.Drop(scan.needed);
        // A frame whose data CRC fails is consumed whole and refused; the loop then goes on with
        // any following frame.
        if (scan.state == FrameScan::State::kBadData) {
            refusal.requestCommand = scan.header.command;
            refusal.requestParameter = scan.header.parameter;
            refusal.requestLength = scan.header.length;
            out.push_back(refusal);
            continue;
        }
        Handle(request, scan.header, now, out);
    }
}

void SimDevice::Handle(const std::vector<std::uint8_t>& request, const ReplyFields& fields,
                       double now, std::vector<Outgoing>& out) {
    const std::uint8_t command = fields.command;
    const std::uint16_t parameter = fields.parameter;
    const std::uint16_t length = fields.length;
    const std::uint8_t* data = request.data() + kHeaderSize;
    Outgoing reply;
    reply.requestCommand = command;
    reply.requestParameter = parameter;
    reply.requestLength = length;
    reply.request = request;
    // Little-endian word i of the request data; each use comes after a length check that
    // guarantees the word exists.
    auto words = [data](std::size_t i) { return Le16(data + 2 * i); };
    auto ack = [command](std::uint16_t p) { return MakeFrame(command, p, nullptr, 0); };

    switch (command) {
        // Parameters 0 and 1 write the general words of set 0 and 1; 2 to 5 write teach halves.
        // Parameter 5 gives set (5-2)/2 = 1 and first = ((5-2)%2) * kTeachHalfWords, the second
        // half.
        case 1: {
            if (parameter > 5) {
                reply.frame = ErrorReply(kErrUnknownCommand);
                break;
            }
            const bool general = parameter < 2;
            const std::size_t count = general ? kGeneralWords : kTeachHalfWords;
            // A wrong length changes nothing in RAM.
            if (length != 2 * count) {
                reply.frame = ErrorReply(kErrCommunication);
                break;
            }
            int resets = 0;
            if (general) {
                auto& g = ram_[parameter].general;
                for (std::size_t i = 0; i < count; ++i)
                    g[i] = words(i);
                resets = CheckGeneral(g);
            } else {
                auto& t = ram_[(parameter - 2) / 2].teach;
                const std::size_t first = ((parameter - 2) % 2) * kTeachHalfWords;
                for (std::size_t i = 0; i < count; ++i)
                    t[first + i] = words(i);
                resets = CheckTeach(t, first, count);
            }
            // The acknowledgement's parameter tells how many written words were reset as
            // implausible.
            reply.frame = ack(static_cast<std::uint16_t>(resets));
            break;
        }
        // Same parameter mapping as command 1, read back from RAM.
        case 2: {
            if (parameter > 5) {
                reply.frame = ErrorReply(kErrUnknownCommand);
            } else if (parameter < 2) {
                reply.frame = MakeWordFrame(command, parameter, ram_[parameter].general.data(),
                                            kGeneralWords);
            } else {
                const auto& t = ram_[(parameter - 2) / 2].teach;
                reply.frame = MakeWordFrame(command, parameter,
                                            t.data() + ((parameter - 2) % 2) * kTeachHalfWords,
                                            kTeachHalfWords);
            }
            break;
        }
        // Stores RAM and the current baud index into the EEPROM image, then writes the file.
        case 3:
            eeprom_.sets = ram_;
            eeprom_.baudIndex = static_cast<std::uint16_t>(baudIndex_);
            SaveEeprom();
            reply.frame = ack(0);
            break;
        case 4:
            reply.frame = ack(static_cast<std::uint16_t>(LoadRamFromEeprom()));
            break;
        // The text goes out with its terminating zero, strlen + 1 bytes.
        case 7:
            reply.frame =
                MakeFrame(command, 0, reinterpret_cast<const std::uint8_t*>(kFirmwareText),
                          std::strlen(kFirmwareText) + 1);
            break;
        case 8: {
            const DataFrame f = model_.Frame(ram_, now);
            reply.frame = MakeWordFrame(command, 0, f.words, kDataFrameWords);
            break;
        }
        // lastAdvance_ = now keeps Advance from sending frames for IN0 edges before the switch-on.
        case 30:
            if (parameter > 1) {
                reply.frame = ErrorReply(kErrUnknownCommand);
                break;
            }
            triggeredOutput_ = parameter == 1;
            lastAdvance_ = now;
            reply.frame = ack(0);
            break;
        // The dark raw values become the offsets and are saved at once; the parameter sets are not
        // saved.
        case 100:
            if (parameter != 1) {
                reply.frame = ErrorReply(kErrUnknownCommand);
                break;
            }
            model_.calibration.offsets = model_.DarkRaw();
            SaveEeprom();
            reply.frame = ack(0);
            break;
        case 101: {
            if (parameter > 1) {
                reply.frame = ErrorReply(kErrUnknownCommand);
                break;
            }
            if (length != 6) {
                reply.frame = ErrorReply(kErrCommunication);
                break;
            }
            // Parameter 0 writes the three factors, parameter 1 the three offsets.
            auto& target = parameter == 0 ? model_.calibration.factors : model_.calibration.offsets;
            const WordRange range = parameter == 0 ? kFactorRange : kOffsetRange;
            for (std::size_t i = 0; i < 3; ++i)
                target[i] = words(i);
            const int resets =
                ResetImplausible(target.data(), 3, std::array{range, range, range}.data());
            SaveEeprom();
            reply.frame = ack(static_cast<std::uint16_t>(resets));
            break;
        }
        // Six words: the three factors, then the three offsets.
        case 102: {
            std::uint16_t w[6];
            for (std::size_t i = 0; i < 3; ++i) {
                w[i] = model_.calibration.factors[i];
                w[3 + i] = model_.calibration.offsets[i];
            }
            reply.frame = MakeWordFrame(command, 0, w, 6);
            break;
        }
        case 103: {
            // Factors that bring the current raw values to the set value; not stored.
            const ScanValues v = model_.Scan(ram_[model_.ActiveSet(ram_, now)], now);
            std::uint16_t w[5] = {0, 0, 0, kSelfCalSetValue, kSelfCalMaxDelta};
            for (std::size_t i = 0; i < 3; ++i) {
                // A raw value of 0 counts as 1, so the division never divides by zero.
                const std::uint32_t raw = std::max<std::uint16_t>(v.raw[i], 1);
                // Raw 1000 gives 2000 * 1024 / 1000 = 2048, capped at the factor range's maximum.
                w[i] = static_cast<std::uint16_t>(
                    std::min<std::uint32_t>(kSelfCalSetValue * 1024u / raw, kFactorRange.max));
            }
            reply.frame = MakeWordFrame(command, 0, w, 5);
            break;
        }
        // With a cycle of 0.5 ms, A = round(0.5 * 1000000 * 0.01) = 5000 and 5000 / (1000000 *
        // 0.01) = 0.5 ms again; both values go out as little-endian 32-bit numbers.
        case 105: {
            // T = A / (B * 0.01) milliseconds, measured over B = 1000000 cycles.
            const double cycleMs = SensorModel::CycleSec(ram_[0]) * 1000.0;
            constexpr std::int32_t kCycles = 1000000;
            std::vector<std::uint8_t> d;
            PutLe32(d, static_cast<std::int32_t>(std::lround(cycleMs * kCycles * 0.01)));
            PutLe32(d, kCycles);
            reply.frame = MakeFrame(command, 0, d.data(), d.size());
            break;
        }
        case 110:
            if (parameter == 0) {
                scan_.active = false;
                reply.frame = ack(0);
            } else if (parameter == 1) {
                if (length != 10) {
                    reply.frame = ErrorReply(kErrCommunication);
                    break;
                }
                // Word order: trigger mode, pre-trigger, level, scan rate, signal.
                ScopeSettings s{words(0), words(1), words(2), words(3), words(4)};
                if (s.triggerMode > 4 || s.signal > 1) {
                    reply.frame = ErrorReply(kErrUnknownCommand);
                    break;
                }
                // The acknowledgement is pushed when Handle ends, and trace frames come only from
                // Advance, so the acknowledgement always precedes the traces.
                reply.frame = ack(0);
                StartScan(s, now);
            } else {
                reply.frame = ErrorReply(kErrUnknownCommand);
            }
            break;
        // The acknowledgement echoes the requested parameter, while the rate switched to is
        // capped: parameter 7 acknowledges 7 and switches to index 4.
        case 190:
            reply.frame = ack(parameter);
            reply.newBaudIndex = parameter <= 4 ? parameter : 4;
            baudIndex_ = reply.newBaudIndex;
            break;
        case 194: {
            if (parameter != kHardwareInfoKey) {
                reply.frame = ErrorReply(kErrUnknownCommand);
                break;
            }
            std::array<std::uint16_t, kHardwareInfoWords> info{};
            info[0] = 0x4B56;  // device family
            info[1] = 0x0207;  // firmware 2.07
            info[2] = 0x1A2B;  // serial number, high and low word
            info[3] = 0x3C4D;
            // The rest a fixed pattern whose first word, 0x00AB, has leading zero digits.
            for (std::size_t i = 4; i < info.size(); ++i)
                info[i] = static_cast<std::uint16_t>(((i - 4) * 0x9E37u + 0x00AB) & 0xFFFF);
            reply.frame = MakeWordFrame(command, parameter, info.data(), info.size());
            break;
        }
        default:
            reply.frame = ErrorReply(kErrUnknownCommand);
            break;
    }
    out.push_back(std::move(reply));
}

void SimDevice::StartScan(const ScopeSettings& settings, double now) {
    scan_ = ScanState{};
    scan_.active = true;
    scan_.settings = settings;
    // The pre-trigger is held below 128 and the scan rate at 1 or more, so the period is never
    // zero.
    scan_.settings.preTrigger = std::min<std::uint16_t>(settings.preTrigger, kScopeSamples - 1);
    scan_.settings.scanRate = std::max<std::uint16_t>(settings.scanRate, 1);
    scan_.period = SensorModel::CycleSec(ram_[0]) * scan_.settings.scanRate;
    // The first sample is taken one period after the start, not at once.
    scan_.nextSample = now + scan_.period;
    scan_.lastIn0 = model_.In0At(now);
    if (settings.triggerMode == 0) {
        // Single shot: recording starts at once, ring index 0 first.
        scan_.triggered = true;
        scan_.remaining = kScopeSamples;
        scan_.triggerIndex = 0;
    }
}

void SimDevice::ScopeSample(double t, std::vector<Outgoing>& out) {
    // Each sample uses the parameter set active at the sample's own time t.
    const ParameterSet& set = ram_[model_.ActiveSet(ram_, t)];
    const ScanValues v = model_.Scan(set, t);
    const Classification c = Classify(set, v.coords, v.intensity, v.calibrated);
    const bool in0 = model_.In0At(t);
    const auto& values = scan_.settings.signal == 1 ? v.coords : v.calibrated;
    // The ring is overwritten in a circle; index is the sample count modulo 128.
    const std::size_t index = scan_.samples % kScopeSamples;
    for (int ch = 0; ch < 3; ++ch)
        scan_.ring[ch][index] = values[ch];
    // Digital word: bit 0 the input IN0, bit 1 set while a colour is detected.
    scan_.ring[3][index] =
        static_cast<std::uint16_t>((in0 ? 1 : 0) | (c.color != kNoDetection ? 2 : 0));
    // Level triggers watch channel 2 of the chosen signal.
    const std::uint16_t line = values[2];
    // A trigger needs preTrigger samples before it and at least one earlier sample, so lastLine
    // and lastIn0 hold real values.
    if (!scan_.triggered && scan_.samples >= scan_.settings.preTrigger && scan_.samples > 0) {
        bool fire = false;
        switch (scan_.settings.triggerMode) {
            case 1:
                fire = scan_.lastLine <= scan_.settings.level && line > scan_.settings.level;
                break;
            case 2:
                fire = scan_.lastLine >= scan_.settings.level && line < scan_.settings.level;
                break;
            case 3:
                fire = set.general[kPwEvalMode] < kEvalCol2 && c.color == 0;
                break;
            case 4:
                fire = !scan_.lastIn0 && in0;
                break;
        }
        if (fire) {
            scan_.triggered = true;
            scan_.triggerIndex = static_cast<std::uint16_t>(index);
            // The trigger sample is counted: with a pre-trigger of 28, recording stops after 100
            // samples from the trigger, leaving 28 earlier ones in the ring.
            scan_.remaining = kScopeSamples - scan_.settings.preTrigger;
        }
    }
    scan_.lastLine = line;
    scan_.lastIn0 = in0;
    ++scan_.samples;
    // Single shot starts with 128 remaining, so its trace fills indices 0 to 127 exactly once.
    if (scan_.triggered && --scan_.remaining == 0) {
        for (int ch = 0; ch < 4; ++ch) {
            std::array<std::uint16_t, kScopeSamples + 1> words{};
            std::copy(scan_.ring[ch].begin(), scan_.ring[ch].end(), words.begin());
            // The ring goes out as stored, not rotated; the trigger index in word 128 lets the
            // reader find where the trace begins.
            words[kScopeSamples] = scan_.triggerIndex;
            Outgoing frame;
            frame.frame =
                MakeWordFrame(110, static_cast<std::uint16_t>(ch), words.data(), words.size());
            out.push_back(std::move(frame));
        }
        scan_.active = false;
    }
}

void SimDevice::Advance(double now, std::vector<Outgoing>& out) {
    // The inter-byte timeout is also checked here, so a stalled request is dropped even when no
    // more bytes arrive.
    if (!rx_.Empty() && now - lastRx_ > kInterByteTimeout) rx_.Clear();
    if (triggeredOutput_) {
        // One data frame per IN0 rising edge from lastAdvance_ up to now, computed just after each
        // edge.
        for (double edge = model_.NextIn0Rise(lastAdvance_); edge <= now;
             edge = model_.NextIn0Rise(edge)) {
            const DataFrame f = model_.Frame(ram_, edge + 1e-6);  // just inside the high phase
            Outgoing frame;
            frame.frame = MakeWordFrame(8, 0, f.words, kDataFrameWords);
            out.push_back(std::move(frame));
        }
    }
    lastAdvance_ = now;
    // Bounded catch-up: a stalled caller never makes the device spin through hours of samples.
    int budget = 200000;
    // Samples beyond the budget are not lost: nextSample stays behind now and the next call
    // carries on.
    while (scan_.active && scan_.nextSample <= now && budget-- > 0) {
        ScopeSample(scan_.nextSample, out);
        scan_.nextSample += scan_.period;
    }
}

double SimDevice::NextEventTime(double now) const {
    double next = std::numeric_limits<double>::infinity();
    if (triggeredOutput_) next = std::min(next, model_.NextIn0Rise(lastAdvance_));
    // A running scan asks for a wake-up at least 2 ms ahead, so samples are taken in batches
    // rather than one per wake-up.
    if (scan_.active) next = std::min(next, std::max(scan_.nextSample, now + 0.002));
    // One millisecond past the timeout, so Advance's strict comparison has passed: lastRx_ = 3.0
    // gives 3.501.
    if (!rx_.Empty()) next = std::min(next, lastRx_ + kInterByteTimeout + 0.001);
    return next;
}
