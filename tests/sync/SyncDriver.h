#pragma once
// What the sync scenarios need around one sync: running the engine to its end, both sides
// read in one form to compare, and another client that writes to the server directly. The
// scenarios run against the in-memory server here and can run against a real one by giving
// another TOtherClient.
#include "caldav/UDavServer.h"
#include "storage/MSync.h"
#include "sync/USyncEngine.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Another device writing to the same collection.
class TOtherClient {
public:
    virtual ~TOtherClient() = default;
    // Every item of the collection, href to text.
    virtual QMap<QString, QByteArray> Items() = 0;
    virtual void Store(const QString& href, const QByteArray& body) = 0;
    virtual void Erase(const QString& href) = 0;
};

// One sync run to its end on the event loop; fails the test when it does not end.
// journalGroup: the finished writes per commit of their journal rows.
TSyncOutcome RunSync(TCalendarServer& server, const TSyncAccount& account, bool confirmed = false,
                     int journalGroup = 1);

// Each side as sorted lines "date title / detail / category / rule / kind / notice", one
// per event: equal lists, equal sides, and a duplicate shows twice.
QStringList LocalSide();
QStringList ServerSide(TOtherClient& other, const QString& defaultCategory = QStringLiteral("同期"));

// An item as a phone writes a yearly all-day event: no category, no Marlune properties.
QByteArray PhoneItem(const QString& uid, int date, const QString& title, const QByteArray& extra = {});
// The item with its SUMMARY replaced.
QByteArray WithTitle(QByteArray body, const QString& title);
// The href of the server item whose SUMMARY is title; empty when none.
QString HrefOfTitle(TOtherClient& other, const QString& title);
// Stores an event through the record classes; gives its id.
int AddSyncEvent(int date, const QString& title, int categoryId, TNonLeapYearProc rule = TNonLeapYearProc::Skip,
                 int noticeDays = 0);
void RenameEvent(int id, const QString& title);
