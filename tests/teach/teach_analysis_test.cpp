// The analysis on the real panels: overlapping rows marked on the teach page and filled in the
// 2D/3D graphs as the table is edited, REPLAY of a record file with its table and points, and
// the recorded-value teach asking before it writes a row its own records lie outside of.

#include <qcustomplot.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>

#include "AppState.h"
#include "PanelControls.h"
#include "Popups.h"
#include "UnsentWork.h"
#include "support/HelpPopups.h"
#include "teach_fixture.h"

namespace {

constexpr std::uint32_t kMarkedCell = 0xFFC870;

void SetRow(int row, std::array<int, 5> cells) {
    for (int c = 0; c < kTeachValueColumns; ++c)
        SetTableCellVal(g_ui.teachTable, row, c, cells[static_cast<std::size_t>(c)]);
}

// Edits a cell the way the operator does: the value, then the table's change event.
void EditCell(int row, int column, int value) {
    SetTableCellVal(g_ui.teachTable, row, column, value);
    ASSERT_TRUE(FireEvent(g_ui.teachTable, EVENT_VAL_CHANGED, row, column));
}

bool Marked(int row) {
    const QTableWidgetItem* item = g_ui.teachTable->item(row, 0);
    return item->background().style() != Qt::NoBrush &&
           RgbFromColor(item->background().color()) == kMarkedCell;
}

QString Tip(int row) {
    return g_ui.teachTable->item(row, 2)->toolTip();
}

std::vector<QCPCurve*> SharedRegions(QCustomPlot* plot) {
    std::vector<QCPCurve*> shown;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        auto* curve = qobject_cast<QCPCurve*>(plot->plottable(i));
        if (curve && curve->visible() && curve->name() == QStringLiteral("Shared region"))
            shown.push_back(curve);
    }
    return shown;
}

class TeachAnalysis : public TeachUiTest {
  protected:
    ScriptedPopups popups;
    QTemporaryDir dir;

    void SetUp() override {
        TeachUiTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        SetCtrlVal(g_ui.param.digOutmode, kOutBinary);  // MAX VEC NO up to 3
        SetCtrlVal(g_ui.param.maxVecNo, 3);
        ClearReplay();
    }
};

// Rows 0 (1000, 1000) CTO 40, INT 2000 +- 100 and 1 (1030, 1040) CTO 30, INT 2150 +- 60 reach
// 20 into each other (centres 50 apart) and share the intensities 2090..2100; row 2 lies apart.
TEST_F(TeachAnalysis, OverlappingRowsAreMarkedAsTheTableIsEdited) {
    SetRow(0, {1000, 1000, 40, 2000, 100});
    SetRow(1, {1030, 1040, 30, 2150, 60});
    EditCell(2, 0, 3000);
    EXPECT_TRUE(Marked(0));
    EXPECT_TRUE(Marked(1));
    EXPECT_FALSE(Marked(2));
    EXPECT_EQ(Tip(0), QStringLiteral("OVERLAPS ROW 1 BY 20"));
    EXPECT_EQ(Tip(1), QStringLiteral("OVERLAPS ROW 0 BY 20"));
    EXPECT_EQ(Tip(2), QString());
    EXPECT_EQ(g_ui.teach.overlaps->text(), QStringLiteral("OVERLAPPING ROWS: 0/1 (20)"));

    // The shared region in the colour plane of the 2D page: inside both circles.
    const std::vector<QCPCurve*> lenses = SharedRegions(g_ui.data.graph2dXy);
    ASSERT_EQ(lenses.size(), 1u);
    ASSERT_GT(lenses[0]->dataCount(), 10);
    for (auto p = lenses[0]->data()->constBegin(); p != lenses[0]->data()->constEnd(); ++p) {
        EXPECT_LE(std::hypot(p->key - 1000, p->value - 1000), 40 + 1e-9);
        EXPECT_LE(std::hypot(p->key - 1030, p->value - 1040), 30 + 1e-9);
    }
    EXPECT_TRUE(SharedRegions(g_ui.data.graph3dXy).empty());

    // Row 1 moved 70 away in X: sqrt(100^2 + 40^2) = 107.7, the circles part.
    EditCell(1, 0, 1100);
    EXPECT_FALSE(Marked(0));
    EXPECT_FALSE(Marked(1));
    EXPECT_EQ(Tip(0), QString());
    EXPECT_EQ(g_ui.teach.overlaps->text(), QString());
    EXPECT_TRUE(SharedRegions(g_ui.data.graph2dXy).empty());

    // Back, then MAX VEC NO 1: row 1 is no longer evaluated.
    EditCell(1, 0, 1030);
    EXPECT_TRUE(Marked(1));
    SetCtrlVal(g_ui.param.maxVecNo, 1);
    ASSERT_TRUE(FireEvent(g_ui.param.maxVecNo, EVENT_COMMIT));
    EXPECT_FALSE(Marked(0));
    EXPECT_FALSE(Marked(1));
    EXPECT_TRUE(SharedRegions(g_ui.data.graph2dXy).empty());
}

