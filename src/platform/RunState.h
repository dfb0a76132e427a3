#pragma once
// The run record: what every sensor loop tests and every link failure clears. It holds no
// widget and no application setting, so the link and any front end can share it.

#include <cstdint>

struct RunState {
    // The GO loop, the recorder loops, the teach captures and the calibration's closing GO run
    // while it is 1; STOP, a close, a mode change or a reported link failure set it to 0.
    std::int16_t goRunning = 0;
    // Counts the operator's STOP presses. A run that goes on past the link failures it meets
    // (each clears goRunning) watches this to tell STOP from such a failure.
    std::uint32_t stopPresses = 0;
};

extern RunState g_run;
