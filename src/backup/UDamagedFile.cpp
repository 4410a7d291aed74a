/*
 * Finds the newest backup that passes the engine's quick check, asks the user whether to put it in
 * place of a damaged data file, and performs the swap, keeping the damaged file under a
 * time-stamped suffix. AskToRestoreDamagedFile and PutBackupInPlace both take now; passing the
 * same value makes the name promised in the question use the suffix handed to ReplaceFile.
 * TDamageCheck runs the quick check on a worker thread and reports back through signals handled on
 * this object's thread.
 */
#include "backup/UDamagedFile.h"

#include "backup/UBackupListModel.h"
#include "platform/UPlatform.h"

#include <QThread>
#include <atomic>

std::optional<TGoodBackup> NewestGoodBackup(const TBackupFolder& folder)
{
    const std::vector<TBackupFile> files = folder.Files();
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        try {
            // A file that fails the check, or whose check or summary throws, is skipped, and the
            // loop goes on to the one before it in folder order.
            if (!TBackup::QuickCheck(file->Path)) continue;
            return TGoodBackup{*file, TBackup::ReadSummary(file->Path)};
        } catch (const std::exception&) {
            // Not one to offer: try the one before it.
        }
    }
    return std::nullopt;
}

QString DamagedFileSuffix(const QDateTime& now)
{
    // The stamp goes down to seconds, so two calls within the same second give the same suffix.
    return QStringLiteral(".damaged-%1").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

std::optional<TGoodBackup> AskToRestoreDamagedFile(TPlatform& platform, const QString& databaseFile,
                                                   const TBackupFolder& folder, const QString& reason,
                                                   const QDateTime& now)
{
    std::optional<TGoodBackup> backup = NewestGoodBackup(folder);
    if (!backup) return std::nullopt;
    const TBackupSummary& summary = backup->Summary;
    const QString latest =
        summary.LatestChange.isEmpty() ? QStringLiteral("なし") : LocalTimeText(summary.LatestChange);
    const QString question =
        QStringLiteral("データファイル %1 が壊れています。\n%2\n\n"
                       "%3 のバックアップに戻しますか？ このバックアップにはイベント %4 件、カテゴリー %5 件があり、"
                       "最後の変更は %6 です。\n"
                       "壊れたファイルは %7 として残します。「いいえ」を選ぶと、データファイルには何もしません。")
            .arg(databaseFile, reason, backup->File.Time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")))
            .arg(summary.Events)
            .arg(summary.Categories)
            .arg(latest, databaseFile + DamagedFileSuffix(now));
    // A decline gives nothing, the same as having no good backup.
    if (!platform.Confirm(question)) return std::nullopt;
    return backup;
}

QString PutBackupInPlace(const QString& databaseFile, const TGoodBackup& backup, const QDateTime& now)
{
    const QString aside = TBackup::ReplaceFile(databaseFile, backup.File.Path, DamagedFileSuffix(now));
    return QStringLiteral(
               "%1 のバックアップに戻しました。イベントは %2 件です。\n壊れたファイルは %3 として残しました。")
        .arg(backup.File.Time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")))
        .arg(backup.Summary.Events)
        .arg(aside);
}

TDamageCheck::TDamageCheck(const QString& databaseFile, QObject* parent) : QObject(parent), FFile(databaseFile) { }

TDamageCheck::~TDamageCheck()
{
    // The worker holds only copies and the shared flag, but the QThread object must not be
    // destroyed while it runs.
    if (FThread) FThread->wait();
}

bool TDamageCheck::Running() const { return FThread && FThread->isRunning(); }

void TDamageCheck::Start()
{
    if (Running()) return;
    // A finished thread is waited on before reset destroys it.
    if (FThread) FThread->wait();
    // The flag is shared rather than a member, so the worker touches nothing of this object; the
    // finished handler reads it.
    auto damaged = std::make_shared<std::atomic<bool>>(false);
    FThread.reset(QThread::create([file = FFile, damaged] {
        try {
            // Damaged only when the check returns false; a throw leaves the flag false.
            damaged->store(!TBackup::QuickCheck(file));
        } catch (...) {
            // Locked or gone: no word on damage.
        }
    }));
    // With this as context, the handler runs on this object's thread after the worker ends, and
    // not at all once this object is destroyed.
    connect(FThread.get(), &QThread::finished, this, [this, damaged] {
        if (damaged->load()) Q_EMIT Damaged();
        Q_EMIT Finished();
    });
    // Low priority keeps the check from competing with the window's own work.
    FThread->start(QThread::LowPriority);
}
