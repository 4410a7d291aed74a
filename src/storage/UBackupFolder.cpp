/*
 * Manages the automatic backups in the folder "backups" beside the database file. Files lists only
 * names ParseBackupFileName accepts, ordered by time and then serial. Make ensures the folder
 * exists and is writable, takes the first free serial for the given time, copies the database
 * through TBackup::CopyTo with a check against the newest earlier backup, and then calls Rotate,
 * which removes what KeptBackups does not keep plus day-old leftovers of interrupted copies.
 * MakeAutomaticBackup wraps this without throwing, turns failures into messages, and remembers a
 * refused folder in a marker file in the state folder so that its message is shown once.
 */
#include "storage/UBackupFolder.h"

#include "common/UBackupRotation.h"
#include "common/UDataFolder.h"
#include "storage/MDataBaseCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The marker's content is the path of the folder last reported as refused.
QString RefusedFolderMarker() { return StateFolder() + QStringLiteral("/backup-folder-refused"); }

} // namespace

QString TBackupFolder::OfDatabase(const QString& databaseFile)
{
    return QFileInfo(databaseFile).absolutePath() + QStringLiteral("/backups");
}

TBackupFolder TBackupFolder::OfDbConnection()
{
    // The folder is derived from the connection's DataBase parameter; without a connection this
    // throws logic_error.
    if (!DbConnection()) throw std::logic_error("DbConnection is not set.");
    return TBackupFolder(OfDatabase(DbConnection()->Param(QStringLiteral("DataBase"))));
}

std::vector<TBackupFile> TBackupFolder::Files() const
{
    // The serial is kept beside each file only for sorting: backups made in the same second are
    // ordered by serial.
    struct TNamed {
        TBackupFile File;
        int Serial;
    };
    std::vector<TNamed> named;
    const QDir folder(FFolder);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (const auto read = ParseBackupFileName(name))
            named.push_back({{folder.filePath(name), read->Time}, read->Serial});
    }
    std::sort(named.begin(), named.end(), [](const TNamed& a, const TNamed& b) {
        return a.File.Time != b.File.Time ? a.File.Time < b.File.Time : a.Serial < b.Serial;
    });
    std::vector<TBackupFile> files;
    for (auto& n : named) files.push_back(std::move(n.File));
    return files;
}

bool TBackupFolder::Make(const QDateTime& now, const TCopyOptions& options, const QString& spare) const
{
    try {
        // Only failures to create the folder or to write in it become EBackupFolderError, the type
        // MakeAutomaticBackup reports once; errors of the copy itself pass on unchanged.
        ForceDirectories(FFolder);
    } catch (const std::exception& refusal) {
        throw EBackupFolderError(
            QStringLiteral("バックアップのフォルダー %1 を作れないため、バックアップを作れませんでした。"
                           "データベースは変更されていません。\n%2")
                .arg(FFolder, QString::fromStdString(refusal.what()))
                .toStdString());
    }
    // access checks write and search permission on the folder; on failure errno from that call is
    // put into the message.
    if (::access(QFile::encodeName(FFolder).constData(), W_OK | X_OK) != 0) {
        throw EBackupFolderError(
            QStringLiteral("バックアップのフォルダー %1 に書き込めないため、バックアップを作れませんでした。"
                           "データベースは変更されていません。フォルダーの権限を確認してください。(%2)")
                .arg(FFolder, QString::fromLocal8Bit(std::strerror(errno)))
                .toStdString());
    }
    const std::vector<TBackupFile> files = Files();
    // The serial starts at 1 and rises past every name already taken for this time. Example: with
    // the names for serials 1 and 2 present, the new copy takes serial 3.
    int serial = 1;
    while (QFileInfo::exists(QDir(FFolder).filePath(BackupFileName(now, serial)))) ++serial;
    // The newest is picked before the copy is made, so the copy is compared with the previous
    // backup; with no backups the check passes at once and the copy is kept.
    const QString newest = files.empty() ? QString() : files.back().Path;
    const bool kept =
        TBackup::CopyTo(QDir(FFolder).filePath(BackupFileName(now, serial)), options,
                        [&](const QString& copy) { return newest.isEmpty() || !TBackup::SameContent(copy, newest); });
    // Rotation runs whether or not the new copy was kept.
    Rotate(now.date(), spare);
    return kept;
}

