/*
 * Raises a recording interval to the minimum and splits interval times count into days, hours,
 * minutes and seconds.
 */
#include "RecorderMath.h"

#include <cmath>

double ClampRecordInterval(double interval) {
    return interval >= kMinRecordInterval ? interval : kMinRecordInterval;
}

RecordTime SplitRecordTime(double interval, std::uint16_t count) {
    RecordTime t;
    // For example, 1.5 s times 1000 is 1500 s: 0 days, 0 hours, 25 minutes, 0 seconds.
    double total = interval * static_cast<double>(count);
    t.days = static_cast<int>(std::floor(total / 86400.0));
    total -= t.days * 86400.0;
    t.hours = static_cast<int>(std::floor(total / 3600.0));
    total -= t.hours * 3600.0;
    t.minutes = static_cast<int>(std::floor(total / 60.0));
    total -= t.minutes * 60.0;
    t.seconds = total;
    return t;
}
