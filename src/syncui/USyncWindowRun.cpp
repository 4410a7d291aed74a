/*
 * Runs a sync from the main window and turns its outcome into status text and questions. Start
 * checks for a stored account with a calendar and probes the sync lock without waiting.
 * WithPassword then finds the password in the session's memory, the keyring or a prompt, and
 * RunEngine builds a client and an engine for it. EngineFinished reads the engine's outcome: it
 * can ask for confirmation or settle conflicts and start the same engine again, at most MaxRounds
 * times per run, or it stops through End, which clears FRunning and signals that the run is no
 * longer busy. Asynchronous steps run inside Safely, so a std::exception still ends the run with a
 * message.
 */
#include "syncui/USyncWindowRun.h"

#include "caldav/UDavClient.h"
#include "common/UDatePattern.h"
#include "common/UNoticeText.h"
#include "common/UOccasionKind.h"
#include "keyring/UPasswordStore.h"
#include "keyring/USessionPasswords.h"
#include "platform/UPlatform.h"
#include "storage/MSettings.h"
#include "storage/MSync.h"
#include "sync/USyncConflicts.h"
#include "sync/USyncEngine.h"
#include "sync/USyncLock.h"

#include <QDate>
#include <QTime>
#include <QTimer>

namespace {

// The 29 February rule as the event editor's choices name it.
QString LeapDayRuleText(TNonLeapYearProc rule)
{
    switch (rule) {
    case TNonLeapYearProc::Skip: return QStringLiteral("スキップする");
    case TNonLeapYearProc::Dispaly228: return QStringLiteral("2月28日に表示する");
    case TNonLeapYearProc::Display301: return QStringLiteral("3月1日に表示する");
    }
    // A rule value outside the three listed gives an empty text.
    return {};
}

// The titles of a list of events, at most a few of them, one per line.
QString TitleLines(const QStringList& titles)
{
    constexpr int Shown = 10;
    QStringList lines;
    // For example, 13 titles give ten bulleted lines here and a final line for the remaining 3.
    for (int i = 0; i < std::min<int>(Shown, titles.size()); ++i) lines << QStringLiteral("　・%1").arg(titles[i]);
    if (titles.size() > Shown) lines << QStringLiteral("　ほか %1 件").arg(titles.size() - Shown);
    return lines.join(u'\n');
}

// The caption of the password prompt in AskPassword.
const QString PasswordCaption = QStringLiteral("同期のパスワード");

} // namespace

TSyncConflictSide ConflictSideOf(const TCalDavFields& fields)
{
    TSyncConflictSide side;
    // Date is packed as yyyymmdd: 20240229 gives year 2024, month 2, day 29.
    const int year = fields.Date / 10000;
    const int month = fields.Date / 100 % 100;
    const int day = fields.Date % 100;
    const QDate date(year, month, day);
    // A packed date that is not a real day, such as 20230229, is still shown, as zero-padded
    // "2023-02-29", instead of being hidden.
    side.Date = date.isValid() ? FormatDatePattern(TSettings::ShownEventDateFormat(), date)
                               : QStringLiteral("%1-%2-%3")
                                     .arg(year, 4, 10, QChar(u'0'))
                                     .arg(month, 2, 10, QChar(u'0'))
                                     .arg(day, 2, 10, QChar(u'0'));
    side.Title = fields.Title;
    side.Detail = fields.Content;
    side.Category = fields.Category;
    // The rule means something only for a 29 February date.
    if (month == 2 && day == 29) side.LeapDayRule = LeapDayRuleText(fields.Rule);
    side.Kind = OccasionKindName(OccasionKindOfKey(fields.KindKey));
    side.Notice = NoticeDaysText(fields.NoticeDays);
    return side;
}

TSyncConflictView ConflictViewOf(const TSyncConflictSides& conflict)
{
    TSyncConflictView view;
    if (conflict.LocalExists)
        view.Local = ConflictSideOf(conflict.Local);
    else
        view.Local.Title = QStringLiteral("（この端末では削除されています）");
    // The server side is always filled from its fields.
    view.Server = ConflictSideOf(conflict.Server);
    return view;
}

QString ConfirmationText(const TSyncOutcome& outcome)
{
    QStringList lines;
    if (outcome.AfterRestore)
        lines << QStringLiteral(
            "バックアップから復元したあとの最初の同期です。この内容で同期してよいか確かめてください。");
    if (outcome.OverDeletionLimit) lines << QStringLiteral("この同期では多くの予定が削除されます。");
    // Each list is paired with its heading; every part adds a blank line and a count, plus up to
    // ten titles when the count is not zero.
    const struct {
        const QStringList& titles;
        const char* what;
    } parts[] = {
        {outcome.WouldSend, "サーバーへ送る予定"},
        {outcome.WouldDeleteLocal, "この端末から削除する予定"},
        {outcome.WouldDeleteOnServer, "サーバーから削除する予定"},
    };
    for (const auto& part : parts) {
        lines << QString();
        lines << QStringLiteral("%1: %2 件").arg(QString::fromUtf8(part.what)).arg(part.titles.size());
        if (!part.titles.isEmpty()) lines << TitleLines(part.titles);
    }
    lines << QString() << QStringLiteral("このまま同期しますか？\n「いいえ」なら何も送らず、何も削除しません。");
    return lines.join(u'\n');
}

