#pragma once
// How a listed day reads beside an event: how far it is from the day counted from,
// and the whole years since the event's recorded year. The window of what is coming
// and marlune-upcoming both write these texts.
#include <QString>

// "今日" for 0, "明日" for 1, "N日後" for a later day, "N日前" for an earlier one.
QString DaysUntilText(qint64 days);

// "N年" for one year or more; empty below one year (the recorded year itself, or a
// recorded year after the listed one).
QString YearsSinceText(int years);
