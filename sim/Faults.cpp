/*
 * Turns text of the form kind[:ARG][@option...] into a FaultSwitch and decides per request whether
 * a parsed switch fires. kKinds maps names to kinds for both parsing and FaultKindName.
 * ParseFaultSwitch writes the output switch only on full success.
 */
#include "Faults.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr std::pair<const char*, FaultKind> kKinds[] = {
    {"delay-header", FaultKind::kDelayHeader},
    {"delay-data", FaultKind::kDelayData},
    {"drop", FaultKind::kDrop},
    {"bad-header-crc", FaultKind::kBadHeaderCrc},
    {"bad-data-crc", FaultKind::kBadDataCrc},
    {"error1", FaultKind::kError1},
    {"error2", FaultKind::kError2},
    {"oversize", FaultKind::kOversize},
    {"bytewise", FaultKind::kBytewise},
    {"garbage", FaultKind::kGarbage},
    {"close", FaultKind::kClose},
    {"silent", FaultKind::kSilent},
    {"zero-command", FaultKind::kZeroCommand},
};

// Accepts only whole decimal text within [min, max]; trailing characters or an out-of-range (also
// overflowed) value give false with value untouched.
bool ParseInt(const std::string& text, long min, long max, int& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < min || v > max) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

const char* FaultKindName(FaultKind kind) {
    for (const auto& [name, k] : kKinds)
        if (k == kind) return name;
    return "?";
}

bool FaultSwitch::Fires(int requestCommand) {
    // A negative command matches any request, and a negative count never runs out.
    if (command >= 0 && requestCommand != command) return false;
    if (count >= 0 && fired >= count) return false;
    // Only matching requests not yet capped by count advance matched; with every 3 the 3rd, 6th
    // and so on of them fire.
    if (++matched % every != 0) return false;
    ++fired;
    return true;
}

bool ParseFaultSwitch(const std::string& text, FaultSwitch& fault, std::string& error) {
    FaultSwitch result;
    std::size_t at = text.find('@');
    const std::string head = text.substr(0, at);
    const std::size_t colon = head.find(':');
    const std::string kind = head.substr(0, colon);
    bool known = false;
    for (const auto& [name, k] : kKinds) {
        if (kind == name) {
            result.kind = k;
            known = true;
        }
    }
    if (!known) {
        error = "unknown fault " + kind;
        return false;
    }
    const bool delay =
        result.kind == FaultKind::kDelayHeader || result.kind == FaultKind::kDelayData;
    const bool zero = result.kind == FaultKind::kZeroCommand;
    // An argument is required exactly for the delay and zero-command kinds: delays take 0..600000,
    // zero-command 0..65535, both stored in argMs; e.g. drop:5 and delay-data both fail.
    if ((delay || zero) != (colon != std::string::npos) ||
        (delay && !ParseInt(head.substr(colon + 1), 0, 600000, result.argMs)) ||
        (zero && !ParseInt(head.substr(colon + 1), 0, 65535, result.argMs))) {
        error = delay  ? "delay needs :MS"
                : zero ? "zero-command needs :PARAMETER (0..65535)"
                       : "no argument expected for " + kind;
        return false;
    }
    while (at != std::string::npos) {
        const std::size_t next = text.find('@', at + 1);
        const std::string option =
            text.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        const std::size_t eq = option.find('=');
        const std::string key = option.substr(0, eq);
        // An option without = gets an empty value, which ParseInt refuses, so @cmd fails while
        // @unasked must have no =; a repeated option overrides the earlier one.
        const std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
        bool ok = false;
        if (key == "cmd")
            ok = ParseInt(value, 0, 255, result.command);
        else if (key == "unasked" && eq == std::string::npos)
            ok = result.unasked = true;
        else if (key == "every")
            ok = ParseInt(value, 1, 1000000, result.every);
        else if (key == "count")
            ok = ParseInt(value, 0, 1000000, result.count);
        if (!ok) {
            error = "bad option @" + option;
            return false;
        }
        at = next;
    }
    fault = result;
    return true;
}
