// Which automatic backups stay: the newest of each of the last 7 days, 4 weeks
// (from Monday) and 12 months; and the names that carry their times.
#include "common/UBackupRotation.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Parses "yyyy-MM-dd HH:mm" with seconds at zero. A malformed text gives an invalid QDateTime.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// In the first case Monday 2024-04-08 starts today's week, so 04-03 and 04-04 share the week
// before. 04-04 is newer and also inside the seven days, so 04-03 goes. In the second case 03-17
// ends the fifth week back, and March's newest is 03-31 20:00, so 03-17 goes.
TEST(BackupRotation, KeepsTheNewestOfEachDayWeekAndMonth)
{
    const struct {
        const char* name;
        const char* today;
        std::vector<const char*> backups; // oldest first
        std::vector<const char*> kept;
    } cases[] = {
        {"days: the newest of each of the last 7 days, today counting as the first",
         "2024-04-10",
         {"2024-04-03 10:00", "2024-04-04 10:00", "2024-04-09 12:00", "2024-04-10 09:00", "2024-04-10 18:00"},
         {"2024-04-04 10:00", "2024-04-09 12:00", "2024-04-10 18:00"}},
        // 2024-03-17 and 2024-03-24 are Sundays: each ends its week.
        {"weeks start on Monday",
         "2024-04-10",
         {"2024-03-17 10:00", "2024-03-18 10:00", "2024-03-24 10:00", "2024-03-31 09:00", "2024-03-31 20:00",
          "2024-04-10 08:00"},
         {"2024-03-24 10:00", "2024-03-31 20:00", "2024-04-10 08:00"}},
        {"months: the newest of each of the last 12, this month counting as the first",
         "2024-06-15",
         {"2023-06-30 12:00", "2023-07-01 12:00", "2023-07-31 12:00", "2024-01-10 12:00", "2024-01-20 12:00",
          "2024-06-01 12:00"},
         {"2023-07-31 12:00", "2024-01-20 12:00", "2024-06-01 12:00"}},
        {"a year end: days, the week and the months run on into the old year",
         "2025-01-02",
         {"2024-01-15 12:00", "2024-02-01 12:00", "2024-12-25 12:00", "2024-12-27 12:00", "2024-12-31 23:59",
          "2025-01-01 00:00", "2025-01-02 07:00"},
         {"2024-02-01 12:00", "2024-12-27 12:00", "2024-12-31 23:59", "2025-01-01 00:00", "2025-01-02 07:00"}},
        {"a gap of a month without a start keeps the last backup before it",
         "2024-09-05",
         {"2024-07-20 12:00", "2024-07-28 12:00", "2024-07-29 10:00", "2024-07-29 11:00", "2024-09-05 12:00"},
         {"2024-07-29 11:00", "2024-09-05 12:00"}},
        {"a backup dated after today is kept",
         "2024-04-10",
         {"2024-04-09 10:00", "2024-04-10 10:00", "2024-05-01 10:00"},
         {"2024-04-09 10:00", "2024-04-10 10:00", "2024-05-01 10:00"}},
        {"no backups", "2024-04-10", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QDateTime> times;
        for (const char* text : c.backups) times.push_back(At(text));
        // The result is aligned with the input: one flag per backup in the same position.
        const std::vector<bool> keep = KeptBackups(times, QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate));
        ASSERT_EQ(keep.size(), times.size());
        QStringList kept;
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (keep[i]) kept << QString::fromLatin1(c.backups[i]);
        }
        QStringList expected;
        for (const char* text : c.kept) expected << QString::fromLatin1(text);
        // Joined lists are compared, so a failure prints both sets of kept times.
        EXPECT_EQ(kept.join(u',').toStdString(), expected.join(u',').toStdString()) << c.name;
    }
}

// Equal times are told apart by position: the later one in the list is kept.
TEST(BackupRotation, TwoBackupsOfOneSecondKeepTheLaterOne)
{
    const std::vector<QDateTime> times = {At("2024-04-10 10:00"), At("2024-04-10 10:00")};
    EXPECT_EQ(KeptBackups(times, QDate(2024, 4, 10)), (std::vector<bool>{false, true}));
}

// A serial of 1 writes no suffix, so a name ending in "-1.db" is rejected. Names with month 13 or
// hour 25, a prefix or suffix around the name, or a lowercase first letter are not backup names.
TEST(BackupRotation, NamesCarryTheTimeAndOnlyBackupNamesAreRead)
{
    const QDateTime time(QDate(2024, 4, 6), QTime(15, 30, 7));
    EXPECT_EQ(BackupFileName(time), QStringLiteral("Marlune-20240406-153007.db"));
    EXPECT_EQ(BackupFileName(time, 2), QStringLiteral("Marlune-20240406-153007-2.db"));
    // Each serial must round-trip, including 1 read back from a name without a suffix.
    for (const int serial : {1, 2, 12}) {
        const auto read = ParseBackupFileName(BackupFileName(time, serial));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Time, time);
        EXPECT_EQ(read->Serial, serial);
    }
    for (const char* other : {"Marlune.db", "Marlune-20241301-000000.db", "Marlune-20240406-250000.db",
                              ".Marlune-20240406-153007.db.Ab12Cd", "Marlune-20240406-153007-1.db",
                              "Marlune-20240406-153007.db-journal", "marlune-20240406-153007.db"})
        EXPECT_FALSE(ParseBackupFileName(QString::fromLatin1(other))) << other;
}
