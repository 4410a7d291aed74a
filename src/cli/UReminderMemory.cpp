/*
 * Records, per event id and occurrence day, whether a reminder was already shown ahead and whether
 * it was shown on its day. The records live in a QHash keyed by "id day". Load reads the
 * header-led text file, and any fault in it yields an empty memory plus a warning. ToShow uses the
 * records to choose which due and missed occurrences to show. MarkShown records each one shown,
 * and Save writes back only entries still inside the catch-up window. A run calls Load, then
 * ToShow, then MarkShown for each occurrence shown, then Save.
 */
#include "cli/UReminderMemory.h"

#include "cli/UUpcomingOptions.h"
#include "common/UDataFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Must be the first line exactly; any other first line makes Load treat the file as being in the
// wrong form.
const QByteArray Header = "# marlune shown reminders 1";

QDate ParseDay(const QByteArray& text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }

} // namespace

QString TReminderMemory::Key(int eventId, const QDate& day)
{
    // Event 12 gives "12 " followed by the ISO day. Save recovers the day as the section after the
    // first space.
    return QString::number(eventId) + u' ' + day.toString(Qt::ISODate);
}

TReminderMemory::TShown TReminderMemory::Shown(int eventId, const QDate& day) const
{
    return FShown.value(Key(eventId, day));
}

TReminderMemory TReminderMemory::Load(const QString& path, QTextStream& warnings)
{
    TReminderMemory memory;
    QFile file(path);
    if (!file.exists()) return memory;
    // Writes one warning line and returns a fresh empty memory, dropping any entries already read
    // from earlier lines.
    const auto corrupt = [&](const QString& reason) {
        warnings << QStringLiteral("marlune-upcoming: 警告: 通知済みの記録 %1 を読めません (%2)。"
                                   "通知がもう一度表示されることがあります\n")
                        .arg(path, reason);
        return TReminderMemory();
    };
    if (!file.open(QIODevice::ReadOnly)) return corrupt(file.errorString());
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (file.error() != QFileDevice::NoError) return corrupt(file.errorString());
    // An existing but empty file has an empty first line, so it too is reported as the wrong form.
    if (lines.value(0) != Header) return corrupt(QStringLiteral("形式が違います"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Skips blank lines, including the empty piece that split leaves after the final newline.
        if (lines[i].isEmpty()) continue;
        // "<event id> <day> <a|d|ad>": shown ahead, on its day, or both.
        const QList<QByteArray> fields = lines[i].split(' ');
        bool isNumber = false;
        const int id = fields.value(0).toInt(&isNumber);
        const QDate day = ParseDay(fields.value(1));
        const QByteArray marks = fields.value(2);
        if (fields.size() != 3 || !isNumber || !day.isValid() || (marks != "a" && marks != "d" && marks != "ad"))
            return corrupt(QStringLiteral("%1 行目の形式が違います").arg(i + 1));
        // A repeated key overwrites the earlier line's marks.
        memory.FShown.insert(Key(id, day), {marks.contains('a'), marks.contains('d')});
    }
    return memory;
}

std::vector<size_t> TReminderMemory::ToShow(const TEventOccurrenceList& due, const TEventOccurrenceList& missed,
                                            const QDate& today) const
{
    std::vector<size_t> chosen;
    for (size_t i = 0; i < due.size(); ++i) {
        const TShown shown = Shown(due[i].Event->Id(), due[i].Day);
        // Chosen when never shown ahead, or when it falls today and so far was shown only ahead.
        // An occurrence shown ahead yesterday and falling today has Ahead true and OnDay false, so
        // it is shown again.
        if (!shown.Ahead || (due[i].Day == today && !shown.OnDay)) chosen.push_back(i);
    }
    for (size_t i = 0; i < missed.size(); ++i) {
        const TEventOccurrence& o = missed[i];
        // Only days before today and at most ReminderCatchUpDays back: with today T, day T-7 is
        // kept and T-8 is skipped.
        if (o.Day >= today || o.Day < today.addDays(-ReminderCatchUpDays)) continue;
        if (o.Event->NoticeDays() < 0) continue;
        // With 3 due occurrences, missed index 1 is returned as 4.
        if (!Shown(o.Event->Id(), o.Day).OnDay) chosen.push_back(due.size() + i);
    }
    return chosen;
}

void TReminderMemory::MarkShown(int eventId, const QDate& day, const QDate& today)
{
    // operator[] inserts an empty entry when the occurrence has none yet.
    TShown& shown = FShown[Key(eventId, day)];
    shown.Ahead = true;
    // A showing before the day sets only Ahead; a showing on the day or after it, as in catch-up,
    // sets both.
    if (day <= today) shown.OnDay = true;
}

void TReminderMemory::Save(const QString& path, const QDate& today) const
{
    const auto fail = [&path](const QString& reason) {
        return ECommandError(1,
                             QStringLiteral("通知済みの記録 %1 を書き込めません (%2)。"
                                            "次の通知で同じ記念日がもう一度表示されます")
                                 .arg(path, reason));
    };
    try {
        // A failure to make the folder, raised as std::exception, is rethrown as ECommandError
        // with its text.
        ForceDirectories(QFileInfo(path).path());
    } catch (const std::exception& e) {
        throw fail(QString::fromUtf8(e.what()));
    }
    QByteArray text = Header + '\n';
    for (auto it = FShown.cbegin(); it != FShown.cend(); ++it) {
        // An occurrence older than the days caught up is asked about no more.
        const QDate day = QDate::fromString(it.key().section(u' ', 1), Qt::ISODate);
        // Same cutoff as ToShow's missed window, so a dropped entry is one no later run asks
        // about. Due occurrences fall today or later and are always kept.
        if (day < today.addDays(-ReminderCatchUpDays)) continue;
        text += it.key().toLatin1() + ' ' + (it->Ahead ? "a" : "") + (it->OnDay ? "d" : "") + '\n';
    }
    QSaveFile file(path);
    // QSaveFile replaces the file only on commit, so a failed write leaves the previous file as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw fail(file.errorString());
}
