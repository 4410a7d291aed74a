// The notification at login: the autostart entry, written whole and valid for the
// program wherever it is installed, and removed again; the main window's action
// that writes and removes it.
#include "MainWindowFixture.h"
#include "app/UAutostart.h"
#include "storage/MSettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>

namespace {

QByteArray ExecLineOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec=")) return line;
    }
    return {};
}

// desktop-file-validate's complaints about the file; empty when it passes.
QString ValidatorComplaints(const QString& path)
{
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    validate.waitForFinished();
    const QString output = QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    return validate.exitCode() == 0 && output.isEmpty() ? QString() : output + QStringLiteral(" (failed)");
}

// A config home of the test's own.
class AutostartTest : public ::testing::Test {
protected:
    AutostartTest() { qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()); }
    QTemporaryDir config;
};

} // namespace

TEST_F(AutostartTest, TheEntryLivesInTheAutostartFolderOfTheConfigHome)
{
    EXPECT_EQ(AutostartEntryPath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/marlune-upcoming.desktop"));
}

TEST_F(AutostartTest, TheEntryIsWrittenValidForAnyProgramPathAndRemoved)
{
    const bool canValidate = !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
    if (!canValidate) std::cerr << "desktop-file-validate is not installed: the entries are not validated\n";
    struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"marlune-upcoming", "Exec=marlune-upcoming --notify --due"},
        {"/usr/local/bin/marlune-upcoming", "Exec=/usr/local/bin/marlune-upcoming --notify --due"},
        {"/opt/My Apps/marlune-upcoming", R"(Exec="/opt/My Apps/marlune-upcoming" --notify --due)"},
        {R"(/opt/a"b$c\d`e/marlune-upcoming)", R"(Exec="/opt/a\\"b\\$c\\\\d\\`e/marlune-upcoming" --notify --due)"},
        // GLib looks for a program with a % as it is written (with %%): the shell starts it.
        {"/opt/50%/marlune-upcoming", R"(Exec=sh -c "exec \\"\\$0\\" --notify --due" /opt/50%%/marlune-upcoming)"},
        {R"(/opt/a b%"/marlune-upcoming)",
         R"(Exec=sh -c "exec \\"\\$0\\" --notify --due" "/opt/a b%%\\"/marlune-upcoming")"},
        {"/opt/記念日/marlune-upcoming", "Exec=/opt/記念日/marlune-upcoming --notify --due"},
    };
    const QString path = AutostartEntryPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_FALSE(NotifyAtLoginEnabled());
        SetNotifyAtLogin(true, QString::fromUtf8(c.program));
        EXPECT_TRUE(NotifyAtLoginEnabled());
        EXPECT_EQ(ExecLineOf(path), QByteArray(c.exec));
        if (canValidate) {
            EXPECT_EQ(ValidatorComplaints(path), QString());
        }

        SetNotifyAtLogin(false, QString::fromUtf8(c.program));
        EXPECT_FALSE(NotifyAtLoginEnabled());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // Removing an entry that is not there is no error.
    EXPECT_NO_THROW(SetNotifyAtLogin(false, QStringLiteral("marlune-upcoming")));
}

