// The STATISTICS window on the real panels: opened from the teach page, a record file's figures
// per row (the ones kolvex-cli stats prints for the same file and table), the ellipses over the
// taught circles, the X-bar chart of a row with the point a run rule fired on, the marked row,
// and a file that is not a record file refused. The expected figures are worked out by hand in
// the comments.

#include <qcustomplot.h>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include "PanelControls.h"
#include "Popups.h"
#include "StatsWindow.h"
#include "teach/teach_fixture.h"

namespace {

const QByteArray kHeader =
    "\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n"
    "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tdelta C\tCOLOR\tGROUP\tTRIGGER\tTEMP\r\n";

QByteArray Line(int x, int y, int intensity) {
    return QStringLiteral("12-13-2026\t10:00:00\t1\t2\t3\t%1\t%2\t%3\t0\t7\t0\t0\t3100\r\n")
        .arg(x)
        .arg(y)
        .arg(intensity)
        .toLatin1();
}

template <typename W>
W* Find(const char* name) {
    return StatisticsWindow()->findChild<W*>(QString::fromLatin1(name));
}

int CurvesNamed(QCustomPlot* plot, const QString& name) {
    int n = 0;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        if (plot->plottable(i)->name() == name) ++n;
    }
    return n;
}

QCPGraph* GraphNamed(QCustomPlot* plot, const QString& name) {
    for (int i = 0; i < plot->graphCount(); ++i) {
        if (plot->graph(i)->name() == name) return plot->graph(i);
    }
    return nullptr;
}

class StatsWindowTest : public TeachUiTest {
  protected:
    ScriptedPopups popups;
    QTemporaryDir dir;

    void SetUp() override {
        TeachUiTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        static QWidget* boundFor = nullptr;  // the panels live across the tests
        if (boundFor != g_ui.mainp) {
            BindStatisticsCallbacks();
            boundFor = g_ui.mainp;
        }
        // BEST HIT, X Y INT 2D, MAX VEC NO 2: row 0 (1000, 1000) CTO 40 and row 1 (3000, 3000)
        // CTO 50, both INT 2000 +- 100.
        SetModes(0, kEvalBestHit, 0);
        SetCtrlVal(g_ui.param.digOutmode, kOutBinary);
        SetCtrlVal(g_ui.param.maxVecNo, 2);
        const int rows[2][5] = {{1000, 1000, 40, 2000, 100}, {3000, 3000, 50, 2000, 100}};
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < kTeachValueColumns; ++c)
                SetTableCellVal(g_ui.teachTable, r, c, rows[r][c]);
        }
    }

    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    void ShowFile(const QString& path) {
        popups.AnswerFile(path, kFileSelectExisting);
        ASSERT_TRUE(FireEvent(Find<QPushButton>("STATP.RECORD_FILE"), EVENT_COMMIT));
    }
};

