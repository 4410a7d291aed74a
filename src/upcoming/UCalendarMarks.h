#pragma once
// Bold days on a month calendar: every day of the shown month on which at least one
// event falls (by the 29 February rule of the shown year); and today, underlined on a
// light ground, whichever day is selected. The days are coloured as Japanese calendars
// show them: Sundays and national holidays red, Saturdays blue, in the day cells and
// in the header's 日 and 土; a holiday's name is its day's tooltip. The marks follow
// the calendar's page; after events change, Update marks the page again. The
// calendar's day and weekday formats belong to the marks.
#include <QColor>
#include <QDate>
#include <QObject>
#include <vector>

class QCalendarWidget;
class TPlatform;

class TCalendarMarks : public QObject {
    Q_OBJECT
public:
    // Marks the calendar's shown month now and on every page turn; failures of a page
    // turn go to the platform's command guard.
    TCalendarMarks(QCalendarWidget& calendar, TPlatform& platform);

    // Marks the shown month again from the database.
    void Update();
    // The days marked now, in order.
    const std::vector<QDate>& MarkedDays() const { return FMarked; }

    // The colours of Sundays and holidays, and of Saturdays.
    static QColor HolidayColor() { return QColor(0xc6, 0x28, 0x28); }
    static QColor SaturdayColor() { return QColor(0x15, 0x65, 0xc0); }

private:
    void Clear();
    // The holidays of the page shown, its days of the months before and after too.
    void MarkHolidays(const QDate& first);
    void MarkToday();

    QCalendarWidget& FCalendar;
    TPlatform& FPlatform;
    std::vector<QDate> FMarked;
};
