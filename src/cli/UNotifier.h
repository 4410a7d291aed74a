#pragma once
// Sending a desktop notification: the interface the run uses, and the one that
// talks to the freedesktop notification service on the session bus.
#include "cli/UUpcomingList.h"

#include <QDBusConnection>
#include <QDBusError>
#include <optional>

class TNotifier {
public:
    virtual ~TNotifier() = default;
    // Shows the notification and returns the id the service gave it; raises
    // ECommandError (status 1) when it cannot.
    virtual uint Notify(const TNotification& notification) = 0;
    // Waits a while for the user's answer to the notification of that id and carries it
    // out; the run ends afterwards. Nothing to wait for by default.
    virtual void WaitForAnswer(uint id, const TNotification& notification)
    {
        (void)id;
        (void)notification;
    }
};

// Why the notification service refused a notification: what happened and what the user
// can do, in Japanese, before the service's own text.
QString NotificationFailureText(const QDBusError& error);

// org.freedesktop.Notifications on a bus, through Qt D-Bus. Made without a bus, it
// connects to the session bus when it first sends, so that a run that sends nothing
// never connects.
class TDBusNotifier : public TNotifier {
public:
    TDBusNotifier() = default;
    explicit TDBusNotifier(const QDBusConnection& bus) : FBus(bus) { }
    uint Notify(const TNotification& notification) override;

private:
    std::optional<QDBusConnection> FBus;
};
