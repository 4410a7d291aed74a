// The reminders of a day through the memory of what was shown, with a fixed clock: each
// occurrence once ahead and once more on its day, a day missed while the computer was off
// caught up within seven days, nothing remembered that the service did not take, and a
// lost or damaged memory repeating at most once.
#include "UpcomingFixture.h"
#include "storage/MOccasion.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReminderMemoryTest : public UpcomingTest {
protected:
    ReminderMemoryTest()
    {
        Add(2000, 3, 10, "母の誕生日", 10);
        Add(2010, 3, 5, "同僚の誕生日", 0);
        Add(2022, 4, 1, "三回忌", 30);
        Add(1990, 3, 3, "通知しない", -1);
        Add(1995, 2, 20, "古い", 0);
        context.ShownRemindersFile = state.path() + QStringLiteral("/marlune/shown-reminders");
    }
    void Add(int year, int month, int day, const char* title, int notice)
    {
        const int id = db.AddEvent(year, month, day, QString::fromUtf8(title), family);
        db.Connection().ExecSQL(
            ("UPDATE events SET notice_days = " + std::to_string(notice) + " WHERE id = " + std::to_string(id) + ";")
                .c_str());
    }
    // Runs the reminders on that day; the lines of the notification sent, none when
    // nothing was sent.
    QStringList RunOn(const QDate& day)
    {
        context.Today = day;
        const size_t before = notifier.Sent.size();
        last = Run({QStringLiteral("--notify"), QStringLiteral("--due")});
        EXPECT_EQ(last.Status, 0) << last.Err.toStdString();
        if (notifier.Sent.size() == before) return {};
        EXPECT_EQ(notifier.Sent.back().Summary, QStringLiteral("記念日のお知らせ"));
        return notifier.Sent.back().Body.split(u'\n');
    }
    // The titles of the lines, each line's last field.
    static QStringList Titles(const QStringList& lines)
    {
        QStringList titles;
        for (const QString& line : lines) titles << line.section(QStringLiteral("  "), -1);
        return titles;
    }

    int family = db.AddCategory(QStringLiteral("家族"));
    QTemporaryDir state;
    TRunResult last;
};

} // namespace

TEST_F(ReminderMemoryTest, EachOccurrenceIsShownOnceAheadAndOnceOnItsDayAndAMissedDayIsCaughtUp)
{
    const struct {
        QDate day;
        QStringList titles;
    } runs[] = {
        // 母 is due from 29 February, ten days ahead; 古い passed nine days ago: too long.
        {QDate(2024, 2, 29), {"母の誕生日"}},
        {QDate(2024, 2, 29), {}},
        {QDate(2024, 3, 1), {}},
        // 三回忌 comes within its thirty days.
        {QDate(2024, 3, 2), {"三回忌"}},
        // The computer was off from 3 to 6 March: 同僚's day is caught up, once.
        {QDate(2024, 3, 7), {"同僚の誕生日"}},
        {QDate(2024, 3, 8), {}},
        // 母's own day: shown once more.
        {QDate(2024, 3, 10), {"母の誕生日"}},
        {QDate(2024, 3, 10), {}},
        {QDate(2024, 3, 11), {}},
        {QDate(2024, 4, 1), {"三回忌"}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.day.toString(Qt::ISODate).toStdString());
        const QStringList lines = RunOn(run.day);
        EXPECT_EQ(Titles(lines), run.titles);
    }
    // A missed day says the day it fell on and how long ago; 同僚's day of 2025 is seven
    // days back, 三回忌 twenty days ahead.
    EXPECT_EQ(Titles(RunOn(QDate(2025, 2, 28))), QStringList({"母の誕生日"}));
    EXPECT_EQ(RunOn(QDate(2025, 3, 12)),
              QStringList({"2025-03-05(水)  7日前   15年  (2010-03-05)  家族  同僚の誕生日",
                           "2025-03-10(月)  2日前   25年  (2000-03-10)  家族  母の誕生日",
                           "2025-04-01(火)  20日後  3年   (2022-04-01)  家族  三回忌"}));
    EXPECT_EQ(RunOn(QDate(2025, 3, 12)), QStringList());
}

TEST_F(ReminderMemoryTest, AMissedDayMoreThanSevenDaysAgoIsNotShown)
{
    EXPECT_EQ(Titles(RunOn(QDate(2024, 2, 27))), QStringList({"古い"}));       // seven days ago
    EXPECT_EQ(Titles(RunOn(QDate(2025, 2, 28))), QStringList({"母の誕生日"})); // eight days ago
}

