// The conflict window: both versions side by side with the differing fields marked, and
// the choice made by mouse or keyboard; a window closed otherwise decides nothing.
#include "support/ScriptedPlatform.h"
#include "support/UserInput.h"
#include "syncui/FSyncConflict.h"
#include "syncui/WindowControls.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The two sides differ only in the second and third fields, title and detail. That is why the
// first test expects rows 1 and 2, and no others, to be marked.
const TSyncConflictView Conflict{
    {QStringLiteral("1990-02-29"), QStringLiteral("母の誕生日"), QStringLiteral("花を贈る"), QStringLiteral("家族"),
     QStringLiteral("3月1日に表示する"), QStringLiteral("誕生日"), QStringLiteral("3日前")},
    {QStringLiteral("1990-02-29"), QStringLiteral("母の誕生日 🎂"), QStringLiteral("花を贈る\n電話もする"),
     QStringLiteral("家族"), QStringLiteral("3月1日に表示する"), QStringLiteral("誕生日"), QStringLiteral("3日前")},
};

const char* ChoiceName(ESyncConflictChoice choice)
{
    constexpr const char* Names[] = {"Undecided", "KeepLocal", "KeepServer", "KeepBoth"};
    // Indexes by the enum's integer value, so the array must follow the enum's declaration order.
    // Tests compare these names so that a failure prints a name rather than a number.
    return Names[int(choice)];
}

class SyncConflictTest : public ::testing::Test {
protected:
    void TearDown() override { platform.VerifyAllUsed(); }

    // Shows the conflict and runs script in it; gives the choice.
    ESyncConflictChoice Ask(const TScriptedPlatform::TScript& script)
    {
        // The script is registered before Ask so the platform runs it when the form is shown
        // modally. One form object serves every Ask within a test.
        platform.ExpectModal(QStringLiteral("frmSyncConflict"), script);
        return TfrmSyncConflict::Ask(form, Conflict);
    }
    static QTableWidget& Fields(TForm& f) { return Find<QTableWidget>(f, QStringLiteral("grdFields")); }

    TScriptedPlatform platform;
    TfrmSyncConflict form{platform};
};

TEST_F(SyncConflictTest, BothVersionsSideBySideWithTheDifferencesMarked)
{
    Ask([](TForm& f) {
        QTableWidget& grid = Fields(f);
        // ASSERT rather than EXPECT, so the header and item lookups below never index a missing
        // column.
        ASSERT_EQ(grid.columnCount(), 2);
        EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("この端末"));
        EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QStringLiteral("サーバー"));
        const QStringList names{"日付", "タイトル", "詳細", "カテゴリー", "うるう年以外の場合", "種類", "通知"};
        // ASSERT here too, so the loop never reads past names, localTexts or serverTexts.
        ASSERT_EQ(grid.rowCount(), names.size());
        const TSyncConflictSide& local = Conflict.Local;
        const TSyncConflictSide& server = Conflict.Server;
        const QStringList localTexts{local.Date,        local.Title, local.Detail, local.Category,
                                     local.LeapDayRule, local.Kind,  local.Notice};
        const QStringList serverTexts{server.Date,        server.Title, server.Detail, server.Category,
                                      server.LeapDayRule, server.Kind,  server.Notice};
        for (int row = 0; row < grid.rowCount(); ++row) {
            EXPECT_EQ(grid.verticalHeaderItem(row)->text(), names[row]);
            EXPECT_EQ(grid.item(row, 0)->text(), localTexts[row]);
            EXPECT_EQ(grid.item(row, 1)->text(), serverTexts[row]);
            // Per Conflict, only the title row (1) and the detail row (2) differ.
            const bool differs = row == 1 || row == 2;
            for (int column : {0, 1}) {
                EXPECT_EQ(grid.item(row, column)->font().bold(), differs) << row;
                // A differing cell must carry both bold text and a tooltip; a matching cell must
                // carry neither.
                EXPECT_EQ(grid.item(row, column)->toolTip().isEmpty(), !differs) << row;
            }
            EXPECT_EQ(grid.verticalHeaderItem(row)->font().bold(), differs) << row;
        }
        EXPECT_EQ(Find<QLabel>(f, QStringLiteral("lblDifferences")).text(), QStringLiteral("違う項目: タイトル、詳細"));
        // Nothing is chosen by Enter by mistake.
        for (QPushButton* button : f.findChildren<QPushButton*>()) EXPECT_FALSE(button->isDefault());
        // Escape closes the window so that Ask returns and the test can finish.
        QTest::keyClick(&f, Qt::Key_Escape);
    });
}