TSyncWindowRun::TSyncWindowRun(TPlatform& platform, QNetworkAccessManager& network, TPasswordStore& keyring,
                               TSessionPasswords& session, QObject* parent)
    : QObject(parent), FPlatform(platform), FNetwork(network), FKeyring(keyring), FSession(session)
{
}

TSyncWindowRun::~TSyncWindowRun()
{
    // The engine goes before the client it talks through.
    FEngine.reset();
    FClient.reset();
}

void TSyncWindowRun::Stop()
{
    // Destroying the engine and client ends the running sync; the status is set only if a run was
    // on, so stopping when idle emits nothing.
    FEngine.reset();
    FClient.reset();
    if (FRunning) End(QStringLiteral("同期を中断しました。"));
}

void TSyncWindowRun::Start(ETrigger trigger)
{
    // A second start during a run is ignored; the timer and the command cannot overlap.
    if (FRunning) return;
    const std::optional<TSyncAccount> account = TSync::LoadAccount();
    if (!account || account->CalendarUrl.isEmpty()) {
        // Only the user's own command reports a missing setup; other triggers stay silent.
        if (trigger == ETrigger::Command)
            Q_EMIT StatusChanged(
                QStringLiteral("同期の設定がありません。「ファイル」の「同期の設定」で設定してください。"));
        return;
    }
    // marlune-sync may hold the data file: the window does not wait for it.
    {
        TSyncLock probe(DbConnection()->Param(QStringLiteral("DataBase")));
        // TryLock(0) does not wait. The probe exists only in this block, and the engine's own
        // locking is set to no wait in RunEngine.
        if (!probe.TryLock(0)) {
            Q_EMIT StatusChanged(QStringLiteral(
                "ほかの同期 (marlune-sync) が実行中のため、同期しませんでした。次の同期の時刻に試します。"));
            return;
        }
    }
    FRunning = true;
    // Rounds and asked conflicts are per run, so each new run may offer every conflict again.
    FRounds = 0;
    FAsked.clear();
    FCategory = account->Category;
    // The same key serves the session memory here, in WithPassword and in the Forget after a
    // refused password.
    FPasswordKey = KeyringKey(account->User, QUrl(account->ServerUrl));
    Q_EMIT BusyChanged(true);
    Q_EMIT StatusChanged(QStringLiteral("同期中…"));
    WithPassword(*account, trigger,
                 [this, account = *account](const QString& password) { RunEngine(account, password); });
}

void TSyncWindowRun::Safely(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& failure) {
        // End only when still running, so a failure after Stop or End does not end the run twice.
        if (FRunning) End(QStringLiteral("同期できませんでした。%1").arg(FailureText(failure)));
    }
}

void TSyncWindowRun::WithPassword(const TSyncAccount& account, ETrigger trigger,
                                  std::function<void(const QString&)> run)
{
    // A password kept this session skips both the keyring and the prompt.
    if (const std::optional<QString> kept = FSession.Find(FPasswordKey)) {
        run(*kept);
        return;
    }
    FKeyring.Read(account.User, QUrl(account.ServerUrl),
                  [this, account, trigger, run = std::move(run)](const TKeyringResult& result) {
                      // Safely because this runs in the keyring's callback, outside Start's call.
                      Safely([&] {
                          switch (result.Status) {
                          case EKeyringStatus::Done: run(result.Password); return;
                          case EKeyringStatus::Failed:
                              End(QStringLiteral("同期できませんでした。%1").arg(result.Message));
                              return;
                          case EKeyringStatus::NotFound:
                          // Both statuses fall through to the prompt, with the keyring's message
                          // as the reason shown above it.
                          case EKeyringStatus::NoKeyring: break;
                          }
                          // Asked once per session: a declined prompt is asked again only
                          // by the user's own command, not by the start or the timer.
                          if (FPasswordDeclined && trigger != ETrigger::Command) {
                              End(QStringLiteral("パスワードが入力されていないため、同期しませんでした。"));
                              return;
                          }
                          const std::optional<QString> password = AskPassword(account, result.Message);
                          if (!password) {
                              FPasswordDeclined = true;
                              End(QStringLiteral("パスワードが入力されていないため、同期しませんでした。"));
                              return;
                          }
                          // An accepted prompt lifts the decline, so later timer runs may ask
                          // again after a refusal from the server.
                          FPasswordDeclined = false;
                          // Kept in memory so that later runs this session skip the keyring.
                          FSession.Remember(FPasswordKey, *password);
                          run(*password);
                      });
                  });
}

