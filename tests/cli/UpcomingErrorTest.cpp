// Read-only: no run changes the database file or makes a file or folder, errors
// included. Every error: its message on stderr naming the file or the argument, its
// exit status, and nothing on stdout.
#include "UpcomingFixture.h"

#include "cli/UUpcomingOptions.h"
#include "common/UDataFolder.h"

#include <SQLiteCpp/Database.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace {

// Every file under a folder with its bytes and modification time.
using TFolderState = std::map<QString, std::pair<QByteArray, QDateTime>>;

// Snapshots a folder tree, hidden and system entries included, keyed by path. Each entry keeps its
// bytes and modification time, so comparing two snapshots catches any entry added, removed,
// rewritten or touched. An entry that cannot be opened is kept with empty bytes.
TFolderState StateOf(const QString& folder)
{
    TFolderState state;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        state[path] = {bytes, QFileInfo(path).lastModified()};
    }
    return state;
}

// Splits on single spaces and drops empty parts, so "" gives no arguments and no value can hold a
// space.
QStringList Args(const char* text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is closed, and its bytes written, when it goes out of scope at the end of the
    // helper.
    file.write(bytes);
}

// Makes a real SQLite file holding only the given schema, closed when the helper returns. The
// command then finds a readable database whose tables are not the ones it expects.
void MakeDatabase(const QString& path, const char* sql)
{
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    other.exec(sql);
}

class UpcomingErrorTest : public UpcomingTest {
protected:
    // One event on 28 February 2000 gives the default span a row: the context's day is 2024-02-27,
    // so A falls on the next day.
    UpcomingErrorTest() { db.AddEvent(2000, 2, 28, QStringLiteral("A"), family); }

    int family = db.AddCategory(QStringLiteral("家族"));
};

} // namespace

TEST_F(UpcomingErrorTest, NoRunChangesTheDatabaseFileOrItsFolder)
{
    struct {
        const char* line;
        int status;
        bool notifyFails = false;
    } cases[] = {
        {"", 0},         {"--format tsv --days 366", 0}, {"--format json --from 9999-12-30", 0},
        {"--notify", 0}, {"--notify", 1, true},          {"--category 無い", 1},
        {"--days 0", 1}, {"--from 2023-02-29", 1},       {"--bogus", 2},
        {"--help", 0},
    };
    // Taken once before the loop, so a change made by any case also fails every later comparison.
    const TFolderState before = StateOf(db.Folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Reset on every case, so only the second --notify case meets a failing service.
        notifier.FailWith = c.notifyFails ? QStringLiteral("送れません") : QString();
        EXPECT_EQ(Run(Args(c.line)).Status, c.status);
        EXPECT_EQ(StateOf(db.Folder()), before);
    }
}

TEST_F(UpcomingErrorTest, OnlyTheProgramsOwnMissingFileIsNoDataYetAndNothingIsMade)
{
    // The program's own data file, under a data home that has no Marlune folder yet.
    context.DefaultDatabase = DatabaseFileOf(DataFolderOf(HomePath()));
    // Stops the test before any run if the default file lies outside the environment's data home.
    ASSERT_TRUE(context.DefaultDatabase.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    ASSERT_FALSE(QFileInfo::exists(DataFolderOf(HomePath())));
    struct {
        const char* format;
        // Each format's empty result. The text line names the context's day 2024-02-27 and the
        // default span of 7 days.
        const char* out;
    } cases[] = {{"text", "該当する記念日はありません (2024-02-27 から 7 日間)\n"},
                 {"tsv", "日付\t曜日\tあと\t経過\t記録日\tカテゴリー\tタイトル\n"},
                 {"json", "[\n]\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const TRunResult r = RunPlain({QStringLiteral("--format"), QString::fromUtf8(c.format)});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err,
                  QStringLiteral("marlune-upcoming: まだデータがありません (%1 はまだ作られていません)\n")
                      .arg(context.DefaultDatabase));
        EXPECT_EQ(r.Out, QString::fromUtf8(c.out)); // the empty result of the format
    }
    // With no data yet, a notification run is silent, sends nothing and exits 0.
    const TRunResult notify = RunPlain({QStringLiteral("--notify")});
    EXPECT_EQ(notify.Status, 0);
    EXPECT_EQ(notify.Out + notify.Err, QString());
    EXPECT_TRUE(notifier.Sent.empty());
    // After all four runs the data folder still does not exist, so none of them made it.
    EXPECT_FALSE(QFileInfo::exists(DataFolderOf(HomePath())));

    // A file named on the command line is meant to be there.
    QTemporaryDir home;
    // Two missing folders deep inside an empty temporary folder. The check at the end shows no run
    // made a parent folder.
    const QString missing = home.filePath(QStringLiteral("none/deeper/Marlune.db"));
    for (const char* option : {"--format=text", "--format=json", "--notify"}) {
        SCOPED_TRACE(option);
        const TRunResult r = Run({QStringLiteral("--db"), missing, QString::fromUtf8(option)});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, QString());
        EXPECT_EQ(r.Err, QStringLiteral("marlune-upcoming: データベースファイルがありません: %1\n").arg(missing));
    }
    EXPECT_TRUE(notifier.Sent.empty());
    EXPECT_TRUE(QDir(home.path()).isEmpty());
}

