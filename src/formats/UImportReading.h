#pragma once
// What reading an import file gives, whatever its format, and the checks shared by the
// formats made of content lines and BEGIN/END components (iCalendar, vCard).
#include "formats/UCsvImport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>
#include <vector>

// The rows read from a file and what the dialog says about the reading (the encoding
// it took, the events it left out and why); Note is empty when there is nothing to say.
struct TImportReading {
    std::vector<TImportRecord> Records;
    QString Note;
};

// A file that cannot be read as its format: the message says what is wrong and where,
// in the user's words. Nothing of such a file is read.
class EImportFileError : public std::runtime_error {
public:
    explicit EImportFileError(const QString& message);
};

// The longest line a content-line file may hold, in bytes; a longer one is refused
// rather than held, so that a hostile file cannot ask for memory without bounds.
constexpr qsizetype MaxContentLineBytes = qsizetype(4) << 20;
// The deepest nesting of BEGIN a content-line file may hold: a calendar, an event and
// an alarm are three; a vCard holds at most an agent's vCard.
constexpr int MaxComponentDepth = 8;

// One component found by ScanComponents: its bytes from its BEGIN line to the end of
// its END line, and the line (from 1) of its BEGIN.
struct TComponentSpan {
    qsizetype Begin = 0, End = 0;
    int Line = 0;
};

// Checks the structure of a content-line file and finds the components named name at
// the nesting depth depth (0 for the outermost). A NUL byte (a binary file), a line
// longer than MaxContentLineBytes, BEGIN nested deeper than MaxComponentDepth, an END
// that closes no BEGIN or another one, and a BEGIN never closed raise EImportFileError
// naming the line; with requireUtf8, so do bytes that are not UTF-8.
std::vector<TComponentSpan> ScanComponents(const QByteArray& bytes, QByteArrayView name, int depth, bool requireUtf8);

// The message of a file that is not UTF-8 where its format says UTF-8, naming the line.
QString NotUtf8LineMessage(int line);
