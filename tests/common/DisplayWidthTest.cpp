// Display width: how many terminal columns a text takes, and the padding that lines
// up a column.
#include "common/UDisplayWidth.h"

#include <gtest/gtest.h>

TEST(DisplayWidth, WideAndFullwidthCharactersTakeTwoColumnsMarksNone)
{
    const struct {
        const char16_t* text;
        int width;
    } cases[] = {
        {u"", 0},
        {u"abc 123", 7},
        {u"家族", 4},              // ideographs
        {u"ひらがなカタカナ", 16}, // kana
        {u"２０２５", 8},          // full-width digits
        {u"ﾊﾝｶｸ", 4},              // half-width kana are narrow
        {u"\x3000", 2},            // the ideographic space
        {u"2025-03-01(土)", 14},   // a day of the text output
        {u"\xe9\x3b1\x416", 3},    // Latin, Greek and Cyrillic letters
        {u"\x2026\x25cb", 2},      // ambiguous width counts one
        {u"\xac00\xd7a3", 4},      // Hangul syllables, first and last
        {u"\U0001F382", 2},        // an emoji outside the first plane
        {u"\U00020B9F", 2},        // an ideograph of the second plane
        {u"\x304b\x3099", 2},      // a combining voiced mark adds nothing
        {u"e\x301", 1},            // a combining accent adds nothing
        {u"a\x200b\xfeff"
         u"b",
         2},                  // invisible format characters
        {u"\xfffd", 1},       // the replacement character of the outputs
        {u"\xff60\xff61", 3}, // the last fullwidth form, then a half-width one
        // narrow and wide among pairs of the other planes, a combining mark after a pair
        {u"a家\U0001F382b\U00020B9F\x301"
         u"c",
         9},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(DisplayWidth(text), c.width) << text.toStdString();
    }
}

TEST(DisplayWidth, PaddingFillsUpToTheWidthAndNeverCutsAWiderText)
{
    EXPECT_EQ(PadToWidth(QStringLiteral("家族"), 6), QStringLiteral("家族  "));
    EXPECT_EQ(PadToWidth(QStringLiteral("明日"), 7), QStringLiteral("明日   "));
    EXPECT_EQ(PadToWidth(QStringLiteral("365日後"), 7), QStringLiteral("365日後"));
    EXPECT_EQ(PadToWidth(QStringLiteral("カテゴリー"), 4), QStringLiteral("カテゴリー"));
    EXPECT_EQ(PadToWidth(QString(), 3), QStringLiteral("   "));
}
