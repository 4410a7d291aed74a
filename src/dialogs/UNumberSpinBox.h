#pragma once
// A spin box for a count the user types: digits typed with the input method on
// (１２, full-width signs and blanks) arrive as their ASCII forms.
#include <QSpinBox>

class TNumberSpinBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

protected:
    // The typed text is narrowed in place, so the field shows what it reads.
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
};
