// The desktop notification through a real D-Bus: a private bus daemon and a
// stand-in for the notification service, which records what it is sent.
#include "cli/UNotifier.h"
#include "cli/UUpcomingOptions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <mutex>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// The fields are in the order that Notify's brace list fills them: App, Icon, Summary, Body,
// Replaces, Actions, Hints, Timeout.
struct TReceived {
    QString App, Icon, Summary, Body;
    uint Replaces = 99;
    QStringList Actions;
    QVariantMap Hints;
    int Timeout = 99;
};

} // namespace

// The notification service's two methods that the notifier calls. It lives in a
// thread of its own, so that it can answer while the test waits for its reply.
class TFakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // answer: what the user does a moment after the notification shows: the key of an
    // action, "closed" to close it, or nothing.
    explicit TFakeNotifications(QStringList capabilities, QString answer = {})
        : FCapabilities(std::move(capabilities)), FAnswer(std::move(answer))
    {
    }

    // The slots run on the service thread while the test reads on its own thread, so both getters
    // return a copy taken under the lock.
    std::vector<TReceived> Received()
    {
        std::lock_guard lock(FMutex);
        return FReceived;
    }
    std::vector<uint> Closed()
    {
        std::lock_guard lock(FMutex);
        return FClosed;
    }

public Q_SLOTS:
    // The capabilities drive what the notifier sends. "body-markup" makes it escape the body, and
    // "actions" makes it offer the open/close actions.
    QStringList GetCapabilities() { return FCapabilities; }
    // The parameters follow the notification service's Notify call: app name, id to replace, icon,
    // summary, body, actions, hints and expiry timeout.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        std::lock_guard lock(FMutex);
        FReceived.push_back({app, icon, summary, body, replaces, actions, hints, timeout});
        // Ids are counted from the number received plus 40, so the first notification gets 41 and
        // the second 42.
        const uint id = uint(FReceived.size()) + 40;
        if (!FAnswer.isEmpty()) {
            // The timer belongs to this object, so the answer fires on the service thread 200 ms
            // after the call. By then the notifier is already waiting.
            QTimer::singleShot(200, this, [this, id] {
                // "closed" becomes NotificationClosed with reason 2. Any other answer becomes
                // ActionInvoked carrying that answer as the action key.
                QDBusMessage signal = FAnswer == QLatin1String("closed")
                    ? QDBusMessage::createSignal(Path, Service, QStringLiteral("NotificationClosed"))
                    : QDBusMessage::createSignal(Path, Service, QStringLiteral("ActionInvoked"));
                // Another notification's answer first: it is not this one's.
                if (FAnswer == QLatin1String("closed"))
                    signal.setArguments({id + 1, uint(2)});
                else
                    signal.setArguments({id + 1, FAnswer});
                // The connection is looked up by the name "service", which Serve opened. The
                // signal therefore comes from the bus name that owns the service.
                QDBusConnection(QStringLiteral("service")).send(signal);
                if (FAnswer == QLatin1String("closed"))
                    signal.setArguments({id, uint(2)});
                else
                    signal.setArguments({id, FAnswer});
                // The same signal is sent a second time, now with the id that Notify returned.
                QDBusConnection(QStringLiteral("service")).send(signal);
            });
        }
        return id;
    }
    // Only the id is recorded, so the test can check that "close" closes exactly the notification
    // that was shown.
    void CloseNotification(uint id)
    {
        std::lock_guard lock(FMutex);
        FClosed.push_back(id);
    }

private:
    const QStringList FCapabilities;
    const QString FAnswer;
    std::vector<uint> FClosed;
    // One mutex guards both recorded lists.
    std::mutex FMutex;
    std::vector<TReceived> FReceived;
};

