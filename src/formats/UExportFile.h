#pragma once
// An export file that is written whole or not at all: the bytes go to a temporary
// file in the same folder, which replaces the target only when committed. A failure,
// or leaving the scope without committing, leaves the old file (or none) as it was.
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

class TExportFile {
public:
    // Each of these raises std::runtime_error with the platform's message when the
    // file cannot be created or written.
    explicit TExportFile(const QString& fileName);
    void Write(QByteArrayView bytes);
    void Commit();

    TExportFile(const TExportFile&) = delete;
    TExportFile& operator=(const TExportFile&) = delete;

private:
    [[noreturn]] void Fail();

    QSaveFile FFile;
};