TEST_F(StatsWindowTest, ShowsTheFiguresOfEachRowAndDrawsTheirEllipses) {
    ASSERT_TRUE(FireEvent(g_ui.teach.statistics, EVENT_COMMIT));
    ASSERT_NE(StatisticsWindow(), nullptr);
    EXPECT_TRUE(StatisticsWindow()->isVisible());
    // Row 0's four lines: mean (1024, 1000, 2050); X +-4 (variance 64 / 3, sd 4.62), Y and INT
    // +-2 (sd 2.31), no covariance: ellipse 4.62 by 2.31 at 0 degrees. Margin 40 - 24 = 16, band
    // 100 - 50 = 50; capability X 16 / 13.86 = 1.15, Y 40 / 6.93 = 5.77, INT 50 / 6.93 = 7.22,
    // circle (towards X) 1.15. No complete subgroup of 5, too few lines for an alarm.
    const QString path = Write("rec.dat", kHeader + Line(1020, 998, 2048) + Line(1028, 1002, 2052) +
                                              Line(5000, 5000, 2000) + Line(1020, 1002, 2052) +
                                              Line(1028, 998, 2048));
    ShowFile(path);
    auto* table = Find<QTableWidget>("STATP.TABLE");
    ASSERT_EQ(table->rowCount(), 2);
    const QStringList headers = {"ROW",     "FRAMES",     "MEAN X",     "MEAN Y", "MEAN INT",
                                 "SD X",    "SD Y",       "SD INT",     "MAJOR",  "MINOR",
                                 "ANGLE",   "MARGIN",     "INT MARGIN", "CAP X",  "CAP Y",
                                 "CAP INT", "CAP CIRCLE", "SUBGROUPS",  "ALARMS"};
    const QStringList row0 = {"0",    "4",    "1024.00", "1000.00", "2050.00", "4.62",  "2.31",
                              "2.31", "4.62", "2.31",    "0.0",     "16.00",   "50.00", "1.15",
                              "5.77", "7.22", "1.15",    "0",       "-"};
    ASSERT_EQ(table->columnCount(), headers.size());
    for (int c = 0; c < headers.size(); ++c) {
        EXPECT_EQ(table->horizontalHeaderItem(c)->text(), headers[c]);
        EXPECT_EQ(table->item(0, c)->text(), row0[c]) << c;
    }
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("0"));
    EXPECT_EQ(table->item(0, 0)->background().style(), Qt::NoBrush);  // no alarm

    auto* plane = Find<QCustomPlot>("STATP.PLANE");
    EXPECT_EQ(CurvesNamed(plane, QStringLiteral("Taught circle 0")), 1);
    EXPECT_EQ(CurvesNamed(plane, QStringLiteral("Taught circle 1")), 1);
    EXPECT_EQ(CurvesNamed(plane, QStringLiteral("Ellipse 0")), 1);
    EXPECT_EQ(CurvesNamed(plane, QStringLiteral("Ellipse 1")), 0);  // no lines

    // A file that is not a record file is refused; the figures shown stay.
    ShowFile(Write("not.dat", "[GENERAL INFO]\r\n"));
    ASSERT_EQ(popups.calls().size(), 3u);  // two file selections, one message
    EXPECT_EQ(popups.calls()[2].title, QStringLiteral("ATTENTION!"));
    EXPECT_EQ(popups.calls()[2].text, QStringLiteral("Selected file is not a record file! \n") +
                                          dir.filePath(QStringLiteral("not.dat")));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("1024.00"));
}

TEST_F(StatsWindowTest, ChartOfARowMarksThePointARuleFiredOnAndTheRow) {
    // Groups of 5, baseline 20: twenty groups of X 998..1002 (mean 1000, R 4): limits
    // 1000 +- 0.577 * 4 = 997.69..1002.31. Group 21, five times 1010, lies beyond them.
    QByteArray lines;
    for (int g = 0; g < 20; ++g) {
        for (int x = 998; x <= 1002; ++x)
            lines += Line(x, 1000, 2000);
    }
    for (int i = 0; i < 5; ++i)
        lines += Line(1010, 1000, 2000);
    OpenStatisticsWindow();
    ShowFile(Write("rec.dat", kHeader + lines));
    auto* row = Find<QSpinBox>("STATP.ROW");
    SetCtrlVal(row, 1);
    ASSERT_TRUE(FireEvent(row, EVENT_COMMIT));
    SetCtrlVal(row, 0);
    ASSERT_TRUE(FireEvent(row, EVENT_COMMIT));

    auto* xbar = Find<QCustomPlot>("STATP.XBAR");
    QCPGraph* points = GraphNamed(xbar, QStringLiteral("X-bar"));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->dataCount(), 21);
    EXPECT_DOUBLE_EQ(points->data()->at(20)->value, 1010.0);
    QCPGraph* fired = GraphNamed(xbar, QStringLiteral("Run rule"));
    ASSERT_NE(fired, nullptr);
    ASSERT_EQ(fired->dataCount(), 1);
    EXPECT_DOUBLE_EQ(fired->data()->at(0)->key, 21.0);
    QCPGraph* upper = GraphNamed(xbar, QStringLiteral("Upper limit"));
    ASSERT_NE(upper, nullptr);
    EXPECT_NEAR(upper->data()->at(0)->value, 1002.308, 1e-3);

    auto* table = Find<QTableWidget>("STATP.TABLE");
    EXPECT_EQ(table->item(0, table->columnCount() - 1)->text(), QStringLiteral("run rule"));
    EXPECT_EQ(RgbFromColor(table->item(0, 0)->background().color()), 0xFFC0C0u);
    EXPECT_EQ(table->item(1, 0)->background().style(), Qt::NoBrush);
    EXPECT_TRUE(Find<QPlainTextEdit>("STATP.EVENTS")
                    ->toPlainText()
                    .startsWith(QStringLiteral("row 0 subgroup 21 X X-bar: beyond the limits\n")));
}

