/*
 * Runs each main-window test in a temporary home of its own. The constructor points the XDG data,
 * config and state variables into that home, so the program's folder and database file land inside
 * it. Seed builds the schema and lends its connection to fill, and it has to be called before
 * Open. Open shows the window and waits until it is active. The widget accessors look up children
 * of that window by object name, so they need it open. QueryInt and QueryText read the file by its
 * path.
 */
#include "MainWindowFixture.h"

#include "common/UDataFolder.h"
#include "support/TestDatabase.h"
#include "views/UEventListModel.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

// Config and state are placed inside the data home, so one temporary folder holds all three and
// goes away when home is destroyed.
MainWindowTest::MainWindowTest()
{
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toLocal8Bit());
}

// Closes a window the test left open, so its close handler runs while the temporary home still
// exists; home is destroyed after window because it is declared first.
MainWindowTest::~MainWindowTest()
{
    if (window) Close();
}

QString MainWindowTest::DatabaseFile() const { return DatabaseFileOf(DataFolderOf(HomePath())); }

// Creates the data folder first, since the connection opens the file inside it.
void MainWindowTest::Seed(const std::function<void()>& fill)
{
    ForceDirectories(DataFolderOf(HomePath()));
    TDbConnection connection;
    connection.SetParam(QStringLiteral("DataBase"), DatabaseFile());
    connection.Connect();
    CreateSchema(connection);
    // The connection is local to this call and is registered only while fill runs, then
    // unregistered before it is destroyed; fill must not keep a reference to it.
    SetDbConnection(&connection);
    fill();
    SetDbConnection(nullptr);
}

TfrmMain& MainWindowTest::Open()
{
    // Open after Close builds a fresh window on the same database file, as a second start of the
    // program would.
    window = std::make_unique<TfrmMain>(platform);
    window->show();
    window->activateWindow();
    // A window that never becomes active records a failure, but the window is still returned.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
}

void MainWindowTest::Close()
{
    // close() runs the window's close handler; reset then destroys it, and window stays null so
    // the destructor does nothing more.
    window->close();
    window.reset();
}

// Reads the file by its path, apart from any connection a window holds.
int MainWindowTest::QueryInt(const std::string& sql) { return FileScalarInt(DatabaseFile(), sql); }

QString MainWindowTest::QueryText(const std::string& sql) { return FileScalarText(DatabaseFile(), sql); }

// Each accessor dereferences the lookup by object name, so the window must be open and must
// contain that name.
QCalendarWidget& MainWindowTest::Calendar() { return *window->findChild<QCalendarWidget*>(QStringLiteral("calDate")); }

QTableView& MainWindowTest::Grid() { return *window->findChild<QTableView*>(QStringLiteral("grdEvent")); }

QPlainTextEdit& MainWindowTest::Detail() { return *window->findChild<QPlainTextEdit*>(QStringLiteral("memContent")); }

QLabel& MainWindowTest::DateLabel() { return *window->findChild<QLabel*>(QStringLiteral("lblDate")); }

QAction& MainWindowTest::Action(const char* name)
{
    auto* action = window->findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(action, nullptr) << name;
    return *action;
}

QStringList MainWindowTest::Rows()
{
    QStringList rows;
    const QAbstractItemModel& model = *Grid().model();
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        // Joins the cells of columns 0 up to and including colTitle with '|'. For example, cells
        // "a", "b" and "c" give "a|b|c".
        for (int c = 0; c <= TEventListModel::colTitle; ++c) cells << model.index(r, c).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList MainWindowTest::Occasions()
{
    QStringList occasions;
    const QAbstractItemModel& model = *Grid().model();
    for (int r = 0; r < model.rowCount(); ++r)
        occasions << model.index(r, TEventListModel::colOccasion).data().toString();
    return occasions;
}

void MainWindowTest::ClickRow(int row)
{
    QTableView& grid = Grid();
    // Clicks the centre of the row's cell in column 2, in viewport coordinates; the row must be
    // scrolled into view for visualRect to give a usable point.
    const QRect cell = grid.visualRect(grid.model()->index(row, 2));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}
