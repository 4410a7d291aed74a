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

// One argument of a desktop entry's Exec line: quoted when it holds a character
// the line reserves (inside the quotes ", `, $ and \ take a backslash), a literal %
// doubled so that it is no field code, then escaped as the entry's string values are
// (the backslash doubled once more).
QString ExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString written = argument;
    if (std::any_of(argument.cbegin(), argument.cend(), [](QChar c) { return reserved.contains(c); })) {
        written.clear();
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') written += u'\\';
            written += c;
        }
        written = u'"' + written + u'"';
    }
    written.replace(u'%', QStringLiteral("%%"));
    written.replace(u'\\', QStringLiteral("\\\\"));
    written.replace(u'\n', QStringLiteral("\\n"));
    written.replace(u'\t', QStringLiteral("\\t"));
    return written;
}

// The Exec line's command. GLib looks for the line's program as it is written,
// before it turns %% back into %, and refuses the whole entry when no such file
// exists; so a program whose path holds a % is started by the shell, which gets
// the path as an argument, where GLib looks for nothing.
QString ExecCommand(const QString& program)
{
    if (!program.contains(u'%')) return ExecArgument(program) + QStringLiteral(" --notify --due");
    return QStringLiteral("sh -c ") + ExecArgument(QStringLiteral("exec \"$0\" --notify --due")) + u' ' +
        ExecArgument(program);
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
                           "Name=Marlune 記念日のお知らせ\n"
                           "Comment=ログイン時に、通知する日になった記念日を知らせます\n"
                           "Exec=") +
            ExecCommand(program) +
            QStringLiteral("\n"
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
