#pragma once
// A session bus of the test's own and GNOME Keyring on it, each started as a process of
// the test and stopped by its process id. The bus is the process's session bus for all
// its tests (DBUS_SESSION_BUS_ADDRESS is set before anything connects); the keyring keeps
// its files in a folder of the test's temporary home and is unlocked with a test password.
#include "keyring/UPasswordStore.h"
#include "support/UserInput.h"

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(EKeyringStatus status, std::ostream* os)
{
    constexpr const char* Names[] = {"Done", "NotFound", "NoKeyring", "Failed"};
    *os << Names[int(status)];
}

// Registers the bus daemon as a test environment: started before the first test,
// stopped after the last.
void UseOwnSessionBus();
// The address of the test's bus.
QString TestBusAddress();

class TKeyringDaemon {
public:
    TKeyringDaemon() = default;
    ~TKeyringDaemon() { Stop(); }
    TKeyringDaemon(const TKeyringDaemon&) = delete;
    TKeyringDaemon& operator=(const TKeyringDaemon&) = delete;

    // Starts the Secret Service on the test's bus and waits until it owns its name; false
    // when gnome-keyring-daemon is missing or did not come up.
    bool Start();
    void Stop();

private:
    QProcess FDaemon;
};

// Whether some process owns name on the test's bus.
bool NameOwned(const QString& name);

// Runs one call of the store and waits for its answer; a call that never answers fails the test.
TKeyringResult Await(const std::function<void(TPasswordStore::TDone)>& call);

// The files under the test's home whose bytes hold text.
QStringList FilesHolding(const QString& text);
