#pragma once
// Japan's national holidays, computed by the rules of the national holidays act
// (国民の祝日に関する法律, in force from 1948-07-20) as amended, for any day up to
// 9999-12-31: the holidays on fixed days and on Mondays, each for the years its rule
// held; 春分の日 and 秋分の日 from the equinox formulas; the substitute holiday for a
// holiday on a Sunday (振替休日, from 1973-04-12) and the day between two holidays
// (国民の休日, from 1985-12-27), both named 休日; the days set once by law and the
// holidays moved for the Olympic Games of 2020 and 2021.
//
// A year's holidays are computed once and kept, so that a month page costs a few
// look-ups.
#include <QDate>
#include <QString>

struct THoliday {
    QString Name; // empty when the day is no holiday
    // The day rests on an equinox computed after 2150, beyond the years the equinox
    // formulas were fitted to: a prediction, not an announced day.
    bool Predicted = false;

    bool IsHoliday() const { return !Name.isEmpty(); }
};

// The holiday on date; no holiday for an invalid date or a day before 1948-07-20.
THoliday HolidayOf(const QDate& date);

// The holiday's name, empty when the day is none.
QString HolidayName(const QDate& date);

// The text a calendar shows over a holiday: its name, and for a predicted one a line
// saying so; empty when the day is no holiday.
QString HolidayToolTip(const QDate& date);

// The day of the month of 春分 (in March) and of 秋分 (in September) in year, 1900 to
// 9999, in Japan Standard Time.
int VernalEquinoxDay(int year);
int AutumnalEquinoxDay(int year);
