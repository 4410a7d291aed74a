#pragma once
// The sync as the main window runs it: the account stored by the settings window, the
// password from the keyring (or asked once per session where no keyring answers), the
// engine on a CalDAV client of the program's one access manager, and the questions the
// engine leaves to the user: a plan over the deletion limit or the first sync after a
// restore is shown and carried out only on yes, each conflict goes through the conflict
// window, and a sync follows the choices. Nothing here blocks the window's thread.
#include "formats/UCalDavEvent.h"
#include "syncui/FSyncConflict.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class TDavClient;
class TPasswordStore;
class TPlatform;
class TSessionPasswords;
class TSyncEngine;
struct TSyncAccount;
struct TSyncConflictSides;
struct TSyncOutcome;

// One side of a conflict as the conflict window shows it: the date as the day list writes
// it, the 29 February rule as the event editor names it (only for a 29 February date),
// the kind and the notice days by their names.
TSyncConflictSide ConflictSideOf(const TCalDavFields& fields);
TSyncConflictView ConflictViewOf(const TSyncConflictSides& conflict);

// The question before a plan that needs the user's word: why, the counts, and the titles
// of what would be sent and deleted.
QString ConfirmationText(const TSyncOutcome& outcome);

class TSyncWindowRun : public QObject {
    Q_OBJECT
public:
    // What started a sync: the window's start, the timer, or the user's command. Only the
    // command asks again for a password the user declined earlier in the session.
    enum class ETrigger { Start, Timer, Command };

    // The access manager, the keyring and the session's passwords outlive the run.
    TSyncWindowRun(TPlatform& platform, QNetworkAccessManager& network, TPasswordStore& keyring,
                   TSessionPasswords& session, QObject* parent = nullptr);
    ~TSyncWindowRun() override;
    TSyncWindowRun(const TSyncWindowRun&) = delete;
    TSyncWindowRun& operator=(const TSyncWindowRun&) = delete;

    // The window that shows each conflict; without one the conflicts stay marked.
    void SetConflictForm(TfrmSyncConflict* form) { FConflictForm = form; }

    // Starts a sync of the stored account and returns at once; does nothing while one
    // runs. Without a stored account it only says so.
    void Start(ETrigger trigger);
    bool Running() const { return FRunning; }
    // Ends a running sync where it is, while the data file is still open: the journal rows
    // of the server writes done so far are written, and the next sync settles the rest.
    void Stop();

    // Finished server writes that share one commit of their journal rows: a first sync of
    // many events then costs a commit per hundred items instead of one per item.
    static constexpr int JournalGroup = 100;

Q_SIGNALS:
    // A sync started (true) or ended (false).
    void BusyChanged(bool busy);
    // What the last sync came to, for the status bar.
    void StatusChanged(const QString& text);
    // The data file may hold other events now: the lists read them again.
    void EventsChanged();

private:
    // The password of the account, then run(password); nothing when none can be had.
    void WithPassword(const TSyncAccount& account, ETrigger trigger, std::function<void(const QString&)> run);
    std::optional<QString> AskPassword(const TSyncAccount& account, const QString& why);
    void RunEngine(const TSyncAccount& account, const QString& password);
    void EngineFinished(const TSyncOutcome& outcome);
    // Shows each conflict left; gives how many the user decided.
    int ResolveConflicts();
    void End(const QString& status);
    // Runs a step; a failure ends the sync with its reason in the status.
    void Safely(const std::function<void()>& step);

    // Syncs run again in one run after the user's answers, at most.
    static constexpr int MaxRounds = 5;

    TPlatform& FPlatform;
    QNetworkAccessManager& FNetwork;
    TPasswordStore& FKeyring;
    TSessionPasswords& FSession;
    TfrmSyncConflict* FConflictForm = nullptr;
    std::unique_ptr<TDavClient> FClient;
    std::unique_ptr<TSyncEngine> FEngine;
    QString FCategory;
    QString FPasswordKey;
    bool FRunning = false;
    bool FPasswordDeclined = false; // the user cancelled the password prompt in this session
    int FRounds = 0;                // syncs run again in one run after the user's choices
    QSet<QString> FAsked;           // UIDs of the conflicts offered in this run
};
