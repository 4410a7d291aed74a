#pragma once
// Writing an export file: a UTF-8 byte-order mark, the header line 日付,タイトル,詳細,カテゴリー,
// then one line per event (date as yyyy-mm-dd, title, detail text, category name);
// every line ends with CR LF.
#include "formats/UExportFile.h"
#include "storage/MEvent.h"

#include <QByteArray>
#include <QString>

// A field that holds a double quote, a comma, a blank or a control character
// (U+0001 to U+001F) is enclosed in double quotes with every double quote doubled;
// every other field is written unchanged.
bool NeedsCsvQuotes(const QString& field);

// The whole file's bytes. An event whose stored date is no calendar date is left out
// (see CanExport), and added to leftOut when given.
QByteArray BuildExportCsv(const TEventList& events, TLeftOutEvents* leftOut = nullptr);

// Writes the file line by line, in large pieces, through a temporary file in the same
// folder, which replaces the target only when complete and flushed: a failure leaves the old file (or none) as
// it was. A file that cannot be created or written raises std::runtime_error with the
// reason. Gives the events left out.
TLeftOutEvents ExportCsvFile(const QString& fileName, const TEventList& events);
// The same for the events that batches give; an event that cannot be written is left out
// as there, the caller telling which by the rows it asked for.
void ExportCsvFile(const QString& fileName, const TEventBatches& batches);
