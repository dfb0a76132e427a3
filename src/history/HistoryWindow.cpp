/*
 * Shows one sensor's stored history in a separate top-level window: two time charts drawn from the
 * store's per-column minimum and maximum envelopes, a plane of each frame's first and second
 * coordinate with the taught circles, a right-click cursor that reads the nearest frame, and
 * export to CSV, record, PNG or PDF. The range shown is kept in fromMs_ and toMs_ as a half-open
 * interval. ShowLatest and axis drags or zooms set it through ShowRange, which calls Redraw, and
 * Redraw draws both charts and then the plane. Each read of the store commits its buffered frames
 * first, so the newest frames appear. The redrawing_ flag keeps the axis signals raised by
 * Redraw's own setRange from starting another redraw.
 */
#include "HistoryWindow.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "HistoryExport.h"
#include "HistoryStore.h"
#include "Popups.h"

namespace {

// Passed to HistoryExportWriter for the header of CSV and record exports.
constexpr const char* kProgramTitle = "KOLVEX-Dodid V1.1";
// The shortest range the time axis zooms to.
constexpr double kShortestSeconds = 1.0;

// One chart trace: word is the index into a frame's words and into the min and max arrays of an
// EnvelopeColumn; name is the legend text, and colour is shared by both graphs of the trace.
struct Trace {
    std::size_t word;
    const char* name;
    QColor colour;
};
// Trace t of a chart uses graphs 2t (minimum) and 2t+1 (maximum), so the order of these tables is
// the order Redraw fills the graphs in.
const Trace kRgbTraces[] = {{kDwRed, "RED", QColor(220, 0, 0)},
                            {kDwGreen, "GREEN", QColor(0, 160, 0)},
                            {kDwBlue, "BLUE", QColor(0, 0, 220)}};
const Trace kCoordinateTraces[] = {{kDwXs, "X s", QColor(200, 120, 0)},
                                   {kDwYi, "Y i", QColor(120, 0, 160)},
                                   {kDwIntM, "INT M", QColor(60, 60, 60)}};

// Two graphs per trace, the minimum and the maximum of each column. (A filled band between
// them costs seconds of painting over a long range: the lines alone show it.)
void AddTraces(QCustomPlot* plot, const Trace* traces, std::size_t count) {
    // The low graph is added before the high one, which gives graph(2t) the minimum and
    // graph(2t+1) the maximum. Only the high graph keeps a legend entry, so each trace is listed
    // once.
    for (std::size_t t = 0; t < count; ++t) {
        QCPGraph* low = plot->addGraph();
        QCPGraph* high = plot->addGraph();
        low->setPen(QPen(traces[t].colour));
        high->setPen(QPen(traces[t].colour));
        high->setName(QString::fromLatin1(traces[t].name));
        low->removeFromLegend();
    }
    // Keys are seconds since 1970, because Redraw divides milliseconds by 1000. The date-time
    // ticker reads keys in those units.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("dd.MM. HH:mm:ss"));
    plot->xAxis->setTicker(ticker);
    plot->legend->setVisible(true);
    // Dragging and zooming move only the time axis. The value axis is rescaled by Redraw after
    // each change.
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->axisRect()->setRangeDrag(Qt::Horizontal);
    plot->axisRect()->setRangeZoom(Qt::Horizontal);
}

}  // namespace

