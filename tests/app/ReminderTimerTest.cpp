// The reminders through the systemd user units: the installed units as systemd reads
// them, enabling and disabling them in the test's own home, the time of day written
// beside the timer, and the time the user types.
#include "app/UReminderTimer.h"
#include "common/UDataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The unit folder is given at compile time, so the tests read the unit files as they are in the
// tree.
const QString UnitsFolder = QStringLiteral(MARLUNE_UNITS_DIR);

QString ReadText(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty string, so the contains() checks on it fail
    // instead of throwing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct TRun {
    // -1 marks a run that never happened; Analyze returns this default TRun when the tool is
    // absent.
    int Status = -1;
    QString Output;
};

// systemd-analyze with a runtime folder of its own; status -1 when it is not there.
TRun Analyze(const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty()) return {};
    // systemd-analyze gets a temporary XDG_RUNTIME_DIR of its own, which is removed when Analyze
    // returns.
    QTemporaryDir runtime;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    // Merging the channels puts the tool's complaints into Output, which the verify test filters
    // line by line.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("systemd-analyze"), arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// The files alone, in the test's home: no user manager is asked.
const TUserUnits OfflineUnits{{QStringLiteral("systemctl"), QStringLiteral("--user"), QStringLiteral("--root=/")},
                              false};

class ReminderTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also skips the test body; without systemctl there is nothing to enable
        // or disable.
        if (QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty()) GTEST_SKIP() << "no systemctl";
        userUnits =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/systemd/user");
        config =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
        // Both folders are emptied first, so each test starts with no installed units, no enable
        // links and no drop-in.
        QDir(config).removeRecursively();
        QDir(userUnits).removeRecursively();
    }
    // The units as the package installs them, found by systemctl in the user's data folder.
    void Install()
    {
        ForceDirectories(userUnits);
        // QFile::copy refuses to overwrite an existing target; the clearing in SetUp keeps the
        // copy from failing on a second run.
        for (const char* name : {RemindersTimerUnit, RemindersServiceUnit})
            ASSERT_TRUE(QFile::copy(UnitsFolder + u'/' + QLatin1String(name), userUnits + u'/' + QLatin1String(name)));
    }
    QStringList Wanted() const
    {
        // Enabling puts links named after the units here. QDir::System also lists symlinks whose
        // target does not resolve, so every link is counted.
        return QDir(config + QStringLiteral("/graphical-session.target.wants")).entryList(QDir::Files | QDir::System);
    }
    QString userUnits;
    QString config;
};

} // namespace

TEST(ReminderUnits, TheInstalledUnitsRunTheDueNotificationAfterTheSessionAndCatchUpAMissedDay)
{
    const QString service = ReadText(UnitsFolder + QStringLiteral("/marlune-reminders.service"));
    const QString timer = ReadText(UnitsFolder + QStringLiteral("/marlune-reminders.timer"));
    // The newline right after --due checks that the command line ends there, with no further
    // arguments.
    EXPECT_TRUE(service.contains(QStringLiteral("/marlune-upcoming --notify --due\n"))) << service.toStdString();
    EXPECT_TRUE(service.contains(QStringLiteral("ExecStart=/"))); // the installed program, by its full path
    for (const QString& unit : {service, timer}) {
        // The newlines on both sides make each check match a whole line, not a part of a longer
        // one.
        EXPECT_TRUE(unit.contains(QStringLiteral("\nAfter=graphical-session.target\n")));
        EXPECT_TRUE(unit.contains(QStringLiteral("\nWantedBy=graphical-session.target\n")));
    }
    // The default is a daily 09:00 trigger. Persistent=true makes systemd run an activation missed
    // while the session was off.
    EXPECT_TRUE(timer.contains(QStringLiteral("\nOnCalendar=*-*-* 09:00:00\n")));
    EXPECT_TRUE(timer.contains(QStringLiteral("\nPersistent=true\n")));

    // The manual page is looked up once installed, not here.
    const TRun verify = Analyze({QStringLiteral("--user"), QStringLiteral("verify"), QStringLiteral("--man=no"),
                                 UnitsFolder + QStringLiteral("/marlune-reminders.service"),
                                 UnitsFolder + QStringLiteral("/marlune-reminders.timer")});
    if (verify.Status == -1) GTEST_SKIP() << "no systemd-analyze";
    // The program itself need not be installed where the build runs: only that may fail.
    QStringList complaints = verify.Output.split(u'\n', Qt::SkipEmptyParts);
    complaints.removeIf([](const QString& line) {
        return line.contains(QLatin1String("marlune-upcoming")) &&
            (line.contains(QLatin1String("is not executable")) || line.contains(QLatin1String("No such file")));
    });
    EXPECT_TRUE(complaints.isEmpty()) << verify.Output.toStdString();
}

