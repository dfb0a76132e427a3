#include "StatsWindow.h"

#include <qcustomplot.h>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "AppState.h"
#include "Binders.h"
#include "BusyCursor.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "ParameterView.h"
#include "Popups.h"
#include "RecorderFile.h"
#include "StatsFile.h"
#include "StatsRecord.h"
#include "TableAttributes.h"
#include "Teach.h"

namespace {

constexpr qint64 kReadPiece = 1 << 20;
constexpr std::uint32_t kAlarmRow = 0xFFC0C0;        // table rows with an alarm
constexpr std::uint32_t kRuleFiredPoint = 0xD00000;  // chart points a run rule fired on
constexpr std::uint32_t kLimitLine = 0xD00000;
constexpr std::uint32_t kCentreLine = 0x008000;
constexpr int kEllipsePoints = 72;
// The ellipses are drawn at three standard deviations: where one meets its circle, the
// capability in that direction is 1.
constexpr double kEllipseScale = 3.0;

struct StatsWindowUi {
    QPointer<QWidget> panel;
    QPushButton* recordFile = nullptr;
    QPushButton* close = nullptr;
    QSpinBox* subgroup = nullptr;
    QLineEdit* baseline = nullptr;
    QDoubleSpinBox* capability = nullptr;
    QLabel* summary = nullptr;
    QTableWidget* table = nullptr;
    QCustomPlot* plane = nullptr;
    QSpinBox* row = nullptr;
    QComboBox* axis = nullptr;
    QCustomPlot* xbar = nullptr;
    QCustomPlot* range = nullptr;
    QPlainTextEdit* events = nullptr;
};

// While GO runs the window is redrawn at this pace, not per frame: figures over hundreds of frames
// change slowly, and a redraw (the table and three plots, painted) costs some milliseconds of
// processor time, which GO's own pace must not be charged much for.
constexpr int kLiveRedrawMs = 2000;

StatsWindowUi g_stats;
// The statistics shown, kept for redrawing the charts when another row or axis is chosen.
std::optional<StatsSession> g_shown;
QString g_statsFilePath;
// The subgroup size, baseline and capability threshold the window's controls set; every source
// shown (a record file, GO) is taken with them.
StatsConfig g_config;

// Where the statistics shown come from, for the summary: the record file's path or GO.
QString g_shownFrom;

// Whether GO's frames go into the window: a run of GO starts following with its first frame
// while the window is shown (the statistics start anew then), and the whole run is followed from
// there, shown or not; a record file chosen stops it until the next run.
enum class Following { kNo, kFromNextFrame, kYes };
Following g_following = Following::kNo;
// The classified frames of the followed run, so that new settings are applied to all of them.
// Past kLiveFramesKept (some 5 hours of the serial line's pace, 32 MB) no more are kept, and new
// settings then apply from the next frame on.
constexpr std::size_t kLiveFramesKept = 4'000'000;
std::vector<ClassifiedPoint> g_liveFrames;
bool g_liveFramesComplete = true;
// Frames came since the last redraw; the redraw timer runs while they come and the window shows.
bool g_liveChanged = false;
QTimer* g_liveRedraw = nullptr;

constexpr const char* kPanel = "STATP";

QString Name(const char* role) {
    return QStringLiteral("%1.%2").arg(QLatin1String(kPanel), QLatin1String(role));
}

template <typename W>
W* Named(W* w, const char* role, const QString& accessible) {
    w->setObjectName(Name(role));
    w->setAccessibleName(accessible);
    return w;
}

QCustomPlot* MakePlot(QWidget* parent, const char* role, const QString& caption) {
    auto* plot = Named(new QCustomPlot(parent), role, caption);
    plot->setMinimumSize(220, 160);
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(0, 0, new QCPTextElement(plot, caption));
    return plot;
}

QCPCurve* Outline(QCustomPlot* plot, const QString& name, std::uint32_t rgb, double cx, double cy,
                  double a, double b, double angleDegrees, Qt::PenStyle style) {
    auto* curve = new QCPCurve(plot->xAxis, plot->yAxis);
    curve->setName(name);
    curve->setPen(QPen(ColorFromRgb(rgb), 1, style));
    const double t = angleDegrees * std::numbers::pi / 180.0;
    QVector<double> x, y;
    for (int i = 0; i <= kEllipsePoints; ++i) {
        const double u = 2.0 * std::numbers::pi * i / kEllipsePoints;
        x << cx + a * std::cos(u) * std::cos(t) - b * std::sin(u) * std::sin(t);
        y << cy + a * std::cos(u) * std::sin(t) + b * std::sin(u) * std::cos(t);
    }
    curve->setData(x, y);
    return curve;
}

QCPGraph* Line(QCustomPlot* plot, const QString& name, std::uint32_t rgb, double x0, double x1,
               double y, Qt::PenStyle style) {
    QCPGraph* g = plot->addGraph();
    g->setName(name);
    g->setPen(QPen(ColorFromRgb(rgb), 1, style));
    g->setData({x0, x1}, {y, y});
    return g;
}

void DrawPlane() {
    QCustomPlot* plot = g_stats.plane;
    plot->clearPlottables();
    if (!g_shown) {
        plot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const StatsSession& s = *g_shown;
    const auto axes = AxisNames(s.table.calcMode);
    plot->xAxis->setLabel(QString::fromLatin1(axes[0]));
    plot->yAxis->setLabel(QString::fromLatin1(axes[1]));
    const bool circles = s.table.evalMode != kEvalMinDist;
    for (int r = 0; r < static_cast<int>(s.rows.size()); ++r) {
        const EvaluatedRow& row = s.table.rows[static_cast<std::size_t>(r)];
        const std::uint32_t colour = RowColourLookup(r);
        if (circles) {
            Outline(plot, QStringLiteral("Taught circle %1").arg(r), colour, row.c1, row.c2,
                    row.tol, row.tol, 0.0, Qt::DashLine);
        }
        const RowSummary sum = SummariseRow(s, r);
        if (sum.frames < 2) continue;
        Outline(plot, QStringLiteral("Ellipse %1").arg(r), colour, sum.mean[0], sum.mean[1],
                kEllipseScale * sum.ellipse.major, kEllipseScale * sum.ellipse.minor,
                sum.ellipse.angle, Qt::SolidLine);
    }
    plot->rescaleAxes();
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis})
        axis->scaleRange(1.1, axis->range().center());
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// One chart: the points of the row's kept subgroups, the centre line and the limits once known,
// the points a rule fired on in red.
void DrawChart(QCustomPlot* plot, bool rangeChart) {
    plot->clearGraphs();
    if (!g_shown) {
        plot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const StatsSession& s = *g_shown;
    const int r = g_stats.row->value();
    const int axis = g_stats.axis->currentIndex();
    if (r >= static_cast<int>(s.rows.size()) || axis < 0) {
        plot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const RowStats& rs = s.rows[static_cast<std::size_t>(r)];
    const std::vector<SubgroupPoint> points = ChartPoints(rs);
    QVector<double> x, y, firedX, firedY;
    for (const SubgroupPoint& p : points) {
        const double v = rangeChart ? p.range[axis] : p.mean[axis];
        x << static_cast<double>(p.index + 1);
        y << v;
        for (const RuleEvent& e : s.ruleEvents) {
            if (e.row == r && e.axis == axis && e.rangeChart == rangeChart &&
                e.subgroup == p.index) {
                firedX << static_cast<double>(p.index + 1);
                firedY << v;
                break;
            }
        }
    }
    QCPGraph* g = plot->addGraph();
    g->setName(rangeChart ? QStringLiteral("R") : QStringLiteral("X-bar"));
    g->setPen(QPen(Qt::black));
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 4));
    g->setData(x, y);
    QCPGraph* fired = plot->addGraph();
    fired->setName(QStringLiteral("Run rule"));
    fired->setLineStyle(QCPGraph::lsNone);
    fired->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssDisc, ColorFromRgb(kRuleFiredPoint), 7));
    fired->setData(firedX, firedY);
    if (rs.limitsKnown && !x.isEmpty()) {
        const ChartLimits& l = rangeChart ? rs.limits[axis].range : rs.limits[axis].xbar;
        Line(plot, QStringLiteral("Centre line"), kCentreLine, x.front(), x.back(), l.centre,
             Qt::SolidLine);
        Line(plot, QStringLiteral("Lower limit"), kLimitLine, x.front(), x.back(), l.lower,
             Qt::DashLine);
        Line(plot, QStringLiteral("Upper limit"), kLimitLine, x.front(), x.back(), l.upper,
             Qt::DashLine);
    }
    plot->rescaleAxes();
    plot->yAxis->scaleRange(1.2, plot->yAxis->range().center());
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void DrawCharts() {
    if (!g_stats.panel) return;
    DrawChart(g_stats.xbar, false);
    DrawChart(g_stats.range, true);
}

