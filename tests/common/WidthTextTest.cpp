// Number fields read full-width digits, signs and blanks as their ASCII forms before
// the whole-number rule, which itself stays as it is.
#include "common/UWholeNumber.h"
#include "common/UWidthText.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

struct TCase {
    const char16_t* text;
    const char16_t* narrow;
    std::optional<int> value;
};

class FieldNumber : public ::testing::TestWithParam<TCase> { };

TEST_P(FieldNumber, NarrowsThenReadsByTheWholeNumberRule)
{
    const TCase c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(NarrowDigits(text), QString::fromUtf16(c.narrow));
    EXPECT_EQ(TryFieldToInt(text), c.value);
    if (c.value) {
        EXPECT_EQ(FieldToInt(text), *c.value);
    } else {
        try {
            FieldToInt(text);
            ADD_FAILURE() << "no failure for " << text.toStdString();
        } catch (const EConvertError& e) {
            // The message quotes what the user typed, not its narrowed form.
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("'%1' は整数ではありません").arg(text));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldNumber,
    ::testing::Values(TCase{u"１９９５", u"1995", 1995}, TCase{u"０１２３４５６７８９", u"0123456789", 123456789},
                      TCase{u"19９5", u"1995", 1995}, TCase{u"＋５", u"+5", 5}, TCase{u"－５", u"-5", -5},
                      TCase{u"\u22125", u"-5", -5}, TCase{u"\u3000\u3000１２", u"  12", 12},
                      TCase{u"\u3000 -3", u"  -3", -3}, TCase{u"2024", u"2024", 2024},
                      // The rule's limits and refusals hold for the narrowed text as for typed ASCII.
                      TCase{u"２１４７４８３６４８", u"2147483648", std::nullopt},
                      TCase{u"１２\u3000", u"12 ", std::nullopt}, TCase{u"１\u3000２", u"1 2", std::nullopt},
                      TCase{u"＋－１", u"+-1", std::nullopt}, TCase{u"\u3000", u" ", std::nullopt},
                      TCase{u"", u"", std::nullopt},
                      // Only digits, signs and the ideographic space narrow: other full-width forms stay.
                      TCase{u"１２ａ", u"12ａ", std::nullopt}, TCase{u"＄７Ｅ８", u"＄7Ｅ8", std::nullopt},
                      TCase{u"１，０００", u"1，000", std::nullopt}, TCase{u"$7E8", u"$7E8", 2024}));

} // namespace
