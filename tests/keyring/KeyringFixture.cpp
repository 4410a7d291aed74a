#include "keyring/KeyringFixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <optional>

namespace {

QString BusAddress;

class TSessionBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A session bus that starts no service by itself: the system's service files
        // would start the installed keyring on the first request.
        ASSERT_TRUE(FFolder.isValid());
        const QString config = FFolder.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(BusConfig);
        file.close();
        FDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        ASSERT_TRUE(FDaemon.waitForStarted()) << "dbus-daemon did not start";
        while (!FDaemon.canReadLine()) ASSERT_TRUE(FDaemon.waitForReadyRead(5000));
        BusAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
        setenv("DBUS_SESSION_BUS_ADDRESS", BusAddress.toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        FDaemon.kill();
        FDaemon.waitForFinished();
    }

private:
    static constexpr char BusConfig[] =
        R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    QTemporaryDir FFolder;
    QProcess FDaemon;
};

const QString TestPassword = QStringLiteral("marlune-test-keyring");

} // namespace

void UseOwnSessionBus() { ::testing::AddGlobalTestEnvironment(new TSessionBusEnvironment); }

QString TestBusAddress() { return BusAddress; }

bool NameOwned(const QString& name)
{
    QDBusConnection probe = QDBusConnection::connectToBus(BusAddress, QStringLiteral("keyring-test-probe"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call.setArguments({name});
    const QDBusMessage reply = probe.call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

bool TKeyringDaemon::Start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (program.isEmpty()) return false;
    // The keyring's files and its control socket in the test's home, never the user's.
    const QString home = QDir::homePath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), BusAddress);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), qEnvironmentVariable("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    FDaemon.setProcessEnvironment(environment);
    FDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --unlock reads the login keyring's password from stdin and creates that keyring
    // the first time, as the desktop's login does.
    FDaemon.start(program,
                  {QStringLiteral("--replace"), QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                   QStringLiteral("--unlock")});
    if (!FDaemon.waitForStarted()) return false;
    FDaemon.write(TestPassword.toUtf8());
    FDaemon.closeWriteChannel();
    return QTest::qWaitFor([] { return NameOwned(QStringLiteral("org.freedesktop.secrets")); }, 10000);
}

void TKeyringDaemon::Stop()
{
    if (FDaemon.state() == QProcess::NotRunning) return;
    FDaemon.kill();
    FDaemon.waitForFinished();
    (void)QTest::qWaitFor([] { return !NameOwned(QStringLiteral("org.freedesktop.secrets")); }, 5000);
}

TKeyringResult Await(const std::function<void(TPasswordStore::TDone)>& call)
{
    std::optional<TKeyringResult> answer;
    call([&answer](const TKeyringResult& result) {
        EXPECT_FALSE(answer.has_value()) << "answered twice";
        answer = result;
    });
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 30000)) {
        ADD_FAILURE() << "the keyring never answered";
        return {};
    }
    return *answer;
}

QStringList FilesHolding(const QString& text)
{
    QStringList holding;
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) holding << file.fileName();
    }
    return holding;
}
