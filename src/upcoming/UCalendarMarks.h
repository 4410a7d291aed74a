#pragma once
// Bold days on a month calendar: every day of the shown month on which at least one
// event falls (by the 29 February rule of the shown year); and today, underlined on a
// light ground, whichever day is selected. The marks follow the calendar's page; after
// events change, Update marks the page again. The calendar's day formats belong to
// the marks.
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

private:
    void Clear();
    void MarkToday();

    QCalendarWidget& FCalendar;
    TPlatform& FPlatform;
    std::vector<QDate> FMarked;
};