// The table's titles and cells; cells whose text and marking are as before are left alone, and
// the columns are fitted to their contents only when the table's shape or titles changed, so a
// redraw while GO runs costs little more than the figures that changed.
void FillTable() {
    QTableWidget* t = g_stats.table;
    if (!g_shown) {
        t->clear();
        t->setRowCount(0);
        return;
    }
    const StatsSession& s = *g_shown;
    const std::vector<std::string> titles = StatsColumnTitles(s);
    QStringList headers;
    for (const std::string& title : titles)
        headers << QString::fromStdString(title).toUpper();
    const int rows = static_cast<int>(s.rows.size());
    bool reshaped = t->columnCount() != headers.size() || t->rowCount() != rows;
    for (int c = 0; !reshaped && c < headers.size(); ++c) {
        const QTableWidgetItem* h = t->horizontalHeaderItem(c);
        reshaped = !h || h->text() != headers[c];
    }
    if (reshaped) {
        t->clear();
        t->setColumnCount(static_cast<int>(headers.size()));
        t->setHorizontalHeaderLabels(headers);
        t->setRowCount(rows);
    }
    const QBrush none;
    const QBrush marked(ColorFromRgb(kAlarmRow));
    for (int r = 0; r < rows; ++r) {
        const std::vector<std::string> figures = StatsRowFigures(s, r);
        const RowStats& rs = s.rows[static_cast<std::size_t>(r)];
        const QBrush& background = rs.capabilityAlarm.on || rs.ruleAlarm.on ? marked : none;
        for (int c = 0; c < static_cast<int>(figures.size()); ++c) {
            const QString text = QString::fromStdString(figures[c]);
            QTableWidgetItem* item = t->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                t->setItem(r, c, item);
            }
            if (item->text() != text) item->setText(text);
            if (item->background() != background) item->setBackground(background);
        }
    }
    if (reshaped) t->resizeColumnsToContents();
}

