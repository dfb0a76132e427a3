// The GO loop: one data frame after the other until a party clears the GO-running flag.

#include "AppState.h"
#include "Controls.h"
#include "Link.h"
#include "Live.h"
#include "LiveInternal.h"
#include "Panels.h"
#include "ParameterTransfer.h"

#include <QPointer>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>

DataFrame g_dataFrame;
std::uint16_t g_rawSpread = 0;
std::uint32_t g_goFramesShown = 0;

namespace {

constexpr int kWindowPaintIntervalMs = 25;

// While a loop shows frames faster than a screen can, the windows that show them paint at a
// fixed pace instead of once per frame: the live widgets are held (see g_liveDisplaysHeld)
// and the window updates with them; every paint interval the latest values are written and
// the whole window is painted once. The paint is done right after the next request went out,
// while the sensor's reply is on its way, so that it does not delay the following request.
// Released when the loop ends, so the last frame is written and painted in any case.
class PaintPace {
  public:
    PaintPace() : wasHeld_(g_liveDisplaysHeld) {
        g_liveDisplaysHeld = true;
        for (QWidget* w : {g_ui.mainp, g_ui.colbigp, g_ui.grpbigp}) {
            if (w && w->updatesEnabled()) {
                w->setUpdatesEnabled(false);
                held_[count_++] = w;
            }
        }
        QObject::connect(&tick_, &QTimer::timeout, [this] { OnTick(); });
        tick_.setInterval(kWindowPaintIntervalMs);
        tick_.start();
        // Zero time: fires in the first event pass of the next wait.
        paint_.setSingleShot(true);
        paint_.setInterval(0);
        QObject::connect(&paint_, &QTimer::timeout, [this] { PaintNow(); });
    }
    ~PaintPace() {
        FlushLiveDisplays();
        g_liveDisplaysHeld = wasHeld_;
        for (int i = 0; i < count_; ++i) {
            if (held_[i]) held_[i]->setUpdatesEnabled(true);
        }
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
        for (int i = 0; i < count_; ++i) {
            QWidget* w = held_[i];
            if (!w || !w->isVisible()) continue;
            w->setUpdatesEnabled(true);
            w->repaint();
            w->setUpdatesEnabled(false);
        }
    }

    bool wasHeld_;
    bool due_ = false;
    QTimer tick_;
    QTimer paint_;
    QPointer<QWidget> held_[3];
    int count_ = 0;
};

}  // namespace

void RunGoLoop() {
    PaintPace pace;
    g_app.goRunning = 1;
    while (g_app.goRunning == 1) {
        if (g_app.sendPending) SendParameters();
        if (g_app.goRunning == 0) break;
        if (g_app.getPending) GetParameters();
        if (g_app.goRunning == 0) break;
        g_link.commandInProgress = kCmdDataFrame;
        BuildFrame(g_link.frames, kCmdDataFrame, 0, 0, 0);
        pace.BeforeRequest();
        // An error reply completes the transaction too (already reported): the words of the
        // last good frame are shown once more and the cleared flag ends the loop.
        if (Transact(static_cast<int>(kHeaderSize)) == 1) {
            CopyReplyToRxWords(g_link.frames);
            CopyDataFrame(g_link.frames, g_dataFrame);
            ShowRawRgb();
            UpdateLiveDisplays();
            RefreshGraphs();
            ++g_goFramesShown;
        }
    }
}

void WriteRawRgbDisplays() {
    const CalibrationPageUi& c = g_ui.calib;
    if (!c.rawRed) return;  // panels not loaded
    const int raw[3] = {g_dataFrame.words[kDwRawRed], g_dataFrame.words[kDwRawGreen],
                        g_dataFrame.words[kDwRawBlue]};
    ShowValue(c.rawRed, raw[0]);
    ShowValue(c.rawGreen, raw[1]);
    ShowValue(c.rawBlue, raw[2]);
    ShowValue(c.rawBarRed, raw[0]);
    ShowValue(c.rawBarGreen, raw[1]);
    ShowValue(c.rawBarBlue, raw[2]);
    ShowValue(c.rawDelta, static_cast<int>(g_rawSpread));
}
