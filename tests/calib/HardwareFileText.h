#pragma once
// Hand-written pieces of the hardware initial file for the calibration tests.

#include <cstdio>
#include <string>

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

// The parameter sections of the factory parameter set.
inline std::string DefaultParameterSectionsText() {
    std::string text =
        "[PARAMETER]\r\n"
        "POWER = 500\r\n"
        "POWER MODE = 0\r\n"
        "AVERAGE = 1\r\n"
        "EVALUATION MODE = 1\r\n"
        "HOLD FAIL = 10\r\n"
        "INTLIM = 0\r\n"
        "MAX VEC NO = 1\r\n"
        "DIGITAL OUTMODE = 0\r\n"
        "TRIGGER = 0\r\n"
        "EXTERN TEACH = 0\r\n"
        "CALCULATION MODE = 0\r\n"
        "DYNWIN LO = 3200\r\n"
        "DYNWIN HI = 3300\r\n"
        "COLOR GROUP = 0\r\n"
        "LED MODE = 0\r\n"
        "GAIN = 5\r\n"
        "INTEGRAL = 1\r\n"
        "\r\n";
    for (int r = 0; r < 64; ++r) {
        text += "[TEACH VECTOR " + std::to_string(r) + "]\r\n";
        text += "CELL 0 = 1\r\nCELL 1 = 1\r\nCELL 2 = 1\r\nCELL 3 = 1\r\nCELL 4 = 1\r\n";
        text += "GROUP  = 0\r\nHOLD  = 10\r\n\r\n";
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