namespace {

// A bus daemon of the test's own, ended with the test.
class DBusNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // With --print-address=1, the daemon writes its bus address to standard output. --nofork
        // keeps it as the child that kill() ends.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon.waitForStarted());
        while (!daemon.canReadLine()) ASSERT_TRUE(daemon.waitForReadyRead(5000));
        // The first full line of output is the address, which every later connection in the
        // fixture uses.
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        serviceThread.start();
    }

    void TearDown() override
    {
        // The service thread stops first, so a pending answer timer no longer fires. Then the
        // named connections go, and the daemon is killed last.
        serviceThread.quit();
        serviceThread.wait();
        for (const QString& name : connections) QDBusConnection::disconnectFromBus(name);
        daemon.kill();
        daemon.waitForFinished();
    }

    QDBusConnection Connect(const QString& name)
    {
        // The name is recorded so that TearDown disconnects it, even when the test stops early.
        connections << name;
        return QDBusConnection::connectToBus(address, name);
    }

    // Puts the stand-in on the bus under the service's name.
    void Serve(TFakeNotifications& fake)
    {
        fake.moveToThread(&serviceThread);
        QDBusConnection bus = Connect(QStringLiteral("service"));
        ASSERT_TRUE(bus.registerObject(Path, &fake, QDBusConnection::ExportAllSlots));
        // The object is registered before the service name is claimed.
        ASSERT_TRUE(bus.registerService(Service));
    }

    QProcess daemon;
    QString address;
    QThread serviceThread;
    QStringList connections;
    // The body contains every character that markup escaping touches, plus a newline and Japanese
    // text, so the escaping can be checked exactly. The date is what the opener must receive.
    const TNotification notification{QStringLiteral("今後の記念日"), QStringLiteral("A <b> & \"C\"\nほか2件"),
                                     QDate(2025, 3, 10)};
};

} // namespace

// With only "body", the text arrives unchanged. With "body-markup" added, <, >, & and " become
// entities, while the newline and the Japanese stay.
TEST_F(DBusNotifierTest, TheNotificationReachesTheServiceWithTheBodyEscapedOnlyForMarkup)
{
    struct {
        QStringList capabilities;
        QString body;
    } cases[] = {
        {{QStringLiteral("body")}, QStringLiteral("A <b> & \"C\"\nほか2件")},
        {{QStringLiteral("body"), QStringLiteral("body-markup")},
         QStringLiteral("A &lt;b&gt; &amp; &quot;C&quot;\nほか2件")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities.join(u' ').toStdString());
        TFakeNotifications fake(c.capabilities);
        Serve(fake);
        // Each case uses a new client name ("client1", "client2"), because a name already
        // connected would return the previous connection.
        TDBusNotifier(Connect(QStringLiteral("client%1").arg(++n))).Notify(notification);
        const std::vector<TReceived> received = fake.Received();
        ASSERT_EQ(received.size(), 1u);
        const TReceived& r = received.front();
        EXPECT_EQ(r.App, QStringLiteral("Marlune"));
        EXPECT_EQ(r.Replaces, 0u);
        EXPECT_EQ(r.Icon, QStringLiteral("jp.ovenna.Marlune"));
        EXPECT_EQ(r.Summary, QStringLiteral("今後の記念日"));
        EXPECT_EQ(r.Body, c.body);
        EXPECT_TRUE(r.Actions.isEmpty());
        EXPECT_TRUE(r.Hints.isEmpty());
        // Without the "actions" capability, no actions or hints are sent, nothing is replaced, and
        // a timeout of -1 is sent.
        EXPECT_EQ(r.Timeout, -1);
        QDBusConnection(QStringLiteral("service")).unregisterService(Service);
        QDBusConnection(QStringLiteral("service")).unregisterObject(Path);
    }
}

TEST_F(DBusNotifierTest, ABusWithoutTheServiceOrNoBusAtAllIsAnErrorThatSaysSo)
{
    struct {
        QString connection;
        QString address;
        const char* message;
    } cases[] = {
        // The explanation first, then what the bus or the service said.
        {QStringLiteral("client"), QString(),
         "通知サービス (org.freedesktop.Notifications) に通知を送れません。通知を表示するサービスが動いていません。"},
        {QStringLiteral("nobus"), QStringLiteral("unix:path=/nonexistent/marlune-test-bus"),
         "セッションバスに接続できないため、通知を送れません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connection.toStdString());
        // The name is added by hand, because these connections bypass Connect but must still be
        // disconnected in TearDown.
        connections << c.connection;
        const QDBusConnection bus =
            QDBusConnection::connectToBus(c.address.isEmpty() ? address : c.address, c.connection);
        try {
            TDBusNotifier(bus).Notify(notification);
            ADD_FAILURE() << "no error";
        } catch (const ECommandError& e) {
            EXPECT_EQ(e.Status(), 1);
            // Only the start is compared, since the bus's or service's own text follows the
            // explanation.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message))) << e.what();
        }
    }
}

// Several error types share an explanation: NoReply with Timeout, UnknownMethod with InvalidArgs,
// and Failed with Other. Every text ends with the service's message on a line of its own.
TEST(NotificationFailureText, SaysInJapaneseWhatWentWrongThenGivesTheServicesOwnText)
{
    const struct {
        QDBusError::ErrorType type;
        const char* explanation;
    } cases[] = {
        {QDBusError::ServiceUnknown, "通知を表示するサービスが動いていません。"},
        {QDBusError::NoReply, "通知サービスが時間内に応答しませんでした。"},
        {QDBusError::Timeout, "通知サービスが時間内に応答しませんでした。"},
        {QDBusError::AccessDenied, "通知サービスが、このプログラムからの通知を受け付けませんでした。"},
        {QDBusError::Disconnected, "セッションバスとの接続が切れました。"},
        {QDBusError::UnknownMethod, "通知サービスがこの形の通知を受け付けません"},
        {QDBusError::InvalidArgs, "通知サービスがこの形の通知を受け付けません"},
        {QDBusError::Failed, "通知サービスがエラーを返しました。"},
        {QDBusError::Other, "通知サービスがエラーを返しました。"},
    };
    const QString serviceText = QStringLiteral("The name is not activatable");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.explanation);
        const QString text = NotificationFailureText(QDBusError(c.type, serviceText));
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("通知サービス (org.freedesktop.Notifications) に通知を送れません。") +
                            QString::fromUtf8(c.explanation)))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\nサービスからのメッセージ: ") + serviceText)) << text.toStdString();
    }
}

