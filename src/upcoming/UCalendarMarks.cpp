#include "upcoming/UCalendarMarks.h"

#include "common/UHolidays.h"
#include "platform/UPlatform.h"
#include "storage/MDataBaseCommon.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"

#include <QCalendarWidget>
#include <QTextCharFormat>

TCalendarMarks::TCalendarMarks(QCalendarWidget& calendar, TPlatform& platform)
    : QObject(&calendar), FCalendar(calendar), FPlatform(platform)
{
    QTextCharFormat sunday;
    sunday.setForeground(HolidayColor());
    FCalendar.setWeekdayTextFormat(Qt::Sunday, sunday);
    QTextCharFormat saturday;
    saturday.setForeground(SaturdayColor());
    FCalendar.setWeekdayTextFormat(Qt::Saturday, saturday);
    connect(&calendar, &QCalendarWidget::currentPageChanged, this, [this] { FPlatform.Guard([this] { Update(); }); });
    Update();
}

void TCalendarMarks::Update()
{
    Clear();
    const QDate first(FCalendar.yearShown(), FCalendar.monthShown(), 1);
    // One look-up per day, all in one state of the file: a commit between two days
    // would mark an event moved within the month on both days.
    {
        const TReadTransaction reading;
        FMarked = TOccasion::SelectDaysWithEvents(first, first.addMonths(1).addDays(-1));
    }
    MarkHolidays(first);
    for (const QDate& day : FMarked) {
        QTextCharFormat format = FCalendar.dateTextFormat(day);
        format.setFontWeight(QFont::Bold);
        FCalendar.setDateTextFormat(day, format);
    }
    MarkToday();
}

void TCalendarMarks::MarkHolidays(const QDate& first)
{
    // A page starts at most a week before the month's first day and shows six weeks.
    for (QDate day = first.addDays(-7); day <= first.addDays(41); day = day.addDays(1)) {
        const QString toolTip = HolidayToolTip(day);
        if (toolTip.isEmpty()) continue;
        QTextCharFormat format;
        format.setForeground(HolidayColor());
        format.setToolTip(toolTip);
        FCalendar.setDateTextFormat(day, format);
    }
}

void TCalendarMarks::MarkToday()
{
    // Today keeps its mark whichever day is selected: underlined on a light ground of
    // the highlight colour, beside (not instead of) the bold of a day with events.
    const QDate today = FPlatform.Today();
    QTextCharFormat format = FCalendar.dateTextFormat(today);
    format.setFontUnderline(true);
    QColor ground = FCalendar.palette().color(QPalette::Highlight);
    ground.setAlpha(48);
    format.setBackground(ground);
    FCalendar.setDateTextFormat(today, format);
}

void TCalendarMarks::Clear()
{
    // The calendar's day formats are the marks' own. Clearing them all at once leaves no
    // empty format behind for each day of the pages turned before.
    FCalendar.setDateTextFormat(QDate(), QTextCharFormat());
    FMarked.clear();
}
