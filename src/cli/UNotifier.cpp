#include "cli/UNotifier.h"

#include "cli/UUpcomingOptions.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage Call(QDBusConnection& bus, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Service, method);
    message.setArguments(arguments);
    return bus.call(message);
}

const QString OpenAction = QStringLiteral("open");
const QString CloseAction = QStringLiteral("close");

} // namespace

// Hears the service's answer to one notification: an action chosen or its closing.
class TNotificationAnswer : public QObject {
    Q_OBJECT
public:
    explicit TNotificationAnswer(uint id) : FId(id) { }
    QString Action; // the key of the action chosen; empty when none was

Q_SIGNALS:
    void Answered();

public Q_SLOTS:
    void ActionInvoked(uint id, const QString& key)
    {
        if (id != FId) return;
        Action = key;
        Q_EMIT Answered();
    }
    void NotificationClosed(uint id, uint reason)
    {
        (void)reason;
        if (id == FId) Q_EMIT Answered();
    }

private:
    const uint FId;
};

void OpenMarluneOn(const QDate& day)
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/marlune");
    const QString program = QFileInfo(beside).isExecutable() ? beside : QStringLiteral("marlune");
    QProcess::startDetached(program, {QStringLiteral("--date"), day.toString(Qt::ISODate)});
}

QString NotificationFailureText(const QDBusError& error)
{
    QString reason;
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
        reason = QStringLiteral("通知を表示するサービスが動いていません。デスクトップにログインしているか、"
                                "通知を表示するプログラムが動いているか確かめてください");
        break;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        reason = QStringLiteral("通知サービスが時間内に応答しませんでした。しばらくしてからもう一度試してください");
        break;
    case QDBusError::AccessDenied:
        reason = QStringLiteral("通知サービスが、このプログラムからの通知を受け付けませんでした");
        break;
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
    case QDBusError::NoNetwork: reason = QStringLiteral("セッションバスとの接続が切れました"); break;
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownObject:
    case QDBusError::InvalidArgs:
    case QDBusError::InvalidSignature:
        reason =
            QStringLiteral("通知サービスがこの形の通知を受け付けません (freedesktop の通知の決まりに従っていません)");
        break;
    default: reason = QStringLiteral("通知サービスがエラーを返しました"); break;
    }
    return QStringLiteral("通知サービス (%1) に通知を送れません。%2。\nサービスからのメッセージ: %3")
        .arg(Service, reason, error.message());
}

uint TDBusNotifier::Notify(const TNotification& notification)
{
    if (!FBus) FBus = QDBusConnection::sessionBus();
    QDBusConnection& bus = *FBus;
    if (!bus.isConnected()) {
        throw ECommandError(1,
                            QStringLiteral("セッションバスに接続できないため、通知を送れません。"
                                           "デスクトップにログインしたセッションの中で実行してください。\n"
                                           "セッションバスからのメッセージ: %1")
                                .arg(bus.lastError().message()));
    }
    const auto fail = [](const QDBusError& error) { return ECommandError(1, NotificationFailureText(error)); };

    // A service that reads markup in the body would take "<" or "&" in a title as
    // the start of a tag or an entity: escape the body for such a service only.
    const QDBusReply<QStringList> capabilities = Call(bus, QStringLiteral("GetCapabilities"));
    if (!capabilities.isValid()) throw fail(capabilities.error());
    const QString body = capabilities.value().contains(QLatin1String("body-markup")) ? notification.Body.toHtmlEscaped()
                                                                                     : notification.Body;

    // Actions only where the service shows them, and only with a day to open.
    FActionsOffered = capabilities.value().contains(QLatin1String("actions")) && notification.OpenDay.isValid();
    const QStringList actions = FActionsOffered
        ? QStringList{OpenAction, QStringLiteral("開く"), CloseAction, QStringLiteral("閉じる")}
        : QStringList();
    // app name, id to replace (none), icon, summary, body, actions, hints, timeout (the service's own)
    const QDBusReply<uint> id = Call(bus, QStringLiteral("Notify"),
                                     {QStringLiteral("Marlune"), uint(0), QStringLiteral("jp.ovenna.Marlune"),
                                      notification.Summary, body, actions, QVariantMap(), int(-1)});
    if (!id.isValid()) throw fail(id.error());
    return id.value();
}

void TDBusNotifier::WaitForAnswer(uint id, const TNotification& notification)
{
    if (!FActionsOffered || !FBus) return;
    QDBusConnection& bus = *FBus;
    TNotificationAnswer answer(id);
    bus.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), &answer, SLOT(ActionInvoked(uint, QString)));
    bus.connect(Service, Path, Service, QStringLiteral("NotificationClosed"), &answer,
                SLOT(NotificationClosed(uint, uint)));
    // The user may be away: after a while the run ends and the notification stays as the
    // service keeps it.
    QEventLoop loop;
    QObject::connect(&answer, &TNotificationAnswer::Answered, &loop, &QEventLoop::quit);
    QTimer::singleShot(FAnswerWait, &loop, &QEventLoop::quit);
    loop.exec();
    bus.disconnect(Service, Path, Service, QStringLiteral("ActionInvoked"), &answer,
                   SLOT(ActionInvoked(uint, QString)));
    bus.disconnect(Service, Path, Service, QStringLiteral("NotificationClosed"), &answer,
                   SLOT(NotificationClosed(uint, uint)));

    if (answer.Action == OpenAction) {
        FOpener(notification.OpenDay);
    } else if (answer.Action == CloseAction) {
        // Services that keep a notification after an action are asked to take it away.
        Call(bus, QStringLiteral("CloseNotification"), {id});
    }
}

#include "UNotifier.moc"
