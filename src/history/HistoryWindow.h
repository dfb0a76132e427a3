#pragma once
// The HISTORY window: strip charts of the kept frames over any range, from a minute to the
// whole history, drawn from the store's per-column envelope (so a shift draws as fast as a
// minute); the mouse wheel zooms the time axis and dragging scrolls it; a click puts the
// cursor on the nearest frame and shows its time and values; EXPORT writes the range shown as
// CSV, as a record file, or the charts as PNG or PDF. Beside the charts, the 2D plane of the
// range: its frames' first and second coordinates where the live 2D graph would draw them, with
// the taught circles.

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "LiveMath.h"

class HistoryStore;
class QComboBox;
class QCustomPlot;
class QLabel;
class QCPItemEllipse;
class QCPItemStraightLine;

// What the 2D plane shows besides the frames, as the live graph shows it now: the calculation
// mode (X/Y or s/i) and the teach table's rows with their colours (0xRRGGBB).
struct HistoryPlaneView {
    int calcMode = 0;
    TeachValues rows = {};
    std::array<std::uint32_t, 64> colours = {};
};

// Frames the 2D plane draws at most; a longer range is drawn from a sample of its blocks.
inline constexpr std::size_t kHistoryPlaneFrames = 50000;

class HistoryWindow : public QWidget {
  public:
    // store: opened, owned by the caller, outliving the window.
    explicit HistoryWindow(HistoryStore& store, QWidget* parent = nullptr);

    // Shows [fromMs, toMs) of the chosen sensor.
    void ShowRange(std::int64_t fromMs, std::int64_t toMs);
    // The last span of the newest session, seconds long (0: the whole history).
    void ShowLatest(double seconds);
    // Puts the cursor on the frame nearest to ms; false when no frame is near.
    bool PlaceCursor(std::int64_t ms);
    // The cursor's text: time and values of the frame under it.
    QString CursorText() const;
    // Exports the range shown; format "csv", "record", "png" or "pdf". True when written.
    bool ExportTo(const QString& path, const QString& format);

    std::int64_t fromMs() const { return fromMs_; }
    std::int64_t toMs() const { return toMs_; }
    std::string sensor() const;

    // Where the plane's calculation mode and circles come from, asked at every redraw.
    // Unset: mode 0 (X/Y) and no taught regions.
    void SetPlaneView(std::function<HistoryPlaneView()> source);

  private:
    void Redraw();
    void RedrawPlane();
    void Export(const QString& format);
    void FillSensors();

    HistoryStore& store_;
    QComboBox* sensors_ = nullptr;
    QCustomPlot* rgb_ = nullptr;
    QCustomPlot* coordinates_ = nullptr;
    QCustomPlot* plane_ = nullptr;
    std::array<QCPItemEllipse*, 64> circles_ = {};
    std::function<HistoryPlaneView()> planeView_;
    QLabel* cursor_ = nullptr;
    QCPItemStraightLine* cursorLines_[2] = {};
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;
    bool redrawing_ = false;
};
