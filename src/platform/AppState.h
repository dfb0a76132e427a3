#pragma once
// Application-wide state shared by every subsystem (one instance, lives for the whole run).
// The running flag of the sensor loops lives apart, in the run record (RunState.h).

#include <QString>
#include <cstdint>

class Link;

enum MemoryTarget : std::int16_t { kMemRam = 1, kMemEeprom = 2, kMemFile = 3 };

struct AppState {
    std::int16_t sendPending = 0;  // SEND requested while GO runs
    std::int16_t getPending = 0;   // GET requested while GO runs
    std::int16_t memoryTarget = kMemRam;
    std::int16_t parameterSet = 0;
    std::int32_t teachTolerance = 0;  // "Teach tolerance off" (0) / "on" (1) menu pair
    // The sensor identified itself over the link now open (the connection sequence read its
    // firmware text and, unless told not to, its parameters). Cleared by every link error, a
    // new connection attempt and a change of protocol or port on the connection page. While
    // set, Change baud rate and Generate hardware file are usable whenever no operation runs.
    std::int16_t sensorIdentified = 0;
    // Set with sensorIdentified; cleared also when the page's baud rate, address or port
    // number changes. Accept is usable while both are set.
    std::int16_t settingsInUse = 0;
    QString projectDir;         // the program's directory for its files
    QString panelSettingsPath;  // projectDir + "/PanelSettings.cfg"
    // The sensor's link the window's pages exchange over; the application object owns it and
    // sets this for its whole life.
    Link* link = nullptr;
};

extern AppState g_app;
