/*
 * Writes an export file that replaces the target only when Commit succeeds. A failed open, a short
 * write or a failed commit cancels the writing and throws std::runtime_error with a Japanese
 * message naming the path and the reason.
 */
#include "bulk/UExportFile.h"

#include <QDir>

#include <stdexcept>

TExportFile::TExportFile(const QString& fileName) : FFileName(fileName), FFile(fileName)
{
    if (!FFile.open(QIODevice::WriteOnly)) Fail();
}

void TExportFile::Write(QByteArrayView bytes)
{
    if (FFile.write(bytes.data(), bytes.size()) != bytes.size()) Fail();
}

void TExportFile::Commit()
{
    if (!FFile.commit()) Fail();
}

void TExportFile::Fail()
{
    // The reason is read first, so the message carries the error of the operation that failed.
    const QString reason = FFile.errorString();
    FFile.cancelWriting();
    throw std::runtime_error(FileWriteErrorMessage(FFileName, reason).toStdString());
}

QString FileWriteErrorMessage(const QString& fileName, const QString& reason)
{
    return QStringLiteral("ファイル %1 に書き込めません。\n%2").arg(QDir::toNativeSeparators(fileName), reason);
}
