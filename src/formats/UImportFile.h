#pragma once
// Reading an import file of any of its formats. The content decides, not the name: a
// file whose first line is BEGIN:VCALENDAR is read as iCalendar, BEGIN:VCARD as vCard,
// anything else as CSV. A CSV file that is not UTF-8, whose bytes above ASCII are mostly
// not UTF-8 sequences, and that reads as Shift_JIS (CP932, as Excel saves on Japanese
// Windows) without a fault is read as such, and the reading's note says so.
#include "formats/UImportReading.h"

#include <QByteArray>
#include <QString>

enum class TImportFormat { Csv, Ics, Vcf };

TImportFormat ImportFormatOf(const QByteArray& bytes);
TImportReading ReadImportBytes(const QByteArray& bytes);
// Reads a whole file: a file that cannot be opened or read raises std::runtime_error
// with FileErrorMessage.
TImportReading ReadAnyImportFile(const QString& fileName);

// The CSV file's text when it is Shift_JIS as above, as UTF-8; nothing otherwise.
std::optional<QByteArray> Cp932AsUtf8(const QByteArray& bytes);
