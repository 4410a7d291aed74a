#pragma once
// The reminders through the session's own scheduler: the systemd user units
// marlune-reminders.timer and marlune-reminders.service, installed with the program,
// enabled and disabled with systemctl --user; the time of day is written beside the
// timer as a drop-in (marlune-reminders.timer.d/time.conf in the user's unit folder).
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

inline constexpr const char* RemindersTimerUnit = "marlune-reminders.timer";
inline constexpr const char* RemindersServiceUnit = "marlune-reminders.service";

// How systemctl is reached.
struct TUserUnits {
    // The command and its first arguments. "--root=/" works on the unit files alone.
    QStringList Systemctl{QStringLiteral("systemctl"), QStringLiteral("--user")};
    // A user manager runs: the timer is started and stopped at once and a changed time
    // takes effect at once; otherwise only the files change, for the next login.
    bool Live = true;
};

// Whether this login has a systemd user manager with the session bus it provides (the
// sockets $XDG_RUNTIME_DIR/systemd/private and $XDG_RUNTIME_DIR/bus).
bool SystemdUserSessionRuns();
// Whether systemctl finds the timer installed.
bool RemindersTimerInstalled(const TUserUnits& units = {});
// Whether the timer is enabled.
bool RemindersTimerEnabled(const TUserUnits& units = {});
// Enables the timer and the service (which runs at each login) with the time of day
// written first, or disables both. Fails with systemctl's reason.
void SetRemindersTimer(bool enabled, const QTime& time, const TUserUnits& units = {});
// Writes the time of day as the timer's drop-in, whole or not at all (the folder made
// when missing); a live manager reloads it and restarts the timer when it runs.
void SetRemindersTime(const QTime& time, const TUserUnits& units = {});
// The drop-in's path and text.
QString RemindersTimeDropInPath();
QByteArray RemindersTimeDropInText(const QTime& time);

// The time the reminders run, as the user types it ("9:00", "21:30", full-width digits
// too); none for anything else.
std::optional<QTime> ParseReminderTime(const QString& text);
