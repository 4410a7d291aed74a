#pragma once
// An event's notice days as the user reads and types them: 通知しない (never), 当日 (on the
// day) and N日前 (from N days before, 1 to 365).
#include <QString>
#include <QStringList>
#include <optional>

// The stored values: -1 never, 0 on the day, N from N days before.
constexpr int NoticeNever = -1;
constexpr int NoticeOnTheDay = 0;
constexpr int NoticeMaxDays = 365;

// "通知しない" for -1 (and any other negative value, which reminds never), "当日" for 0,
// "N日前" otherwise.
QString NoticeDaysText(int days);

// The common choices offered in a list, in order: 通知しない, 当日, 1, 3, 7, 10, 14, 30日前.
QStringList NoticeChoices();

// The days a typed text means: one of the texts of NoticeDaysText, or a whole number of
// days 1 to 365 with or without "日前" (full-width digits and blanks around it allowed;
// "0" means 当日). None for any other text.
std::optional<int> ParseNoticeDays(const QString& text);
