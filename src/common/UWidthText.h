#pragma once
// Numbers typed with the input method on: full-width digits, signs and blanks read as
// their ASCII forms, so that a field the user types a number into takes "１９９５"
// as it takes "1995".
#include "common/UWholeNumber.h"

#include <QString>
#include <QStringView>
#include <optional>

// The text with ０-９ as 0-9, ＋ as +, － and the minus sign U+2212 as -, and the
// ideographic space U+3000 as a blank (U+0020); every other character as it is.
QString NarrowDigits(QStringView text);

// A number field's text read by the whole-number rule after NarrowDigits.
std::optional<int> TryFieldToInt(const QString& text);

// Like TryFieldToInt, but a text that fails raises EConvertError with the
// whole-number rule's message, quoting the text as the user typed it.
int FieldToInt(const QString& text);