// The subgroup size, baseline and capability threshold are taken at once: the file shown is read
// again with them; a baseline that is neither K nor FIRST-LAST is refused and the last one stays.
TEST_F(StatsWindowTest, SettingsAreTakenAtOnce) {
    // Thirty lines in row 0, X alternately 1016 and 1032 (mean 1024, variance 30 * 64 / 29,
    // sd 8.14), Y 1000, INT 2000. Margin 40 - 24 = 16, capability towards X 16 / 24.41 = 0.66;
    // the band's spread is 0. Judged at the 30th line: below 1.33 (the alarm), above 0.5 + 0.1.
    QByteArray lines;
    for (int i = 0; i < 30; ++i)
        lines += Line(i % 2 ? 1032 : 1016, 1000, 2000);
    OpenStatisticsWindow();
    ShowFile(Write("rec.dat", kHeader + lines));
    auto* table = Find<QTableWidget>("STATP.TABLE");
    auto* summary = Find<QLabel>("STATP.SUMMARY");
    const int subgroups = table->columnCount() - 2;
    const int alarms = table->columnCount() - 1;
    EXPECT_EQ(table->item(0, subgroups)->text(), QStringLiteral("6"));
    EXPECT_EQ(table->item(0, alarms)->text(), QStringLiteral("capability"));
    EXPECT_EQ(table->item(0, 16)->text(), QStringLiteral("0.66"));
    EXPECT_TRUE(
        summary->text().contains(QStringLiteral("subgroups of 5, baseline subgroups 1..20")));

    auto* subgroup = Find<QSpinBox>("STATP.SUBGROUP");
    SetCtrlVal(subgroup, 3);
    ASSERT_TRUE(FireEvent(subgroup, EVENT_COMMIT));
    EXPECT_EQ(table->item(0, subgroups)->text(), QStringLiteral("10"));

    auto* capability = Find<QDoubleSpinBox>("STATP.CAPABILITY");
    capability->setValue(0.5);
    ASSERT_TRUE(FireEvent(capability, EVENT_COMMIT));
    EXPECT_EQ(table->item(0, alarms)->text(), QStringLiteral("-"));
    EXPECT_EQ(table->item(0, 0)->background().style(), Qt::NoBrush);

    auto* baseline = Find<QLineEdit>("STATP.BASELINE");
    const struct {
        const char* typed;
        const char* shown;
        const char* heading;
        bool refused;
    } cases[] = {
        {"2-4", "2-4", "subgroups of 3, baseline subgroups 2..4", false},
        {"7", "7", "subgroups of 3, baseline subgroups 1..7", false},
        {"5-3", "7", "subgroups of 3, baseline subgroups 1..7", true},
        {"0", "7", "subgroups of 3, baseline subgroups 1..7", true},
        {"x", "7", "subgroups of 3, baseline subgroups 1..7", true},
    };
    for (const auto& c : cases) {
        const std::size_t popupsBefore = popups.calls().size();
        SetCtrlVal(baseline, QString::fromLatin1(c.typed));
        ASSERT_TRUE(FireEvent(baseline, EVENT_COMMIT));
        EXPECT_EQ(baseline->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_TRUE(summary->text().contains(QString::fromLatin1(c.heading)))
            << c.typed << ": " << summary->text().toStdString();
        ASSERT_EQ(popups.calls().size(), popupsBefore + (c.refused ? 1 : 0)) << c.typed;
        if (c.refused) {
            EXPECT_EQ(popups.calls().back().title, QStringLiteral("ATTENTION!"));
        }
    }
}

}  // namespace
