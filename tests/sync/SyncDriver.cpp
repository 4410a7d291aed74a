/*
 * Test helpers around one sync: RunSync drives a TSyncEngine on a local event loop until its
 * Finished signal, LocalSide and ServerSide put both sides into the same sorted line form through
 * Line, and the rest build or edit raw calendar items and local events. ServerSide and HrefOfTitle
 * keep only the items ReadCalDavItem reads as events, so items of other kinds never enter a
 * comparison or a lookup.
 */
#include "sync/SyncDriver.h"

#include "formats/UCalDavEvent.h"
#include "storage/MOccasion.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

TSyncOutcome RunSync(TCalendarServer& server, const TSyncAccount& account, bool confirmed, int journalGroup)
{
    TSyncEngine engine(server, account);
    // A few items per request, so that a sync makes several requests in flight.
    engine.SetFetchBatch(2);
    engine.SetParallelRequests(3);
    engine.SetJournalGroup(journalGroup);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&engine, &TSyncEngine::Finished, [&] {
        finished = true;
        loop.quit();
    });
    engine.Start(confirmed);
    // Finished can already have fired inside Start, so the loop runs only when it has not. The
    // 20-second ceiling makes a sync that never finishes fail the check below instead of hanging
    // the test.
    if (!finished) {
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(finished) << "the sync did not end";
    return engine.Outcome();
}

namespace {

QString Line(const TCalDavFields& f)
{
    // The multi-argument arg fills %2 to %4 in one pass, so text inside a title is never taken as
    // a placeholder. Date and title are split by a space and the other fields by " / ".
    return QStringLiteral("%1 %2 / %3 / %4 / %5 / %6 / %7")
        .arg(f.Date)
        .arg(f.Title, f.Content, f.Category)
        .arg(int(f.Rule))
        .arg(f.KindKey)
        .arg(f.NoticeDays);
}

} // namespace

QStringList LocalSide()
{
    QStringList lines;
    // Kinds are loaded once and looked up by event id; an event with no stored kind gets the map's
    // default value.
    const TOccasionKeys kinds = TOccasion::AllStoredKeys();
    for (const auto& event : TEvent::Search(TEventCondition{}))
        lines << Line(CalDavFieldsOf(*event, kinds.value(event->Id())));
    lines.sort();
    return lines;
}

QStringList ServerSide(TOtherClient& other, const QString& defaultCategory)
{
    QStringList lines;
    for (const QByteArray& body : other.Items()) {
        const TCalDavReading reading = ReadCalDavItem(body, defaultCategory);
        if (reading.Kind == TCalDavReading::EKind::Event) lines << Line(reading.Fields);
    }
    lines.sort();
    return lines;
}

QByteArray PhoneItem(const QString& uid, int date, const QString& title, const QByteArray& extra)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid.toUtf8() +
        "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:" + QByteArray::number(date) +
        "\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:" + title.toUtf8() + "\r\n" + extra + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

QByteArray WithTitle(QByteArray body, const QString& title)
{
    // Continuation lines are unfolded first, so a SUMMARY the server folded is replaced whole and
    // no tail of it is left behind.
    body.replace("\r\n ", "");
    static const QRegularExpression summary(QStringLiteral("SUMMARY:[^\r\n]*"));
    return QString::fromUtf8(body).replace(summary, QStringLiteral("SUMMARY:") + title).toUtf8();
}

QString HrefOfTitle(TOtherClient& other, const QString& title)
{
    const QMap<QString, QByteArray> items = other.Items();
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const TCalDavReading reading = ReadCalDavItem(it.value(), QStringLiteral("同期"));
        if (reading.Kind == TCalDavReading::EKind::Event && reading.Fields.Title == title) return it.key();
    }
    return {};
}

int AddSyncEvent(int date, const QString& title, int categoryId, TNonLeapYearProc rule, int noticeDays)
{
    TEvent event;
    event.SetDate(date);
    event.SetTitle(title);
    event.SetCategoryId(categoryId);
    event.SetNonLeapYearProc(rule);
    event.SetNoticeDays(noticeDays);
    event.Save();
    return event.Id();
}

void RenameEvent(int id, const QString& title)
{
    std::unique_ptr<TEvent> event = TEvent::FindById(id);
    event->SetTitle(title);
    event->Update();
}
