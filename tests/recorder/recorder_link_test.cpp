// The timed recording on a line in memory: how it ends when the link fails while it waits for
// its next request.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "Link.h"
#include "MemoryBackend.h"
#include "RecorderSession.h"
#include "support/LinkReports.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Command 110, parameter 1, the five words 1..5 (CRCs worked out by hand): a reply that is no
// error reply, so a data-frame request takes it as a measurement.
const Bytes kReply = {0x55, 0x6E, 0x01, 0x00, 0x0A, 0x00, 0x89, 0x61, 0x01,
                      0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00};

QCoreApplication* EnsureApp() {
    static int argc = 1;
    static char name[] = "recorder_link_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return &app;
}

// A server's close comes while the recording waits out its interval: the recording ends
// there, as a failure, with the close as the only report and no request after it.
TEST(TimedRecordingOnTheLink, ServerCloseBetweenRequestsEndsItAsAFailure) {
    EnsureApp();
    Link link;
    CollectedLinkReports().clear();
    SetLinkReportSink(link, &CollectLinkReport);
    link.settings = LinkSettings{};
    link.state = LinkState{};
    MemoryBackend line;
    SetLinkBackend(link, &line);
    line.Open(link.settings);
    line.Queue(kReply);
    QTimer::singleShot(50, [&line] { line.CloseByServer(); });

    int lines = 0;
    RecordingSink sink;
    sink.line = [&lines](const DataFrame&) {
        ++lines;
        return true;
    };
    std::int16_t running = 1;
    const RecordingEnd end = RunTimedRecording(link, 0.25, 0, sink, running);
    SetLinkBackend(link, nullptr);
    SetLinkReportSink(link, nullptr);

    EXPECT_EQ(end, RecordingEnd::kLinkFailed);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(line.written(), (Bytes{0x55, 0x08, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x76}));
    EXPECT_EQ(CollectedLinkReports(), std::vector<std::string>{"SERVER HAS CLOSED CONNECTION!"});
    EXPECT_EQ(running, 0);
}

}  // namespace