TEST_F(UpcomingErrorTest, AFileThatCannotBeReachedFailsWithTheReasonAlsoForTheProgramsOwnFile)
{
    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("plain")), "x");
    // loop1 points to loop2 and loop2 back to loop1, so a path through loop1 can never be
    // resolved.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("loop2")), folder.filePath(QStringLiteral("loop1"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("loop1")), folder.filePath(QStringLiteral("loop2"))));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("shut/inner")));
    QFile::copy(db.Path(), folder.filePath(QStringLiteral("shut/inner/Marlune.db")));
    // Owner read only, without execute, so nothing under shut can be reached even though the
    // copied database is there.
    ASSERT_TRUE(QFile::setPermissions(folder.filePath(QStringLiteral("shut")), QFileDevice::ReadOwner));
    struct {
        QString path;
        const char* message;
        bool rootReaches = false;
    } cases[] = {
        {folder.filePath(QStringLiteral("plain/Marlune.db")), "データベースファイルに届きません: "},
        {folder.filePath(QStringLiteral("loop1/Marlune.db")), "データベースファイルに届きません: "},
        {folder.filePath(QStringLiteral("shut/inner/Marlune.db")), "データベースファイルに届きません: ", true},
        {folder.filePath(QStringLiteral("\xfffd.db")), "ファイル名に文字として読めない部分があるため、開けません: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Root is not stopped by the missing execute permission, so for root this case would open
        // the file.
        if (c.rootReaches && geteuid() == 0) continue; // root enters every folder
        // Each path is tried once as the program's own default file, with no arguments, and once
        // named by --db. Both must give the same message.
        for (const bool asDefault : {true, false}) {
            context.DefaultDatabase = c.path;
            const TRunResult r = asDefault ? RunPlain({}) : Run({QStringLiteral("--db"), c.path});
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Out, QString());
            EXPECT_TRUE(r.Err.startsWith(QStringLiteral("marlune-upcoming: ") + QString::fromUtf8(c.message) + c.path))
                << r.Err.toStdString();
        }
    }
    // Execute permission is given back so the temporary folder can remove shut and its contents.
    QFile::setPermissions(folder.filePath(QStringLiteral("shut")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(UpcomingErrorTest, AFileItCannotReadFailsNamingTheFileAndIsLeftAsItWas)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("other.db"));
    struct {
        const char* name;
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"text", [&] { WriteFile(path, "これはデータベースではありません\n"); }, "データベースファイルではありません"},
        {"damaged",
         [&] {
             QFile::copy(db.Path(), path);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Every page after the first (the schema) overwritten: the tables' pages are garbage.
             const qint64 size = file.size();
             ASSERT_GT(size, 4096);
             file.seek(4096);
             file.write(QByteArray(size - 4096, '\xa5'));
         },
         "データベースファイルが壊れています"},
        {"empty", [&] { WriteFile(path, QByteArray()); }, "Marlune のデータベースではありません"},
        {"other tables", [&] { MakeDatabase(path, "CREATE TABLE notes (id INTEGER, text TEXT);"); },
         "Marlune のデータベースではありません"},
        {"other columns",
         [&] { MakeDatabase(path, "CREATE TABLE events (x INTEGER); CREATE TABLE categories (y INTEGER);"); },
         "Marlune のデータベースではありません"},
        {"folder", [&] { QDir().mkpath(path); }, "データベースファイルを読めません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, whether it was a folder or a file.
        QDir(path).removeRecursively();
        QFile::remove(path);
        c.make();
        // Taken after the case's file is made, so only what the command does is compared.
        const TFolderState before = StateOf(folder.path());
        for (const char* format : {"text", "json", "tsv"}) {
            const TRunResult r =
                Run({QStringLiteral("--db"), path, QStringLiteral("--format"), QString::fromUtf8(format)});
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Out, QString());
            EXPECT_TRUE(r.Err.startsWith(QStringLiteral("marlune-upcoming: ") + QString::fromUtf8(c.message)))
                << r.Err.toStdString();
            EXPECT_TRUE(r.Err.contains(path)) << r.Err.toStdString();
        }
        // A notification run over the same file also fails, and nothing reaches the notifier in
        // any case.
        EXPECT_EQ(Run({QStringLiteral("--db"), path, QStringLiteral("--notify")}).Status, 1);
        EXPECT_TRUE(notifier.Sent.empty());
        EXPECT_EQ(StateOf(folder.path()), before);
    }
}

