// The multistatus reader: what servers really send (any prefixes, CDATA, statuses per
// propstat and per response) and what it must refuse without reading half of it.
#include "caldav/UDavResponse.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The reader has to match elements by their namespace, whatever the prefix. The 404 propstat and
// the bare 404 response both have to reach it and stay apart from the 200 data.
TEST(DavResponseReader, ReadsItemsWhateverTheServersPrefixes)
{
    // No prefix for DAV:, "cal" for CalDAV, a weak ETag, CDATA with the calendar's text,
    // and a second propstat with 404 whose properties do not count.
    const QByteArray xml = R"(<?xml version="1.0"?>
<multistatus xmlns="DAV:" xmlns:cal="urn:ietf:params:xml:ns:caldav">
 <response>
  <href>/anna/cal/a%20b.ics</href>
  <propstat><prop><getetag>W/"e1"</getetag><cal:calendar-data><![CDATA[BEGIN:VCALENDAR
END:VCALENDAR]]></cal:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat>
  <propstat><prop><displayname>stale</displayname></prop><status>HTTP/1.1 404 Not Found</status></propstat>
 </response>
 <response><href>/anna/cal/gone.ics</href><status>HTTP/1.1 404 Not Found</status></response>
 <sync-token>http://radicale.org/ns/sync/42</sync-token>
</multistatus>)";
    QString error;
    // The result is tested as a bool and read through "->". On failure, the reason is written into
    // the QString whose address is passed.
    const auto read = ReadMultiStatus(xml, &error);
    ASSERT_TRUE(read) << error.toStdString();
    // Two responses are expected: one per <response>, including the one that carries only a
    // response-level status and no propstat.
    ASSERT_EQ(read->Responses.size(), 2u);
    const TDavResponse& item = read->Responses[0];
    EXPECT_EQ(item.Href, u"/anna/cal/a%20b.ics");
    EXPECT_TRUE(item.HasETag);
    // NormalizeETag's rules apply here, so W/"e1" becomes e1. HasETag is checked separately,
    // because an empty ETag and a missing one are different cases.
    EXPECT_EQ(item.ETag, u"e1");
    // The CDATA text is taken exactly as written, including the line break between its two lines.
    EXPECT_EQ(item.CalendarData, "BEGIN:VCALENDAR\nEND:VCALENDAR");
    // The displayname sits in the propstat whose status is 404, so it must not be stored.
    EXPECT_TRUE(item.DisplayName.isEmpty());
    // A <status> directly inside <response> is parsed as well and becomes the response's Status.
    EXPECT_EQ(read->Responses[1].Status, 404);
    EXPECT_FALSE(read->Responses[1].HasETag);
    // The sync-token is a child of multistatus, outside any response, and is kept on the whole
    // result.
    EXPECT_EQ(read->SyncToken, u"http://radicale.org/ns/sync/42");
}

TEST(DavResponseReader, ReadsCollectionsPrincipalAndHomeSet)
{
    // This is the same vocabulary under a "d:" prefix for DAV: and "c:" for CalDAV, with no
    // default namespace.
    const QByteArray xml = R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
 <d:response><d:href>/anna/</d:href><d:propstat><d:prop>
  <d:current-user-principal><d:href>/anna/</d:href></d:current-user-principal>
  <c:calendar-home-set><d:href>/home/anna/</d:href></c:calendar-home-set>
  <d:resourcetype><d:collection/><d:principal/></d:resourcetype>
 </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
 <d:response><d:href>/home/anna/cal/</d:href><d:propstat><d:prop>
  <d:resourcetype><d:collection/><c:calendar/></d:resourcetype><d:displayname>仕事</d:displayname>
  <c:supported-calendar-component-set><c:comp name="vevent"/><c:comp name="VTODO"/></c:supported-calendar-component-set>
 </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
</d:multistatus>)";
    const auto read = ReadMultiStatus(xml);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Responses.size(), 2u);
    EXPECT_EQ(read->Responses[0].CurrentUserPrincipal, u"/anna/");
    // The home set is a list of hrefs, even though this server sends just one.
    EXPECT_EQ(read->Responses[0].CalendarHomeSet, QStringList{u"/home/anna/"_qs});
    EXPECT_TRUE(read->Responses[0].IsCollection);
    // A resourcetype with collection and principal but no calendar gives IsCollection without
    // IsCalendar.
    EXPECT_FALSE(read->Responses[0].IsCalendar);
    EXPECT_TRUE(read->Responses[1].IsCalendar);
    EXPECT_EQ(read->Responses[1].DisplayName, u"仕事");
    // The comp names are upper-cased and kept in document order: "vevent" becomes "VEVENT", and
    // "VTODO" stays as it is.
    EXPECT_EQ(read->Responses[1].Components, (QStringList{u"VEVENT"_qs, u"VTODO"_qs}));
}

