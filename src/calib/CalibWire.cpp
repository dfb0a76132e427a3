/*
 * Carries each calibration exchange as one request on the link and unpacks the reply words into
 * plain records. HasWords is the shared check for replies that must carry data.
 * ReadHardwareFileRecord chains three reads in a fixed order. MeasureWhite drives the acquisition
 * loop with sinks that feed CalibSums and the page's hooks.
 */
#include "CalibWire.h"

#include <cstdio>

#include "AcquisitionPolicies.h"
#include "Link.h"
#include "ParameterTransfer.h"
#include "Request.h"

namespace {

// A completed reply that carries at least `words` data words. Error replies have been
// reported by the link; a short reply is reported here.
bool HasWords(Link& link, const LinkReply& reply, std::size_t words) {
    if (!reply.Ok() || reply.IsErrorReply()) return false;
    // The header length counts bytes, two per word, so six words need at least 12.
    if (reply.header.length < 2 * words) {
        ReportLinkOutcome(link, LinkOutcome::kBadData, LinkWait::kReply);
        return false;
    }
    return true;
}

}  // namespace

int SendCalibrationWords(Link& link, CalibTarget target,
                         const std::array<std::uint16_t, 3>& words) {
    const LinkReply reply = Request(link, kCmdSendCalibration, target, words.data(), words.size());
    if (!reply.Ok()) return -1;
    if (reply.IsErrorReply()) return -1;
    // The reply's parameter field carries how many of the sent words the sensor reset to defaults;
    // 0 means all were accepted.
    const int rejected = reply.header.parameter;
    if (rejected > 0) {
        char text[sizeof LinkState::messageText];
        std::snprintf(text, sizeof text, "%s%d%s", kMsgPlausibilityHead, rejected,
                      kMsgPlausibilityTail);
        SetLinkMessage(link, text);
        ReportLinkError(link);
    }
    return 1;
}

int ReadCalibration(Link& link, CalibValues& values) {
    const LinkReply reply = Request(link, kCmdReadCalibration, 0);
    // Words 0 to 2 are the factors and 3 to 5 the offsets; values is written only after the length
    // check has passed.
    if (!HasWords(link, reply, 6)) return -1;
    for (std::size_t c = 0; c < 3; ++c) {
        values.factors[c] = reply.Word(c);
        values.offsets[c] = reply.Word(3 + c);
    }
    return 1;
}

int RequestSelfCalibration(Link& link, SelfCalibration& result) {
    const LinkReply reply = Request(link, kCmdSelfCalibration, 0);
    if (!HasWords(link, reply, 5)) return -1;
    for (std::size_t c = 0; c < 3; ++c)
        result.factors[c] = reply.Word(c);
    result.setValue = reply.Word(3);
    result.maxDelta = reply.Word(4);
    return 1;
}

int DetectOffsets(Link& link) {
    const LinkReply reply = Request(link, kCmdDetectOffsets, kCalibOffsets);
    return reply.Ok() && !reply.IsErrorReply() ? 1 : -1;
}

int ReadHardwareInfo(Link& link, std::array<std::uint16_t, kHardwareInfoWords>& words) {
    const LinkReply reply = Request(link, kCmdHardwareInfo, kHardwareInfoKey);
    if (!HasWords(link, reply, kHardwareInfoWords)) return -1;
    for (std::size_t i = 0; i < kHardwareInfoWords; ++i)
        words[i] = reply.Word(i);
    return 1;
}

HardwareRead ReadHardwareFileRecord(Link& link, HardwareFileRecord& record, int set) {
    HardwareRead read;
    // The firmware text is taken before any read, so it is in the record even when every later
    // read fails.
    record.firmwareVersion = link.state.firmwareVersion;
    read.parameters = ReadParameterBlock(link, record.parameters, set, false) == 1;
    // Each early return leaves the later flags false and the later record fields as the caller
    // passed them.
    if (!read.parameters) return read;
    CalibValues calibration;
    read.calibration = ReadCalibration(link, calibration) == 1;
    if (!read.calibration) return read;
    record.factors = calibration.factors;
    record.offsets = calibration.offsets;
    read.info = ReadHardwareInfo(link, record.hardwareInfo) == 1;
    return read;
}

WhiteMeasurement MeasureWhite(Link& link, int count, DataFrame& frame, const MeasureHooks& hooks) {
    WhiteMeasurement run;
    // With no requests the run counts as complete with empty sums, which CalculateFactors turns
    // into kNoFrames.
    if (count <= 0) return run;
    // Every request counts, lost ones included. A sensor that no longer answers ends the run;
    // a damaged frame or an error reply is one lost measurement (the configuration's row).
    StopToken stop;
    stop.requestLimit = static_cast<std::uint64_t>(count);
    AcquisitionSinks sinks;
    sinks.beforeRequest = [&hooks](std::uint64_t index) {
        // Without a hook, every request goes out.
        return !hooks.beforeRequest || hooks.beforeRequest(static_cast<int>(index), hooks.context);
    };
    sinks.frames.push_back([&run, &hooks](const AcquiredFrame& item) {
        const DataFrame& f = item.frame;
        // Only frames that arrived reach this sink, so lost measurements add nothing to the sums
        // or to the frame count.
        run.sums.Add(f.words[kDwRawRed], f.words[kDwRawGreen], f.words[kDwRawBlue]);
        if (hooks.frameArrived) hooks.frameArrived(f, hooks.context);
        return true;
    });
    const AcquisitionResult result =
        RunAcquisition({kWhiteMeasurementAcquisition, 0.0, {}, &link}, stop, sinks, frame);
    // Any other end, a hook's refusal or the sensor no longer answering, marks the run incomplete.
    run.complete = result.end == AcquisitionEnd::kDone;
    return run;
}
