#pragma once
// Sending a desktop notification: the interface the run uses, and the one that
// talks to the freedesktop notification service on the session bus.
#include "cli/UUpcomingList.h"

#include <QDBusConnection>
#include <QDBusError>
#include <chrono>
#include <functional>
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

// Starts Marlune showing that day: "marlune --date YYYY-MM-DD", the program beside this
// one when it is there, else the one on the PATH.
void OpenMarluneOn(const QDate& day);

// org.freedesktop.Notifications on a bus, through Qt D-Bus. Made without a bus, it
// connects to the session bus when it first sends, so that a run that sends nothing
// never connects. Where the service shows actions, a notification with a day to open
// offers 開く (open Marlune on that day) and 閉じる.
class TDBusNotifier : public TNotifier {
public:
    TDBusNotifier() = default;
    explicit TDBusNotifier(const QDBusConnection& bus) : FBus(bus) { }
    uint Notify(const TNotification& notification) override;
    // Waits at most the answer wait for 開く, 閉じる or the notification's closing.
    void WaitForAnswer(uint id, const TNotification& notification) override;

    // What 開く does (OpenMarluneOn unless set) and how long an answer is waited for.
    void SetOpener(std::function<void(const QDate&)> opener) { FOpener = std::move(opener); }
    void SetAnswerWait(std::chrono::milliseconds wait) { FAnswerWait = wait; }

private:
    std::optional<QDBusConnection> FBus;
    bool FActionsOffered = false;
    std::function<void(const QDate&)> FOpener = OpenMarluneOn;
    std::chrono::milliseconds FAnswerWait = std::chrono::minutes(3);
};