// The constructor draws no data. The charts stay empty until ShowLatest, ShowRange or a change of
// sensor calls Redraw.
HistoryWindow::HistoryWindow(HistoryStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store) {
    setWindowTitle(QStringLiteral("HISTORY"));
    setObjectName(QStringLiteral("HISTORYP"));
    resize(1000, 640);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    sensors_ = new QComboBox(this);
    sensors_->setObjectName(QStringLiteral("HISTORYP.SENSOR"));
    sensors_->setAccessibleName(QStringLiteral("SENSOR"));
    bar->addWidget(sensors_);
    const struct {
        const char* label;
        double seconds;
    } spans[] = {{"1 MIN", 60}, {"1 H", 3600}, {"8 H", 8 * 3600}, {"ALL", 0}};
    for (const auto& span : spans) {
        auto* button = new QPushButton(QString::fromLatin1(span.label), this);
        button->setObjectName(QStringLiteral("HISTORYP.") + QString::fromLatin1(span.label));
        const double seconds = span.seconds;
        connect(button, &QPushButton::clicked, this, [this, seconds] { ShowLatest(seconds); });
        bar->addWidget(button);
    }
    bar->addStretch();
    // The lower-case format goes to Export: png and pdf are pictures of the window, and the others
    // go to ParseHistoryFormat.
    for (const char* format : {"CSV", "RECORD", "PNG", "PDF"}) {
        auto* button =
            new QPushButton(QStringLiteral("EXPORT ") + QString::fromLatin1(format), this);
        button->setObjectName(QStringLiteral("HISTORYP.EXPORT_") + QString::fromLatin1(format));
        const QString f = QString::fromLatin1(format).toLower();
        connect(button, &QPushButton::clicked, this, [this, f] { Export(f); });
        bar->addWidget(button);
    }
    layout->addLayout(bar);
    auto* views = new QHBoxLayout;
    auto* charts = new QVBoxLayout;
    views->addLayout(charts, 3);
    layout->addLayout(views, 1);
    rgb_ = new QCustomPlot(this);
    coordinates_ = new QCustomPlot(this);
    rgb_->setObjectName(QStringLiteral("HISTORYP.RGB"));
    coordinates_->setObjectName(QStringLiteral("HISTORYP.XYINT"));
    AddTraces(rgb_, kRgbTraces, 3);
    AddTraces(coordinates_, kCoordinateTraces, 3);
    for (int i = 0; i < 2; ++i) {
        QCustomPlot* plot = i == 0 ? rgb_ : coordinates_;
        cursorLines_[i] = new QCPItemStraightLine(plot);
        cursorLines_[i]->setPen(QPen(Qt::black, 1, Qt::DashLine));
        cursorLines_[i]->setVisible(false);
        charts->addWidget(plot, 1);
        // Both charts show the same time: a drag or a zoom in one moves the other, and the
        // envelope is fetched again for the new range.
        connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this](const QCPRange& range) {
                    // Redraw sets this axis range itself. Without this return, the signal would
                    // call ShowRange from inside Redraw and overwrite fromMs_ and toMs_ with the
                    // rounded axis range.
                    if (redrawing_) return;
                    // Example: a zoom to 0.4 s centred on 100.0 s becomes a 1 s span, giving
                    // ShowRange(99500, 100500).
                    const double span = std::max(range.size(), kShortestSeconds);
                    const double middle = range.center();
                    ShowRange(static_cast<std::int64_t>((middle - span / 2) * 1000.0),
                              static_cast<std::int64_t>((middle + span / 2) * 1000.0));
                });
        connect(plot, &QCustomPlot::mousePress, this, [this, plot](QMouseEvent* event) {
            // The left button drags the range, so only the right button places the cursor. The
            // pixel is turned into seconds, then into ms.
            if (event->button() != Qt::RightButton) return;
            PlaceCursor(static_cast<std::int64_t>(plot->xAxis->pixelToCoord(event->position().x()) *
                                                  1000.0));
        });
    }
    plane_ = new QCustomPlot(this);
    plane_->setObjectName(QStringLiteral("HISTORYP.PLANE"));
    plane_->setMinimumWidth(300);
    QCPGraph* points = plane_->addGraph();
    points->setLineStyle(QCPGraph::lsNone);
    // A small disc, not a dot: a one-pixel dot is a zero-length line that the raster painter
    // leaves out, so the plane stayed empty.
    const QColor point(0, 0, 0, 120);
    // Markers are 3 pixels across, half transparent, so that dense clusters look darker.
    points->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, point, point, 3));
    points->setPen(QPen(point));
    points->setAdaptiveSampling(true);
    // There is one ellipse for each entry of circles_. RedrawPlane reads view.rows and
    // view.colours at every one of those indices.
    for (QCPItemEllipse*& circle : circles_) {
        circle = new QCPItemEllipse(plane_);
        circle->setBrush(Qt::NoBrush);
        circle->setSelectable(false);
    }
    views->addWidget(plane_, 2);
    cursor_ = new QLabel(this);
    cursor_->setObjectName(QStringLiteral("HISTORYP.CURSOR"));
    cursor_->setText(QStringLiteral("Right click on a chart: the frame there."));
    layout->addWidget(cursor_);
    // The list is filled before the change signal is connected, and FillSensors blocks signals
    // anyway, so filling it never triggers a Redraw.
    FillSensors();
    connect(sensors_, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
}

// The combo text is the sensor name used for every store call. It is empty when the store has no
// sessions, and ReadRange then reads every sensor.
std::string HistoryWindow::sensor() const {
    return sensors_->currentText().toStdString();
}