void TBackupFolder::Rotate(const QDate& today, const QString& spare) const
{
    const std::vector<TBackupFile> files = Files();
    std::vector<QDateTime> times;
    for (const auto& file : files) times.push_back(file.Time);
    // KeptBackups gives one flag per time, in the order of Files, so keep[i] belongs to files[i].
    const std::vector<bool> keep = KeptBackups(times, today);
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A backup that cannot be removed only stays longer.
        if (!keep[i] && files[i].Path != spare) TBackup::RemoveFile(files[i].Path);
    }
    // A copy that was being written when its program was killed stays as a hidden
    // temporary file; after a day no program is still writing it.
    static const QRegularExpression leftover(
        QStringLiteral("^\\.Marlune-\\d{8}-\\d{6}(-\\d+)?\\.db\\.[A-Za-z0-9]{6}$"));
    // Measured from the current clock, not from the today argument.
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& file : QDir(FFolder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (leftover.match(file.fileName()).hasMatch() && file.lastModified() < dayAgo) QFile::remove(file.filePath());
    }
}

QString BackupFailureText(const std::exception& failure)
{
    // The message is chosen by type: a folder error carries its full text, a database error with a
    // full disk gets the space message with the engine's text, anything else the general message
    // with what().
    if (const auto* folder = dynamic_cast<const EBackupFolderError*>(&failure))
        return QString::fromStdString(folder->what());
    if (const auto* refusal = dynamic_cast<const EDataBaseError*>(&failure); refusal && refusal->IsDiskFull()) {
        return QStringLiteral(
                   "ディスクの空き容量が足りないため、バックアップを作れませんでした。"
                   "データベースとこれまでのバックアップはそのままです。書きかけのバックアップは削除しました。"
                   "不要なファイルを削除して空き容量を増やしてください。\n%1")
            .arg(refusal->EngineText());
    }
    return QStringLiteral("バックアップを作れませんでした。データベースとこれまでのバックアップはそのままです。\n%1")
        .arg(QString::fromStdString(failure.what()));
}

TAutomaticBackupResult MakeAutomaticBackup(const QDateTime& now, const TCopyOptions& options,
                                           const QString& spare) noexcept
{
    // The outer handlers catch the logic_error of OfDbConnection and every other failure; the last
    // one catches anything, so the noexcept promise holds.
    try {
        const TBackupFolder folder = TBackupFolder::OfDbConnection();
        try {
            folder.Make(now, options, spare);
            // A success removes the marker, so a later refusal is told again.
            QFile::remove(RefusedFolderMarker());
            return {};
        } catch (const EBackupFolderError& refusal) {
            // Told once: the folder stays refused at every close until someone mends it.
            QFile told(RefusedFolderMarker());
            // When the marker already names this folder, the result is Failed with an empty
            // message. Example: the first refused close writes the marker and gives the message;
            // the next close with the same folder gives an empty message.
            if (told.open(QIODevice::ReadOnly) && QString::fromUtf8(told.readAll()) == folder.Path()) return {true, {}};
            told.close();
            try {
                ForceDirectories(StateFolder());
                // QSaveFile replaces the marker only on commit; a failure here is ignored and the
                // refusal is told again next time.
                QSaveFile marker(RefusedFolderMarker());
                if (marker.open(QIODevice::WriteOnly)) {
                    marker.write(folder.Path().toUtf8());
                    marker.commit();
                }
            } catch (...) {
                // Then it is told again next time.
            }
            return {true,
                    BackupFailureText(refusal) +
                        QStringLiteral("\nこのメッセージは、バックアップが作れるようになるまで再び表示しません。")};
        }
    } catch (const std::exception& failure) {
        return {true, BackupFailureText(failure)};
    } catch (...) {
        return {true,
                QStringLiteral("バックアップを作れませんでした。データベースとこれまでのバックアップはそのままです。")};
    }
}
