#pragma once
// The reader of a WebDAV multistatus answer (207) and of a DAV:error body: the parts the
// calendar client asks for, read namespace-aware, whatever the server's prefixes. Any
// input gives either a reading or a refusal with its reason, never more.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One DAV:response: its href and the properties its successful propstats carry.
struct TDavResponse {
    QString Href;
    // The response's own status (a removed item in a sync report is 404); 0 when the
    // response has none and its propstats carry the statuses.
    int Status = 0;

    bool HasETag = false;
    QString ETag; // without W/ and quotes
    bool HasCalendarData = false;
    QByteArray CalendarData;
    QString DisplayName;
    bool IsCollection = false;
    bool IsCalendar = false;
    // The components the calendar holds (VEVENT, VTODO...), upper case.
    bool HasComponentSet = false;
    QStringList Components;
    QString CurrentUserPrincipal; // an href
    QStringList CalendarHomeSet;  // hrefs
    QString SyncToken;            // the collection's token as a property
};

struct TDavMultiStatus {
    std::vector<TDavResponse> Responses;
    QString SyncToken; // the report's token (sync-collection), empty when none
};

// Reads a multistatus document. Empty on anything that is not one: no XML, no
// DAV:multistatus root, a DTD, an element without its end; error says why.
std::optional<TDavMultiStatus> ReadMultiStatus(QByteArrayView xml, QString* error = nullptr);

// The names (local names of the DAV: namespace) of the preconditions a DAV:error body
// names, such as "valid-sync-token". Empty when the body is no such document.
QStringList ReadDavErrorConditions(QByteArrayView xml);

// An ETag as servers send it ("abc", W/"abc", abc) as the bare tag abc.
QString NormalizeETag(QStringView tag);

// The code of a status line ("HTTP/1.1 404 Not Found" gives 404); 0 when it has none.
int StatusLineCode(QStringView line);
