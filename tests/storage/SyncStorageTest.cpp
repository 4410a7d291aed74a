// What the sync keeps in the data file: the account, the journal that outlives its event,
// and the mark of a restore.
#include "storage/MBackup.h"
#include "storage/MEvent.h"
#include "storage/MSync.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <gtest/gtest.h>

TEST_F(DatabaseTest, TheSyncAccountIsStoredWithoutAnyPasswordAndAnotherCalendarForgetsTheJournal)
{
    EXPECT_FALSE(TSync::LoadAccount());
    TSyncAccount account;
    account.ServerUrl = QStringLiteral("https://dav.example");
    account.User = QStringLiteral("hanako");
    account.CalendarUrl = QStringLiteral("https://dav.example/hanako/marlune/");
    account.TrustedCertificate = QByteArray::fromHex("00ff10");
    TSync::SaveAccount(account);
    const std::optional<TSyncAccount> loaded = TSync::LoadAccount();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ServerUrl, account.ServerUrl);
    EXPECT_EQ(loaded->User, account.User);
    EXPECT_EQ(loaded->CalendarUrl, account.CalendarUrl);
    EXPECT_EQ(loaded->Category, QStringLiteral("同期"));
    EXPECT_EQ(loaded->TrustedCertificate, account.TrustedCertificate);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM pragma_table_info('sync_account') WHERE name LIKE '%pass%';"), 0);

    TSync::PutRecord(
        {QStringLiteral("u1"), 1, QStringLiteral("/a.ics"), QStringLiteral("e"), "h", QStringLiteral("t")});
    TSync::SetSyncToken(QStringLiteral("tok"));
    TSync::SetSyncedOnce();
    TSync::SetRestoredSinceSync(true);
    // The same calendar under another user name keeps what was synced.
    account.User = QStringLiteral("hanako2");
    TSync::SaveAccount(account);
    EXPECT_EQ(TSync::Records().size(), 1u);
    // Another calendar starts afresh; the restore mark belongs to the data and stays.
    account.CalendarUrl = QStringLiteral("https://dav.example/hanako/other/");
    TSync::SaveAccount(account);
    EXPECT_TRUE(TSync::Records().empty());
    EXPECT_TRUE(TSync::SyncToken().isEmpty());
    EXPECT_FALSE(TSync::SyncedOnce());
    EXPECT_TRUE(TSync::RestoredSinceSync());

    TSync::ForgetAccount();
    EXPECT_FALSE(TSync::LoadAccount());
}

TEST_F(DatabaseTest, AJournalRecordOutlivesItsEventAndAnHrefHasOneRecord)
{
    const int category = db.AddCategory(QStringLiteral("家族"));
    const int id = db.AddEvent(2000, 1, 1, QStringLiteral("a"), category);
    TSync::PutRecord(
        {QStringLiteral("u1"), id, QStringLiteral("/a.ics"), QStringLiteral("e1"), "h1", QStringLiteral("a")});
    TEvent::DeleteById(id);
    // The record tells the next sync to delete the item on the server.
    ASSERT_EQ(TSync::Records().size(), 1u);
    EXPECT_EQ(TSync::Records()[0].EventId, id);

    // A record under another UID for the same href replaces the earlier one.
    TSync::PutRecord(
        {QStringLiteral("u2"), id, QStringLiteral("/a.ics"), QStringLiteral("e2"), "h2", QStringLiteral("a")});
    ASSERT_EQ(TSync::Records().size(), 1u);
    EXPECT_EQ(TSync::Records()[0].Uid, QStringLiteral("u2"));
    EXPECT_EQ(TSync::Records()[0].Hash, QByteArray("h2"));
}

TEST_F(DatabaseTest, ARestoreMarksTheDataAsRestoredWithTheData)
{
    const int category = db.AddCategory(QStringLiteral("家族"));
    db.AddEvent(2000, 1, 1, QStringLiteral("a"), category);
    const QString copy = db.Folder() + QStringLiteral("/copy.db");
    TBackup::CopyTo(copy);
    EXPECT_FALSE(TSync::RestoredSinceSync());

    TBackup::RestoreFrom(copy);
    EXPECT_TRUE(TSync::RestoredSinceSync());
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 1);
    // The backup itself is left as it was, and no temporary copy stays beside the data file.
    EXPECT_EQ(FileScalarInt(copy,
                            "SELECT COUNT(*) FROM sqlite_master WHERE name = 'sync_state' AND "
                            "EXISTS (SELECT 1 FROM sync_state WHERE key = 'restored');"),
              0);
    EXPECT_EQ(QDir(db.Folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".Marlune.db.")).size(), 0);

    // A damaged file replaced by a backup is marked too.
    const QString file = db.Folder() + QStringLiteral("/replaced.db");
    TBackup::ReplaceFile(file, copy, QStringLiteral(".damaged"));
    EXPECT_EQ(FileScalarText(file, "SELECT value FROM sync_state WHERE key = 'restored';"), QStringLiteral("1"));
}
