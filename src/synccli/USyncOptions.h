#pragma once
// The command line of marlune-sync: which data file, which calendar, as whom, and where
// the password is read from.
#include <QString>
#include <QStringList>

#include <stdexcept>

struct TSyncOptions {
    QString Database;     // empty: the program's own data file
    QString CalendarUrl;  // empty: the account stored by the sync settings
    QString User;         // empty: the stored account's user
    QString PasswordFile; // empty: the desktop's keyring
    bool Help = false;
    bool Version = false;
};

// A command line that cannot be read; what() says why, in Japanese.
class ESyncUsage : public std::runtime_error {
public:
    explicit ESyncUsage(const QString& message) : std::runtime_error(message.toStdString()) { }
};

// Reads the arguments after the program's name; throws ESyncUsage.
TSyncOptions ParseSyncArguments(const QStringList& arguments);
// The usage text, ending in a line end.
QString SyncUsage();
