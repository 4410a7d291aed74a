/*
 * Answers the settings window's requests from per-kind queues: each method appends its kind to
 * Calls, records its arguments, takes the oldest queued answer through Next and hands it to done
 * from a zero-delay timer. The callback therefore runs on a later turn of the event loop, never
 * inside the call. StoreSetup answers at once and throws when FailStoring is set. Two helpers
 * build common answers.
 */
#include "syncui/ScriptedSetupActions.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// An empty queue records a non-fatal test failure naming the call and yields nullopt, so done is
// never called and the window is left waiting.
template <class T> std::optional<T> Next(std::deque<T>& queue, const char* call)
{
    if (queue.empty()) {
        ADD_FAILURE() << "no answer queued for " << call;
        return std::nullopt;
    }
    T next = queue.front();
    queue.pop_front();
    return next;
}

} // namespace

void TScriptedSetupActions::StoreSetup(const TSyncSetup& setup)
{
    Calls.push_back(QStringLiteral("store"));
    // Throwing before anything is recorded leaves StoredSetups and Stored unchanged after a failed
    // store.
    if (FailStoring) throw std::runtime_error("データベースに書き込めませんでした。");
    StoredSetups.push_back(setup);
    // StoredSetup returns this, so a later showing of the window loads the account just stored.
    Stored = setup;
}

void TScriptedSetupActions::CheckConnection(const TSyncLogin& login, std::function<void(const TSyncCheckResult&)> done)
{
    Calls.push_back(QStringLiteral("check"));
    CheckedLogins.push_back(login);
    // The timer has no context object, so it fires even after the window that asked has closed;
    // the late-answer test depends on this.
    if (auto answer = Next(Checks, "CheckConnection"))
        QTimer::singleShot(0, [done, result = *answer] { done(result); });
}

void TScriptedSetupActions::MakeCalendar(const TSyncLogin&, const QUrl& homeSet, const QString& name,
                                         std::function<void(const TSyncCheckResult&, const QUrl&)> done)
{
    Calls.push_back(QStringLiteral("make"));
    MadeIn = homeSet;
    MadeName = name;
    if (auto answer = Next(Makes, "MakeCalendar"))
        QTimer::singleShot(0, [done, made = *answer] { done(made.Result, made.Calendar); });
}

void TScriptedSetupActions::ReadPassword(const QString&, const QUrl&, TPasswordStore::TDone done)
{
    Calls.push_back(QStringLiteral("read"));
    if (auto answer = Next(Reads, "ReadPassword")) QTimer::singleShot(0, [done, result = *answer] { done(result); });
}

void TScriptedSetupActions::SavePassword(const QString&, const QUrl&, const QString& password,
                                         TPasswordStore::TDone done)
{
    Calls.push_back(QStringLiteral("save"));
    SavedPasswords.push_back(password);
    if (auto answer = Next(Saves, "SavePassword")) QTimer::singleShot(0, [done, result = *answer] { done(result); });
}

// Only NoKeyring and Failed carry a message, and neither carries a password; any other status
// carries the given password and no message.
TKeyringResult KeyringAnswer(EKeyringStatus status, const QString& password)
{
    switch (status) {
    case EKeyringStatus::NoKeyring: return {status, {}, NoKeyringText()};
    case EKeyringStatus::Failed: return {status, {}, QStringLiteral("キーリングへのアクセスが拒否されました。")};
    default: return {status, password, {}};
    }
}

TSyncCheckResult FoundCalendars(std::vector<TSyncCalendar> calendars)
{
    TSyncCheckResult result;
    // This is the home set the window later passes to MakeCalendar, and the settings test compares
    // MadeIn with the same address.
    result.HomeSet = QUrl(QStringLiteral("https://dav.example.jp/home/"));
    result.Calendars = std::move(calendars);
    return result;
}
