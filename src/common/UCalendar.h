#pragma once
// The Gregorian calendar rules that every window and the import share, and the two
// integer encodings of a date: the full date, year * 10000 + month * 100 + day,
// whose decimal digits read year, month and day, and the month-day, month * 100 +
// day, which is the full date modulo 10000.
#include <QDate>

// Divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int year);

// Days of the month in that year; 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month);

// Year 1 to 9999, month 1 to 12, and a day that the month has in that year.
bool IsValidDate(int year, int month, int day);

// The full date of the parts, unchecked, in 32-bit arithmetic that wraps instead
// of overflowing: parts out of range carry into their neighbours (month 1, day 150
// gives yyyy0250).
int FullDate(int year, int month, int day);
int FullDate(const QDate& date);

// The parts of a full date, by division and remainder truncating toward zero.
inline int YearOf(int fullDate) { return fullDate / 10000; }
inline int MonthOf(int fullDate) { return fullDate % 10000 / 100; }
inline int DayOf(int fullDate) { return fullDate % 100; }

// The month-day of a full date, and of a calendar day.
inline int MonthDayOf(int fullDate) { return fullDate % 10000; }
int MonthDay(const QDate& date);

// The calendar day of a full date; an invalid QDate when its parts are no valid date.
QDate DateOfFullDate(int fullDate);
