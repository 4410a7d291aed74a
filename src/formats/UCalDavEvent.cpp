/*
 * Turns a stored event into a CalDAV item and reads an item back into the same normalised fields,
 * so that both sides of a sync can be compared by hash. CalDavFieldsOf and ReadCalDavItem both
 * pass texts through AsWritten and the kind and notice through NormalKind and NormalNotice, so an
 * event and the item written from it give equal TCalDavFields and an equal CalDavContentHash.
 * ReadCalDavItem parses with libical and refuses anything but one all-day yearly VEVENT, then
 * takes the rule and kind from its X-MARLUNE properties.
 */
#include "formats/UCalDavEvent.h"

#include "common/UOccasionKind.h"
#include "formats/UIcsExport.h"
#include "formats/UIcsRules.h"

#include <QCryptographicHash>
#include <QDataStream>

#include <libical/ical.h>

#include <memory>

namespace {

// Frees the parsed root on every early return of ReadCalDavItem.
struct TComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponent = std::unique_ptr<icalcomponent, TComponentFree>;

// Notice days above this are cut down to it.
constexpr int MostNoticeDays = 365;

// A text as it comes back from an item: every line break a single LF, the control
// characters a TEXT value cannot hold left out (a tab stays), a lone surrogate U+FFFD.
QString AsWritten(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\r') {
            // CR LF collapses to one LF and a lone CR becomes LF too: "a\r\nb\rc" gives "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += u'\n';
        } else if (u >= 0x20 && u != 0x7F) {
            out += QChar(u);
        } else if (u == u'\n' || u == u'\t') {
            out += QChar(u);
        }
    }
    return QString::fromUtf8(out.toUtf8());
}

// Any negative value becomes -1 (reminds never): 400 gives 365, -5 gives -1.
int NormalNotice(int days) { return days < 0 ? -1 : std::min(days, MostNoticeDays); }

// Round-trips the trimmed key through the kind enum, so the key that comes back is one that
// OccasionKindKey writes.
QString NormalKind(const QString& key) { return OccasionKindKey(OccasionKindOfKey(key.trimmed())); }

QString Text(const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

// Compares the trimmed text case-insensitively with each rule's key; no match gives nullopt.
std::optional<TNonLeapYearProc> RuleOfKey(const QString& key)
{
    for (const TNonLeapYearProc proc :
         {TNonLeapYearProc::Skip, TNonLeapYearProc::Dispaly228, TNonLeapYearProc::Display301})
        if (key.trimmed().compare(QLatin1StringView(IcsLeapDayRuleKey(proc)), Qt::CaseInsensitive) == 0) return proc;
    return std::nullopt;
}

TCalDavReading Refused(TCalDavReading::EKind kind, const QString& reason)
{
    TCalDavReading reading;
    reading.Kind = kind;
    reading.Reason = reason;
    return reading;
}

// A root that is itself a VEVENT counts as one; otherwise only the root's direct VEVENT children
// are counted.
int CountEvents(icalcomponent* root)
{
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) return 1;
    int count = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
        ++count;
    return count;
}

} // namespace

TCalDavFields CalDavFieldsOf(const TEvent& event, const QString& storedKindKey)
{
    TCalDavFields fields;
    fields.Date = event.Date();
    fields.Title = AsWritten(event.Title());
    fields.Content = AsWritten(event.Content());
    fields.Category = AsWritten(event.CategoryName());
    fields.Rule = event.NonLeapYearProc();
    fields.KindKey = NormalKind(storedKindKey);
    fields.NoticeDays = NormalNotice(event.NoticeDays());
    return fields;
}

QByteArray CalDavContentHash(const TCalDavFields& fields)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The order and types written here make up the hash; changing either changes every hash
        // already stored, so no stored item would match.
        out << qint32(fields.Date) << fields.Title << fields.Content << fields.Category << qint32(fields.Rule)
            << fields.KindKey << qint32(fields.NoticeDays);
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray CalDavItemOf(const TEvent& event, const QString& uid, const QString& storedKindKey, const QDateTime& stamp)
{
    // An empty stored key is written as the key of Other.
    const QString kindKey = storedKindKey.isEmpty() ? OccasionKindKey(TOccasionKind::Other) : storedKindKey;
    return IcsCalendarOfEvent(event, uid, kindKey, stamp);
}

