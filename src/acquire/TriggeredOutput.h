#pragma once
// The triggered output's exchanges: switching it on and off. The frames the sensor sends while
// it is on are taken by the acquisition pump (Acquisition.h).

#include <cstdint>
#include <vector>

#include "Commands.h"
#include "DataFrame.h"
#include "Request.h"

// Command 30 with parameter 1 (on) or 0 (off). 1 when the sensor acknowledged; -1 when the
// exchange failed or the sensor refused (already reported).
int SetTriggeredOutput(Link& link, bool on);

// The measurement words of a reply or frame into frame (words it does not carry read as 0).
void CopyReplyWords(const LinkReply& reply, DataFrame& frame);

// Switches the triggered output off (command 30, parameter 0). The frames the sensor sent
// before it took the request are still on their way, ahead of its acknowledgement: they are
// collected into lateFrames, so no trigger event is lost and the link is back in step for
// the next request. Each wait, for a frame or the acknowledgement, lasts at most the reply
// header time. 1 when the acknowledgement came; -1 otherwise (a failure already reported).
// After a switch-on that failed (switchedOn false) no recording is in the stream, only what
// may be left of the failed reply: a plain request drops that instead of reading it as a
// frame and reporting the failure a second time, and lateFrames stays empty.
int SwitchTriggeredOutputOff(Link& link, std::vector<DataFrame>& lateFrames, bool switchedOn);
