#pragma once
// Hand-written pieces of the hardware initial file for the calibration tests.

#include <cstdio>
#include <string>

#include "support/TextFiles.h"

// The 1024 DATA digits made of a 16-digit pattern (four words) repeated.
inline std::string RepeatedDigits(const std::string& pattern16) {
    std::string digits;
    while (digits.size() < 1024)
        digits += pattern16;
    return digits;
}

// The DATA item as the INI store splits it: lines of 80 characters, each in its own quotes,
// named "DATA Line0001" and on.
inline std::string DataLines(const std::string& digits) {
    std::string text;
    int n = 1;
    for (std::size_t at = 0; at < digits.size(); at += 80, ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA Line%04d", n);
        text += std::string(name) + " = \"" + digits.substr(at, 80) + "\"\r\n";
    }
    return text;
}

// Creates every temporary name the INI store may write through ("ini$$0.CVI" to
// "ini$$999.CVI") in folder, so that a write there cannot start.
inline void TakeEveryTemporaryName(const std::string& folder) {
    for (int n = 0; n < 1000; ++n) {
        std::FILE* f = std::fopen((folder + "/ini$$" + std::to_string(n) + ".CVI").c_str(), "w");
        if (f) std::fclose(f);
    }
}
