#pragma once
// How a listed day reads beside an event: how far it is from the first day of the
// list, and the whole years since the event's recorded year. The window of what is
// coming and marlune-upcoming both write these texts.
#include <QDate>
#include <QString>

// The days from the first listed day to the listed day. A list that starts today says
// "今日", "明日", "N日後"; a list that starts on another day (a past or a future one)
// says "当日", "翌日", "N日後", since "明日" would name the day after today. A day
// before the first one reads "N日前".
QString DaysUntilText(qint64 days, bool firstIsToday);
// The same, for a day of the list that starts on first, seen on today.
QString DaysUntilText(const QDate& first, const QDate& day, const QDate& today);

// "N年" for one year or more; empty below one year (the recorded year itself, or a
// recorded year after the listed one).
QString YearsSinceText(int years);
