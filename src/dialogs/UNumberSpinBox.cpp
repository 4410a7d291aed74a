#include "dialogs/UNumberSpinBox.h"

#include "common/UWidthText.h"

// NarrowDigits maps one character to one, so the cursor stays where it was.
QValidator::State TNumberSpinBox::validate(QString& text, int& pos) const
{
    text = NarrowDigits(text);
    return QSpinBox::validate(text, pos);
}

int TNumberSpinBox::valueFromText(const QString& text) const { return QSpinBox::valueFromText(NarrowDigits(text)); }
