// The teach table as a Qt model over a parameter model: the teach values as they change, the
// row colours, and the value cells' backgrounds and tips as layers, the resting light grey of
// rows 3..63 and the marking of overlapping rows, that never reset each other.

#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>

#include "PanelControls.h"
#include "TeachTableModel.h"

namespace {

constexpr std::uint32_t kGrey = 0xE0E0E0;
constexpr std::uint32_t kMarked = 0xFFC870;
constexpr std::uint32_t kOwnBackground = 0;  // no BackgroundRole: the table's own

std::uint32_t Background(const TeachTableModel& table, int row, int column) {
    const QVariant colour = table.data(table.index(row, column), Qt::BackgroundRole);
    return colour.isValid() ? RgbFromColor(colour.value<QColor>()) : kOwnBackground;
}

std::array<bool, kTeachRows> Rows(std::initializer_list<int> rows) {
    std::array<bool, kTeachRows> marked{};
    for (int r : rows)
        marked[static_cast<std::size_t>(r)] = true;
    return marked;
}

struct Rest {
    int row;
    std::uint32_t colour;
};

TEST(TeachTableModel, MarkingsShowOverTheRestingColourAndGiveWayToIt) {
    ParameterModel parameters;
    TeachTableModel table(parameters);
    ASSERT_EQ(table.rowCount(), 64);
    ASSERT_EQ(table.columnCount(), 6);  // five values and the row's colour cell

    // Rows 0..2 on the table's own background, rows 3..63 on light grey.
    const Rest resting[] = {
        {0, kOwnBackground}, {2, kOwnBackground}, {3, kGrey}, {40, kGrey}, {63, kGrey}};
    for (const Rest& r : resting) {
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(Background(table, r.row, c), r.colour) << "row " << r.row << " column " << c;
    }

    std::array<QString, kTeachRows> tips;
    tips[2] = QStringLiteral("OVERLAPS ROW 40 BY 12");
    tips[40] = QStringLiteral("OVERLAPS ROW 2 BY 12");
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    table.MarkOverlaps(Rows({2, 40}), tips);
    EXPECT_EQ(changed.count(), 1);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(Background(table, 2, c), kMarked);
        EXPECT_EQ(Background(table, 40, c), kMarked);
        EXPECT_EQ(Background(table, 3, c), kGrey);
        EXPECT_EQ(Background(table, 0, c), kOwnBackground);
    }
    EXPECT_EQ(table.data(table.index(40, 4), Qt::ToolTipRole).toString(), tips[40]);
    EXPECT_EQ(table.data(table.index(3, 4), Qt::ToolTipRole).toString(), QString());

    // The marking ends: each cell is back on its resting colour, without a tip.
    table.MarkOverlaps({}, {});
    for (const Rest& r : resting) {
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(Background(table, r.row, c), r.colour) << "row " << r.row << " column " << c;
    }
    EXPECT_EQ(Background(table, 40, 0), kGrey);
    EXPECT_EQ(Background(table, 2, 0), kOwnBackground);
    EXPECT_EQ(table.data(table.index(40, 4), Qt::ToolTipRole).toString(), QString());
}

// A teach value the parameter model takes is the table's, announced for its one cell; a
// group, a hold or a general word is no cell of the teach table.
TEST(TeachTableModel, FollowsTheTeachValuesOfTheParameterModel) {
    ParameterModel parameters;
    TeachTableModel table(parameters);
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);

    ASSERT_TRUE(parameters.SetCell(17, kRwValue0 + 3, 1234));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), table.index(17, 3));
    EXPECT_EQ(changed[0][1].toModelIndex(), table.index(17, 3));
    EXPECT_EQ(table.data(table.index(17, 3), Qt::DisplayRole).toInt(), 1234);
    EXPECT_EQ(table.data(table.index(17, 3), Qt::EditRole).toInt(), 1234);

    parameters.ShowCell(17, kRwHold, 20);
    parameters.ShowWord(kPwAverage, 9);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(table.data(table.index(64, 0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(table.data(table.index(0, 5), Qt::DisplayRole).isValid());
}

// The colour cell shows the row colour it was given, announced for that one cell, and takes no
// part in the layers of the value cells: no grey, no marking, no tip.
TEST(TeachTableModel, TheColourCellShowsTheRowColourAlone) {
    ParameterModel parameters;
    TeachTableModel table(parameters);
    EXPECT_FALSE(table.data(table.index(7, 5), Qt::BackgroundRole).isValid());  // none given yet

    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    table.SetRowColour(7, 0x123456);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), table.index(7, 5));
    EXPECT_EQ(changed[0][1].toModelIndex(), table.index(7, 5));
    EXPECT_EQ(Background(table, 7, 5), 0x123456u);
    EXPECT_EQ(Background(table, 7, 4), kGrey);  // the row's value cells keep resting on grey

    std::array<QString, kTeachRows> tips;
    tips[7] = QStringLiteral("OVERLAPS ROW 8 BY 1");
    table.MarkOverlaps(Rows({7, 8}), tips);
    EXPECT_EQ(Background(table, 7, 5), 0x123456u);
    EXPECT_EQ(Background(table, 7, 0), kMarked);
    EXPECT_EQ(table.data(table.index(7, 5), Qt::ToolTipRole).toString(), QString());

    table.SetRowColour(64, 0xFF0000);  // out of range: nothing
    table.SetRowColour(-1, 0xFF0000);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(Background(table, 7, 0), kMarked);
}

}  // namespace