TEST_F(UpcomingErrorTest, AFileLockedByAWriterFailsAfterTheWait)
{
    const TFolderState before = StateOf(db.Folder());
    // The fixture's own connection holds an exclusive lock for the whole run. It is rolled back
    // right after, so the file stays as it was.
    db.Connection().ExecSQL("BEGIN EXCLUSIVE;");
    const TRunResult r = Run({});
    db.Connection().ExecSQL("ROLLBACK;");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, QString());
    EXPECT_EQ(
        r.Err,
        QStringLiteral("marlune-upcoming: データベースファイルがほかのプログラムにロックされていて読めません: %1\n")
            .arg(db.Path()));
    EXPECT_EQ(StateOf(db.Folder()), before);
}

TEST_F(UpcomingErrorTest, ArgumentErrorsGiveTheirStatusAndAMessageOnlyOnStderr)
{
    struct {
        const char* line;
        int status;
        const char* message;
    } cases[] = {
        {"--bogus", 2,
         "marlune-upcoming: 知らないオプションです: --bogus\n使い方は marlune-upcoming --help で確かめてください\n"},
        {"--format csv", 2,
         "marlune-upcoming: --format には text、tsv、json のどれかを指定してください: csv\n使い方は marlune-upcoming "
         "--help "
         "で確かめてください\n"},
        {"--days 400", 1, "marlune-upcoming: --days には 1 から 366 までの整数を指定してください: 400\n"},
        {"--from 2024-02-30", 1,
         "marlune-upcoming: --from の日付が正しくありません (YYYY-MM-DD で、実在する日付): 2024-02-30\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TRunResult r = Run(Args(c.line));
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Out, QString());
        EXPECT_EQ(r.Err, QString::fromUtf8(c.message));
    }
    // An unknown category exits with 1, and its message names the database file that was searched.
    const TRunResult category = Run(Args("--category 友人"));
    EXPECT_EQ(category.Status, 1);
    EXPECT_EQ(category.Err, QStringLiteral("marlune-upcoming: カテゴリー「友人」はありません: %1\n").arg(db.Path()));
}

TEST_F(UpcomingErrorTest, HelpAndVersionGoToStdout)
{
    const TRunResult help = RunPlain(Args("--help"));
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.startsWith(QStringLiteral("使い方: marlune-upcoming ")));
    for (const char* option : {"--from", "--days", "--category", "--format", "--db", "--notify", "--version"})
        EXPECT_TRUE(help.Out.contains(QString::fromUtf8(option))) << option;
    const TRunResult version = RunPlain(Args("--version"));
    EXPECT_EQ(version.Status, 0);
    // The version line is three dot-separated numbers and nothing else.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^marlune-upcoming \\d+\\.\\d+\\.\\d+\\n$")).match(version.Out).hasMatch())
        << version.Out.toStdString();
    EXPECT_EQ(help.Err + version.Err, QString());
}

