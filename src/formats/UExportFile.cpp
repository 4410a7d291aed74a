#include "formats/UExportFile.h"

#include <stdexcept>

TExportFile::TExportFile(const QString& fileName) : FFile(fileName)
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
    const QString reason = FFile.errorString();
    FFile.cancelWriting();
    throw std::runtime_error(reason.toStdString());
}
