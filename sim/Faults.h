#pragma once
// Fault switches of the simulated sensor: each misbehaviour is limited to chosen commands,
// to every n-th matching request, and to a number of times.

#include <cstdint>
#include <string>

enum class FaultKind {
    kDelayHeader,   // hold the reply header back for arg ms
    kDelayData,     // send the header, hold the data part back for arg ms
    kDrop,          // no reply at all
    kBadHeaderCrc,  // header CRC byte inverted
    kBadDataCrc,    // data CRC byte inverted (the header CRC stays consistent)
    kError1,        // error reply, code 1, instead of the reply
    kError2,        // error reply, code 2, instead of the reply
    kOversize,      // header announces more than 2040 data bytes, which follow
    kBytewise,      // the reply goes out one byte per write
    kGarbage,       // after the reply, bytes that are no frame
    kClose,         // close the connection instead of replying
    kSilent,        // no reply to this or any later request
    kZeroCommand,   // the reply with command 0 and parameter arg, its data kept
};

struct FaultSwitch {
    FaultKind kind = FaultKind::kDrop;
    int argMs = 0;
    int command = -1;  // -1: every command
    int every = 1;     // every n-th matching request
    int count = -1;    // -1: unlimited
    // Applies to the frames the device sends by itself (triggered output, scope traces)
    // instead of the replies to requests; only drop and the two CRC faults act on those.
    bool unasked = false;
    // Bookkeeping.
    int matched = 0;
    int fired = 0;

    // True when this request is one the fault applies to (and counts it).
    bool Fires(int requestCommand);
};

inline constexpr std::size_t kGarbageBytes = 16;
inline constexpr std::uint16_t kOversizeLength = 2100;

// Parses KIND[:ARG][@cmd=C][@every=N][@count=K][@unasked].
bool ParseFaultSwitch(const std::string& text, FaultSwitch& fault, std::string& error);
const char* FaultKindName(FaultKind kind);
