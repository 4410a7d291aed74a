#include "app/UAutostart.h"

#include "common/UDataFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const QString& what, const QString& path, const QString& reason)
{
    throw std::runtime_error(QStringLiteral("%1: %2 (%3)").arg(what, path, reason).toStdString());
}

// The program as one argument of a desktop entry's Exec line: quoted when it holds
// a character the line reserves, then escaped as the entry's string values are.
QString ExecArgument(const QString& program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = program;
    if (std::any_of(program.cbegin(), program.cend(), [](QChar c) { return reserved.contains(c); })) {
        argument.clear();
        for (const QChar c : program) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') argument += u'\\';
            argument += c;
        }
        argument = u'"' + argument + u'"';
    }
    argument.replace(u'%', QStringLiteral("%%")); // a field code otherwise
    argument.replace(u'\\', QStringLiteral("\\\\"));
    argument.replace(u'\n', QStringLiteral("\\n"));
    argument.replace(u'\t', QStringLiteral("\\t"));
    return argument;
}

} // namespace

QString AutostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/autostart/marlune-upcoming.desktop");
}

bool NotifyAtLoginEnabled() { return QFileInfo::exists(AutostartEntryPath()); }

QString UpcomingProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/marlune-upcoming");
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral("marlune-upcoming");
}

QByteArray AutostartEntryText(const QString& program)
{
    return (QStringLiteral("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=Marlune 今後の記念日の通知\n"
                           "Comment=ログイン時に今後の記念日を通知します\n"
                           "Exec=") +
            ExecArgument(program) +
            QStringLiteral(" --notify\n"
                           "Icon=jp.ovenna.Marlune\n"
                           "Terminal=false\n"
                           "NoDisplay=true\n"))
        .toUtf8();
}

void SetNotifyAtLogin(bool enabled, const QString& program)
{
    const QString path = AutostartEntryPath();
    if (!enabled) {
        QFile file(path);
        if (file.exists() && !file.remove())
            Fail(QStringLiteral("自動起動の設定を削除できません"), path, file.errorString());
        return;
    }
    ForceDirectories(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(AutostartEntryText(program)) < 0 || !file.commit())
        Fail(QStringLiteral("自動起動の設定を書き込めません"), path, file.errorString());
}
