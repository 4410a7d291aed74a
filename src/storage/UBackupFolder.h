#pragma once
// The folder of the automatic backups: making one, not keeping one that equals the
// newest, and removing those the rotation no longer keeps.
#include "storage/MBackup.h"

#include <QDateTime>
#include <QString>

#include <vector>

// One backup in the folder.
struct TBackupFile {
    QString Path;
    QDateTime Time; // when it was made, local time, read from its name
};

// The folder cannot be made or written: no backup can be made there.
class EBackupFolderError : public EFileError {
public:
    using EFileError::EFileError;
};

class TBackupFolder {
public:
    explicit TBackupFolder(const QString& folder) : FFolder(folder) { }
    // The folder of the automatic backups of a database file: "backups" beside it.
    static QString OfDatabase(const QString& databaseFile);
    // The folder of the database of DbConnection.
    static TBackupFolder OfDbConnection();

    const QString& Path() const { return FFolder; }

    // The backups in the folder, oldest first. Files without a backup's name are no
    // backups and are never touched.
    std::vector<TBackupFile> Files() const;

    // Makes a backup of the database of DbConnection, made at the local time now,
    // unless it is byte for byte the newest backup, and then removes the backups that
    // the rotation no longer keeps. The folder is made for its owner only (0700) when
    // missing; the backup is readable by its owner only. A failure leaves the database
    // and the earlier backups as they were and no partial file. Gives whether a new
    // backup was kept. The backup spare (one about to be restored) is not removed
    // this time.
    bool Make(const QDateTime& now, const TCopyOptions& options = {}, const QString& spare = {}) const;

    // Removes the backups that the rotation does not keep on the day today, except spare.
    void Rotate(const QDate& today, const QString& spare = {}) const;

private:
    QString FFolder;
};

// What an automatic backup has to tell the user: nothing when it was made (or was
// not needed), else the message. A folder that cannot be written is told once, until
// a backup succeeds again (the program remembers it in the state folder).
struct TAutomaticBackupResult {
    bool Failed = false;
    QString Message;
};
TAutomaticBackupResult MakeAutomaticBackup(const QDateTime& now, const TCopyOptions& options = {},
                                           const QString& spare = {}) noexcept;

// The message of a failed backup, saying that the database and the earlier backups
// are as they were.
QString BackupFailureText(const std::exception& failure);
