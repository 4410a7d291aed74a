// A list's column that fills the room beside the other columns: it shows at least
// its own width, fills what the list gains, and keeps as its width only what it was
// given or dragged to, never the room it fills.
#include "platform/UFilledColumn.h"
#include "support/UserInput.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FilledColumnTest : public ::testing::Test {
protected:
    FilledColumnTest()
    {
        table.setModel(&model);
        table.setColumnWidth(0, 80);
        table.setColumnWidth(1, 80);
        table.setColumnWidth(2, 200);
        table.resize(700, 300);
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    QStandardItemModel model{3, 3};
    QTableView table;
    TFilledColumn title{table, 2};
    QHeaderView& header = *table.horizontalHeader();
};

TEST_F(FilledColumnTest, FillsTheRoomTheListGainsAndShowsItsOwnWidthWhereThereIsLess)
{
    EXPECT_TRUE(FillsTheList(table, 2));
    EXPECT_GT(table.columnWidth(2), 200);
    EXPECT_EQ(title.Width(), 200);

    const struct {
        int tableWidth;
        bool fills;
    } cases[] = {{250, false}, {900, true}, {330, false}, {700, true}};
    for (const auto& c : cases) {
        table.resize(c.tableWidth, 300);
        EXPECT_EQ(FillsTheList(table, 2), c.fills) << c.tableWidth;
        if (!c.fills) EXPECT_EQ(table.columnWidth(2), 200) << c.tableWidth;
        EXPECT_EQ(title.Width(), 200) << c.tableWidth;
        EXPECT_EQ(table.columnWidth(0), 80) << c.tableWidth;
    }
}

TEST_F(FilledColumnTest, ADragOfAnotherColumnChangesOnlyThatColumnAndTheRoomLeft)
{
    DragColumnEdge(header, 0, 30);
    EXPECT_EQ(table.columnWidth(0), 110);
    EXPECT_TRUE(FillsTheList(table, 2));
    EXPECT_EQ(title.Width(), 200);

    DragColumnEdge(header, 1, -40);
    EXPECT_EQ(table.columnWidth(1), 40);
    EXPECT_TRUE(FillsTheList(table, 2));
    EXPECT_EQ(title.Width(), 200);
}

TEST_F(FilledColumnTest, ADragOfItsOwnEdgeIsTheWidthItKeeps)
{
    // Past the list's end: shown and kept as dragged.
    const int filled = table.columnWidth(2);
    DragColumnEdge(header, 2, 100);
    EXPECT_EQ(table.columnWidth(2), filled + 100);
    EXPECT_EQ(title.Width(), filled + 100);

    // Narrower than the room: kept as dragged, shown filling the room.
    DragColumnEdge(header, 2, -(filled + 100 - 150));
    EXPECT_EQ(title.Width(), 150);
    EXPECT_TRUE(FillsTheList(table, 2));

    // Set by the window: kept the same way.
    title.SetWidth(600);
    EXPECT_EQ(table.columnWidth(2), 600);
    EXPECT_EQ(title.Width(), 600);
}

} // namespace