TEST_F(UpcomingErrorTest, UnsoundStoredRowsAreListedWithOneWarningNamingThem)
{
    // A 29 February in a year without one, a month 13 stored at month-day 228, and a row
    // whose month-day disagrees with its date: each listed on its stored month-day.
    db.Connection().ExecSQL("INSERT INTO events (title, content, date, date_ind, non_leap_year_proc, category_id) "
                            "VALUES ('bad', '', 20230229, 229, 1, 1);");
    // MAX(id) right after each insert is taken as that row's id.
    const int bad = db.ScalarInt("SELECT MAX(id) FROM events;");
    db.Connection().ExecSQL("INSERT INTO events (title, content, date, date_ind, non_leap_year_proc, category_id) "
                            "VALUES ('month13', '', 20211328, 228, 0, 1);");
    const int month13 = db.ScalarInt("SELECT MAX(id) FROM events;");
    db.Connection().ExecSQL("INSERT INTO events (title, content, date, date_ind, non_leap_year_proc, category_id) "
                            "VALUES ('moved', '', 19900505, 228, 0, 1);");
    const int moved = db.ScalarInt("SELECT MAX(id) FROM events;");
    // The single warning lists the IDs in the order moved, month13, bad.
    const QString warning = QStringLiteral("marlune-upcoming: 警告: 日付の記録が正しくないイベントがあります。"
                                           "Marlune で開いて日付を直してください (ID %1, %2, %3)\n")
                                .arg(moved)
                                .arg(month13)
                                .arg(bad);

    const TRunResult text = Run(Args("--from 2023-02-28 --days 1"));
    EXPECT_EQ(text.Status, 0);
    // On one day the rows come in order of recorded date: 1990, 2000, 2021, 2023. Years counted
    // from 2023 are 33, 23 and 2. bad gets no count.
    EXPECT_EQ(text.Out,
              QStringLiteral("2023-02-28(火)  当日  33年  (1990-05-05)  家族  moved\n"
                             "2023-02-28(火)  当日  23年  (2000-02-28)  家族  A\n"
                             "2023-02-28(火)  当日  2年   (2021-13-28)  家族  month13\n"
                             "2023-02-28(火)  当日        (2023-02-29)  家族  bad\n"));
    EXPECT_EQ(text.Err, warning);

    const TRunResult json = Run(Args("--from 2023-02-28 --days 1 --format json"));
    EXPECT_EQ(json.Err, warning);
    const QJsonArray rows = QJsonDocument::fromJson(json.Out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toObject()[QStringLiteral("recordedDate")].toString(), QStringLiteral("1990-05-05"));
    EXPECT_EQ(rows[2].toObject()[QStringLiteral("recordedDate")].toString(), QStringLiteral("2021-13-28"));
    EXPECT_EQ(rows[2].toObject()[QStringLiteral("yearsSince")], QJsonValue(2));
    // The count left blank in the text output is null in JSON.
    EXPECT_EQ(rows[3].toObject()[QStringLiteral("recordedDate")].toString(), QStringLiteral("2023-02-29"));
    EXPECT_TRUE(rows[3].toObject()[QStringLiteral("yearsSince")].isNull());

    // A span without them: no warning.
    EXPECT_EQ(Run(Args("--from 2023-03-01 --days 1")).Err, QString());
}

namespace {

// An output whose every write fails, as a full disk does.
class TFullDevice : public QIODevice {
public:
    // Opened at once, so a stream over it writes straight away and every write reaches writeData.
    TFullDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Each write fails and sets the error string that the command is expected to quote.
    qint64 writeData(const char*, qint64) override
    {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
};

} // namespace

TEST_F(UpcomingErrorTest, AnOutputThatCannotBeWrittenFailsWithStatusOne)
{
    // Every run that writes something, help and version included, must exit with 1. The last
    // stderr line must carry the device's error.
    for (const char* line : {"", "--format tsv", "--format json", "--help", "--version"}) {
        SCOPED_TRACE(line);
        QStringList arguments = Args(line);
        arguments << QStringLiteral("--db") << db.Path();
        TFullDevice full;
        QString errors;
        QTextStream out(&full);
        QTextStream err(&errors);
        EXPECT_EQ(RunUpcoming(arguments, context, out, err), 1);
        err.flush();
        EXPECT_TRUE(
            errors.endsWith(QStringLiteral("marlune-upcoming: 結果を出力に書き込めません (No space left on device)\n")))
            << errors.toStdString();
    }
    // Nothing to write: a notification run does not touch the output.
    TFullDevice full;
    QString errors;
    QTextStream out(&full);
    QTextStream err(&errors);
    // A notification run writes nothing to stdout, so the failing device does not affect it and it
    // exits 0.
    EXPECT_EQ(RunUpcoming({QStringLiteral("--db"), db.Path(), QStringLiteral("--notify")}, context, out, err), 0);
}

TEST_F(UpcomingErrorTest, TheProgramFailsWhenItsStandardOutputIsFullOrClosed)
{
    // Skipped where the system has no /dev/full.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    for (const char* redirect : {">/dev/full", ">&-", ""}) {
        SCOPED_TRACE(redirect);
        QProcess program;
        // The shell gets the program as $0 and the database as $1. The redirect sends stdout to a
        // full device, closes it, or leaves it alone.
        program.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("\"$0\" --db \"$1\" --from 2024-02-27 %1").arg(redirect),
                       QStringLiteral(MARLUNE_UPCOMING_PROGRAM), db.Path()});
        // Gives the process at most thirty seconds to finish.
        ASSERT_TRUE(program.waitForFinished(30000));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        if (*redirect) {
            EXPECT_EQ(program.exitCode(), 1);
            EXPECT_TRUE(errors.contains(QStringLiteral("marlune-upcoming: 結果を出力に書き込めません")))
                << errors.toStdString();
        } else {
            EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
            EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()),
                      QStringLiteral("2024-02-28(水)  翌日  24年  (2000-02-28)  家族  A\n"));
        }
    }
}
