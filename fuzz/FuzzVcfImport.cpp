// Arbitrary bytes through the vCard reader of the import. Besides the sanitizers'
// findings, the target stops on any failure other than the reader's own refusal, and on
// a row without one of the reader's kinds.
#include "formats/UCsvImport.h"
#include "formats/UVcfImport.h"

#include <algorithm>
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
    // Every input is a card, so that the reader gets past its first line.
    QByteArray bytes("BEGIN:VCARD\r\n");
    bytes.append(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const TImportReading reading = ReadImportVcf(bytes);
        for (const TImportRecord& record : reading.Records) {
            static const QString kinds[] = {QStringLiteral("誕生日"), QStringLiteral("結婚記念日"),
                                            QStringLiteral("命日"), QStringLiteral("その他")};
            Require(std::find(std::begin(kinds), std::end(kinds), record.Kind) != std::end(kinds), "no kind");
            Require(LeapRuleFromText(record.LeapRule).has_value(), "a row's 29 February rule is no rule");
        }
    } catch (const EImportFileError&) {
        // A refused file: the reader's own message.
    }
    return 0;
}
