#include "cli/UNotifier.h"

#include "cli/UUpcomingOptions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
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

} // namespace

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

    // app name, id to replace (none), icon, summary, body, actions, hints, timeout (the service's own)
    const QDBusReply<uint> id = Call(bus, QStringLiteral("Notify"),
                                     {QStringLiteral("Marlune"), uint(0), QStringLiteral("jp.ovenna.Marlune"),
                                      notification.Summary, body, QStringList(), QVariantMap(), int(-1)});
    if (!id.isValid()) throw fail(id.error());
    return id.value();
}
