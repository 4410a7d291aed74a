#include "caldav/UDavResponse.h"

#include <QXmlStreamReader>

namespace {

constexpr QStringView DavNs = u"DAV:";
constexpr QStringView CalDavNs = u"urn:ietf:params:xml:ns:caldav";

bool Is(const QXmlStreamReader& xml, QStringView ns, QStringView name)
{
    return xml.namespaceUri() == ns && xml.name() == name;
}

// Walks the document with QXmlStreamReader, which never builds a tree: every element the
// client does not ask for is skipped whole, so no input nests the reader deeper than the
// few levels of a multistatus.
class TMultiStatusReader {
public:
    explicit TMultiStatusReader(QByteArrayView bytes) : FXml(bytes.toByteArray()) { }

    std::optional<TDavMultiStatus> Read(QString* error)
    {
        TDavMultiStatus result;
        if (!NextStart()) return Fail(error, QStringLiteral("no root element"));
        if (!Is(FXml, DavNs, u"multistatus")) return Fail(error, QStringLiteral("the root is no DAV:multistatus"));
        while (NextChild()) {
            if (Is(FXml, DavNs, u"response")) {
                result.Responses.push_back(ReadResponse());
            } else if (Is(FXml, DavNs, u"sync-token")) {
                result.SyncToken = Text();
            } else {
                FXml.skipCurrentElement();
            }
        }
        // Whatever follows the root must still be well-formed.
        while (!FXml.atEnd() && !FXml.hasError()) Next();
        if (FXml.hasError()) return Fail(error, FXml.errorString());
        return result;
    }

private:
    std::optional<TDavMultiStatus> Fail(QString* error, const QString& why)
    {
        if (error) *error = FXml.hasError() ? FXml.errorString() : why;
        return std::nullopt;
    }

    // The next token; a DTD is refused, since no server needs one and its entities are a
    // way to make a small answer huge.
    QXmlStreamReader::TokenType Next()
    {
        const auto token = FXml.readNext();
        if (token == QXmlStreamReader::DTD) FXml.raiseError(QStringLiteral("a DTD in the answer"));
        return token;
    }

    // Moves to the first start element of the document.
    bool NextStart()
    {
        while (!FXml.atEnd() && !FXml.hasError())
            if (Next() == QXmlStreamReader::StartElement) return true;
        return false;
    }

    // Moves to the next child element of the current one; false at its end (or on an error).
    bool NextChild()
    {
        while (!FXml.atEnd() && !FXml.hasError()) {
            switch (Next()) {
            case QXmlStreamReader::StartElement: return true;
            case QXmlStreamReader::EndElement: return false;
            default: break;
            }
        }
        return false;
    }

    // The text of the current element, the text of any child elements included.
    QString Text()
    {
        const QString text = FXml.readElementText(QXmlStreamReader::IncludeChildElements);
        return text.trimmed();
    }

    TDavResponse ReadResponse()
    {
        TDavResponse response;
        while (NextChild()) {
            if (Is(FXml, DavNs, u"href")) {
                // A response names one href; a second one (a server listing several for one
                // status) is read as the first.
                const QString href = Text();
                if (response.Href.isEmpty()) response.Href = href;
            } else if (Is(FXml, DavNs, u"status")) {
                response.Status = StatusLineCode(Text());
            } else if (Is(FXml, DavNs, u"propstat")) {
                ReadPropStat(response);
            } else {
                FXml.skipCurrentElement();
            }
        }
        return response;
    }

    // A propstat's properties count only when its status is a success; the status may
    // stand before or after the properties, so they are read into a copy first.
    void ReadPropStat(TDavResponse& response)
    {
        TDavResponse found;
        int status = 0;
        while (NextChild()) {
            if (Is(FXml, DavNs, u"status")) {
                status = StatusLineCode(Text());
            } else if (Is(FXml, DavNs, u"prop")) {
                ReadProp(found);
            } else {
                FXml.skipCurrentElement();
            }
        }
        if (status < 200 || status > 299) return;
        if (found.HasETag) {
            response.HasETag = true;
            response.ETag = found.ETag;
        }
        if (found.HasCalendarData) {
            response.HasCalendarData = true;
            response.CalendarData = found.CalendarData;
        }
        if (!found.DisplayName.isEmpty()) response.DisplayName = found.DisplayName;
        response.IsCollection |= found.IsCollection;
        response.IsCalendar |= found.IsCalendar;
        if (found.HasComponentSet) {
            response.HasComponentSet = true;
            response.Components = found.Components;
        }
        if (!found.CurrentUserPrincipal.isEmpty()) response.CurrentUserPrincipal = found.CurrentUserPrincipal;
        if (!found.CalendarHomeSet.isEmpty()) response.CalendarHomeSet = found.CalendarHomeSet;
        if (!found.SyncToken.isEmpty()) response.SyncToken = found.SyncToken;
    }

