#include "formats/UExportFile.h"

#include <QFileDevice>

#include <cerrno>
#include <stdexcept>
#include <unistd.h>

namespace {

// Why the system refused a write, in the user's words where they can do something about it.
QString WriteFailureReason(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("ディスクの空き容量が足りません。");
    case EDQUOT: return QStringLiteral("ディスクの使用量の上限に達しました。");
    case EFBIG: return QStringLiteral("ファイルの大きさの上限を超えます。");
    default: return qt_error_string(error);
    }
}

} // namespace

TExportFile::TExportFile(const QString& fileName) : FFile(fileName)
{
    // Unbuffered: every write reaches the system at once, which tells the reason of a refusal.
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) Fail(FFile.errorString());
}

void TExportFile::Write(QByteArrayView bytes)
{
    // Written here rather than through QSaveFile::write, which takes a short write (a disk
    // that fills up during it) for a failure without a reason.
    const int handle = FFile.handle();
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(handle, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(WriteFailureReason(errno));
        }
        data += written;
        left -= written;
    }
}

void TExportFile::Commit()
{
    if (!FFile.commit()) Fail(FFile.errorString());
}

void TExportFile::Fail(const QString& reason)
{
    FFile.cancelWriting();
    throw std::runtime_error(reason.toStdString());
}

bool CanExport(const TEvent& event) { return (event.RowFaults() & RowFaultNoDate) == 0; }
