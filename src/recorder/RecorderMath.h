#pragma once
// The calculations of the data recorder: the shortest interval and the record-time split.

#include <cstdint>

// Requests of a timed recording are never closer together than this, in seconds.
inline constexpr double kMinRecordInterval = 0.25;

// The interval raised to kMinRecordInterval when it is below it (a NaN also gives the
// minimum).
double ClampRecordInterval(double interval);

// How long a fixed-count recording takes: interval x count seconds split into whole days,
// hours and minutes and the remaining seconds.
struct RecordTime {
    int days = 0;
    int hours = 0;
    int minutes = 0;
    double seconds = 0.0;
};
RecordTime SplitRecordTime(double interval, std::uint16_t count);