    void ReadProp(TDavResponse& out)
    {
        while (NextChild()) {
            if (Is(FXml, DavNs, u"getetag")) {
                out.HasETag = true;
                out.ETag = NormalizeETag(Text());
            } else if (Is(FXml, CalDavNs, u"calendar-data")) {
                out.HasCalendarData = true;
                out.CalendarData = Text().toUtf8();
            } else if (Is(FXml, DavNs, u"displayname")) {
                out.DisplayName = Text();
            } else if (Is(FXml, DavNs, u"sync-token")) {
                out.SyncToken = Text();
            } else if (Is(FXml, DavNs, u"resourcetype")) {
                while (NextChild()) {
                    if (Is(FXml, DavNs, u"collection")) out.IsCollection = true;
                    if (Is(FXml, CalDavNs, u"calendar")) out.IsCalendar = true;
                    FXml.skipCurrentElement();
                }
            } else if (Is(FXml, CalDavNs, u"supported-calendar-component-set")) {
                out.HasComponentSet = true;
                while (NextChild()) {
                    if (Is(FXml, CalDavNs, u"comp"))
                        out.Components.append(FXml.attributes().value(QStringLiteral("name")).toString().toUpper());
                    FXml.skipCurrentElement();
                }
            } else if (Is(FXml, DavNs, u"current-user-principal")) {
                const QStringList hrefs = Hrefs();
                if (!hrefs.isEmpty()) out.CurrentUserPrincipal = hrefs.first();
            } else if (Is(FXml, CalDavNs, u"calendar-home-set")) {
                out.CalendarHomeSet = Hrefs();
            } else {
                FXml.skipCurrentElement();
            }
        }
    }

    // The DAV:href children of the current element.
    QStringList Hrefs()
    {
        QStringList hrefs;
        while (NextChild()) {
            if (Is(FXml, DavNs, u"href")) {
                const QString href = Text();
                if (!href.isEmpty()) hrefs.append(href);
            } else {
                FXml.skipCurrentElement();
            }
        }
        return hrefs;
    }

    QXmlStreamReader FXml;
};

} // namespace

std::optional<TDavMultiStatus> ReadMultiStatus(QByteArrayView xml, QString* error)
{
    return TMultiStatusReader(xml).Read(error);
}

QStringList ReadDavErrorConditions(QByteArrayView bytes)
{
    QXmlStreamReader xml(bytes.toByteArray());
    QStringList names;
    int depth = 0;
    bool inError = false;
    while (!xml.atEnd() && !xml.hasError()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD: return {};
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                if (!Is(xml, DavNs, u"error")) return {};
                inError = true;
            } else if (depth == 2 && inError) {
                names.append(xml.name().toString());
            }
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
    if (xml.hasError()) return {};
    return names;
}

QString NormalizeETag(QStringView tag)
{
    tag = tag.trimmed();
    if (tag.startsWith(u"W/")) tag = tag.sliced(2);
    if (tag.size() >= 2 && tag.front() == u'"' && tag.back() == u'"') tag = tag.sliced(1, tag.size() - 2);
    return tag.toString();
}

int StatusLineCode(QStringView line)
{
    // "HTTP/1.1 404 Not Found": the three digits after the first blank.
    const qsizetype blank = line.indexOf(u' ');
    if (blank < 0) return 0;
    const QStringView rest = line.sliced(blank + 1).trimmed();
    if (rest.size() < 3) return 0;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (!rest[i].isDigit() || rest[i].unicode() > '9') return 0;
        code = code * 10 + (rest[i].unicode() - '0');
    }
    if (rest.size() > 3 && rest[3] != u' ') return 0;
    return code;
}
