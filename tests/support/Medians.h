#pragma once
// Median and range of a benchmark's repeated measurements.

#include <algorithm>
#include <vector>

struct Stats {
    double median = 0, min = 0, max = 0;
};

// The middle value (the upper one of an even count) and the smallest and largest.
inline Stats Summary(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    Stats s;
    if (values.empty()) return s;
    s.median = values[values.size() / 2];
    s.min = values.front();
    s.max = values.back();
    return s;
}
