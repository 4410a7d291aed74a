/*
 * Runs a throwaway Radicale CalDAV server for tests. Start writes a config, a plain-text user file
 * and the storage tree into a temporary folder, and with TLS first has openssl make a self-signed
 * certificate. It then launches radicale, or python3 -m radicale when no executable is on PATH,
 * with all output appended to a log in that folder, and polls the port until it accepts
 * connections. The chosen port, the certificate digest and the process live in members shared by
 * the URL helpers and Stop. MakeCalendar and WriteItem write straight into the storage folder
 * without HTTP, so they work whether or not the server runs.
 */
#include "support/RadicaleServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// QSaveFile writes to a temporary file and renames it only on commit, so a failed or short write
// leaves nothing at path; error is filled only when non-null.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

// A port nobody listens on now: the system picks one for a listener that is closed at once.
quint16 FreePort()
{
    QTcpServer probe;
    // Returns 0 on failure, which Start treats as an error rather than handing radicale port 0.
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    // The probe closes when it goes out of scope at return, freeing the port; another process may
    // bind it before radicale does, which Start answers with a retry.
    return probe.serverPort();
}

QString ReadLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Only the last 4000 bytes are kept so an error message stays readable; a log that cannot be
    // opened gives an empty string.
    return QString::fromUtf8(file.readAll().right(4000));
}

} // namespace

TRadicaleServer::TRadicaleServer(TOptions options) : FOptions(options) { }

// Stopping in the destructor body ends the process before the members are destroyed, so the server
// is gone before the temporary folder holding its files is removed.
TRadicaleServer::~TRadicaleServer() { Stop(); }

// Only builds the path; the file exists only after MakeCertificate has run.
QString TRadicaleServer::CertificatePath() const { return FFolder.filePath(QStringLiteral("cert.pem")); }

QString TRadicaleServer::KeyPath() const { return FFolder.filePath(QStringLiteral("key.pem")); }

// Rewritten on every start attempt because the config embeds the port just chosen.
bool TRadicaleServer::WriteFolder(QString* error)
{
    // QTemporaryDir can fail to create its folder; every later path would then point nowhere.
    if (!FFolder.isValid()) {
        if (error) *error = QStringLiteral("no temporary folder");
        return false;
    }
    // mkpath makes the whole chain collections/collection-root/<user>, the layout the filesystem
    // storage reads and that MakeCalendar and WriteItem write into.
    if (!QDir(FFolder.path()).mkpath(QStringLiteral("collections/collection-root/") + User())) {
        if (error) *error = QStringLiteral("cannot make the storage folder");
        return false;
    }
    // One "user:password" line, matching htpasswd_encryption = plain below.
    if (!WriteFile(FFolder.filePath(QStringLiteral("users")), (User() + u':' + Password() + u'\n').toUtf8(), error))
        return false;
    QByteArray config = "[server]\nhosts = 127.0.0.1:" + QByteArray::number(FPort) + "\n";
    // The certificate and key paths are the files MakeCertificate wrote; they must exist before
    // radicale starts.
    if (FOptions.Tls) {
        config += "ssl = True\ncertificate = " + CertificatePath().toUtf8() + "\nkey = " + KeyPath().toUtf8() + "\n";
    }
    // owner_only rights limit the user to its own collections, and web type none turns off the web
    // interface.
    config += "[auth]\ntype = htpasswd\nhtpasswd_filename = " + FFolder.filePath(QStringLiteral("users")).toUtf8() +
        "\nhtpasswd_encryption = plain\n"
        // No pause after a refused password: the tests refuse one on purpose.
        "delay = 0\n"
        "[rights]\ntype = owner_only\n"
        "[storage]\nfilesystem_folder = " +
        FFolder.filePath(QStringLiteral("collections")).toUtf8() +
        "\n"
        "[web]\ntype = none\n"
        "[logging]\nlevel = warning\nmask_passwords = True\n";
    return WriteFile(FFolder.filePath(QStringLiteral("config")), config, error);
}

// Makes an unencrypted (-nodes) P-256 key and a certificate valid for two days, so radicale reads
// the key without a passphrase. The IP subjectAltName lets clients that check the host name accept
// 127.0.0.1.
bool TRadicaleServer::MakeCertificate(QString* error)
{
    QProcess openssl;
    // Merged channels make readAll below include openssl's error text.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), KeyPath(),
                   QStringLiteral("-out"), CertificatePath()});
    // A missing openssl binary, a 30-second timeout, a crash or a nonzero exit all count as
    // failure.
    if (!openssl.waitForFinished(30'000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        if (error) *error = QStringLiteral("openssl failed: ") + QString::fromUtf8(openssl.readAll());
        return false;
    }
    // Reading the file back confirms that openssl wrote a parseable certificate.
    const auto certificates = QSslCertificate::fromPath(CertificatePath());
    if (certificates.isEmpty()) {
        if (error) *error = QStringLiteral("openssl wrote no certificate");
        return false;
    }
    // Kept as hex for tests that pin the certificate; its being set also keeps Start from making a
    // new certificate on a later start.
    FCertificateSha256 = certificates.first().digest(QCryptographicHash::Sha256).toHex();
    return true;
}

