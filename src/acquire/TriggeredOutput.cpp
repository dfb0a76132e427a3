#include "TriggeredOutput.h"

#include <QTimer>

#include "Link.h"
#include "Request.h"

void CopyReplyWords(const LinkReply& reply, DataFrame& frame) {
    for (std::size_t i = 0; i < kDataFrameWords; ++i)
        frame.words[i] = reply.Word(i);
}

int SetTriggeredOutput(Link& link, bool on) {
    const LinkReply reply = Request(link, kCmdTriggeredOutput, on ? 1 : 0);
    return reply.Ok() && !reply.IsErrorReply() ? 1 : -1;
}

int SwitchTriggeredOutputOff(Link& link, std::vector<DataFrame>& lateFrames, bool switchedOn) {
    if (!switchedOn) return SetTriggeredOutput(link, false);
    // A plain request would drop what is received and could start reading in the middle of a
    // frame still on its way; this one keeps the stream in step.
    if (SendRequest(link, kCmdTriggeredOutput, 0) != 1) return -1;
    std::int16_t waiting = 1;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(static_cast<int>(kReplyHeaderWait * 1000));
    QObject::connect(&limit, &QTimer::timeout, [&waiting] { waiting = 0; });
    for (;;) {
        limit.start();  // each frame, and the acknowledgement, within the header wait
        const LinkReply reply = ReceiveFrame(link, &waiting);
        if (reply.status == 0) {  // neither a frame nor the acknowledgement in time
            ReportLinkOutcome(link, LinkOutcome::kTimeout, LinkWait::kReply);
            return -1;
        }
        if (!reply.Ok() || reply.IsErrorReply()) return -1;
        if (reply.header.command == kCmdTriggeredOutput) return 1;
        if (reply.header.command == kCmdDataFrame) {
            DataFrame frame;
            CopyReplyWords(reply, frame);
            lateFrames.push_back(frame);
        }
    }
}
