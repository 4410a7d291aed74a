#pragma once
// One run of marlune-sync: its command line, the data file, the account and its password,
// one sync to its end, and the exit code. It never asks a question: what would need the
// user's word is not carried out and ends as an error with the reason.
#include <QString>
#include <QStringList>
#include <QTextStream>

// The exit codes.
enum ESyncExit : int {
    SyncExitAgreed = 0,        // both sides hold the same events
    SyncExitFailed = 1,        // the reason is on the error output
    SyncExitUsage = 2,         // a command line that cannot be read
    SyncExitConflictsLeft = 3, // the rest is synced; events changed on both sides wait
};

struct TSyncRunContext {
    QString DefaultDatabase; // the program's own data file
    // How long the run waits for the window's sync of the same file before it says so.
    int LockWaitMs = 5000;
    // Finished server writes per commit of their journal rows: a first sync of many events
    // is spared a commit per item, and a kill leaves at most this many items, which the
    // next sync settles by their equal content.
    int JournalGroup = 100;
};

// Runs marlune-sync with the arguments after the program's name; needs a running
// QCoreApplication (the run turns its event loop). Gives the exit code.
int RunSyncCommand(const QStringList& arguments, const TSyncRunContext& context, QTextStream& out, QTextStream& err);
