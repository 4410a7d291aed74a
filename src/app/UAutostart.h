#pragma once
// The notification at login: a desktop entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) that runs
// "marlune-upcoming --notify --due", where the desktop has no systemd user session
// for the daily timer. The file itself is the setting: it is on when the file is there.
#include <QByteArray>
#include <QString>

// The entry's path: <autostart folder>/marlune-upcoming.desktop.
QString AutostartEntryPath();
// Whether the entry file is there.
bool NotifyAtLoginEnabled();
// The command to put in the entry: marlune-upcoming beside this program when it is
// there (an installed program), else the bare name, found on the PATH at login.
QString UpcomingProgram();
// The entry's text, for the program given as a path or a bare name.
QByteArray AutostartEntryText(const QString& program);
// Writes the entry for the program (the folder is made when missing), or removes it.
// The file is written whole or not at all. Fails with the reason.
void SetNotifyAtLogin(bool enabled, const QString& program);
