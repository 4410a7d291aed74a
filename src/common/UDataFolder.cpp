/*
 * Builds the paths of the data folder, the state folder and the database file from Qt's standard
 * locations and the environment, and makes a folder with its missing parents. The path functions
 * only join strings; ForceDirectories alone touches the file system.
 */
#include "common/UDataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

QString HomePath() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

QString StateFolder()
{
    // Qt has no standard location for it. As with the other XDG folders, an unset, empty
    // or relative value is ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base) + QStringLiteral("/marlune");
}

QString DataFolderOf(const QString& homePath)
{
    const QString separator = QStringLiteral("/");
    return QStringLiteral("%1%2%3%4%5")
        .arg(homePath, separator, QStringLiteral("Ovenna"), separator, QStringLiteral("Marlune"));
}

QString DatabaseFileOf(const QString& dataFolder)
{
    QString folder = dataFolder;
    while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    // Trailing slashes were dropped above, so "a/b//" gives "a/b/Marlune.db", while a lone "/"
    // stays and gives "/Marlune.db".
    return folder + QStringLiteral("/Marlune.db");
}

void ForceDirectories(const QString& folder)
{
    if (QFileInfo(folder).isDir()) return; // a link to a folder counts as the folder
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    // Each ancestor is tried from the root down: "/home/u/x" checks /home, then /home/u, then
    // /home/u/x.
    const QStringList pieces = absolute.split(u'/', Qt::SkipEmptyParts);
    QString path;
    for (const QString& piece : pieces) {
        path += u'/' + piece;
        if (QFileInfo(path).isDir()) continue;
        const QByteArray native = QFile::encodeName(path);
        // EEXIST passes because the folder may have appeared since the check; a plain file of that
        // name fails at the next piece or at the final check.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            throw std::runtime_error(QStringLiteral("フォルダーを作成できません: %1 (%2)")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)))
                                         .toStdString());
        }
    }
    // This final check catches a last piece that exists but is no folder.
    if (!QFileInfo(absolute).isDir())
        throw std::runtime_error(QStringLiteral("フォルダーを作成できません: %1").arg(absolute).toStdString());
}
