#include "dialogs/UBackupFirst.h"

#include "platform/UPlatform.h"
#include "storage/UBackupFolder.h"

#include <QDateTime>

bool BackUpFirst(TPlatform& platform, const QString& command, const QString& spare)
{
    const TAutomaticBackupResult result = MakeAutomaticBackup(QDateTime::currentDateTime(), {}, spare);
    if (!result.Failed) return true;
    // A folder already told to be unwritable gives no message of its own; the question
    // still says why there is no backup.
    const QString reason = result.Message.isEmpty()
        ? QStringLiteral("バックアップのフォルダー %1 に書き込めないため、バックアップを作れませんでした。")
              .arg(TBackupFolder::OfDbConnection().Path())
        : result.Message;
    return platform.Confirm(QStringLiteral("%1\n\nバックアップなしで%2しますか？").arg(reason, command));
}
