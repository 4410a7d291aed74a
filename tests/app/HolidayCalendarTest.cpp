// The month calendar as Japanese calendars show it: Sundays and holidays red, Saturdays
// blue, a holiday's name as its day's tooltip and beside the date label.
#include "MainWindowFixture.h"

#include "storage/MCategory.h"
#include "storage/MEvent.h"
#include "support/TestDatabase.h"
#include "upcoming/UCalendarMarks.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLabel>
#include <QTextCharFormat>

namespace {

struct TCell {
    QColor Foreground;
    QString ToolTip;
    bool Bold = false;
};

// The cell of the calendar's grid that shows text in its shown month (other months'
// days are greyed out by the calendar and skipped here); row 0 is the header.
TCell CellOf(QCalendarWidget& calendar, const QString& text, bool header)
{
    auto* view = calendar.findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    const QAbstractItemModel& model = *view->model();
    const QColor greyed = calendar.palette().color(QPalette::Disabled, QPalette::Text);
    for (int row = header ? 0 : 1; row < (header ? 1 : model.rowCount()); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex cell = model.index(row, column);
            if (cell.data(Qt::DisplayRole).toString() != text) continue;
            const QColor foreground = cell.data(Qt::ForegroundRole).value<QColor>();
            if (!header && foreground == greyed) continue;
            return {foreground, cell.data(Qt::ToolTipRole).toString(), cell.data(Qt::FontRole).value<QFont>().bold()};
        }
    }
    ADD_FAILURE() << "no cell shows " << text.toStdString();
    return {};
}

} // namespace

TEST_F(MainWindowTest, TheCalendarShowsHolidaysAndWeekendsInTheirColours)
{
    Seed([] {
        const int c = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(2001, 5, 5, QStringLiteral("誕生日"), c);
    });
    Open();
    Calendar().setSelectedDate(QDate(2025, 5, 5));
    const QColor red = TCalendarMarks::HolidayColor();
    const QColor blue = TCalendarMarks::SaturdayColor();
    const QColor text = Calendar().palette().color(QPalette::Active, QPalette::Text);

    const struct {
        const char* day; // in May 2025
        QColor foreground;
        const char16_t* toolTip;
        bool bold;
    } cases[] = {
        {"3", red, u"憲法記念日", false}, // a Saturday that is a holiday
        {"4", red, u"みどりの日", false}, // a Sunday that is a holiday
        {"5", red, u"こどもの日", true},  // a holiday with an event keeps its bold mark
        {"6", red, u"休日", false},       // the substitute for 5/4
        {"7", text, u"", false},          {"10", blue, u"", false}, {"11", red, u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        const TCell cell = CellOf(Calendar(), QString::fromLatin1(c.day), false);
        EXPECT_EQ(cell.Foreground, c.foreground);
        EXPECT_EQ(cell.ToolTip, QString::fromUtf16(c.toolTip));
        EXPECT_EQ(cell.Bold, c.bold);
    }
    // The header reads 日 月 火 水 木 金 土, 日 red and 土 blue.
    EXPECT_EQ(CellOf(Calendar(), QStringLiteral("日"), true).Foreground, red);
    EXPECT_EQ(CellOf(Calendar(), QStringLiteral("土"), true).Foreground, blue);
    EXPECT_EQ(CellOf(Calendar(), QStringLiteral("水"), true).Foreground, text);

    // Another page: its holidays are marked, and a new month's marks do not keep the old.
    Calendar().setSelectedDate(QDate(2025, 3, 20));
    EXPECT_EQ(CellOf(Calendar(), QStringLiteral("20"), false).ToolTip, QStringLiteral("春分の日"));
    EXPECT_EQ(CellOf(Calendar(), QStringLiteral("5"), false).ToolTip, QString());
}

TEST_F(MainWindowTest, TheHolidayShowsBesideTheDateLabel)
{
    Open();
    auto* holiday = window->findChild<QLabel*>(QStringLiteral("lblHoliday"));
    ASSERT_NE(holiday, nullptr);
    EXPECT_TRUE(holiday->text().isEmpty()); // 2024-04-06

    Calendar().setSelectedDate(QDate(2025, 3, 20));
    EXPECT_EQ(DateLabel().text(), QStringLiteral("2025年3月20日(木)"));
    EXPECT_EQ(holiday->text(), QStringLiteral("春分の日"));

    Calendar().setSelectedDate(QDate(2025, 3, 21));
    EXPECT_TRUE(holiday->text().isEmpty());

    // A day after 2150 says that its equinox is a prediction.
    Calendar().setSelectedDate(QDate(2151, 3, 21));
    EXPECT_EQ(holiday->text(), QStringLiteral("春分の日"));
    EXPECT_TRUE(holiday->toolTip().contains(QStringLiteral("予測")));
}
