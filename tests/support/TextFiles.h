#pragma once
// Whole files as bytes for the tests of the file formats, and the hand-written text of the
// parameter sections of the factory set.

#include <QString>
#include <fstream>
#include <sstream>
#include <string>

// The file's bytes as they are; "<missing>" when it cannot be opened.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
inline std::string ReadAll(const QString& path) {
    return ReadAll(path.toStdString());
}

inline void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The "PARAMETER" and 64 "TEACH VECTOR r" sections of the factory parameter set, as the INI
// store writes them.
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