std::optional<QString> TSyncWindowRun::AskPassword(const TSyncAccount& account, const QString& why)
{
    QString prompt = QStringLiteral("%1 のパスワード (%2)").arg(account.User, QUrl(account.ServerUrl).host());
    if (!why.isEmpty()) prompt = why + u'\n' + prompt;
    QString password;
    // A cancelled prompt and an empty password are both taken as a decline.
    if (!FPlatform.InputPassword(PasswordCaption, prompt, password) || password.isEmpty()) return std::nullopt;
    return password;
}

void TSyncWindowRun::RunEngine(const TSyncAccount& account, const QString& password)
{
    // The old engine goes before the client it talks through is replaced.
    FEngine.reset();
    TDavAccount dav;
    dav.CalendarUrl = QUrl(account.CalendarUrl);
    dav.ServerUrl = QUrl(account.ServerUrl);
    dav.User = account.User;
    dav.Password = password;
    dav.TrustedCertificate = account.TrustedCertificate;
    FClient = std::make_unique<TDavClient>(FNetwork, dav);
    FEngine = std::make_unique<TSyncEngine>(*FClient, account);
    FEngine->SetJournalGroup(JournalGroup);
    // The sync does not wait for a lock held elsewhere.
    FEngine->SetLockWait(0);
    // The outcome is handled from the event loop, once the engine has left its call.
    connect(FEngine.get(), &TSyncEngine::Finished, this, [this](const TSyncOutcome& outcome) {
        // Queued with a zero-time single shot, so restarting or resetting the engine never happens
        // inside its own Finished signal.
        QTimer::singleShot(0, this, [this, outcome] { Safely([&] { EngineFinished(outcome); }); });
    });
    FEngine->Start();
}

void TSyncWindowRun::EngineFinished(const TSyncOutcome& outcome)
{
    // A failed sync may still have stored a batch of the server's changes.
    Q_EMIT EventsChanged();
    switch (outcome.Result) {
    case TSyncOutcome::EResult::Agreed:
        End(QStringLiteral("同期しました (%1)").arg(QTime::currentTime().toString(QStringLiteral("H:mm"))));
        return;
    case TSyncOutcome::EResult::NeedsConfirmation:
        // FRounds counts the restarts in this run; once it reaches MaxRounds, the run ends as
        // declined even without asking.
        if (FRounds < MaxRounds && FPlatform.Confirm(ConfirmationText(outcome))) {
            ++FRounds;
            FEngine->Start(true);
            return;
        }
        End(QStringLiteral("同期を取りやめました。この端末とサーバーの予定はそのままです。"));
        return;
    case TSyncOutcome::EResult::ConflictsLeft:
        // A restart only when at least one conflict was decided; otherwise the same conflicts
        // would come back unchanged.
        if (FRounds < MaxRounds && ResolveConflicts() > 0) {
            ++FRounds;
            // The decisions just applied change local events, so the view refreshes before the
            // next round.
            Q_EMIT EventsChanged();
            FEngine->Start();
            return;
        }
        End(QStringLiteral("同期しました。両方で変更された予定が %1 件、選ばれるのを待っています。")
                .arg(outcome.ConflictsLeft));
        return;
    case TSyncOutcome::EResult::Failed:
        // A password refused by the server is asked again at the next sync.
        if (outcome.Failure == EDavFailure::Unauthorized) FSession.Forget(FPasswordKey);
        End(QStringLiteral("同期できませんでした。%1").arg(outcome.Message));
        return;
    }
}

int TSyncWindowRun::ResolveConflicts()
{
    // Without a conflict form nothing is decided and the conflicts stay marked.
    if (!FConflictForm) return 0;
    int decided = 0;
    for (const TSyncConflictSides& conflict : TSyncConflicts::List(FCategory)) {
        // Each conflict is offered once per run: one left undecided stays marked.
        if (FAsked.contains(conflict.Uid)) continue;
        // Recorded before asking, so a conflict closed undecided is not offered again in later
        // rounds of this run.
        FAsked.insert(conflict.Uid);
        switch (TfrmSyncConflict::Ask(*FConflictForm, ConflictViewOf(conflict))) {
        case ESyncConflictChoice::Undecided: continue;
        case ESyncConflictChoice::KeepLocal: TSyncConflicts::KeepLocal(conflict.Uid); break;
        case ESyncConflictChoice::KeepServer: TSyncConflicts::KeepServer(conflict.Uid, FCategory); break;
        case ESyncConflictChoice::KeepBoth: TSyncConflicts::KeepBoth(conflict.Uid, FCategory); break;
        }
        // Only KeepLocal, KeepServer and KeepBoth reach here; Undecided skips this count.
        ++decided;
    }
    return decided;
}

void TSyncWindowRun::End(const QString& status)
{
    // FRunning is cleared before the signals, so a handler that reacts to them can start a new
    // run.
    FRunning = false;
    Q_EMIT BusyChanged(false);
    Q_EMIT StatusChanged(status);
}