// The store is committed first, so a sensor whose frames are still buffered is listed. Names are
// listed once each, in the order their first session comes from Sessions(). The previous choice is
// kept if it is still listed; otherwise the last name is selected. Signals are blocked so that
// clearing and refilling do not redraw.
void HistoryWindow::FillSensors() {
    store_.Commit();
    const QString current = sensors_->currentText();
    sensors_->blockSignals(true);
    sensors_->clear();
    std::vector<std::string> names;
    for (const HistorySession& s : store_.Sessions()) {
        if (std::find(names.begin(), names.end(), s.sensor) == names.end())
            names.push_back(s.sensor);
    }
    for (const std::string& name : names)
        sensors_->addItem(QString::fromStdString(name));
    if (!current.isEmpty() && sensors_->findText(current) >= 0)
        sensors_->setCurrentText(current);
    else if (sensors_->count() > 0)
        sensors_->setCurrentIndex(sensors_->count() - 1);
    sensors_->blockSignals(false);
}

void HistoryWindow::ShowLatest(double seconds) {
    FillSensors();
    // first and last start crossed. If they are still crossed after the loop, the sensor has no
    // session.
    std::int64_t first = INT64_MAX, last = INT64_MIN;
    for (const HistorySession& s : store_.Sessions()) {
        if (s.sensor != sensor()) continue;
        first = std::min(first, s.firstMs);
        last = std::max(last, s.lastMs);
    }
    // With no session, the minute up to now is shown, which draws empty charts.
    if (first > last) {
        const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
        ShowRange(now - 60000, now);
        return;
    }
    // The end is last+1 because the range is half-open, so this keeps the last frame in view.
    // Example: 1 MIN with last = 1,000,000 gives [940,001, 1,000,001). The end is at least one
    // second past from: for ALL with first = last = 5,000, the range is [5,000, 6,000).
    const std::int64_t from =
        seconds > 0 ? last + 1 - static_cast<std::int64_t>(seconds * 1000.0) : first;
    ShowRange(from, std::max(last + 1, from + 1000));
}

void HistoryWindow::ShowRange(std::int64_t fromMs, std::int64_t toMs) {
    fromMs_ = fromMs;
    // The range is never empty: toMs_ is at least fromMs_+1.
    toMs_ = std::max(toMs, fromMs + 1);
    Redraw();
}

