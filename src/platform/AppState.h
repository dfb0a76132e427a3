#pragma once
// Application-wide state shared by every subsystem (one instance, lives for the whole run).
// It sits in the platform layer so that the link can clear the running flag on a failure
// without depending on the application shell.

#include <QString>
#include <cstdint>

enum MemoryTarget : std::int16_t { kMemRam = 1, kMemEeprom = 2, kMemFile = 3 };

struct AppState {
    std::int16_t goRunning = 0;    // the GO loop and the loops built like it run while it is 1
    std::int16_t sendPending = 0;  // SEND requested while GO runs
    std::int16_t getPending = 0;   // GET requested while GO runs
    std::int16_t memoryTarget = kMemRam;
    std::int16_t parameterSet = 0;
    std::int32_t teachTolerance = 0;  // "Teach tolerance off" (0) / "on" (1) menu pair
    QString projectDir;               // the program's directory for its files
    QString panelSettingsPath;        // projectDir + "/PanelSettings.cfg"
};

extern AppState g_app;
