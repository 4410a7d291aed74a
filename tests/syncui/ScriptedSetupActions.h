#pragma once
// A stand-in for what the sync settings window asks of the program: each call is
// recorded and answered from the queue of its kind on the next turn of the event loop,
// as the real client and keyring answer later. A call with an empty queue fails the test.
#include "syncui/USyncSetupActions.h"

#include <QString>
#include <deque>
#include <stdexcept>
#include <vector>

class TScriptedSetupActions : public TSyncSetupActions {
public:
    struct TMade {
        TSyncCheckResult Result;
        QUrl Calendar;
    };

    TSyncSetup Stored;
    bool FailStoring = false; // StoreSetup throws, as a failed write of the data file does

    std::deque<TSyncCheckResult> Checks;
    std::deque<TMade> Makes;
    std::deque<TKeyringResult> Reads;
    std::deque<TKeyringResult> Saves;

    // What the window asked, in order: "check", "make", "read", "save", "store".
    std::vector<QString> Calls;
    std::vector<TSyncLogin> CheckedLogins;
    std::vector<QString> SavedPasswords;
    std::vector<TSyncSetup> StoredSetups;
    QUrl MadeIn;
    QString MadeName;

    TSyncSetup StoredSetup() override { return Stored; }
    void StoreSetup(const TSyncSetup& setup) override;
    void CheckConnection(const TSyncLogin& login, std::function<void(const TSyncCheckResult&)> done) override;
    void MakeCalendar(const TSyncLogin& login, const QUrl& homeSet, const QString& name,
                      std::function<void(const TSyncCheckResult&, const QUrl&)> done) override;
    void ReadPassword(const QString& user, const QUrl& server, TPasswordStore::TDone done) override;
    void SavePassword(const QString& user, const QUrl& server, const QString& password,
                      TPasswordStore::TDone done) override;
};

// Answers as the keyring gives them.
TKeyringResult KeyringAnswer(EKeyringStatus status, const QString& password = {});
// A successful check that finds these calendars under https://dav.example.jp/home/.
TSyncCheckResult FoundCalendars(std::vector<TSyncCalendar> calendars);
