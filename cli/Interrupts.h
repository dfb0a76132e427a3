#pragma once
// Ctrl+C and SIGTERM for the commands that run until they are stopped: the signal only writes
// a byte to a socket pair, and the event loop, which every wait of the link runs, sees it
// through a socket notifier and clears the running flags. So a loop ends at its next test and
// cleans up behind itself. On Windows the console's Ctrl+C, Ctrl+Break and close events do the
// same, queued to the event loop from the thread Windows calls the handler in.

#include <cstdint>

// From here on Ctrl+C and SIGTERM set Interrupted(), clear the GO-running flag and call
// alsoStop (if given) inside the event loop. Once per process; later calls change nothing.
void WatchInterrupts(void (*alsoStop)() = nullptr);

// True once Ctrl+C or SIGTERM has been seen.
bool Interrupted();

// A loop's running flag as it starts: an interrupt that came while the loop was being set up
// (during the request that starts it) ends it at once.
std::int16_t RunningUnlessInterrupted();
