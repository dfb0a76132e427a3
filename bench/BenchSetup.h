#pragma once
// What the benchmarks share: the start of a benchmark on the window, the options of their
// command lines, and the simulator on a pseudo-terminal paced like a serial line.

#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <cstring>

#include "support/SimProcess.h"

// Before the application object: without a display the window runs on the offscreen platform,
// and the simulator is the one built with the benchmark (simPath) unless KOLVEX_SIM names
// another.
inline void PrepareWindowBench(const char* simPath) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KOLVEX_SIM")) qputenv("KOLVEX_SIM", simPath);
}

// The word after `name` on the command line, or nullptr when name is not there.
inline const char* OptionValue(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    }
    return nullptr;
}

inline double OptionNumber(int argc, char** argv, const char* name, double fallback) {
    const char* value = OptionValue(argc, argv, name);
    return value ? std::atof(value) : fallback;
}

inline QString OptionText(int argc, char** argv, const char* name) {
    const char* value = OptionValue(argc, argv, name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

// Starts sim on a pseudo-terminal that passes bytes at the pace of 115200 baud.
inline bool StartPacedPtySim(SimProcess& sim, bool trace = false) {
    SimProcess::Options options;
    options.pty = true;
    options.pace = true;
    options.baudIndex = 4;
    options.trace = trace;
    return sim.start(options);
}
