#pragma once
// Whole copies of the database: a consistent copy of the open file written while it
// is in use, the summary and the check of a copy read from the copy itself, and the
// return of the data from a copy.
#include <QString>

#include <functional>
#include <stdexcept>

// A file-system refusal around a copy (a folder or a file that cannot be made,
// written or renamed), with the path and the system's reason in the message.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a copy holds, read from the copy itself.
struct TBackupSummary {
    int Events = 0;
    int Categories = 0;
    // The newest updated_at of its events and categories as stored (UTC,
    // "yyyy-MM-dd HH:mm:ss"); empty when it holds none.
    QString LatestChange;
};

// How a copy is written.
struct TCopyOptions {
    // Pages copied per step; between steps the step hook runs, so that the window
    // paints while a large file is copied.
    int PagesPerStep = 512;
    // The most pages the copy may take, 0 for no limit. A copy that needs more fails
    // as on a full disk.
    int MaxPageCount = 0;
};

// Runs between the steps of a copy (the program lets the window paint there). It must
// not run statements on the database.
using TCopyStepHook = std::function<void()>;
void SetCopyStepHook(TCopyStepHook hook);

class TBackup {
public:
    // Writes a consistent copy of the database of DbConnection to file, readable by
    // its owner only. The copy is written into a temporary file beside it and takes
    // the name only when complete, replacing a file of that name: a failed copy leaves
    // no partial file and an existing file as it was.
    static void CopyTo(const QString& file, const TCopyOptions& options = {});
    // The same, asking keep with the complete copy (a temporary file) before it takes
    // the name: false removes the copy and leaves file as it was. Gives whether the
    // copy took the name.
    static bool CopyTo(const QString& file, const TCopyOptions& options,
                       const std::function<bool(const QString& copy)>& keep);

    // What the copy in file holds, read on a read-only connection of its own. Fails
    // with EDataBaseError when it is no database or not one of the program's.
    static TBackupSummary ReadSummary(const QString& file);

    // The engine's quick check of the file, on a read-only connection of its own: true
    // when it finds nothing wrong, false for a damaged file or one that is not a
    // database. Any other refusal (a missing or locked file) passes as EDataBaseError.
    // Safe to run on another thread than the window's.
    static bool QuickCheck(const QString& file);

    // Replaces the data of DbConnection with the copy in file, in one transaction of
    // the open connection: all of it or, on a failure or a kill, nothing. The copy is
    // checked first; a damaged copy or one without the program's tables is refused and
    // nothing changes. The schema objects the copy lacks are then created.
    static void RestoreFrom(const QString& file);

    // For a database that no connection has open (a damaged one at start-up): puts a
    // copy of backupFile in place of databaseFile. The damaged file and its journal
    // are kept beside it under the name movedAsideSuffix appended, never removed.
    // Gives the name the damaged file was moved to.
    static QString ReplaceFile(const QString& databaseFile, const QString& backupFile, const QString& movedAsideSuffix);

    // Removes a file (a backup the rotation no longer keeps) with the step hook between
    // looks at it: the system may take a while to free a large file. Gives whether it
    // was removed.
    static bool RemoveFile(const QString& file);

    // Whether two files hold the same bytes, read a part at a time with the step hook
    // between the parts.
    static bool SameContent(const QString& first, const QString& second);

    // How many rows the statements of DbConnection have changed since it connected:
    // equal counts mean no change between them.
    static long long ChangeCount();

    // Whether a copy is being written or restored now (the step hook may run other
    // work of the window).
    static bool Running();
};
