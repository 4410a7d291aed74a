// The password store against GNOME Keyring on the test's own bus: a password is stored,
// read back, replaced and removed; each account has its own entry; nothing is written in
// clear beside the keyring.
#include "keyring/KeyringFixture.h"
#include "support/UserInput.h"

#include <QUrl>
#include <memory>

namespace {

const bool BusRegistered = (UseOwnSessionBus(), true);

class KeyringTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        keyring = std::make_unique<TKeyringDaemon>();
        if (!keyring->Start()) keyring.reset();
    }
    static void TearDownTestSuite() { keyring.reset(); }

    void SetUp() override { ASSERT_TRUE(keyring) << "GNOME Keyring did not come up on the test's bus"; }

    TKeyringResult Read(const QString& user, const QUrl& server)
    {
        return Await([&](TPasswordStore::TDone done) { store.Read(user, server, std::move(done)); });
    }
    TKeyringResult Write(const QString& user, const QUrl& server, const QString& password)
    {
        return Await([&](TPasswordStore::TDone done) { store.Write(user, server, password, std::move(done)); });
    }
    TKeyringResult Remove(const QString& user, const QUrl& server)
    {
        return Await([&](TPasswordStore::TDone done) { store.Remove(user, server, std::move(done)); });
    }

    static std::unique_ptr<TKeyringDaemon> keyring;
    TPasswordStore store;
};

std::unique_ptr<TKeyringDaemon> KeyringTest::keyring;

const QUrl Server(QStringLiteral("https://dav.example.jp/calendars/"));

TEST_F(KeyringTest, StoredPasswordIsReadBackReplacedAndRemoved)
{
    // Characters beyond ASCII, a space and a line end travel whole.
    const QString first = QStringLiteral("秘密 pass\nword-1");
    const QString second = QStringLiteral("second-パスワード");

    TKeyringResult written = Write(QStringLiteral("hanako"), Server, first);
    ASSERT_EQ(written.Status, EKeyringStatus::Done) << written.Message.toStdString();
    TKeyringResult read = Read(QStringLiteral("hanako"), Server);
    ASSERT_EQ(read.Status, EKeyringStatus::Done) << read.Message.toStdString();
    EXPECT_EQ(read.Password, first);
    EXPECT_TRUE(read.Message.isEmpty());

    ASSERT_EQ(Write(QStringLiteral("hanako"), Server, second).Status, EKeyringStatus::Done);
    EXPECT_EQ(Read(QStringLiteral("hanako"), Server).Password, second);
    // The keyring file is encrypted: no file of the home holds the password in clear.
    EXPECT_EQ(FilesHolding(second), QStringList());

    EXPECT_EQ(Remove(QStringLiteral("hanako"), Server).Status, EKeyringStatus::Done);
    read = Read(QStringLiteral("hanako"), Server);
    EXPECT_EQ(read.Status, EKeyringStatus::NotFound);
    EXPECT_TRUE(read.Password.isEmpty());
    // Removing again leaves the keyring as asked.
    EXPECT_EQ(Remove(QStringLiteral("hanako"), Server).Status, EKeyringStatus::Done);
}

TEST_F(KeyringTest, AccountNeverStoredIsNotFound)
{
    const TKeyringResult read = Read(QStringLiteral("nobody"), QUrl(QStringLiteral("https://other.example.jp/")));
    EXPECT_EQ(read.Status, EKeyringStatus::NotFound);
    EXPECT_TRUE(read.Password.isEmpty());
    EXPECT_TRUE(read.Message.isEmpty());
}

TEST_F(KeyringTest, EachAccountHasAnEntryOfItsOwn)
{
    struct TAccount {
        QString User;
        QUrl Server;
        QString Password;
    };
    const TAccount accounts[] = {
        {QStringLiteral("taro"), QUrl(QStringLiteral("https://a.example.jp/dav/")), QStringLiteral("p1")},
        {QStringLiteral("jiro"), QUrl(QStringLiteral("https://a.example.jp/dav/")), QStringLiteral("p2")},
        {QStringLiteral("taro"), QUrl(QStringLiteral("https://b.example.jp/dav/")), QStringLiteral("p3")},
        // A user name that looks like an address does not run into the server's name.
        {QStringLiteral("taro@a.example.jp"), QUrl(QStringLiteral("https://dav/")), QStringLiteral("p4")},
        {QStringLiteral("taro"), QUrl(QStringLiteral("https://a.example.jp@dav/")), QStringLiteral("p5")},
    };
    for (const TAccount& account : accounts)
        ASSERT_EQ(Write(account.User, account.Server, account.Password).Status, EKeyringStatus::Done);
    for (const TAccount& account : accounts)
        EXPECT_EQ(Read(account.User, account.Server).Password, account.Password)
            << account.User.toStdString() << " " << account.Server.toString().toStdString();
}

TEST(KeyringKeyTest, SameAccountSameKeyOtherAccountOtherKey)
{
    const QUrl server(QStringLiteral("https://dav.example.jp/cal"));
    // One server written with or without its final slash is one entry.
    EXPECT_EQ(KeyringKey(QStringLiteral("taro"), server),
              KeyringKey(QStringLiteral("taro"), QUrl(QStringLiteral("https://dav.example.jp/cal/"))));
    EXPECT_NE(KeyringKey(QStringLiteral("taro"), server), KeyringKey(QStringLiteral("Taro"), server));
    EXPECT_NE(KeyringKey(QStringLiteral("taro@dav.example.jp"), QUrl(QStringLiteral("https://x/"))),
              KeyringKey(QStringLiteral("taro"), QUrl(QStringLiteral("https://dav.example.jp@x/"))));
    // A password typed into the address never becomes part of the key.
    const QString key =
        KeyringKey(QStringLiteral("taro"), QUrl(QStringLiteral("https://taro:secret@dav.example.jp/cal")));
    EXPECT_FALSE(key.contains(QStringLiteral("secret"))) << key.toStdString();
    EXPECT_EQ(key, KeyringKey(QStringLiteral("taro"), server));
}

} // namespace
