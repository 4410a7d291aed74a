#pragma once
// Date patterns as the settings hold them ("yyyy-mm-dd", "yyyy年m月d日(ddd)").
//
// Tokens (letters in either case):
//   yyyy (three or more y)  the year in four digits, zero-padded      yy, y  the year's last two digits
//   mmmm  long month name    mmm  short month name    mm  month in two digits    m  month
//   dddddd long date   ddddd short date   dddd long weekday   ddd short weekday   dd  day in two digits   d  day
//   hh, h, nn, n, ss, s      hour, minute, second of midnight
//   gg (two or more g)  the era's name (令和, 平成, 昭和, 大正, 明治)    g  its initial (R, H, S, T, M)
//   ee (two or more e)  the year of the era in two digits     e  the year of the era
//                       an era's first year is written 元 where e is followed by 年 (令和元年)
//   Eras count from 明治6年 (1873-01-01), when Japan took up the Gregorian calendar; an
//   earlier date has no era: g and gg give nothing, e and ee its Western year.
//   /                        the locale's date separator
//   "text" or 'text'         copied without the quotes
// Every other character is copied unchanged. An empty pattern gives the locale's short date.
// Names, separators and the short and long date come from the given locale.
#include <QDate>
#include <QLocale>
#include <QString>

QString FormatDatePattern(const QString& pattern, const QDate& date, const QLocale& locale = QLocale());

// The patterns that show dates in era years: the date label's and the date columns'.
QString EraLabelPattern();  // "gge年m月d日(ddd)": 令和7年3月1日(土)
QString EraColumnPattern(); // "gge年m月d日": 令和7年3月1日
// A date among the longest that an era pattern gives (昭和63年12月28日), to fit a column to.
QString LongestEraDate(const QString& eraPattern);
