#pragma once
// An export file that is written whole or not at all: the bytes go to a temporary
// file in the same folder, which replaces the target only when committed. A failure,
// or leaving the scope without committing, leaves the old file (or none) as it was.
#include "storage/MEvent.h"

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <vector>

class TExportFile {
public:
    // Each of these raises std::runtime_error with the reason when the file cannot be
    // created or written: a full disk says so, as every refusal of the system does.
    explicit TExportFile(const QString& fileName);
    void Write(QByteArrayView bytes);
    void Commit();

    TExportFile(const TExportFile&) = delete;
    TExportFile& operator=(const TExportFile&) = delete;

private:
    [[noreturn]] void Fail(const QString& reason);

    QSaveFile FFile;
};

// The events that an export leaves out, in list order: those whose stored date is no
// calendar date, which no export format can write. Only another tool or an old version
// stores such a row.
using TLeftOutEvents = std::vector<const TEvent*>;
// The events to write a batch at a time, in order: each call gives the next batch, an
// empty one after the last. A long list is then never held whole.
using TEventBatches = std::function<TEventList()>;
bool CanExport(const TEvent& event);