// The marking gives back each value cell's resting colour: light grey for rows 3..63, the
// table's own for rows 0..2, also after an overlap there has ended.
TEST_F(TeachAnalysis, CellsNoLongerMarkedReturnToTheirRestingColour) {
    const auto rests = [](int row) {
        const QTableWidgetItem* item = g_ui.teachTable->item(row, 4);
        return row < 3 ? item->background().style() == Qt::NoBrush
                       : item->background().style() != Qt::NoBrush &&
                             RgbFromColor(item->background().color()) == 0xE0E0E0u;
    };
    for (int row : {0, 1, 2})
        SetRow(row, {200 * row, 0, 10, 0, 10});  // apart from each other
    SetRow(3, {1000, 1000, 40, 2000, 100});
    SetRow(4, {1030, 1040, 30, 2150, 60});
    SetCtrlVal(g_ui.groupHold.colorGroup, 1);  // MAX VEC NO up to 64
    SetCtrlVal(g_ui.param.maxVecNo, 5);
    ASSERT_TRUE(FireEvent(g_ui.param.maxVecNo, EVENT_COMMIT));
    EXPECT_TRUE(Marked(3));
    EXPECT_TRUE(Marked(4));
    EditCell(4, 0, 1100);  // the circles part
    for (int row : {0, 2, 3, 4, 5, 63})
        EXPECT_TRUE(rests(row)) << "row " << row;
}

TEST_F(TeachAnalysis, SpheresOverlapInTheThreeProjections) {
    SetCtrlVal(g_ui.param.calcMode, kCalcXy3d);
    // (X, Y, INT, TOL): (0, 60, 80) = 100 apart, TOL 50 + 60: 10 deep.
    SetRow(0, {1000, 1000, 2000, 50, 1});
    SetRow(1, {1000, 1060, 2080, 60, 1});
    EditCell(2, 0, 3000);
    EXPECT_EQ(g_ui.teach.overlaps->text(), QStringLiteral("OVERLAPPING ROWS: 0/1 (10)"));
    for (QCustomPlot* plot : {g_ui.data.graph3dXy, g_ui.data.graph3dXi, g_ui.data.graph3dYi})
        EXPECT_EQ(SharedRegions(plot).size(), 1u) << plot->objectName().toStdString();
    EXPECT_TRUE(SharedRegions(g_ui.data.graph2dXy).empty());
}

// The record file of the command-line replay: BEST HIT with row 0 (1000, 1000) CTO 100 and
// row 1 (1150, 1000) CTO 100, both INT 2000 +- 100. Line 6 moves from row 0 to row 1 (50 from
// its centre), line 7 is too short to be a data line.
const QByteArray kRecord =
    "\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n"
    "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tdelta C\tCOLOR\tGROUP\tTRIGGER\tTEMP\r\n"
    "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\t100\t0\t1\t0\t3100\r\n"
    "12-13-2026\t10:00:01\t100\t200\t300\t1100\t1000\t2050\t100\t0\t1\t1\t3101\r\n"
    "12-13-2026\t10:00:02\t7\r\n"
    "12-13-2026\t10:00:03\t100\t200\t300\t1100\t1000\t2101\t-1\t255\t255\t0\t3102\r\n";

