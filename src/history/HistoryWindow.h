#pragma once
// The HISTORY window: strip charts of the kept frames over any range, from a minute to the
// whole history, drawn from the store's per-column envelope (so a shift draws as fast as a
// minute); the mouse wheel zooms the time axis and dragging scrolls it; a click puts the
// cursor on the nearest frame and shows its time and values; EXPORT writes the range shown as
// CSV, as a record file, or the charts as PNG or PDF.

#include <QWidget>
#include <cstdint>
#include <string>

class HistoryStore;
class QComboBox;
class QCustomPlot;
class QLabel;
class QCPItemStraightLine;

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

  private:
    void Redraw();
    void Export(const QString& format);
    void FillSensors();

    HistoryStore& store_;
    QComboBox* sensors_ = nullptr;
    QCustomPlot* rgb_ = nullptr;
    QCustomPlot* coordinates_ = nullptr;
    QLabel* cursor_ = nullptr;
    QCPItemStraightLine* cursorLines_[2] = {};
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;
    bool redrawing_ = false;
};
