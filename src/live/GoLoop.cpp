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
// fixed pace instead of once per frame: their updates are held back and every paint interval
// the whole window is painted once with the latest values. Released when the loop ends, so
// the last frame is painted in any case.
class PaintPace {
  public:
    PaintPace() {
        for (QWidget* w : {g_ui.mainp, g_ui.colbigp, g_ui.grpbigp}) {
            if (w && w->updatesEnabled()) {
                w->setUpdatesEnabled(false);
                held_[count_++] = w;
            }
        }
        timer_.setInterval(kWindowPaintIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { PaintNow(); });
        timer_.start();
    }
    ~PaintPace() {
        for (int i = 0; i < count_; ++i) {
            if (held_[i]) held_[i]->setUpdatesEnabled(true);
        }
    }
    PaintPace(const PaintPace&) = delete;
    PaintPace& operator=(const PaintPace&) = delete;

  private:
    void PaintNow() {
        for (int i = 0; i < count_; ++i) {
            QWidget* w = held_[i];
            if (!w || !w->isVisible()) continue;
            w->setUpdatesEnabled(true);
            w->repaint();
            w->setUpdatesEnabled(false);
        }
    }

    QTimer timer_;
    QPointer<QWidget> held_[3];
    int count_ = 0;
};

}  // namespace

void RunGoLoop() {
    const PaintPace pace;
    g_app.goRunning = 1;
    while (g_app.goRunning == 1) {
        if (g_app.sendPending) SendParameters();
        if (g_app.goRunning == 0) break;
        if (g_app.getPending) GetParameters();
        if (g_app.goRunning == 0) break;
        g_link.commandInProgress = kCmdDataFrame;
        BuildFrame(g_link.frames, kCmdDataFrame, 0, 0, 0);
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

void ShowRawRgb() {
    g_rawSpread = RawSpread(g_dataFrame);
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