void ShowStatistics() {
    if (!g_stats.panel) return;
    g_stats.summary->setText(g_shown ? QString::fromStdString(StatsHeading(*g_shown)) +
                                           QStringLiteral("\n") + g_shownFrom
                                     : QString());
    FillTable();
    if (g_shown) {
        const auto axes = AxisNames(g_shown->table.calcMode);
        for (int a = 0; a < kStatsAxes; ++a)
            g_stats.axis->setItemText(a, QString::fromLatin1(axes[a]));
        g_stats.row->setMaximum(std::max(static_cast<int>(g_shown->rows.size()) - 1, 0));
    }
    g_stats.events->setPlainText(g_shown ? QString::fromStdString(StatsEventLines(*g_shown))
                                         : QString());
    DrawPlane();
    DrawCharts();
}

// The statistics of an open record file against table; nothing when it is not a record file.
std::optional<StatsSession> ReadRecordStats(QFile& file, const EvaluationTable& table) {
    RecordStats stats = StartRecordStats(table, g_config);
    bool recordFile = true;
    ShowBusyCursor(true);
    while (recordFile) {
        const QByteArray piece = file.read(kReadPiece);
        if (piece.isEmpty()) break;
        recordFile = FeedRecordStats(stats, std::string_view(piece.constData(), piece.size()));
    }
    if (recordFile) recordFile = FinishRecordStats(stats);
    ShowBusyCursor(false);
    if (!recordFile) return std::nullopt;
    return std::move(stats.stats);
}

// RECORD FILE: a record file classified with the table shown, its statistics in the window.
void ChooseRecordFile() {
    QFile file;
    QString chosen;
    if (!OpenChosenRecordFile(g_statsFilePath, file, chosen)) return;
    std::optional<StatsSession> stats =
        ReadRecordStats(file, PrepareEvaluation(ShownParameterBlock()));
    if (!stats) {
        MessagePopup(QStringLiteral("ATTENTION!"),
                     QStringLiteral("Selected file is not a record file! \n") + chosen);
        return;
    }
    g_shown = std::move(stats);
    g_statsFilePath = chosen;
    g_shownFrom = chosen;
    g_following = Following::kNo;
    g_liveFrames.clear();
    ShowStatistics();
}

