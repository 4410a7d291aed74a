#pragma once
// Sending a desktop notification: the interface the run uses, and the one that
// talks to the freedesktop notification service on the session bus.
#include "cli/UUpcomingList.h"

#include <QDBusConnection>

class TNotifier {
public:
    virtual ~TNotifier() = default;
    // Shows the notification; raises ECommandError (status 1) when it cannot.
    virtual void Notify(const TNotification& notification) = 0;
};

// org.freedesktop.Notifications on a bus (the session bus), through Qt D-Bus.
class TDBusNotifier : public TNotifier {
public:
    explicit TDBusNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus()) : FBus(bus) { }
    void Notify(const TNotification& notification) override;

private:
    QDBusConnection FBus;
};
