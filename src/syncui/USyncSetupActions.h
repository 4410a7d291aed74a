#pragma once
// What the sync settings window asks of the rest of the program: the stored account, a
// check of the connection that finds the calendars, the making of a calendar, and the
// password in the keyring. The window knows neither the CalDAV client nor the storage of
// the account; the program gives it an implementation over them, the tests a scripted one.
#include "keyring/UPasswordStore.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

// Where and as whom the server is reached, as typed in the window.
struct TSyncLogin {
    QUrl Server;
    QString User;
    QString Password;
    // SHA-256 of a server certificate the user chose to trust; empty: only the system's trust.
    QByteArray TrustedCertificate;
};

// Why a check or the making of a calendar failed.
enum class ESyncCheckFailure {
    None,
    HostNotFound,          // the address does not resolve
    ConnectionFailed,      // nothing answers there, the connection broke or timed out
    CertificateNotTrusted, // the server's certificate is not trusted (never accepted silently)
    WrongPassword,         // the server refused the user name or the password
    NotCalDav,             // the server answers, but no CalDAV calendars are there
    Other,                 // anything else; Detail says what, in Japanese
};

struct TSyncCalendar {
    QUrl Url;
    QString DisplayName;
};

struct TSyncCheckResult {
    ESyncCheckFailure Failure = ESyncCheckFailure::None;
    // Other: what failed; CertificateNotTrusted: the certificate as the user is shown it.
    QString Detail;
    // CertificateNotTrusted: the SHA-256 of that certificate, to trust it when the user says so.
    QByteArray Certificate;
    QUrl HomeSet;                         // where a new calendar is made
    std::vector<TSyncCalendar> Calendars; // the calendars that hold events
    bool Ok() const { return Failure == ESyncCheckFailure::None; }
};

// The account as the window stores it; the password is never part of it.
struct TSyncSetup {
    QUrl Server;
    QString User;
    QUrl CalendarUrl;
    QString CalendarName;
    QString Category; // the category of the events made by other programs
    QByteArray TrustedCertificate;
};

class TSyncSetupActions {
public:
    virtual ~TSyncSetupActions() = default;

    // The stored account; an empty one (with the category 同期) when none is stored.
    virtual TSyncSetup StoredSetup() = 0;
    // Stores the account; a failure is thrown and nothing is stored.
    virtual void StoreSetup(const TSyncSetup& setup) = 0;

    // The calls below return at once and answer later, exactly once, on the window's
    // thread; an answer that comes after the window closed is ignored by the window.

    // Finds the server's calendars: well-known address, principal, calendar home.
    virtual void CheckConnection(const TSyncLogin& login, std::function<void(const TSyncCheckResult&)> done) = 0;
    // Makes a calendar named name in homeSet; gives its address (Failure None) or why not.
    virtual void MakeCalendar(const TSyncLogin& login, const QUrl& homeSet, const QString& name,
                              std::function<void(const TSyncCheckResult&, const QUrl& calendar)> done) = 0;
    // The password in the keyring, as TPasswordStore answers. Where no keyring answers,
    // SavePassword keeps the password in the session's memory (TSessionPasswords) and still
    // answers NoKeyring, and ReadPassword answers NoKeyring with the password kept for this
    // session, if any.
    virtual void ReadPassword(const QString& user, const QUrl& server, TPasswordStore::TDone done) = 0;
    virtual void SavePassword(const QString& user, const QUrl& server, const QString& password,
                              TPasswordStore::TDone done) = 0;
};