void HistoryWindow::Redraw() {
    if (redrawing_) return;
    redrawing_ = true;
    store_.Commit();
    // There is one column per pixel of the chart area, but never fewer than 100, even while the
    // widget is not yet laid out. Both charts use the same envelope.
    const int columns = std::max(100, rgb_->axisRect()->width());
    const std::vector<EnvelopeColumn> envelope = store_.Envelope(fromMs_, toMs_, sensor(), columns);
    for (QCustomPlot* plot : {rgb_, coordinates_}) {
        const Trace* traces = plot == rgb_ ? kRgbTraces : kCoordinateTraces;
        for (int t = 0; t < 3; ++t) {
            QVector<double> keys, lows, highs;
            bool gap = false;
            for (const EnvelopeColumn& c : envelope) {
                if (!c.any) {
                    // An empty column only marks a gap once data has been drawn, so empty columns
                    // at the start add nothing.
                    gap = !keys.isEmpty();
                    continue;
                }
                // The key is the column's middle in seconds. Example: a column over [1000, 3000)
                // ms is drawn at 2.0 s.
                const double key = static_cast<double>(c.fromMs + c.toMs) / 2000.0;
                if (gap) {
                    // No frame in the columns between: the trace breaks there instead of
                    // drawing a line through time when nothing was read.
                    keys.push_back(key);
                    lows.push_back(qQNaN());
                    highs.push_back(qQNaN());
                    gap = false;
                }
                keys.push_back(key);
                lows.push_back(c.min[traces[t].word]);
                highs.push_back(c.max[traces[t].word]);
            }
            plot->graph(2 * t)->setData(keys, lows, true);
            plot->graph(2 * t + 1)->setData(keys, highs, true);
        }
        // This setRange emits rangeChanged. redrawing_ is still set, so the lambda returns at
        // once.
        plot->xAxis->setRange(static_cast<double>(fromMs_) / 1000.0,
                              static_cast<double>(toMs_) / 1000.0);
        // The value axis fits the data, then grows by a factor of 1.1, leaving a 5% margin at each
        // side.
        plot->yAxis->rescale();
        plot->yAxis->scaleRange(1.1);
        // A queued replot paints once when the event loop next runs, rather than once per call.
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
    RedrawPlane();
    redrawing_ = false;
}

void HistoryWindow::SetPlaneView(std::function<HistoryPlaneView()> source) {
    planeView_ = std::move(source);
    RedrawPlane();
}

void HistoryWindow::RedrawPlane() {
    // Without a source set by SetPlaneView, a default view is used.
    const HistoryPlaneView view = planeView_ ? planeView_() : HistoryPlaneView{};
    // Calculation modes 1 and 3 label the axes s and i; every other mode labels them X and Y. The
    // words plotted are kDwXs and kDwYi in every mode.
    const bool si = view.calcMode == 1 || view.calcMode == 3;
    plane_->xAxis->setLabel(QString::fromLatin1(si ? "s" : "X"));
    plane_->yAxis->setLabel(QString::fromLatin1(si ? "i" : "Y"));
    // The frames of the range shown (a bounded sample of a long one), each at its first and
    // second coordinate.
    QVector<double> keys, values;
    int lo1 = INT_MAX, hi1 = INT_MIN, lo2 = INT_MAX, hi2 = INT_MIN;
    // SampleRange takes an inclusive end, so toMs_-1 matches the window's half-open range. A long
    // range yields at most about kHistoryPlaneFrames frames.
    store_.SampleRange(fromMs_, toMs_ - 1, sensor(), kHistoryPlaneFrames,
                       [&](const std::string&, const HistoryFrame* f, std::size_t n) {
                           for (std::size_t i = 0; i < n; ++i) {
                               const int c1 = f[i].frame.words[kDwXs];
                               const int c2 = f[i].frame.words[kDwYi];
                               keys.push_back(c1);
                               values.push_back(c2);
                               lo1 = std::min(lo1, c1);
                               hi1 = std::max(hi1, c1);
                               lo2 = std::min(lo2, c2);
                               hi2 = std::max(hi2, c2);
                           }
                           return true;
                       });
    plane_->graph(0)->setData(keys, values);
    // The circles and the scaling of the live 2D graph; its span rule, given the lowest and
    // the highest frame in turn, makes the axes cover every taught region and every frame.
    const TaughtBounds bounds = ComputeTaughtBounds(view.rows, view.calcMode);
    for (std::size_t row = 0; row < circles_.size(); ++row) {
        const TaughtRegion g = TaughtRegionOfRow(view.rows[row], view.calcMode);
        const std::uint32_t c = view.colours[row];
        // The colour is packed as 0xRRGGBB. Example: 0xFF8000 gives red 255, green 128 and blue 0.
        circles_[row]->setPen(QPen(QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF), 1));
        // The circle is centred on (c1, c2) with radius t. Its top left has the larger c2 because
        // the value axis grows upward.
        circles_[row]->topLeft->setCoords(g.c1 - g.t, g.c2 + g.t);
        circles_[row]->bottomRight->setCoords(g.c1 + g.t, g.c2 - g.t);
    }
    // With no frame, the span comes from the taught bounds alone. Otherwise the highest frame is
    // passed, and the lowest frame joins the lower bound, so the axes also cover every frame.
    SpanCentre s1 = SpanAndCentre(bounds.min[0], bounds.min[0], bounds.max[0]);
    SpanCentre s2 = SpanAndCentre(bounds.min[1], bounds.min[1], bounds.max[1]);
    if (!keys.isEmpty()) {
        s1 = SpanAndCentre(hi1, std::min(lo1, bounds.min[0]), bounds.max[0]);
        s2 = SpanAndCentre(hi2, std::min(lo2, bounds.min[1]), bounds.max[1]);
    }
    // The ranges are then fitted to the width and height in pixels of the plane's plot area.
    const XyRanges ranges = SquarePixelRanges(XyGraphRanges(s1, s2), plane_->axisRect()->width(),
                                              plane_->axisRect()->height());
    plane_->xAxis->setRange(ranges.x.lo, ranges.x.hi);
    plane_->yAxis->setRange(ranges.y.lo, ranges.y.hi);
    plane_->replot(QCustomPlot::rpQueuedReplot);
}