int ReplayedPoints(QCustomPlot* plot, double* firstX = nullptr, double* firstY = nullptr,
                   int graphOfRow = -1) {
    int n = 0;
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph* graph = plot->graph(i);
        if (graph->name() != QStringLiteral("Replayed lines")) continue;
        n += graph->dataCount();
        if (graphOfRow >= 0 && graph->dataCount() == 1 && firstX &&
            graph->scatterStyle().pen().color() == ColorFromRgb(g_rowColorLookup(graphOfRow))) {
            *firstX = graph->data()->constBegin()->key;
            *firstY = graph->data()->constBegin()->value;
        }
    }
    return n;
}

TEST_F(TeachAnalysis, ReplayShowsTheLinesPerRowAndDrawsThem) {
    SetModes(0, kEvalBestHit, 0);
    SetCtrlVal(g_ui.param.maxVecNo, 2);
    SetRow(0, {1000, 1000, 100, 2000, 100});
    SetRow(1, {1150, 1000, 100, 2000, 100});
    SetTableCellVal(g_ui.groupHold.groupTable, 0, 0, 1);
    SetTableCellVal(g_ui.groupHold.groupTable, 1, 0, 2);
    const QString path = dir.filePath(QStringLiteral("rec.dat"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kRecord);
    file.close();

    popups.AnswerFile(path, kFileSelectExisting);
    ASSERT_TRUE(FireEvent(g_ui.teach.replay, EVENT_COMMIT));
    const TeachPageUi& t = g_ui.teach;
    EXPECT_FALSE(t.replayTable->isHidden());
    EXPECT_EQ(t.replaySummary->text(), QStringLiteral("rec.dat: 3 lines, 1 changed, 1 not read"));
    const int expected[3][3] = {{0, 2, 1}, {1, 0, 1}, {255, 1, 1}};
    ASSERT_EQ(t.replayTable->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < kReplayColumns; ++c)
            EXPECT_EQ(t.replayTable->item(r, c)->text().toInt(), expected[r][c]) << r << c;
    }
    const QVariant swatch = t.replayTable->item(0, 0)->data(Qt::DecorationRole);
    EXPECT_EQ(RgbFromColor(swatch.value<QColor>()), g_rowColorLookup(0));
    EXPECT_FALSE(IsCtrlDimmed(t.replayClear));
    // The 2D colour plane shows the three lines; the one row 1 won in row 1's colour.
    double x = 0, y = 0;
    EXPECT_EQ(ReplayedPoints(g_ui.data.graph2dXy, &x, &y, 1), 3);
    EXPECT_EQ(x, 1100);
    EXPECT_EQ(y, 1000);
    EXPECT_EQ(ReplayedPoints(g_ui.data.graph3dXy), 0);

    // A file that is not a record file is refused and the replay shown stays.
    const QString notRecord = dir.filePath(QStringLiteral("not.dat"));
    QFile other(notRecord);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[GENERAL INFO]\r\n");
    other.close();
    popups.AnswerFile(notRecord, kFileSelectExisting);
    ASSERT_TRUE(FireEvent(g_ui.teach.replay, EVENT_COMMIT));
    ASSERT_EQ(popups.calls().size(), 3u);  // two file selections, one message
    EXPECT_EQ(popups.calls()[2].kind, PopupKind::Message);
    EXPECT_EQ(popups.calls()[2].title, QStringLiteral("ATTENTION!"));
    EXPECT_EQ(popups.calls()[2].text,
              QStringLiteral("Selected file is not a record file! \n") + notRecord);
    EXPECT_EQ(t.replayTable->rowCount(), 3);
    EXPECT_EQ(ReplayedPoints(g_ui.data.graph2dXy), 3);

    ASSERT_TRUE(FireEvent(t.replayClear, EVENT_COMMIT));
    EXPECT_TRUE(t.replayTable->isHidden());
    EXPECT_TRUE(IsCtrlDimmed(t.replayClear));
    EXPECT_EQ(ReplayedPoints(g_ui.data.graph2dXy), 0);
}

