// The calendar's marked days: the days of the shown month with events, by the
// 29 February rule of the shown year, following page turns and Update.
#include "CommitBetweenReads.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDatabase.h"
#include "upcoming/UCalendarMarks.h"

#include <QCalendarWidget>
#include <QTextCharFormat>
#include <gtest/gtest.h>

namespace {

// The bold days of the calendar's shown month, as day numbers.
std::vector<int> BoldDays(const QCalendarWidget& calendar)
{
    std::vector<int> days;
    const QDate first(calendar.yearShown(), calendar.monthShown(), 1);
    for (QDate day = first; day.month() == first.month(); day = day.addDays(1))
        if (calendar.dateTextFormat(day).fontWeight() == QFont::Bold) days.push_back(day.day());
    return days;
}

class CalendarMarksTest : public DatabaseTest {
protected:
    int category = db.AddCategory(QStringLiteral("家族"));
    TScriptedPlatform platform;
    QCalendarWidget calendar;
};

} // namespace

TEST_F(CalendarMarksTest, FebruaryMarksItsDaysByTheLeapDayRuleOfTheShownYear)
{
    db.AddEvent(1990, 2, 10, QStringLiteral("誕生日"), category);
    db.AddEvent(2000, 2, 29, QStringLiteral("閏日"), category, 1);
    db.AddEvent(2004, 2, 29, QStringLiteral("閏日三月"), category, 2);
    db.AddEvent(2021, 2, 30, QStringLiteral("無い日"), category);
    calendar.setCurrentPage(2023, 2);
    TCalendarMarks marks(calendar, platform);

    struct {
        int year, month;
        std::vector<int> bold;
    } pages[] = {
        {2023, 2, {10, 28}}, {2024, 2, {10, 29}}, {2023, 3, {1}},
        {2024, 3, {}},       {1900, 2, {10, 28}}, {2000, 2, {10, 29}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(testing::Message() << page.year << "-" << page.month);
        calendar.setCurrentPage(page.year, page.month);
        EXPECT_EQ(BoldDays(calendar), page.bold);
    }
    // A turned page leaves no mark behind on the days of the page before: the two
    // bold days of the page, its holiday (建国記念の日) and today.
    EXPECT_EQ(calendar.dateTextFormat().size(), 4);
    EXPECT_EQ(calendar.dateTextFormat(QDate(2000, 2, 11)).toolTip(), QStringLiteral("建国記念の日"));
}

TEST_F(CalendarMarksTest, UpdateMarksAddedAndUnmarksDeletedEvents)
{
    calendar.setCurrentPage(2024, 7);
    TCalendarMarks marks(calendar, platform);
    EXPECT_EQ(BoldDays(calendar), std::vector<int>());

    const int id = db.AddEvent(1980, 7, 14, QStringLiteral("記念日"), category);
    db.AddEvent(1980, 8, 1, QStringLiteral("翌月"), category);
    marks.Update();
    EXPECT_EQ(BoldDays(calendar), std::vector<int>({14}));
    EXPECT_EQ(marks.MarkedDays(), std::vector<QDate>({QDate(2024, 7, 14)}));

    TEvent::DeleteById(id);
    marks.Update();
    EXPECT_EQ(BoldDays(calendar), std::vector<int>());
}

TEST_F(CalendarMarksTest, TheMarksOfAMonthShowOneStateOfTheFile)
{
    db.AddEvent(1980, 7, 5, QStringLiteral("記念日"), category);
    calendar.setCurrentPage(2024, 7);
    TCalendarMarks marks(calendar, platform);
    // Another program moves the event from the 5th to the 20th while the 10th is read.
    const TCommitBetweenReads other(db.Path(), 10, "UPDATE events SET date = 19800720, date_ind = 720;");
    marks.Update();
    EXPECT_TRUE(other.Tried());
    EXPECT_FALSE(other.Committed());
    EXPECT_EQ(BoldDays(calendar), std::vector<int>({5}));
}

TEST_F(CalendarMarksTest, TodayStaysMarkedBesideTheBoldOfDaysWithEvents)
{
    platform.SetToday(QDate(2024, 7, 14));
    db.AddEvent(1980, 7, 14, QStringLiteral("今日の記念日"), category);
    db.AddEvent(1980, 7, 20, QStringLiteral("別の日"), category);
    calendar.setCurrentPage(2024, 7);
    calendar.setSelectedDate(QDate(2024, 7, 3));
    TCalendarMarks marks(calendar, platform);
    const auto isToday = [&](const QDate& day) {
        const QTextCharFormat format = calendar.dateTextFormat(day);
        return format.fontUnderline() && format.background().style() != Qt::NoBrush;
    };
    const auto check = [&] {
        EXPECT_EQ(BoldDays(calendar), std::vector<int>({14, 20}));
        EXPECT_TRUE(isToday(QDate(2024, 7, 14)));
        EXPECT_FALSE(isToday(QDate(2024, 7, 20)));
        EXPECT_FALSE(isToday(QDate(2024, 7, 3)));
    };
    check();
    // After a page turn away and back, and after the events change.
    calendar.setCurrentPage(2024, 9);
    EXPECT_TRUE(isToday(QDate(2024, 7, 14)));
    calendar.setCurrentPage(2024, 7);
    check();
    marks.Update();
    check();
    // Without events on it today is marked all the same, and not bold.
    db.Connection().ExecSQL("DELETE FROM events WHERE title = '今日の記念日';");
    marks.Update();
    EXPECT_EQ(BoldDays(calendar), std::vector<int>({20}));
    EXPECT_TRUE(isToday(QDate(2024, 7, 14)));
}

TEST_F(CalendarMarksTest, AMemorialsOneOffDaysAreMarkedInTheMonthTheyFall)
{
    // Died on 2026-12-20: 四十九日 on 2027-02-06, 百か日 on 2027-03-29.
    TOccasion::SetKind(db.AddEvent(2026, 12, 20, QStringLiteral("祖母"), category), TOccasionKind::Memorial);
    TOccasion::SetKind(db.AddEvent(2000, 2, 6, QStringLiteral("父"), category), TOccasionKind::Birthday);
    calendar.setCurrentPage(2027, 2);
    TCalendarMarks marks(calendar, platform);
    EXPECT_EQ(BoldDays(calendar), std::vector<int>({6}));
    calendar.setCurrentPage(2027, 3);
    EXPECT_EQ(BoldDays(calendar), std::vector<int>({29}));
    calendar.setCurrentPage(2026, 12);
    EXPECT_EQ(BoldDays(calendar), std::vector<int>({20}));
    // Only in the year they fall.
    calendar.setCurrentPage(2028, 3);
    EXPECT_EQ(BoldDays(calendar), std::vector<int>());
}
