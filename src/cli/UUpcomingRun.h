#pragma once
// One run of marlune-upcoming, with everything from outside passed in, so that
// tests run it in-process.
#include "storage/MDataBaseCommon.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <chrono>

class TNotifier;

struct TUpcomingContext {
    QDate Today;             // the first day when --from is not given
    QString DefaultDatabase; // the file read when --db is not given
    // How long to wait for a file that another program holds locked.
    std::chrono::milliseconds BusyTimeout = TDbConnection::DefaultBusyTimeout;
    TNotifier* Notifier = nullptr; // sends --notify's notification
    // What --notify --due has shown on this machine; empty: nothing is remembered.
    QString ShownRemindersFile;
};

// Runs the command with the arguments (without the program name) and returns the
// exit status: 0 done (also when the default database file does not exist yet), 1 an
// error (also when out could not be written), 2 a command line it cannot read.
// Results go to out, messages and warnings to err. The database file is opened
// read-only; nothing is written to it but the engine's recovery of a write that
// never ended.
int RunUpcoming(const QStringList& arguments, const TUpcomingContext& context, QTextStream& out, QTextStream& err);
