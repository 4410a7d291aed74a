/*
 * Runs systemctl as a child process through QProcess to query, enable and disable the reminder
 * units. It writes the time-of-day drop-in with QSaveFile. TUserUnits picks the systemctl command
 * and decides whether a running manager is also told, through start, --now, daemon-reload and
 * try-restart. SetRemindersTimer writes the time before it enables the units. The query functions
 * turn every failure into false, while the setters throw runtime_error carrying systemctl's
 * stderr.
 */
#include "app/UReminderTimer.h"

#include "common/UDataFolder.h"
#include "common/UWidthText.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// One finished systemctl run: its exit code and its trimmed stdout and stderr. Status stays -1
// until a run fills it.
struct TRun {
    int Status = -1;
    QString Out;
    QString Err;
};

// Runs systemctl with the arguments; a program that cannot be started or ends by a
// signal or after 30 s fails with the reason.
TRun Systemctl(const TUserUnits& units, const QStringList& arguments)
{
    QProcess process;
    // The first entry of units.Systemctl is the program and the rest come before the given
    // arguments, so the list must hold at least the program name.
    process.start(units.Systemctl.front(), units.Systemctl.mid(1) + arguments);
    if (!process.waitForStarted(10000))
        throw std::runtime_error(
            QStringLiteral("systemctl を起動できません (%1)").arg(process.errorString()).toStdString());
    // A crash counts as a failure just like a timeout. The process is killed and waited for
    // briefly before the throw, so it does not outlive the QProcess.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(1000);
        throw std::runtime_error(QStringLiteral("systemctl が終わりません").toStdString());
    }
    // Trimming drops systemctl's trailing newline, so "enabled\n" compares equal to "enabled".
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed(),
            QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

void Check(const TRun& run, const QString& what)
{
    // Only the exit code decides; stdout is not looked at.
    if (run.Status != 0) throw std::runtime_error(QStringLiteral("%1 (%2)").arg(what, run.Err).toStdString());
}

bool IsSocket(const QString& path)
{
    struct stat info { };
    // stat follows symlinks; a missing path or a failed stat gives false.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

QString UnitState(const TUserUnits& units)
{
    // The exit code is ignored and only the printed state counts, since is-enabled also exits
    // non-zero for a unit that is merely disabled.
    return Systemctl(units, {QStringLiteral("is-enabled"), QString::fromLatin1(RemindersTimerUnit)}).Out;
}

} // namespace

bool SystemdUserSessionRuns()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Both an XDG_RUNTIME_DIR and a systemctl on the PATH are required before the sockets are even
    // checked.
    if (runtime.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty()) return false;
    return IsSocket(runtime + QStringLiteral("/systemd/private")) && IsSocket(runtime + QStringLiteral("/bus"));
}

bool RemindersTimerInstalled(const TUserUnits& units)
{
    // "enabled", "disabled" and the like for a unit file that is there; nothing on
    // stdout for one that is not.
    try {
        return !UnitState(units).isEmpty();
    } catch (const std::exception&) {
        // A systemctl that cannot be run or does not finish reads as not installed.
        return false;
    }
}

bool RemindersTimerEnabled(const TUserUnits& units)
{
    try {
        // Only the exact word "enabled" counts; states such as "static" or "enabled-runtime" read
        // as not enabled.
        return UnitState(units) == QLatin1String("enabled");
    } catch (const std::exception&) {
        return false;
    }
}

void SetRemindersTimer(bool enabled, const QTime& time, const TUserUnits& units)
{
    const QStringList both{QString::fromLatin1(RemindersTimerUnit), QString::fromLatin1(RemindersServiceUnit)};
    if (enabled) {
        // The time is written first, so a failed write throws before anything is enabled.
        SetRemindersTime(time, units);
        Check(Systemctl(units, QStringList{QStringLiteral("enable")} + both),
              QStringLiteral("毎日の通知を有効にできません"));
        // The timer runs from now on; the service itself at the next login.
        if (units.Live)
            Check(Systemctl(units, {QStringLiteral("start"), QString::fromLatin1(RemindersTimerUnit)}),
                  QStringLiteral("毎日の通知を始められません"));
    } else {
        QStringList arguments{QStringLiteral("disable")};
        // --now also stops the running timer, which only makes sense with a live manager.
        if (units.Live) arguments << QStringLiteral("--now");
        Check(Systemctl(units, arguments + both), QStringLiteral("毎日の通知を止められません"));
    }
}

QString RemindersTimeDropInPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/systemd/user/%1.d/time.conf").arg(QString::fromLatin1(RemindersTimerUnit));
}

// With 21:30 the text ends in "OnCalendar=*-*-* 21:30:00"; the ":00" after %1 is the seconds.
QByteArray RemindersTimeDropInText(const QTime& time)
{
    // The empty OnCalendar= clears the installed 9:00 before the chosen time is set.
    return QStringLiteral("# Written by Marlune (ファイル > 通知の時刻).\n"
                          "[Timer]\n"
                          "OnCalendar=\n"
                          "OnCalendar=*-*-* %1:00\n")
        .arg(time.toString(QStringLiteral("HH:mm")))
        .toUtf8();
}

void SetRemindersTime(const QTime& time, const TUserUnits& units)
{
    const QString path = RemindersTimeDropInPath();
    ForceDirectories(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray text = RemindersTimeDropInText(time);
    // Comparing the written size with the text's size catches a short write. QSaveFile replaces
    // the file only on a successful commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        throw std::runtime_error(
            QStringLiteral("通知の時刻を書き込めません: %1 (%2)").arg(path, file.errorString()).toStdString());
    }
    // Without a live manager only the file changes.
    if (!units.Live) return;
    // daemon-reload makes the manager read the new drop-in; try-restart then restarts the timer
    // only if it is running.
    Check(Systemctl(units, {QStringLiteral("daemon-reload")}), QStringLiteral("通知の時刻を読み込ませられません"));
    Check(Systemctl(units, {QStringLiteral("try-restart"), QString::fromLatin1(RemindersTimerUnit)}),
          QStringLiteral("通知の時刻を反映できません"));
}

std::optional<QTime> ParseReminderTime(const QString& text)
{
    // Accepts a one- or two-digit hour and a two-digit minute, separated by an ASCII or full-width
    // colon, with spaces allowed around each part.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})\\s*[:：]\\s*(\\d{2})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(NarrowDigits(text));
    if (!m.hasMatch()) return std::nullopt;
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt());
    // Out-of-range values such as "24:00" or "9:75" give an invalid QTime and so no result.
    if (!time.isValid()) return std::nullopt;
    return time;
}