// A replay and its clearing draw in the replay table and the graphs only: the value cells keep
// their colours, light grey for rows 3..63, the table's own for row 2.
TEST_F(TeachAnalysis, ValueCellsKeepTheirColoursThroughAReplay) {
    const auto grey = [](int row, int column) {
        const QTableWidgetItem* item = g_ui.teachTable->item(row, column);
        return item->background().style() != Qt::NoBrush &&
               RgbFromColor(item->background().color()) == 0xE0E0E0u;
    };
    const auto expectResting = [&](const char* after) {
        for (int c = 0; c < kTeachValueColumns; ++c) {
            EXPECT_EQ(g_ui.teachTable->item(2, c)->background().style(), Qt::NoBrush) << after;
            for (int row = 3; row < kTeachRowCount; ++row)
                EXPECT_TRUE(grey(row, c)) << after << ": row " << row << " column " << c;
        }
    };
    SetModes(0, kEvalBestHit, 0);
    SetCtrlVal(g_ui.param.maxVecNo, 2);
    SetRow(0, {1000, 1000, 100, 2000, 100});
    SetRow(1, {1150, 1000, 100, 2000, 100});
    EditCell(1, 2, 100);  // the marking gives every value cell its colour
    expectResting("the marking");
    const QString path = dir.filePath(QStringLiteral("rec.dat"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kRecord);
    file.close();

    popups.AnswerFile(path, kFileSelectExisting);
    ASSERT_TRUE(FireEvent(g_ui.teach.replay, EVENT_COMMIT));
    ASSERT_FALSE(g_ui.teach.replayTable->isHidden());
    expectResting("the replay");
    ASSERT_TRUE(FireEvent(g_ui.teach.replayClear, EVENT_COMMIT));
    expectResting("clearing the replay");
}

// A replay's result holds for the table that classified it. An edit the evaluation does not
// read (a row past MAX VEC NO) keeps it; an edit of an evaluated row, and GET of a parameter
// file whose table replaces the shown one, take its table, summary and points away.
TEST_F(TeachAnalysis, ReplayResultGoesWhenTheTableChanges) {
    SetModes(0, kEvalBestHit, 0);
    SetCtrlVal(g_ui.param.maxVecNo, 2);
    SetRow(0, {1000, 1000, 100, 2000, 100});
    SetRow(1, {1150, 1000, 100, 2000, 100});
    const QString record = dir.filePath(QStringLiteral("rec.dat"));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kRecord);
    file.close();
    const TeachPageUi& t = g_ui.teach;
    const auto replay = [&] {
        popups.AnswerFile(record, kFileSelectExisting);
        ASSERT_TRUE(FireEvent(t.replay, EVENT_COMMIT));
        ASSERT_FALSE(t.replayTable->isHidden());
        ASSERT_EQ(ReplayedPoints(g_ui.data.graph2dXy), 3);
    };
    const auto expectCleared = [&](const char* after) {
        EXPECT_TRUE(t.replayTable->isHidden()) << after;
        EXPECT_EQ(t.replayTable->rowCount(), 0) << after;
        EXPECT_TRUE(t.replaySummary->isHidden()) << after;
        EXPECT_EQ(t.replaySummary->text(), QString()) << after;
        EXPECT_TRUE(IsCtrlDimmed(t.replayClear)) << after;
        EXPECT_EQ(ReplayedPoints(g_ui.data.graph2dXy), 0) << after;
    };

    replay();
    EditCell(5, 0, 3000);
    EXPECT_FALSE(t.replayTable->isHidden());
    EXPECT_EQ(ReplayedPoints(g_ui.data.graph2dXy), 3);
    EditCell(1, 2, 90);
    expectCleared("an edit of row 1");

    // GET from a parameter file: BEST HIT, MAX VEC NO 2, every row (7, 7, 7, 7, 7).
    SetRow(1, {1150, 1000, 100, 2000, 100});
    replay();
    QByteArray parameters =
        "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\n"
        "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n\r\n[PARAMETER]\r\n"
        "POWER = 250\r\nPOWER MODE = 0\r\nAVERAGE = 3\r\nEVALUATION MODE = 1\r\n"
        "HOLD FAIL = 11\r\nINTLIM = 0\r\nMAX VEC NO = 2\r\nDIGITAL OUTMODE = 0\r\n"
        "TRIGGER = 0\r\nEXTERN TEACH = 0\r\nCALCULATION MODE = 0\r\nDYNWIN LO = 3200\r\n"
        "DYNWIN HI = 3300\r\nCOLOR GROUP = 0\r\nLED MODE = 0\r\nGAIN = 5\r\nINTEGRAL = 1\r\n"
        "\r\n";
    for (int r = 0; r < kTeachRowCount; ++r) {
        parameters += "[TEACH VECTOR " + QByteArray::number(r) + "]\r\n";
        parameters += "CELL 0 = 7\r\nCELL 1 = 7\r\nCELL 2 = 7\r\nCELL 3 = 7\r\nCELL 4 = 7\r\n";
        parameters += "GROUP  = 0\r\nHOLD  = 33\r\n\r\n";
    }
    const QString parameterPath = dir.filePath(QStringLiteral("Parameter.ini"));
    QFile parameterFile(parameterPath);
    ASSERT_TRUE(parameterFile.open(QIODevice::WriteOnly));
    parameterFile.write(parameters);
    parameterFile.close();
    ForgetSensorBlock();  // nothing counts as unsent: GET asks no question
    g_app.memoryTarget = kMemFile;
    popups.AnswerFile(parameterPath, kFileSelectExisting);
    ASSERT_TRUE(FireEvent(g_ui.main.get, EVENT_COMMIT));
    g_app.memoryTarget = kMemRam;
    ASSERT_EQ(GetTableCellValInt(g_ui.teachTable, 1, 0), 7);
    expectCleared("GET from a file");
}

