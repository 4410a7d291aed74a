#pragma once
// A Radicale CalDAV server of the test's own on 127.0.0.1: a temporary folder with its
// configuration, its storage and a plain-text password file of one user, a free port, and
// the server process, stopped by its process id when the fixture goes. With TLS it serves
// a self-signed certificate made for it by openssl. Qt Core and Qt Network only, so that
// the benchmarks use it too.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class TRadicaleServer {
public:
    struct TOptions {
        bool Tls = false;
    };

    TRadicaleServer() : TRadicaleServer(TOptions{}) { }
    explicit TRadicaleServer(TOptions options);
    ~TRadicaleServer();
    TRadicaleServer(const TRadicaleServer&) = delete;
    TRadicaleServer& operator=(const TRadicaleServer&) = delete;

    // Writes the folder and starts the server; true once it answers. error says why not.
    bool Start(QString* error = nullptr);
    // Terminates the process by its id, waits, and kills it if it does not end.
    void Stop();
    bool IsRunning() const;

    // http(s)://127.0.0.1:PORT/
    QUrl BaseUrl() const;
    QString User() const { return QStringLiteral("anna"); }
    QString Password() const { return QStringLiteral("Geheim-9"); }
    // The user's principal, which is also the home of the user's calendars.
    QUrl UserUrl() const;
    // The address of the user's calendar name (ending in a slash).
    QUrl CalendarUrl(const QString& name) const;
    // Makes the user's calendar name for events (as MKCALENDAR would) in the storage
    // folder; displayName empty: none; components: what it holds, comma-separated. Gives
    // its address.
    QUrl MakeCalendar(const QString& name, const QString& displayName = {},
                      const QString& components = QStringLiteral("VEVENT"));
    // Puts an item into the calendar name straight into the storage folder, as another
    // device's write would leave it.
    void WriteItem(const QString& calendar, const QString& fileName, const QByteArray& body);

    // Makes the self-signed certificate of 127.0.0.1 and its key in the folder (Start
    // does so with TLS); other servers of a test may serve it too.
    bool MakeCertificate(QString* error = nullptr);
    // The self-signed certificate's SHA-256 in hex (TLS only).
    QByteArray CertificateSha256() const { return FCertificateSha256; }
    QString CertificatePath() const;
    QString KeyPath() const;
    QString Folder() const { return FFolder.path(); }

private:
    bool WriteFolder(QString* error);
    bool WaitUntilAnswering(QString* error);

    TOptions FOptions;
    QTemporaryDir FFolder;
    std::unique_ptr<QProcess> FProcess;
    quint16 FPort = 0;
    QByteArray FCertificateSha256;
};
