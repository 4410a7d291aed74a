// The end of the program: the signals that ask it to end close the main window the
// normal way, and closing steps that fail are reported where someone sees them.
#include "MainWindowFixture.h"

#include "app/UTerminationSignals.h"
#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "platform/UForm.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"

#include <QLineEdit>

#include <QTest>
#include <csignal>

namespace {

// The program's windows with the signals caught as the program catches them.
class ShutdownTest : public MainWindowTest {
protected:
    // The catcher is made after Open because its handler calls through window; Forget drops it
    // before the window.
    void OpenCatchingSignals()
    {
        Open();
        catcher = std::make_unique<TTerminationSignals>([this] { window->CloseOnSignal(); });
    }
    bool WaitUntilClosed()
    {
        // Polls with event processing up to QTest's default timeout, which lets the close asked
        // for by the signal reach the window.
        return QTest::qWaitFor([this] { return !window->isVisible(); });
    }
    // The window closed: the fixture has nothing left to close.
    void Forget()
    {
        // The catcher goes first so no later signal reaches a destroyed window. Resetting window
        // without Close keeps the fixture destructor from closing it again.
        catcher.reset();
        window.reset();
    }
    // Read from the file after Forget, when no window holds the database.
    QString StoredWidth() { return QueryText("SELECT value FROM settings WHERE key = 'FormMainWidth';"); }

    std::unique_ptr<TTerminationSignals> catcher;
};

} // namespace

TEST_F(ShutdownTest, EachSignalThatAsksToEndClosesTheWindowAndStoresTheSettings)
{
    const struct {
        int signal;
        int width;
    } cases[] = {{SIGTERM, 701}, {SIGINT, 702}, {SIGHUP, 703}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        OpenCatchingSignals();
        window->resize(c.width, 400);
        std::raise(c.signal);
        // ASSERT ends the loop at the first signal that does not close the window, so the next
        // case never opens over it.
        ASSERT_TRUE(WaitUntilClosed());
        EXPECT_FALSE(window->CloseFailed());
        Forget();
        EXPECT_EQ(StoredWidth(), QString::number(c.width));
    }
}

TEST_F(ShutdownTest, ASignalCancelsTheOpenDialogFirst)
{
    OpenCatchingSignals();
    const auto manager = std::make_unique<TfrmCategory>(platform);
    window->resize(710, 400);
    // The handler runs while the dialog is modal; the signal must end the dialog with mrCancel
    // before the main window closes.
    platform.ExpectModal(QStringLiteral("frmCategory"), [this](TForm& dialog) {
        std::raise(SIGHUP);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.result(), mrCancel);
    });
    platform.ShowModal(*manager);
    ASSERT_TRUE(WaitUntilClosed());
    Forget();
    EXPECT_EQ(StoredWidth(), QStringLiteral("710"));
}

TEST_F(ShutdownTest, ASignalClosesADialogWithTypedChangesWithoutAsking)
{
    // Seeded before any window, since Seed works on the file without one.
    Seed([] { AddTestCategory(QStringLiteral("家族")); });
    OpenCatchingSignals();
    TfrmCategory manager(platform);
    TfrmEvent editor(platform, manager);
    editor.SetFormMode(TFormMode::Add);
    platform.ExpectModal(QStringLiteral("frmEvent"), [this](TForm& dialog) {
        // Typing a title gives the add dialog unsaved changes, which the signal must discard
        // without a question.
        TypeInto(Find<QLineEdit>(dialog, QStringLiteral("edtTitle")), QStringLiteral("書きかけ"));
        std::raise(SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.result(), mrCancel);
    });
    EXPECT_EQ(platform.ShowModal(editor), mrCancel);
    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(platform.BoxTexts().empty()); // nobody was asked to discard
    Forget();
}

TEST_F(ShutdownTest, SettingsThatCannotBeStoredAtTheUsersCloseAreShownInTheErrorBox)
{
    Open();
    // query_only makes this connection refuse writes, so storing the settings at close fails as it
    // would on a read-only file.
    window->dbMain().ExecSQL("PRAGMA query_only = ON;"); // as a read-only file refuses
    platform.ExpectError(QString());
    Close();
    ASSERT_EQ(platform.BoxTexts().size(), 1u);
    EXPECT_TRUE(platform.BoxTexts().front().contains(QStringLiteral("attempt to write a readonly database")));
    // Not one setting row was written.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM settings;"), 0);
}

TEST_F(ShutdownTest, SettingsThatCannotBeStoredAtACloseOnASignalGoToStderrAndTheProgramEnds)
{
    OpenCatchingSignals();
    window->dbMain().ExecSQL("PRAGMA query_only = ON;");
    // Capture starts before the signal so the closing report is caught.
    testing::internal::CaptureStderr();
    std::raise(SIGTERM);
    const bool closed = WaitUntilClosed();
    // The capture is read before any ASSERT, so it always ends, even when the window did not
    // close.
    const std::string reported = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(window->CloseFailed());
    EXPECT_NE(reported.find(QStringLiteral("終了時に設定を保存できませんでした。").toLocal8Bit().toStdString()),
              std::string::npos)
        << reported;
    EXPECT_NE(reported.find("attempt to write a readonly database"), std::string::npos) << reported;
    // With the close on a signal, nothing is shown that would wait for a click.
    EXPECT_TRUE(platform.Shown().empty()); // no box waits for a click
    Forget();
}