// What a desktop does at login: GLib reads the entry and starts its Exec line. The
// program is a script, in a folder named with the characters a line must quote or
// escape, that writes the path it runs as and its arguments to a file.
TEST_F(AutostartTest, GLibStartsTheEntrysProgramWhereverItLies)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    const char* folders[] = {"My Apps", "50%",  "100%d",  R"(a"b)",        R"(a\b)",
                             "a$HOME",  "a`b`", "記念日", R"(all %" $\`')"};
    QTemporaryDir programs;
    const QString record = programs.filePath(QStringLiteral("record"));
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        const QString program = programs.filePath(QString::fromUtf8(folder)) + QStringLiteral("/marlune-upcoming");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$RECORD.part\" && mv \"$RECORD.part\" \"$RECORD\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        QFile::remove(record);

        SetNotifyAtLogin(true, program);
        QProcess launch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("RECORD"), record);
        launch.setProcessEnvironment(environment);
        launch.start(gio, {QStringLiteral("launch"), AutostartEntryPath()});
        ASSERT_TRUE(launch.waitForFinished(10000));
        EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
        // gio does not wait for the program it starts.
        QFile recorded(record);
        for (int wait = 0; wait < 100 && !recorded.exists(); ++wait) QThread::msleep(50);
        ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(recorded.readAll()), program + QStringLiteral("\n--notify\n--due\n"));
        SetNotifyAtLogin(false, program);
    }
}

TEST_F(AutostartTest, AnEntryThatCannotBeWrittenFailsWithTheReasonAndLeavesNoFile)
{
    // A file where the autostart folder should be.
    const QString folder = QFileInfo(AutostartEntryPath()).absolutePath();
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(QFileInfo(folder).absoluteDir().mkpath(QStringLiteral(".")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(SetNotifyAtLogin(true, QStringLiteral("marlune-upcoming")), std::runtime_error);
    EXPECT_FALSE(NotifyAtLoginEnabled());
    QFile::remove(folder);
}

TEST_F(MainWindowTest, NotifyAtLoginWritesAndRemovesTheAutostartEntryAndShowsWhetherItIsThere)
{
    Open();
    QAction* action = &Action("actNotifyAtLogin");
    EXPECT_EQ(action->text(), QStringLiteral("ログイン時に今後の記念日を通知"));
    EXPECT_TRUE(action->isCheckable());
    EXPECT_FALSE(action->isChecked());

    action->trigger();
    EXPECT_TRUE(action->isChecked());
    EXPECT_TRUE(ExecLineOf(AutostartEntryPath()).endsWith("marlune-upcoming --notify --due"));

    // The next start reads the state from the file; the settings keep only their own keys.
    Close();
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM settings WHERE key NOT IN ('ApplicationVersion', 'ContentHeight', "
                       "'EventCategoryWidth', 'EventDateFormat', 'EventDateWidth', 'EventSortOrder', "
                       "'EventTitleWidth', 'FormMainHeight', 'FormMainWidth', 'TargetDateFormat');"),
              0);
    Open();
    action = &Action("actNotifyAtLogin");
    EXPECT_TRUE(action->isChecked());
    action->trigger();
    EXPECT_FALSE(action->isChecked());
    EXPECT_FALSE(QFileInfo::exists(AutostartEntryPath()));
}

TEST_F(MainWindowTest, AnAutostartEntryThatCannotBeWrittenIsReportedAndStaysOff)
{
    Open();
    const QString folder = QFileInfo(AutostartEntryPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder); // a file where the autostart folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform.ExpectError(QStringLiteral("フォルダーを作成できません: %1").arg(folder));
    Action("actNotifyAtLogin").trigger();
    EXPECT_FALSE(Action("actNotifyAtLogin").isChecked());
    EXPECT_FALSE(NotifyAtLoginEnabled());
}

TEST_F(MainWindowTest, TheTimeOfTheRemindersIsStoredOnlyWhenChosenAndSaysWhenThereIsNoDailyTimer)
{
    Open();
    QAction& action = Action("actNotifyTime");
    EXPECT_EQ(action.text(), QStringLiteral("通知の時刻(&M)..."));
    const QString noTimer = QStringLiteral("時刻を保存しました。このデスクトップには毎日決まった時刻に動かす仕組み "
                                           "(systemd のユーザーセッション) がないため、お知らせはログイン時だけです。");
    const QString refused = QStringLiteral("時刻は 0:00 から 23:59 までの「時:分」で入力してください。");
    const auto stored = [this] { return QueryText("SELECT value FROM settings WHERE key = 'NotifyTime';"); };

    // Cancelled, or a time that is none: nothing is stored.
    platform.ExpectPrompt(QStringLiteral("通知の時刻"), std::nullopt);
    action.trigger();
    platform.ExpectPrompt(QStringLiteral("通知の時刻"), QStringLiteral("25:00")).ExpectMessage(refused);
    action.trigger();
    EXPECT_EQ(stored(), QString());

    platform.ExpectPrompt(QStringLiteral("通知の時刻"), QStringLiteral("７:３０")).ExpectMessage(noTimer);
    action.trigger();
    platform.VerifyAllUsed();
    EXPECT_EQ(stored(), QStringLiteral("07:30"));
    EXPECT_EQ(TSettings::GetNotifyTime(), QTime(7, 30));
}