TEST(DavResponseReader, RefusesWhatIsNoMultistatus)
{
    // Each case must both fail and leave a non-empty error. So every refusal path, from an empty
    // body to a DTD, must explain itself.
    const struct {
        const char* name;
        QByteArray xml;
    } cases[] = {
        {"empty", ""},
        {"html", "<html><body>Welcome</body></html>"},
        {"text", "Internal error"},
        {"the DAV: root of another name", R"(<D:prop xmlns:D="DAV:"/>)"},
        {"multistatus outside DAV:", R"(<multistatus xmlns="urn:other"/>)"},
        {"cut short", R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>/a</D:href>)"},
        {"broken after the root", R"(<D:multistatus xmlns:D="DAV:"/><x>)"},
        {"undeclared prefix", R"(<D:multistatus><D:response/></D:multistatus>)"},
        {"a DTD with entities", R"(<!DOCTYPE m [<!ENTITY a "aaaaaaaa">]><D:multistatus xmlns:D="DAV:"/>)"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ReadMultiStatus(c.xml, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(DavResponseReader, ReadsTheConditionsOfAnErrorBody)
{
    // The local names of the children of DAV:error are returned without their prefix.
    EXPECT_EQ(ReadDavErrorConditions(R"(<?xml version="1.0"?><D:error xmlns:D="DAV:"><D:valid-sync-token/></D:error>)"),
              QStringList{u"valid-sync-token"_qs});
    // A body that is no DAV:error gives an empty list rather than an error.
    EXPECT_TRUE(ReadDavErrorConditions("<html>Forbidden</html>").isEmpty());
    // An error element that is never closed yields nothing, not the conditions read before the
    // cut.
    EXPECT_TRUE(ReadDavErrorConditions(R"(<D:error xmlns:D="DAV:"><D:valid-sync-token/>)").isEmpty());
}

TEST(DavResponseReader, NormalizesETagsAndStatusLines)
{
    const struct {
        const char* tag;
        const char* bare;
    } tags[] = {
        {R"("abc")", "abc"}, {R"(W/"abc")", "abc"}, {"abc", "abc"}, {R"( "a b" )", "a b"}, {R"(")", R"(")"}, {"", ""},
    };
    // Surrounding spaces are trimmed and a W/ prefix and one pair of quotes are dropped. A lone
    // quote is left as it is, and an empty tag stays empty.
    for (const auto& t : tags) EXPECT_EQ(NormalizeETag(QString::fromUtf8(t.tag)), QString::fromUtf8(t.bare)) << t.tag;

    const struct {
        const char* line;
        int code;
    } lines[] = {
        {"HTTP/1.1 200 OK", 200}, {"HTTP/1.1 404 Not Found", 404}, {"HTTP/1.1 507", 507},
        {"HTTP/1.1 2000 OK", 0},  {"HTTP/1.1 ２００ OK", 0},       {"garbage", 0},
    };
    // The code must be exactly three ASCII digits after the protocol, and a missing reason phrase
    // is allowed. So "2000", full-width digits and text with no code all give 0.
    for (const auto& l : lines) EXPECT_EQ(StatusLineCode(QString::fromUtf8(l.line)), l.code) << l.line;
}

// The fuzz target's seeds are answers the reader takes whole: a seed that no longer reads
// would start the fuzzing at the refusal of the root element.
TEST(DavResponseReader, ReadsTheSeedsOfItsFuzzTarget)
{
    // The seed directory's path is the string the MARLUNE_DAV_RESPONSE_SEEDS macro supplies when
    // the test is compiled.
    const QDir seeds(QStringLiteral(MARLUNE_DAV_RESPONSE_SEEDS));
    const QStringList names = seeds.entryList(QDir::Files);
    // An empty or missing directory would let the loop below pass without checking anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        QString error;
        const auto read = ReadMultiStatus(bytes, &error);
        // A seed passes when it is a multistatus with at least one response, or else an error body
        // with at least one condition.
        EXPECT_TRUE((read && !read->Responses.empty()) || !ReadDavErrorConditions(bytes).isEmpty())
            << name.toStdString() << ": " << error.toStdString();
    }
}

} // namespace
