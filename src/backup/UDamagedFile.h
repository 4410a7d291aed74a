#pragma once
// A damaged data file: the check that finds it without holding up the window, and the
// offer to put the newest good backup in its place.
#include "storage/UBackupFolder.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QThread;
class TPlatform;

// A backup that passes the engine's check, with what it holds.
struct TGoodBackup {
    TBackupFile File;
    TBackupSummary Summary;
};

// The newest backup of the folder that passes the engine's check; nothing when none does.
std::optional<TGoodBackup> NewestGoodBackup(const TBackupFolder& folder);

// The name the damaged file is kept under beside the restored one.
QString DamagedFileSuffix(const QDateTime& now);

// Offers to put the newest good backup in place of the damaged databaseFile, saying
// what went wrong (reason), what the backup holds and where the damaged file will be
// kept. Gives the backup the user chose; nothing when the user declines or when there
// is no good backup (then nothing is shown: the caller says so in its own words).
std::optional<TGoodBackup> AskToRestoreDamagedFile(TPlatform& platform, const QString& databaseFile,
                                                   const TBackupFolder& folder, const QString& reason,
                                                   const QDateTime& now);

// Puts the backup in place of databaseFile, which no connection may have open; the
// damaged file is kept beside it. Gives the message that tells the user so.
QString PutBackupInPlace(const QString& databaseFile, const TGoodBackup& backup, const QDateTime& now);

// Runs the engine's quick check of a database file on a thread of its own and a
// read-only connection of its own, and tells the window's thread when the file is
// damaged. A file the check cannot read for another reason (locked, gone) tells
// nothing: only the engine's word that the file is damaged counts.
class TDamageCheck : public QObject {
    Q_OBJECT
public:
    TDamageCheck(const QString& databaseFile, QObject* parent = nullptr);
    // Waits for a check still running.
    ~TDamageCheck() override;
    TDamageCheck(const TDamageCheck&) = delete;
    TDamageCheck& operator=(const TDamageCheck&) = delete;

    void Start();
    bool Running() const;
    // Whether a check has been started, running or ended.
    bool Started() const { return FThread != nullptr; }

Q_SIGNALS:
    void Damaged();
    // The check has ended, whatever it found.
    void Finished();

private:
    QString FFile;
    std::unique_ptr<QThread> FThread;
};