// The controls' settings in place of the shown ones, taken at once: a record file is read again
// and GO's frames are taken again, with the table they were classified with.
void ApplySettings() {
    StatsConfig config = g_config;
    config.subgroupSize = g_stats.subgroup->value();
    config.capabilityThreshold = g_stats.capability->value();
    const QString baseline = g_stats.baseline->text().trimmed();
    std::string problem;
    if (!ParseBaseline(baseline.toStdString(), config))
        problem = "The baseline is K (the first K subgroups) or FIRST-LAST (subgroups from 1).";
    else
        problem = StatsConfigProblem(config);
    if (!problem.empty()) {
        MessagePopup(QStringLiteral("ATTENTION!"),
                     QString::fromStdString(problem) + QStringLiteral("\n") + baseline);
        g_stats.baseline->setText(QString::fromStdString(BaselineText(g_config)));
        return;
    }
    g_config = config;
    g_stats.baseline->setText(QString::fromStdString(BaselineText(g_config)));
    if (!g_shown) return;
    if (g_following == Following::kYes) {
        g_shown = StartFrameStats(g_shown->table, g_config);
        if (g_liveFramesComplete) {
            for (const ClassifiedPoint& p : g_liveFrames)
                AddStatsFrame(*g_shown, p.coords, p.color);
        } else {
            g_liveFrames.clear();  // the frames from the next one on are all kept again
            g_liveFramesComplete = true;
        }
        ShowStatistics();
        return;
    }
    QFile file(g_shownFrom);
    std::optional<StatsSession> stats;
    if (file.open(QIODevice::ReadOnly)) stats = ReadRecordStats(file, g_shown->table);
    if (!stats) {
        MessagePopup(QStringLiteral("ATTENTION!"),
                     QStringLiteral("Selected file is not a record file! \n") + g_shownFrom);
        return;
    }
    g_shown = std::move(stats);
    ShowStatistics();
}

void RedrawLive() {
    if (!g_liveChanged || !g_stats.panel->isVisible()) {
        g_liveRedraw->stop();
        return;
    }
    g_liveChanged = false;
    ShowStatistics();
}

void CloseStatisticsWindow() {
    if (g_stats.panel) g_stats.panel->hide();
}

