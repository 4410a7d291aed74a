// Arbitrary bytes through the reader of a CalDAV server's answers: the multistatus reader
// and the reader of an error body. Besides the sanitizers' findings, the target stops on
// a reading that holds more than the input could say, and on an ETag left with its quotes.
#include "caldav/UDavResponse.h"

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
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    if (const auto read = ReadMultiStatus(bytes, &error)) {
        // Every response is an element of its own, at least "<x:response/>" long.
        Require(read->Responses.size() <= size / 12 + 1, "more responses than the input holds");
        for (const TDavResponse& response : read->Responses) {
            Require(!response.ETag.startsWith(u"W/\"") &&
                        !(response.ETag.size() >= 2 && response.ETag.startsWith(u'"') && response.ETag.endsWith(u'"')),
                    "an ETag kept its quotes");
            Require(response.Status >= 0 && response.Status <= 999, "a status is no status code");
        }
    } else {
        Require(!error.isEmpty(), "a refusal without its reason");
    }
    const QStringList conditions = ReadDavErrorConditions(bytes);
    Require(conditions.size() <= qsizetype(size / 4 + 1), "more conditions than the input holds");
    return 0;
}
