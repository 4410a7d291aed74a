// Start-up: the data folder, the database file, and a start that must fail.
#include "MainWindowFixture.h"

#include "common/UDataFolder.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace {

// Keeps only the permission bits. A folder with mode 040700 gives 0700; a path stat cannot read
// gives 0, which no expected mode equals.
unsigned Mode(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

// The pieces are joined by plain concatenation: a trailing slash stays doubled and an empty home
// gives a path from the root.
TEST(DataFolder, JoinsTheFivePiecesAsTheyAre)
{
    EXPECT_EQ(DataFolderOf(QStringLiteral("/home/u/.local/share")),
              QStringLiteral("/home/u/.local/share/Ovenna/Marlune"));
    EXPECT_EQ(DataFolderOf(QStringLiteral("/home/u/")), QStringLiteral("/home/u//Ovenna/Marlune"));
    EXPECT_EQ(DataFolderOf(QString()), QStringLiteral("/Ovenna/Marlune"));
    EXPECT_EQ(DatabaseFileOf(QStringLiteral("/a//Ovenna/Marlune")), QStringLiteral("/a//Ovenna/Marlune/Marlune.db"));
}

TEST_F(MainWindowTest, FirstStartMakesThePrivateFolderAndAnEmptyDatabase)
{
    const QString existing = home.path();
    // The home's own mode is taken first, to show that start-up leaves a folder it did not make
    // unchanged.
    const unsigned existingMode = Mode(existing);
    Open();
    const QString folder = home.path() + QStringLiteral("/Ovenna/Marlune");
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Marlune.db")).isFile());
    EXPECT_EQ(Mode(home.path() + QStringLiteral("/Ovenna")), 0700u);
    EXPECT_EQ(Mode(folder), 0700u);
    // The database file is readable and writable by its owner alone.
    EXPECT_EQ(Mode(folder + QStringLiteral("/Marlune.db")), 0600u);
    EXPECT_EQ(Mode(existing), existingMode);
    Close();
    // Twelve tables and indexes made by the schema, counting none of SQLite's internal ones.
    EXPECT_EQ(
        QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite_%';"),
        12);
}

TEST_F(MainWindowTest, AHomePathEndingInASeparatorIsUsedWithTheDoubledSeparator)
{
    // The doubled separator still names the same folder, so the check through the single-slash
    // path finds it.
    const QString folder = DataFolderOf(home.path() + u'/');
    ForceDirectories(folder);
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/Ovenna/Marlune")).isDir());
}

TEST_F(MainWindowTest, ADamagedDatabaseEndsTheStartAndIsLeftAsItWas)
{
    ForceDirectories(DataFolderOf(HomePath()));
    QFile file(DatabaseFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file's text is repeated 300 times to fill a file that is not a database; the start must
    // refuse it and leave every byte in place.
    const QByteArray bytes = QByteArray("not a database at all ").repeated(300);
    file.write(bytes);
    file.close();

    // The constructor throws, so the assignment never happens and window stays null.
    EXPECT_THROW(window = std::make_unique<TfrmMain>(platform), EDataBaseError);
    EXPECT_EQ(window, nullptr);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

TEST_F(MainWindowTest, AFolderThatCannotBeMadeEndsTheStart)
{
    // A plain file on the first folder's path makes the folder impossible to create.
    QFile blocker(home.path() + QStringLiteral("/Ovenna"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_THROW(window = std::make_unique<TfrmMain>(platform), std::runtime_error);
}