bool TRadicaleServer::Start(QString* error)
{
    // Calling Start again while the server runs is a no-op success.
    if (IsRunning()) return true;
    // The certificate is made once per fixture; a Start after Stop reuses it.
    if (FOptions.Tls && FCertificateSha256.isEmpty() && !MakeCertificate(error)) return false;
    // Empty when radicale is not on PATH, which selects the python3 module launch below.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("radicale"));
    // A port taken between its choice and the server's start: another port.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FPort = FreePort();
        // A folder write error is not retried; only a server that fails to come up gets another
        // port.
        if (FPort == 0 || !WriteFolder(error)) return false;
        FProcess = std::make_unique<QProcess>();
        // Both streams are appended to one log, so output from earlier attempts survives for the
        // error text WaitUntilAnswering builds.
        FProcess->setStandardOutputFile(FFolder.filePath(QStringLiteral("radicale.log")), QIODevice::Append);
        FProcess->setStandardErrorFile(FFolder.filePath(QStringLiteral("radicale.log")), QIODevice::Append);
        const QStringList config{QStringLiteral("--config"), FFolder.filePath(QStringLiteral("config"))};
        if (program.isEmpty())
            FProcess->start(QStringLiteral("python3"),
                            QStringList{QStringLiteral("-m"), QStringLiteral("radicale")} + config);
        else
            FProcess->start(program, config);
        // A process that cannot be launched at all ends Start without a retry, since another port
        // would not help.
        if (!FProcess->waitForStarted(10'000)) {
            if (error) *error = QStringLiteral("radicale does not start: ") + FProcess->errorString();
            FProcess.reset();
            return false;
        }
        if (WaitUntilAnswering(error)) return true;
        // Stop resets FProcess so the next attempt starts clean; after three failures error holds
        // the last attempt's reason.
        Stop();
    }
    return false;
}

bool TRadicaleServer::WaitUntilAnswering(QString* error)
{
    // One 20-second budget covers all connection tries.
    const QDeadlineTimer deadline(20'000);
    while (!deadline.hasExpired()) {
        // waitForFinished(0) checks for an exit without blocking; a server that died, for example
        // on a port already taken, reports its log tail, and Start then tries another port.
        if (FProcess->state() == QProcess::NotRunning || FProcess->waitForFinished(0)) {
            if (error)
                *error = QStringLiteral("radicale ended: ") + ReadLog(FFolder.filePath(QStringLiteral("radicale.log")));
            return false;
        }
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, FPort);
        // A plain TCP connect proves the server listens without needing a TLS handshake, so the
        // same check serves both modes.
        if (socket.waitForConnected(200)) return true;
        QThread::msleep(50);
    }
    if (error) *error = QStringLiteral("radicale does not answer on port %1").arg(FPort);
    return false;
}

void TRadicaleServer::Stop()
{
    // A no-op without a process, so it is safe to call repeatedly and from the destructor.
    if (!FProcess) return;
    if (FProcess->state() != QProcess::NotRunning) {
        FProcess->terminate(); // SIGTERM to the process id
        // Five seconds of grace after the terminate signal, then a kill.
        if (!FProcess->waitForFinished(5'000)) {
            FProcess->kill();
            FProcess->waitForFinished(5'000);
        }
    }
    // Resetting makes IsRunning false and lets Start launch a new process.
    FProcess.reset();
}

bool TRadicaleServer::IsRunning() const { return FProcess && FProcess->state() == QProcess::Running; }

QUrl TRadicaleServer::BaseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(FOptions.Tls ? u"https" : u"http").arg(FPort));
}

QUrl TRadicaleServer::UserUrl() const { return BaseUrl().resolved(QUrl(User() + u'/')); }

QUrl TRadicaleServer::CalendarUrl(const QString& name) const { return UserUrl().resolved(QUrl(name + u'/')); }

QUrl TRadicaleServer::MakeCalendar(const QString& name, const QString& displayName, const QString& components)
{
    const QString folder = FFolder.filePath(QStringLiteral("collections/collection-root/") + User() + u'/' + name);
    QDir().mkpath(folder);
    // The tag VCALENDAR marks the folder as a calendar collection; components is a comma-separated
    // list such as VEVENT,VTODO.
    QByteArray props = R"({"C:supported-calendar-component-set": ")" + components.toUtf8() + R"(", "tag": "VCALENDAR")";
    if (!displayName.isEmpty()) {
        QByteArray escaped = displayName.toUtf8();
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        props += R"(, "D:displayname": ")" + escaped + '"';
    }
    props += "}";
    // Write failures go unreported here; the calendar URL is returned either way.
    WriteFile(folder + QStringLiteral("/.Radicale.props"), props, nullptr);
    return CalendarUrl(name);
}

void TRadicaleServer::WriteItem(const QString& calendar, const QString& fileName, const QByteArray& body)
{
    // Only the file is written, so the calendar's folder must already exist, typically from
    // MakeCalendar.
    WriteFile(
        FFolder.filePath(QStringLiteral("collections/collection-root/") + User() + u'/' + calendar + u'/' + fileName),
        body, nullptr);
}