TCalDavReading ReadCalDavItem(const QByteArray& body, const QString& defaultCategory)
{
    using EKind = TCalDavReading::EKind;
    // libical reports a fault by a property it adds, never by ending the program.
    icalerror_set_errors_are_fatal(0);
    const TComponent root(icalparser_parse_string(body.constData()));
    // libical gives no root for text it cannot parse.
    if (!root) return Refused(EKind::Malformed, QStringLiteral("iCalendar として読めません"));
    const int events = CountEvents(root.get());
    if (events == 0) return Refused(EKind::NotYearly, QStringLiteral("予定ではありません"));
    // An event with changed occurrences cannot be kept whole as one event: left as it is.
    if (events > 1) return Refused(EKind::NotYearly, QStringLiteral("回ごとに変更された予定です"));
    // The one VEVENT: the root itself or its only child.
    icalcomponent* e = icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT
        ? root.get()
        : icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);

    TCalDavReading reading;
    reading.Uid = Text(icalcomponent_get_uid(e)).trimmed();
    if (reading.Uid.isEmpty()) return Refused(EKind::Malformed, QStringLiteral("UID がありません"));

    icalproperty* start = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
    // A missing DTSTART reads as the null time and is refused as malformed.
    const icaltimetype t = start ? icalproperty_get_dtstart(start) : icaltime_null_time();
    if (icaltime_is_null_time(t)) return Refused(EKind::Malformed, QStringLiteral("開始日がありません"));
    // A start with a time of day is not an all-day event.
    if (!t.is_date) return Refused(EKind::NotYearly, QStringLiteral("終日の予定ではありません"));
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return Refused(EKind::Malformed, QStringLiteral("開始日が日付ではありません"));

    // Only a rule that Marlune writes back whole: one yearly RRULE, every year, without an
    // end or left-out years.
    icalproperty* rrule = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY);
    if (!rrule || icalcomponent_get_next_property(e, ICAL_RRULE_PROPERTY) ||
        icalcomponent_get_first_property(e, ICAL_EXDATE_PROPERTY) ||
        icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY))
        return Refused(EKind::NotYearly, QStringLiteral("毎年の予定ではありません"));
    const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
    // An interval of 0 or 1 means every year; a count of 0 and a null until mean no end.
    if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval > 1 || rule.count > 0 ||
        !icaltime_is_null_time(rule.until))
        return Refused(EKind::NotYearly, QStringLiteral("毎年の予定ではありません"));
    // Gives nullopt unless the rule falls on the start's month and day each year; for 29 February
    // it also gives the rule for non-leap years.
    const std::optional<TNonLeapYearProc> proc = IcsYearlyRule(rule, date.month(), date.day());
    if (!proc) return Refused(EKind::NotYearly, QStringLiteral("毎年同じ日になりません"));

    std::optional<TNonLeapYearProc> written;
    QString kindKey;
    for (icalproperty* x = icalcomponent_get_first_property(e, ICAL_X_PROPERTY); x;
         x = icalcomponent_get_next_property(e, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(x);
        if (!name) continue;
        // Names match case-insensitively; when a property appears twice, the later one wins.
        if (qstricmp(name, "X-MARLUNE-KIND") == 0)
            kindKey = Text(icalproperty_get_x(x));
        else if (qstricmp(name, "X-MARLUNE-RULE") == 0)
            written = RuleOfKey(Text(icalproperty_get_x(x)));
    }

    TCalDavFields& fields = reading.Fields;
    // 29 February 2024 gives 20240229.
    fields.Date = date.year() * 10000 + date.month() * 100 + date.day();
    // On 29 February the RRULE form says the rule, whatever X-MARLUNE-RULE says: another
    // client may have changed the rule. On another day only X-MARLUNE-RULE keeps it.
    if (date.month() == 2 && date.day() == 29) {
        fields.Rule = *proc;
        // Set only when X-MARLUNE-RULE was present, named a known rule and differs from the
        // RRULE's.
        reading.RuleRewritten = written && *written != *proc;
    } else {
        // A missing or unknown X-MARLUNE-RULE gives Skip.
        fields.Rule = written.value_or(TNonLeapYearProc::Skip);
    }
    fields.Title = AsWritten(Text(icalcomponent_get_summary(e)));
    fields.Content = AsWritten(Text(icalcomponent_get_description(e)));
    icalproperty* categories = icalcomponent_get_first_property(e, ICAL_CATEGORIES_PROPERTY);
    const QString category =
        categories ? AsWritten(Text(icalproperty_get_categories(categories)).section(u',', 0, 0).trimmed()) : QString();
    fields.Category = category.isEmpty() ? defaultCategory : category;
    fields.KindKey = NormalKind(kindKey);
    // An item without an alarm that IcsAlarmNoticeDays reads gives -1.
    fields.NoticeDays = NormalNotice(IcsAlarmNoticeDays(e, date).value_or(-1));
    reading.Kind = EKind::Event;
    return reading;
}
