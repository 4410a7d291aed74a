// Arbitrary bytes through the iCalendar reader of the import. Besides the sanitizers'
// findings, the target stops on any failure other than the reader's own refusal, and on
// a row whose 29 February rule, kind or notice days the dialog could not take.
#include "formats/UCsvImport.h"
#include "formats/UIcsImport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every input is a calendar, so that the reader gets past its first line.
    QByteArray bytes("BEGIN:VCALENDAR\r\n");
    bytes.append(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const TImportReading reading = ReadImportIcs(bytes);
        for (const TImportRecord& record : reading.Records) {
            Require(LeapRuleFromText(record.LeapRule).has_value(), "a row's 29 February rule is no rule");
            Require(OccasionKindFromText(record.Kind).has_value(), "a row's kind is no kind");
            Require(record.Notice == NoticeDaysText(NoticeNever) || ParseNoticeDays(record.Notice).has_value(),
                    "a row's notice days are none");
        }
        Require(reading.Records.size() <= size_t(bytes.count("BEGIN:")), "more rows than components");
    } catch (const EImportFileError&) {
        // A refused file: the reader's own message.
    }
    return 0;
}