TEST_F(ReminderMemoryTest, OnlyWhatTheServiceTookIsRememberedAndTheRestComesNextTime)
{
    notifier.FailWith = QStringLiteral("通知サービスが動いていません");
    context.Today = QDate(2024, 3, 5);
    EXPECT_EQ(Run({QStringLiteral("--notify"), QStringLiteral("--due")}).Status, 1);
    EXPECT_FALSE(QFile::exists(context.ShownRemindersFile));
    notifier.FailWith.clear();
    EXPECT_EQ(Titles(RunOn(QDate(2024, 3, 5))), QStringList({"同僚の誕生日", "母の誕生日", "三回忌"}));

    // Twelve due on one day: ten are listed and remembered, the other two come next time.
    for (int i = 0; i < 12; ++i) Add(2001, 6, 1, QStringLiteral("多%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8(), 3);
    QStringList lines = RunOn(QDate(2024, 5, 30));
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.back(), QStringLiteral("ほか2件"));
    EXPECT_EQ(Titles(RunOn(QDate(2024, 5, 30))), QStringList({"多10", "多11"}));
    EXPECT_EQ(RunOn(QDate(2024, 5, 30)), QStringList());
}

TEST_F(ReminderMemoryTest, ALostOrDamagedMemoryRepeatsAtMostOnceAndNeverMisses)
{
    EXPECT_EQ(Titles(RunOn(QDate(2024, 3, 5))), QStringList({"同僚の誕生日", "母の誕生日", "三回忌"}));
    for (const QByteArray& damage :
         {QByteArray(), QByteArray("\x00\xff garbage"), QByteArray("# marlune shown reminders 1\n1 2024-13-01 a\n"),
          QByteArray("# marlune shown reminders 1\nx 2024-03-10 a\n"),
          QByteArray("# marlune shown reminders 1\n1 2024-03-10 z\n")}) {
        SCOPED_TRACE(damage.toStdString());
        QFile file(context.ShownRemindersFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damage);
        file.close();
        EXPECT_EQ(Titles(RunOn(QDate(2024, 3, 5))), QStringList({"同僚の誕生日", "母の誕生日", "三回忌"}));
        EXPECT_TRUE(last.Err.contains(QStringLiteral("通知済みの記録"))) << last.Err.toStdString();
        EXPECT_EQ(RunOn(QDate(2024, 3, 5)), QStringList());
        EXPECT_EQ(last.Err, QString());
    }
    // Lost: the same, without a word.
    ASSERT_TRUE(QFile::remove(context.ShownRemindersFile));
    EXPECT_EQ(Titles(RunOn(QDate(2024, 3, 6))), QStringList({"同僚の誕生日", "母の誕生日", "三回忌"}));
    EXPECT_EQ(last.Err, QString());
    EXPECT_EQ(RunOn(QDate(2024, 3, 6)), QStringList());
}

TEST_F(ReminderMemoryTest, AMemoryThatCannotBeWrittenIsAnErrorNamingItAndTheDataFileStaysAsItWas)
{
    // A plain file where the state folder should be.
    QFile blocker(state.path() + QStringLiteral("/marlune"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray before = [this] {
        QFile f(db.Path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    context.Today = QDate(2024, 3, 5);
    const TRunResult r = Run({QStringLiteral("--notify"), QStringLiteral("--due")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Err.contains(context.ShownRemindersFile)) << r.Err.toStdString();
    QFile after(db.Path());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(ReminderMemoryTest, EachReminderSaysWhatItsDayIsOnTimeAndCaughtUp)
{
    // 母の誕生日 (2000-03-10) is a birthday: 満24歳 in 2024, ahead of its day and when
    // caught up after the computer was off on it.
    TOccasion::SetKind(db.ScalarInt("SELECT id FROM events WHERE title = '母の誕生日';"), TOccasionKind::Birthday);
    const QStringList ahead = RunOn(QDate(2024, 3, 1));
    ASSERT_EQ(Titles(ahead).count(QStringLiteral("母の誕生日")), 1) << ahead.join(u'\n').toStdString();
    EXPECT_TRUE(ahead.filter(QStringLiteral("母の誕生日")).front().contains(QStringLiteral("満24歳")))
        << ahead.join(u'\n').toStdString();
    const QStringList missed = RunOn(QDate(2024, 3, 12));
    ASSERT_EQ(Titles(missed).count(QStringLiteral("母の誕生日")), 1) << missed.join(u'\n').toStdString();
    EXPECT_TRUE(missed.filter(QStringLiteral("母の誕生日")).front().contains(QStringLiteral("満24歳")))
        << missed.join(u'\n').toStdString();
}