TEST_F(DBusNotifierTest, TheSessionBusIsReachedOnlyWhenANotificationIsSent)
{
    // The process's session bus is this test's daemon; no test before has used it.
    const QString sessionName = QStringLiteral("qt_default_session_bus");
    // The check relies on no earlier test in this process having opened the default session bus
    // connection.
    ASSERT_FALSE(QDBusConnection(sessionName).isConnected());
    // The address is set before the first Notify, so the connection the notifier opens then
    // reaches this test's daemon.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    TFakeNotifications fake({QStringLiteral("body")});
    Serve(fake);

    TDBusNotifier notifier;
    // A default-constructed notifier has not connected yet. The connection appears only inside
    // Notify.
    EXPECT_FALSE(QDBusConnection(sessionName).isConnected());
    notifier.Notify(notification);
    EXPECT_TRUE(QDBusConnection(sessionName).isConnected());
    ASSERT_EQ(fake.Received().size(), 1u);
    EXPECT_EQ(fake.Received().front().Summary, notification.Summary);
}

TEST_F(DBusNotifierTest, OpenShowsMarluneOnTheDayCloseTakesTheNotificationAwayAndTheWaitEnds)
{
    // The actions are offered only when the service lists the "actions" capability.
    const QStringList withActions{QStringLiteral("body"), QStringLiteral("actions")};
    struct {
        QStringList capabilities;
        QString answer;
        bool offered, opened, closed, waitedFull;
    } cases[] = {
        {withActions, QStringLiteral("open"), true, true, false, false},
        {withActions, QStringLiteral("close"), true, false, true, false},
        {withActions, QStringLiteral("closed"), true, false, false, false},
        {withActions, QString(), true, false, false, true},
        // A service without actions: nothing offered, nothing waited for.
        {{QStringLiteral("body")}, QStringLiteral("open"), false, false, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString() + (c.offered ? " offered" : " not offered"));
        TFakeNotifications fake(c.capabilities, c.answer);
        Serve(fake);
        TDBusNotifier notifier(Connect(QStringLiteral("client%1").arg(++n)));
        std::vector<QDate> opened;
        notifier.SetOpener([&opened](const QDate& day) { opened.push_back(day); });
        // The 1500 ms limit is what "waitedFull" is measured against. The 1400 ms bound leaves
        // room for the 200 ms answer delay plus bus round trips.
        notifier.SetAnswerWait(std::chrono::milliseconds(1500));
        QElapsedTimer clock;
        clock.start();
        const uint id = notifier.Notify(notification);
        // The test measures the time from Notify to the end of the wait, including the time
        // without actions, when the wait must return at once.
        notifier.WaitForAnswer(id, notification);
        const qint64 waited = clock.elapsed();

        ASSERT_EQ(fake.Received().size(), 1u);
        EXPECT_EQ(fake.Received().front().Actions,
                  c.offered ? QStringList({"open", "開く", "close", "閉じる"}) : QStringList());
        EXPECT_EQ(opened, c.opened ? std::vector<QDate>{QDate(2025, 3, 10)} : std::vector<QDate>{});
        EXPECT_EQ(fake.Closed(), c.closed ? std::vector<uint>{id} : std::vector<uint>{});
        if (c.waitedFull)
            EXPECT_GE(waited, 1500);
        else
            EXPECT_LT(waited, 1400);
        QDBusConnection(QStringLiteral("service")).unregisterService(Service);
        QDBusConnection(QStringLiteral("service")).unregisterObject(Path);
    }
}

#include "DBusNotifierTest.moc"