// TEACH of the recorded-value panel writes the shown values with the default tolerances of
// FIRST HIT (CTO 100, ITO 100); of the records, (1000, 1101) lies 101 from the shown
// (1000, 1000) and 2101 is 101 above its intensity 2000.
// The replay controls explain themselves on a right click and start nothing (no file dialog).
TEST_F(TeachAnalysis, ReplayControlsShowTheirHelpOnly) {
    const TeachPageUi& t = g_ui.teach;
    ExpectHelpOnRightClick(popups, {t.replay}, "Select a record file. ", true);
    ExpectHelpOnRightClick(popups, {t.replayClear},
                           "Remove the replayed lines from the table and graphs.", true);
    ExpectHelpOnRightClick(popups, {t.replayTable}, "Lines of the record file per row: ", true);
}

TEST_F(TeachAnalysis, RecordedTeachAsksWhenRecordsLieOutsideTheRow) {
    g_teachRecords[0] = {1000, 1000, 2000};
    g_teachRecords[1] = {1000, 1101, 2000};
    g_teachRecords[2] = {1000, 1000, 2101};
    SetCtrlVal(g_ui.tp2.counter, 3);
    SetCtrlVal(g_ui.tp2.c1, 1000);
    SetCtrlVal(g_ui.tp2.c2, 1000);
    SetCtrlVal(g_ui.tp2.ci, 2000);
    SetCtrlVal(g_ui.teach.rowNo, 4);

    popups.AnswerConfirm(0);
    ASSERT_TRUE(FireEvent(g_ui.tp2.teach, EVENT_COMMIT));
    ASSERT_EQ(popups.calls().size(), 1u);
    EXPECT_EQ(popups.calls()[0].title, QStringLiteral("ATTENTION!"));
    EXPECT_EQ(popups.calls()[0].text,
              QStringLiteral("2 OF 3 RECORDED VALUES LIE OUTSIDE THE TOLERANCE OF ROW 4. \n"
                             "CTO 101 AND ITO 101 WOULD HOLD THEM ALL. \n\n"
                             "Do you want to teach the row anyway?"));
    EXPECT_EQ(TeachRow(4), (std::array<int, 5>{1, 1, 1, 1, 1}));

    popups.AnswerConfirm(1);
    ASSERT_TRUE(FireEvent(g_ui.tp2.teach, EVENT_COMMIT));
    EXPECT_EQ(TeachRow(4), (std::array<int, 5>{1000, 1000, 100, 2000, 100}));

    SetCtrlVal(g_ui.tp2.counter, 1);  // the first record alone fits
    ASSERT_TRUE(FireEvent(g_ui.tp2.teach, EVENT_COMMIT));
    EXPECT_EQ(popups.calls().size(), 2u);
}

}  // namespace