void BuildWindow() {
    // A window of its own that goes with the main panel.
    auto* w = new QWidget(g_ui.mainp, Qt::Window);
    w->setObjectName(QLatin1String(kPanel));
    w->setAccessibleName(QStringLiteral("STATISTICS"));
    w->setWindowTitle(QStringLiteral("STATISTICS"));
    w->resize(900, 640);
    g_stats.panel = w;
    g_stats.recordFile = Named(new QPushButton(QStringLiteral("RECORD FILE"), w), "RECORD_FILE",
                               QStringLiteral("RECORD FILE"));
    g_stats.close =
        Named(new QPushButton(QStringLiteral("CLOSE"), w), "CLOSE", QStringLiteral("CLOSE"));
    g_stats.subgroup = Named(new QSpinBox(w), "SUBGROUP", QStringLiteral("SUBGROUP SIZE"));
    g_stats.subgroup->setRange(kSubgroupSizeMin, kSubgroupSizeMax);
    g_stats.subgroup->setValue(g_config.subgroupSize);
    g_stats.baseline = Named(new QLineEdit(w), "BASELINE", QStringLiteral("BASELINE"));
    g_stats.baseline->setText(QString::fromStdString(BaselineText(g_config)));
    g_stats.capability =
        Named(new QDoubleSpinBox(w), "CAPABILITY", QStringLiteral("CAPABILITY THRESHOLD"));
    g_stats.capability->setDecimals(2);
    g_stats.capability->setRange(kCapabilityThresholdMin, kCapabilityThresholdMax);
    g_stats.capability->setSingleStep(0.01);
    g_stats.capability->setValue(g_config.capabilityThreshold);
    g_stats.summary = Named(new QLabel(w), "SUMMARY", QStringLiteral("STATISTICS SUMMARY"));
    g_stats.summary->setWordWrap(true);
    g_stats.table = Named(new QTableWidget(0, 0, w), "TABLE", QStringLiteral("ROW STATISTICS"));
    g_stats.table->verticalHeader()->setVisible(false);
    g_stats.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g_stats.plane = MakePlot(w, "PLANE", QStringLiteral("COLOUR PLANE"));
    g_stats.row = Named(new QSpinBox(w), "ROW", QStringLiteral("ROW"));
    g_stats.row->setRange(0, 63);
    g_stats.axis = Named(new QComboBox(w), "AXIS", QStringLiteral("AXIS"));
    g_stats.axis->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("INT")});
    g_stats.xbar = MakePlot(w, "XBAR", QStringLiteral("X-BAR CHART"));
    g_stats.range = MakePlot(w, "RANGE", QStringLiteral("R CHART"));
    g_stats.events = Named(new QPlainTextEdit(w), "EVENTS", QStringLiteral("RUN RULES AND ALARMS"));
    g_stats.events->setReadOnly(true);
    g_stats.events->setMaximumHeight(90);

    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral("SUBGROUP"), w));
    settings->addWidget(g_stats.subgroup);
    settings->addWidget(new QLabel(QStringLiteral("BASELINE"), w));
    settings->addWidget(g_stats.baseline);
    settings->addWidget(new QLabel(QStringLiteral("CAPABILITY"), w));
    settings->addWidget(g_stats.capability);
    settings->addStretch(1);

    auto* grid = new QGridLayout(w);
    grid->addWidget(g_stats.recordFile, 0, 0);
    grid->addWidget(g_stats.summary, 0, 1, 1, 4);
    grid->addWidget(g_stats.close, 0, 5);
    grid->addLayout(settings, 6, 0, 1, 6);
    grid->addWidget(g_stats.table, 1, 0, 1, 6);
    grid->addWidget(g_stats.plane, 2, 0, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("ROW"), w), 2, 2);
    grid->addWidget(g_stats.row, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("AXIS"), w), 2, 4);
    grid->addWidget(g_stats.axis, 2, 5);
    grid->addWidget(g_stats.xbar, 3, 2, 1, 4);
    grid->addWidget(g_stats.range, 4, 2, 1, 4);
    grid->addWidget(g_stats.events, 5, 0, 1, 6);
    grid->setRowStretch(1, 2);
    grid->setRowStretch(3, 1);
    grid->setRowStretch(4, 1);

    BindPage(w, {
                    CommandRow(g_stats.recordFile,
                               "Select a record file. \nEvery recorded line is classified with "
                               "the TEACH TABLE as it is shown now, \nand the statistics of "
                               "every row are shown.",
                               &ChooseRecordFile),
                    CommandRow(g_stats.close, "Close the statistics.", &CloseStatisticsWindow),
                    CommandRow({g_stats.subgroup, g_stats.baseline, g_stats.capability},
                               "Frames per subgroup of the X-bar and R charts, the baseline "
                               "\ntheir limits come from (K: the first K subgroups, FIRST-LAST: "
                               "\nsubgroups FIRST to LAST, from 1) and the capability under "
                               "\nwhich a row's alarm is raised. Taken at once.",
                               &ApplySettings),
                    CommandRow({g_stats.row, g_stats.axis},
                               "Row and axis of the X-bar and R charts.", &DrawCharts),
                });
    g_liveRedraw = new QTimer(w);
    g_liveRedraw->setInterval(kLiveRedrawMs);
    QObject::connect(g_liveRedraw, &QTimer::timeout, &RedrawLive);
    ShowStatistics();
}

}  // namespace

void FollowGoFrame(const DataFrame& frame, std::uint64_t index) {
    if (index == 0) g_following = Following::kFromNextFrame;
    if (g_following == Following::kNo || !g_stats.panel) return;
    if (g_following == Following::kFromNextFrame) {
        if (!g_stats.panel->isVisible()) return;
        g_shown = StartFrameStats(PrepareEvaluation(ShownParameterBlock()), g_config);
        g_shownFrom = QStringLiteral("GO");
        g_following = Following::kYes;
        g_liveFrames.clear();
        g_liveFramesComplete = true;
    }
    const ClassifiedPoint p = ClassifyFrame(g_shown->table, frame);
    AddStatsFrame(*g_shown, p.coords, p.color);
    if (g_liveFrames.size() < kLiveFramesKept)
        g_liveFrames.push_back(p);
    else
        g_liveFramesComplete = false;
    g_liveChanged = true;
    if (!g_liveRedraw->isActive() && g_stats.panel->isVisible()) g_liveRedraw->start();
}

void OpenStatisticsWindow() {
    if (!g_stats.panel) {
        g_shown.reset();
        BuildWindow();
    }
    g_stats.panel->show();
    g_stats.panel->raise();
    // Frames GO brought while the window was hidden.
    if (g_liveChanged) {
        g_liveChanged = false;
        ShowStatistics();
    }
}

QWidget* StatisticsWindow() {
    return g_stats.panel;
}

void BindStatisticsCallbacks() {
    BindPage(g_ui.main.pages[kPageTeach],
             {
                 CommandRow(g_ui.teach.statistics,
                            "Opens a window with the statistics of every row \nover a record "
                            "file: spread, capability, \ncontrol charts and alarms. ",
                            &OpenStatisticsWindow),
             });
}
