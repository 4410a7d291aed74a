// The export file's refusals: a disk that fills up while writing, and a file over the size
// the system allows, each named as the reason, with the old file left as it was.
#include "formats/UExportFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Writes 1 MB into folder/out.csv, which holds an old file, and expects the refusal to
// name reason, the old file to stay and no temporary file to be left.
void ExpectRefusedFor(const QString& folder, const QString& reason)
{
    const QString path = folder + QStringLiteral("/out.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    try {
        TExportFile file(path);
        file.Write(QByteArray(1 << 20, 'x'));
        file.Commit();
        ADD_FAILURE() << "the write was not refused";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(QString::fromUtf8(failure.what()), reason);
    }
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
}

TEST(ExportFile, ADiskThatFillsUpWhileWritingIsNamedAsTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A small disk of its own: only a user who may mount one can run this.
    const QByteArray folder = QFile::encodeName(dir.path());
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small disk here";
    const std::shared_ptr<void> unmount(nullptr, [&](void*) { ::umount2(folder.constData(), MNT_DETACH); });
    ExpectRefusedFor(dir.path(), QStringLiteral("ディスクの空き容量が足りません。"));
}

TEST(ExportFile, AFileOverTheSizeTheSystemAllowsIsNamedAsTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The system refuses to grow a file past 64 KiB for this process, part of the way through.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ExpectRefusedFor(dir.path(), QStringLiteral("ファイルの大きさの上限を超えます。"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
}

} // namespace
