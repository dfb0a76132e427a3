// The GO loop: the acquisition engine's GO configuration, one data frame after the other until
// a party clears the GO-running flag or a failure ends it, every frame shown.

#include "AcquisitionPolicies.h"
#include "AppState.h"
#include "Controls.h"
#include "Link.h"
#include "Live.h"
#include "LiveDisplays.h"
#include "LiveHold.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "Request.h"
#include "RunState.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>

DataFrame g_dataFrame;
std::uint16_t g_rawSpread = 0;
std::uint32_t g_goFramesShown = 0;
void (*g_goFrameShownHook)() = nullptr;

namespace {

// What STATUS shows after a link failure, whatever the failure was.
constexpr char kStatusTimeout[] = "TIMEOUT!";

// 10 paints a second: as often as an operator can read a changing number, and smooth enough
// for the strip charts. Each paint (writing the widgets, replotting, painting) costs a
// millisecond or more of processor time; over a fast link every one of them is time the loop
// does not poll the sensor, and at the serial line's 200 frames a second the paints are most
// of what GO costs the processor (20 a second took it to about 5 % of a core).
constexpr int kWindowPaintIntervalMs = 100;
// A paint starts this long after a request went out. Painting at once would hold the
// processor that the system needs right then to carry the request onto the line (on a
// pseudo-terminal it does that in a worker of its own), and the reply would come late by as
// much as the paint took.
constexpr int kPaintAfterRequestMs = 1;

// While a loop shows frames faster than a screen can, the windows that show them paint at a
// fixed pace instead of once per frame: the live widgets are held (see g_liveDisplaysHeld),
// and every paint interval the latest values are written and the widgets that changed are
// painted together in one pass. That paint runs just after the next request went out, while
// the sensor's reply is on its way, so it does not delay the request after it. Released when
// the loop ends, so the last frame is written and painted in any case.
class PaintPace {
  public:
    PaintPace() : wasHeld_(g_liveDisplaysHeld) {
        g_liveDisplaysHeld = true;
        QObject::connect(&tick_, &QTimer::timeout, [this] { OnTick(); });
        tick_.setInterval(kWindowPaintIntervalMs);
        tick_.start();
        paint_.setSingleShot(true);
        paint_.setTimerType(Qt::PreciseTimer);
        paint_.setInterval(kPaintAfterRequestMs);
        QObject::connect(&paint_, &QTimer::timeout, [this] { PaintNow(); });
    }
    ~PaintPace() {
        FlushLiveDisplays();
        g_liveDisplaysHeld = wasHeld_;
        if (!g_liveDisplaysHeld) WriteOwedDisplays();
    }
    PaintPace(const PaintPace&) = delete;
    PaintPace& operator=(const PaintPace&) = delete;

    // Called before each request: a due paint is run in the wait for its reply.
    void BeforeRequest() {
        if (due_ && !paint_.isActive()) paint_.start();
    }

  private:
    void OnTick() {
        // A paint still due from the last tick means no request went out since (a slow or
        // silent sensor): the window is painted at once, so it stays alive.
        if (due_) {
            PaintNow();
        } else {
            due_ = true;
        }
    }

    void PaintNow() {
        due_ = false;
        paint_.stop();
        FlushLiveDisplays();
        // The written widgets and replotted plots paint now, together, in one pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }

    bool wasHeld_;
    bool due_ = false;
    QTimer tick_;
    QTimer paint_;
};

// The words in g_dataFrame on every display, graph and page that follows GO.
void ShowGoFrame() {
    ShowRawRgb();
    UpdateLiveDisplays();
    RefreshGraphs();
    ++g_goFramesShown;
    if (g_goFrameShownHook) g_goFrameShownHook();
}

}  // namespace

void RunGoLoop(const AcquisitionPolicy& policy) {
    PaintPace pace;
    g_run.goRunning = 1;
    // Besides STOP and a failed exchange, any report the operator is shown while GO runs ends
    // it: the plausibility count of a SEND carried out between two frames, a report made while
    // a reply was awaited.
    const unsigned reportsAtStart = LinkReportsMade(*g_app.link);
    const auto reported = [reportsAtStart] {
        return LinkReportsMade(*g_app.link) != reportsAtStart;
    };

    const AcquisitionConfig config{policy, 0.0, {}, g_app.link};
    StopToken stop;
    stop.running = &g_run.goRunning;
    stop.asked = reported;
    AcquisitionSinks sinks;
    // SEND and GET pressed while GO runs are carried out between two frames; a due paint runs
    // in the wait for the reply to the request that follows.
    sinks.beforeRequest = [&pace, &reported](std::uint64_t) {
        if (g_app.sendPending) SendParameters();
        if (reported() || g_run.goRunning != 1) return false;
        if (g_app.getPending) GetParameters();
        if (reported() || g_run.goRunning != 1) return false;
        pace.BeforeRequest();
        return true;
    };
    sinks.frames.push_back([](const AcquiredFrame&) {
        ShowLinkWorking();
        ShowGoFrame();
        return true;
    });
    // The parties take good frames only; the repeat after an error reply is not one.
    const QPointer<FrameParties> parties = WindowFrameParties();
    if (parties)
        sinks.frames.push_back([&parties](const AcquiredFrame& item) {
            if (parties) parties->Frame(item.frame);
            return true;
        });
    // GO's own frames only: CALCULATE's are of the white target.
    if (parties && !parties->goFrame.empty() && &policy == &kGoAcquisition)
        sinks.frames.push_back([&parties](const AcquiredFrame& item) {
            if (parties) parties->GoFrame(item.frame, item.index);
            return true;
        });
    // An error reply completes the exchange too (already reported): the words of the last good
    // frame are shown once more before the run ends.
    sinks.pass = [](const AcquisitionPass& pass) {
        if (pass.outcome == ReadOutcome::kErrorReply) ShowGoFrame();
    };
    RunAcquisition(config, stop, sinks, g_dataFrame);
    if (parties) parties->End();
}

namespace {
constexpr char kFramePartiesName[] = "MAINP.FRAME_PARTIES";
}  // namespace

FrameParties::FrameParties(QObject* owner) : QObject(owner) {
    setObjectName(QString::fromLatin1(kFramePartiesName));
}

void FrameParties::Frame(const DataFrame& frame) const {
    for (const auto& party : frameRead)
        party(frame);
}

void FrameParties::GoFrame(const DataFrame& frame, std::uint64_t index) const {
    for (const auto& party : goFrame)
        party(frame, index);
}

void FrameParties::End() const {
    for (const auto& party : ended)
        party();
}

FrameParties* WindowFrameParties() {
    if (!g_ui.mainp) return nullptr;
    return dynamic_cast<FrameParties*>(g_ui.mainp->findChild<QObject*>(
        QString::fromLatin1(kFramePartiesName), Qt::FindDirectChildrenOnly));
}

void ShowLinkWorking() {
    QLineEdit* status = g_ui.data.status;
    if (!status || status->text() != QLatin1String(kStatusTimeout)) return;
    SetCtrlVal(status, QString::fromLatin1(g_app.link->state.firmwareVersion));
    status->setCursorPosition(0);  // a text longer than the field shows its start
}