bool HistoryWindow::PlaceCursor(std::int64_t ms) {
    store_.Commit();
    // The frame nearest to ms within a column's width either side.
    const std::int64_t reach =
        std::max<std::int64_t>(1000, (toMs_ - fromMs_) / std::max(1, rgb_->axisRect()->width()));
    HistoryFrame best;
    bool found = false;
    store_.ReadRange(ms - reach, ms + reach, sensor(),
                     [&](const std::string&, const HistoryFrame* f, std::size_t n) {
                         for (std::size_t i = 0; i < n; ++i) {
                             // Of frames equally near, the one read first is kept.
                             if (!found || std::llabs(f[i].ms - ms) < std::llabs(best.ms - ms)) {
                                 best = f[i];
                                 found = true;
                             }
                         }
                         return true;
                     });
    // When no frame is near, the label and the lines keep their previous state.
    if (!found) return false;
    const DataFrame& d = best.frame;
    // The label shows the frame's own time, not the time that was clicked. delta C comes from
    // deltaC(); the other values are raw words.
    cursor_->setText(
        QStringLiteral("%1   RED %2  GREEN %3  BLUE %4   X s %5  Y i %6  INT M %7   delta C %8  "
                       "COLOR %9  GROUP %10  TEMP %11")
            .arg(QDateTime::fromMSecsSinceEpoch(best.ms).toString(
                QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
            .arg(d.words[kDwRed])
            .arg(d.words[kDwGreen])
            .arg(d.words[kDwBlue])
            .arg(d.words[kDwXs])
            .arg(d.words[kDwYi])
            .arg(d.words[kDwIntM])
            .arg(d.deltaC())
            .arg(d.words[kDwColor])
            .arg(d.words[kDwGroup])
            .arg(d.words[kDwTemp]));
    // The points (x, 0) and (x, 1) define a line of unlimited length, so the dashed line spans the
    // whole chart at the frame's time.
    for (int i = 0; i < 2; ++i) {
        const double x = static_cast<double>(best.ms) / 1000.0;
        cursorLines_[i]->point1->setCoords(x, 0);
        cursorLines_[i]->point2->setCoords(x, 1);
        cursorLines_[i]->setVisible(true);
        cursorLines_[i]->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
    }
    return true;
}

// This is the hint text until a cursor has been placed.
QString HistoryWindow::CursorText() const {
    return cursor_->text();
}

bool HistoryWindow::ExportTo(const QString& path, const QString& format) {
    if (format == QLatin1String("png") || format == QLatin1String("pdf")) {
        // An immediate replot makes sure the grab shows the current data, since queued replots may
        // not have painted yet. grab() captures the whole window, buttons and label included.
        rgb_->replot();
        coordinates_->replot();
        const QPixmap picture = grab();
        if (format == QLatin1String("png")) return picture.save(path, "PNG");
        QPdfWriter pdf(path);
        pdf.setPageOrientation(QPageLayout::Landscape);
        QPainter painter;
        if (!painter.begin(&pdf)) return false;
        const QRect page = painter.viewport();
        // The picture is scaled to fit the landscape page, keeping its aspect ratio, and placed at
        // the top left.
        const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QRect(page.topLeft(), size), picture);
        return painter.end();
    }
    HistoryFormat f;
    // An unknown format returns false before the file is touched.
    if (!ParseHistoryFormat(format.toStdString(), f)) return false;
    store_.Commit();
    // QSaveFile writes to a temporary file and replaces path only on commit(), so a failed export
    // leaves an existing file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    HistoryExportWriter writer(f, kProgramTitle);
    std::string text = writer.Header();
    bool ok = true;
    // The end is toMs_-1 because ReadRange's end is inclusive. Text is written whenever it passes
    // 1 MiB (1,048,576 bytes), so memory stays bounded. After a failed write the callback returns
    // false, which stops the read.
    store_.ReadRange(fromMs_, toMs_ - 1, sensor(),
                     [&](const std::string& name, const HistoryFrame* frames, std::size_t n) {
                         writer.Lines(name, frames, n, text);
                         if (text.size() > (1 << 20)) {
                             ok = ok && file.write(text.data(), static_cast<qint64>(text.size())) ==
                                            static_cast<qint64>(text.size());
                             text.clear();
                         }
                         return ok;
                     });
    // The rest is written here, including the header alone when no frame was read.
    ok = ok && file.write(text.data(), static_cast<qint64>(text.size())) ==
                   static_cast<qint64>(text.size());
    return ok && file.commit();
}

void HistoryWindow::Export(const QString& format) {
    // Record exports are saved with the extension dat; the others use the format name, as in
    // History.csv.
    const QString extension = format == QLatin1String("record") ? QStringLiteral("dat") : format;
    const FileSelection chosen =
        FileSelectPopup(QString(), QStringLiteral("History.") + extension,
                        QStringLiteral("*.") + extension, QStringLiteral("FILENAME!"), true);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (chosen.path.isEmpty()) return;
    if (ExportTo(chosen.path, format))
        MessagePopup(QStringLiteral("INFO!"), QStringLiteral("File has been saved!"));
    else
        FileNotSavedPopup(chosen.path);
}
