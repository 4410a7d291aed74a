#pragma once
// The command line of marlune-upcoming and the failure that ends a run.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A failure that ends the run: its message goes to stderr and Status() is the
// program's exit status (1 for errors, 2 for a command line it cannot read).
class ECommandError : public std::runtime_error {
public:
    ECommandError(int status, const QString& message);
    int Status() const { return FStatus; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    int FStatus;
};

enum class TUpcomingFormat { Text, Tsv, Json };

struct TUpcomingOptions {
    std::optional<QDate> From;       // the first day; not set: today
    int Days = 7;                    // 1 to 366
    std::optional<QString> Category; // the exact name of the one category to keep
    TUpcomingFormat Format = TUpcomingFormat::Text;
    QString Database; // empty: the program's own data file
    bool Notify = false;
    bool Due = false; // the events due on the first day, each on the day it falls on
    bool Help = false;
    bool Version = false;
};

// Reads the arguments (without the program name). "--name value" and "--name=value"
// both work. Raises ECommandError with status 2 for an unknown option, a missing
// value, a stray argument, an unknown format, an option given twice (which of the two
// was meant cannot be told), --notify with --format (a notification has no format) or
// --due with --days (the notice days of each event say how far it looks ahead),
// and with status 1 for a date or a number of days that is not valid.
TUpcomingOptions ParseUpcomingArguments(const QStringList& arguments);

// The --help text.
QString UpcomingUsage();
