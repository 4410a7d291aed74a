#include "common/UCalendar.h"

#include <cstdint>

bool IsLeapYear(int year)
{
    // QDate counts the years before 1 without a year 0; here the plain rule holds for every year.
    return year >= 1 ? QDate::isLeapYear(year) : year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12) return 0;
    // A year before 1 has the months of a year of the same kind that QDate knows.
    const int known = year >= 1 ? year : (IsLeapYear(year) ? 2000 : 2001);
    return QDate(known, month, 1).daysInMonth();
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && day >= 1 && day <= DaysInMonth(year, month);
}

int FullDate(int year, int month, int day)
{
    const std::uint32_t date = std::uint32_t(year) * 10000u + std::uint32_t(month) * 100u + std::uint32_t(day);
    return static_cast<std::int32_t>(date);
}

int FullDate(const QDate& date) { return FullDate(date.year(), date.month(), date.day()); }

int MonthDay(const QDate& date) { return date.month() * 100 + date.day(); }

QDate DateOfFullDate(int fullDate)
{
    const int year = YearOf(fullDate), month = MonthOf(fullDate), day = DayOf(fullDate);
    return IsValidDate(year, month, day) ? QDate(year, month, day) : QDate();
}
