#pragma once
// Marlune's command line: "--date YYYY-MM-DD" (or "--date=YYYY-MM-DD") opens the main
// window on that day, as the reminders' 開く does; no other argument is taken.
#include <QDate>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A command line Marlune cannot use; its message says why, in Japanese.
class ECommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The day to show, none when not given. Raises ECommandLineError for an unknown
// argument, a missing value, an option given twice or a date that is no calendar day.
std::optional<QDate> ParseMarluneArguments(const QStringList& arguments);