TEST_F(SyncConflictTest, KeyboardUserReachesEveryControlInOrder)
{
    Ask([](TForm& f) {
        // Focus starts on the grid, and the tab chain from there visits the three buttons in
        // order.
        EXPECT_EQ(f.focusWidget(), &Fields(f));
        EXPECT_EQ(TabChain(Fields(f)), QStringList({"grdFields", "btnKeepLocal", "btnKeepServer", "btnKeepBoth"}));
        EXPECT_EQ(UnnamedControls(f), QStringList());
        EXPECT_EQ(SharedAccessKeys(f), QStringList());
        QTest::keyClick(&f, Qt::Key_Escape);
    });
}

TEST_F(SyncConflictTest, EachButtonGivesItsChoiceByMouse)
{
    const std::pair<const char*, ESyncConflictChoice> cases[] = {
        {"btnKeepLocal", ESyncConflictChoice::KeepLocal},
        {"btnKeepServer", ESyncConflictChoice::KeepServer},
        {"btnKeepBoth", ESyncConflictChoice::KeepBoth},
    };
    for (const auto& [button, choice] : cases) {
        // Each click must close the form with mrOk and give that button's own choice. The same
        // form is shown three times in a row.
        EXPECT_EQ(Ask([button](TForm& f) { Click(Find<QPushButton>(f, QString::fromLatin1(button))); }), choice)
            << button;
        EXPECT_EQ(form.result(), mrOk);
    }
}

TEST_F(SyncConflictTest, EachChoiceByKeyboardAndEscapeDecidesNothing)
{
    struct TCase {
        const char* Keys;
        std::function<void(TForm&)> Press;
        ESyncConflictChoice Choice;
    };
    auto alt = [](Qt::Key key) {
        return [key](TForm& f) {
            // Access keys only act in the active window, so the test activates it and waits before
            // pressing the key.
            f.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
            QTest::keyClick(f.focusWidget(), key, Qt::AltModifier);
            // A button's access key presses it visibly: the click comes a moment later.
            EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.isVisible(); }, 2000));
        };
    };
    // Escape after a choice: the earlier choice does not carry over to a new showing.
    const TCase cases[] = {
        {"Alt+L", alt(Qt::Key_L), ESyncConflictChoice::KeepLocal},
        {"Escape", [](TForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, ESyncConflictChoice::Undecided},
        {"Alt+R", alt(Qt::Key_R), ESyncConflictChoice::KeepServer},
        {"Alt+B", alt(Qt::Key_B), ESyncConflictChoice::KeepBoth},
        {"Tab Tab Space",
         [](TForm& f) {
             // Two tabs from the grid pass the local button and land on the server button,
             // matching the tab chain checked earlier.
             QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
             QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
             EXPECT_EQ(f.focusWidget()->objectName(), QStringLiteral("btnKeepServer"));
             QTest::keyClick(f.focusWidget(), Qt::Key_Space);
         },
         ESyncConflictChoice::KeepServer},
        // Enter on the list chooses nothing.
        {"Enter",
         [](TForm& f) {
             // If Return happened to close the window, the Escape is skipped; either way the
             // choice must be Undecided.
             QTest::keyClick(f.focusWidget(), Qt::Key_Return);
             if (f.isVisible()) QTest::keyClick(&f, Qt::Key_Escape);
         },
         ESyncConflictChoice::Undecided},
    };
    // The cases run in order on one form, so the Escape case right after Alt+L shows that an
    // earlier choice is cleared for a new showing.
    for (const TCase& c : cases) EXPECT_STREQ(ChoiceName(Ask(c.Press)), ChoiceName(c.Choice)) << c.Keys;
}

} // namespace
