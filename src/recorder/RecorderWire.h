#pragma once
// The recorder's exchanges with the sensor beyond the one data-frame read: switching the
// triggered output on and off, and taking the frames the sensor then sends by itself.

#include <cstdint>
#include <vector>

#include "Commands.h"
#include "DataFrame.h"

// Command 30 with parameter 1 (on) or 0 (off). 1 when the sensor acknowledged; -1 when the
// exchange failed or the sensor refused (already reported).
int SetTriggeredOutput(bool on);

// Waits, with no time limit, for the next frame the sensor sends on a trigger event and
// copies its measurement words into frame (words the frame does not carry read as 0).
// 1 a frame is in; 0 *running dropped to 0 first; -1 the frame or the link failed (already
// reported). Frames that arrive together are returned one by one by successive calls.
int ReceiveTriggeredFrame(DataFrame& frame, const std::int16_t* running);

// Switches the triggered output off (command 30, parameter 0). The frames the sensor sent
// before it took the request are still on their way, ahead of its acknowledgement: they are
// collected into lateFrames, so no trigger event is lost and the link is back in step for
// the next request. Each wait, for a frame or the acknowledgement, lasts at most the reply
// header time. 1 when the acknowledgement came; -1 otherwise (a failure already reported).
// After a switch-on that failed (switchedOn false) no recording is in the stream, only what
// may be left of the failed reply: a plain request drops that instead of reading it as a
// frame and reporting the failure a second time, and lateFrames stays empty.
int SwitchTriggeredOutputOff(std::vector<DataFrame>& lateFrames, bool switchedOn);