TEST(ReminderUnits, TheTimeOfDayIsACalendarSystemdReadsAndReplacesTheInstalledOne)
{
    // Midnight, a half hour and the last minute of the day cover both ends of the HH:mm range.
    for (const QTime& time : {QTime(0, 0), QTime(7, 30), QTime(23, 59)}) {
        const QString text = QString::fromUtf8(RemindersTimeDropInText(time));
        SCOPED_TRACE(text.toStdString());
        // The empty OnCalendar= first clears the calendar the installed timer sets. The drop-in
        // therefore replaces the trigger rather than adding a second one.
        EXPECT_TRUE(text.contains(QStringLiteral("[Timer]\nOnCalendar=\nOnCalendar=")));
        // section(…, 2) takes what follows the second OnCalendar=, since section 1 is the empty
        // reset. For 7:30 it gives "*-*-* 07:30:00" after trimming.
        const QString calendar = text.section(QStringLiteral("OnCalendar="), 2).trimmed();
        // HH:mm is followed by ":00" seconds, so 7:30 must read "*-*-* 07:30:00" and 0:00 must
        // read "*-*-* 00:00:00".
        EXPECT_EQ(calendar, QStringLiteral("*-*-* %1:00").arg(time.toString(QStringLiteral("HH:mm"))));
        const TRun run = Analyze({QStringLiteral("calendar"), calendar});
        // Without systemd-analyze only the written text is checked for this time.
        if (run.Status == -1) continue;
        EXPECT_EQ(run.Status, 0) << run.Output.toStdString();
        // A normalized form equal to the text shows that systemd reads the calendar exactly as
        // written.
        EXPECT_TRUE(run.Output.contains(QStringLiteral("Normalized form: ") + calendar)) << run.Output.toStdString();
    }
}

TEST_F(ReminderTimerTest, TheTimerIsEnabledWithItsTimeAndDisabledInTheUsersOwnUnitFolder)
{
    Install();
    // Copying the units installs them but does not enable them.
    EXPECT_TRUE(RemindersTimerInstalled(OfflineUnits));
    EXPECT_FALSE(RemindersTimerEnabled(OfflineUnits));

    SetRemindersTimer(true, QTime(7, 30), OfflineUnits);
    EXPECT_TRUE(RemindersTimerEnabled(OfflineUnits));
    // Enabling with this offline systemctl links both the service and the timer into the session
    // target's wants folder.
    EXPECT_EQ(Wanted(), QStringList({"marlune-reminders.service", "marlune-reminders.timer"}));
    EXPECT_EQ(RemindersTimeDropInPath(), config + QStringLiteral("/marlune-reminders.timer.d/time.conf"));
    EXPECT_EQ(ReadText(RemindersTimeDropInPath()), QString::fromUtf8(RemindersTimeDropInText(QTime(7, 30))));

    // Changing the time rewrites only the drop-in; 21:05 keeps its leading zero in the minutes.
    SetRemindersTime(QTime(21, 5), OfflineUnits);
    EXPECT_TRUE(ReadText(RemindersTimeDropInPath()).endsWith(QStringLiteral("OnCalendar=*-*-* 21:05:00\n")));

    SetRemindersTimer(false, QTime(7, 30), OfflineUnits);
    EXPECT_FALSE(RemindersTimerEnabled(OfflineUnits));
    // Disabling removes both links, leaving the wants folder empty.
    EXPECT_EQ(Wanted(), QStringList());
}

TEST_F(ReminderTimerTest, WithoutTheUnitsInstalledNothingIsEnabledAndTheReasonIsGiven)
{
    EXPECT_FALSE(RemindersTimerInstalled(OfflineUnits));
    EXPECT_FALSE(RemindersTimerEnabled(OfflineUnits));
    // Enabling units that are not installed must throw; reaching the next line means no error was
    // raised.
    try {
        SetRemindersTimer(true, QTime(9, 0), OfflineUnits);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("marlune-reminders"))) << e.what();
    }
    // The failed enable leaves no link behind.
    EXPECT_EQ(Wanted(), QStringList());
    // No session here: the main window keeps to the autostart entry.
    EXPECT_FALSE(SystemdUserSessionRuns());
}

TEST(ReminderTime, TheTimeTypedIsHoursAndMinutes)
{
    // The cases cover a missing leading zero, surrounding spaces, full-width digits and colon, the
    // bounds 0:00 and 23:59, and the refusals: hour 24, minute 60, no minutes, a one-digit minute,
    // empty text and a sign.
    const struct {
        const char16_t* text;
        QTime time; // invalid: refused
    } cases[] = {
        {u"9:00", QTime(9, 0)},
        {u"09:00", QTime(9, 0)},
        {u" 21:30 ", QTime(21, 30)},
        {u"０７：０５", QTime(7, 5)},
        {u"0:00", QTime(0, 0)},
        {u"23:59", QTime(23, 59)},
        {u"24:00", QTime()},
        {u"9:60", QTime()},
        {u"9", QTime()},
        {u"9:5", QTime()},
        {u"", QTime()},
        {u"-1:00", QTime()},
    };
    for (const auto& c : cases) {
        const auto time = ParseReminderTime(QString::fromUtf16(c.text));
        // value_or(QTime()) turns a refusal into the invalid time, so accepted and refused cases
        // are compared by the same EXPECT_EQ.
        EXPECT_EQ(time.value_or(QTime()), c.time) << QString::fromUtf16(c.text).toStdString();
    }
}
