// The password store on a bus where no keyring answers: every call says so with the text
// for the window, after asking once more a moment later; a keyring that comes up in that
// moment answers the second asking.
#include "keyring/KeyringFixture.h"
#include "keyring/USessionPasswords.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

const bool BusRegistered = (UseOwnSessionBus(), true);

const QUrl Server(QStringLiteral("https://dav.example.jp/"));

TEST(NoKeyringTest, EveryCallSaysNoKeyringAndNothingIsWritten)
{
    ASSERT_FALSE(NameOwned(QStringLiteral("org.freedesktop.secrets")));
    TPasswordStore store;
    store.SetLateKeyringDelay(std::chrono::milliseconds(100));
    QSignalSpy waiting(&store, &TPasswordStore::WaitingForKeyring);

    const QString password = QStringLiteral("never-on-disk-8d1f");
    const std::function<void(TPasswordStore::TDone)> calls[] = {
        [&](TPasswordStore::TDone done) { store.Write(QStringLiteral("taro"), Server, password, std::move(done)); },
        [&](TPasswordStore::TDone done) { store.Read(QStringLiteral("taro"), Server, std::move(done)); },
        [&](TPasswordStore::TDone done) { store.Remove(QStringLiteral("taro"), Server, std::move(done)); },
    };
    for (const auto& call : calls) {
        const TKeyringResult result = Await(call);
        EXPECT_EQ(result.Status, EKeyringStatus::NoKeyring);
        EXPECT_EQ(result.Message,
                  QStringLiteral("キーリングが使えません。パスワードはセッションごとに一度だけ尋ねます。"));
        EXPECT_TRUE(result.Password.isEmpty());
    }
    // Only the first call waited for a keyring late at login; once the store had its
    // answer, the others did not wait again.
    EXPECT_EQ(waiting.count(), 1);
    // No plain-file fallback.
    EXPECT_EQ(FilesHolding(password), QStringList());
}

TEST(NoKeyringTest, KeyringThatComesUpLateAnswersTheSecondAsking)
{
    ASSERT_FALSE(NameOwned(QStringLiteral("org.freedesktop.secrets")));
    TPasswordStore store;
    store.SetLateKeyringDelay(std::chrono::seconds(4));
    QSignalSpy waiting(&store, &TPasswordStore::WaitingForKeyring);

    std::optional<TKeyringResult> answer;
    store.Write(QStringLiteral("taro"), Server, QStringLiteral("late"),
                [&answer](const TKeyringResult& result) { answer = result; });
    ASSERT_TRUE(waiting.wait(10000));
    EXPECT_FALSE(answer.has_value());

    TKeyringDaemon keyring;
    ASSERT_TRUE(keyring.Start()) << "GNOME Keyring did not come up on the test's bus";
    ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 30000));
    EXPECT_EQ(answer->Status, EKeyringStatus::Done) << answer->Message.toStdString();
    const TKeyringResult read =
        Await([&](TPasswordStore::TDone done) { store.Read(QStringLiteral("taro"), Server, std::move(done)); });
    EXPECT_EQ(read.Password, QStringLiteral("late"));
}

TEST(SessionPasswordsTest, PasswordIsKeptPerAccountUntilForgotten)
{
    TSessionPasswords session;
    const QString taro = KeyringKey(QStringLiteral("taro"), Server);
    const QString jiro = KeyringKey(QStringLiteral("jiro"), Server);
    session.Remember(taro, QStringLiteral("one"));
    session.Remember(jiro, QStringLiteral("two"));
    session.Remember(taro, QStringLiteral("three"));
    EXPECT_EQ(session.Find(taro), QStringLiteral("three"));
    session.Forget(taro);
    EXPECT_EQ(session.Find(taro), std::nullopt);
    EXPECT_EQ(session.Find(jiro), QStringLiteral("two"));
}

} // namespace
