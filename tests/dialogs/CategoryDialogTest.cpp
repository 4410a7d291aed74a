// The category manager: showing, the five commands with their prompts,
// questions and messages, the buttons' states, the selection, and rollback on
// failure.
#include "DialogDriver.h"
#include "dialogs/UCategoryItems.h"
#include "storage/MCategory.h"
#include "storage/UBackupFolder.h"

#include <QDir>
#include <QFile>

#include <QAction>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Caption every Add prompt is expected to carry; the scripts queue it with ExpectPrompt, so a
// change to the prompt's wording makes each test that adds fail at its first click.
const QString AddCaption = QStringLiteral("追加するカテゴリー名を入力してください。");
// Caption expected on the prompt that Edit shows for a rename, paired with the current name as the
// text offered in the field.
const QString EditCaption = QStringLiteral("変更後のカテゴリー名を入力してください。");

// Builds the question Delete is expected to ask for a category that still has events, with the
// count filled in: DeleteQuestion(3) gives the text with 3件.
QString DeleteQuestion(int count)
{
    // The percent sign and the 1 sit in two adjacent literals, which the compiler joins back into
    // one %1 before arg sees the text.
    return QStringLiteral("カテゴリーに関連するイベントが%"
                          "1件あります。\r\nイベントも同時に削除しますがよろしいですか？")
        .arg(count);
}

// Ends a script through the Close button, after which the dialog returns; the tests expect
// mrCancel from this way out.
void CloseManager(TForm& form) { Click(Find<QPushButton>(form, QStringLiteral("btnClose"))); }

// Each test seeds the categories table through db, then drives the manager with a script run while
// it is modal, and checks the rows, the stored rows, or both.
class CategoryDialogTest : public DialogTest {
protected:
    // Three categories a, b, c in that order; returns their ids.
    std::array<int, 3> AddThree()
    {
        // The elements of a braced list are evaluated left to right, so a is inserted before b and
        // b before c, and they take the stored positions 1, 2, 3 in that order; the move and
        // delete tests rely on this.
        return {db.AddCategory(QStringLiteral("a")), db.AddCategory(QStringLiteral("b")),
                db.AddCategory(QStringLiteral("c"))};
    }
    // Reads the names back from storage in position order, not from the list view, so a test can
    // tell that a command changed the stored order and not only the rows shown.
    QString StoredOrder()
    {
        QStringList names;
        for (const auto& category : TCategory::AllOrderBySortOrder()) names << category->Name();
        return names.join(u',');
    }
    // Every UPDATE of categories fails from now on.
    void RefuseCategoryUpdates()
    {
        // The trigger stays on the test database for the rest of the test, so every later rename
        // or move in it fails with the message 'no update'.
        db.Connection().ExecSQL("CREATE TRIGGER no_update BEFORE UPDATE ON categories BEGIN SELECT "
                                "RAISE(ABORT, 'no update'); END;");
    }
};

} // namespace

// Runs the manager three times over a rebuilt table to check the opening state for zero, one and
// two categories.
TEST_F(CategoryDialogTest, ShowingListsTheCategoriesInTheirOrderAndSelectsTheFirst)
{
    // Seeded names in insert order, the row expected to be selected on opening (-1 for none), and
    // the expected result of EnabledCategoryButtons.
    struct TCase {
        QStringList names;
        int selected;
        QString enabled;
    };
    // An empty list leaves Edit, Delete, Up and Down all off; a single row is both first and last,
    // so neither move is on; with two rows and the first selected, only Down among the moves.
    const TCase cases[] = {
        {{}, -1, QString()},
        {{QStringLiteral("仕事")}, 0, QStringLiteral("btnEdit btnDelete")},
        {{QStringLiteral("仕事"), QStringLiteral("家族")}, 0, QStringLiteral("btnEdit btnDelete btnDown")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.names.join(u',').toStdString());
        // Clearing the table first keeps the rows of one case from adding to the next.
        db.Connection().ExecSQL("DELETE FROM categories;");
        for (const QString& name : c.names) db.AddCategory(name);
        const int result = RunCategoryManager([&](TForm& form) {
            EXPECT_EQ(CategoryNames(form), c.names);
            EXPECT_EQ(SelectedCategoryRow(form), c.selected);
            EXPECT_EQ(EnabledCategoryButtons(form), c.enabled);
            // Add is checked on its own because EnabledCategoryButtons does not look at it; it
            // stays on even for an empty list.
            EXPECT_TRUE(Find<QPushButton>(form, QStringLiteral("btnAdd")).isEnabled());
            // The list is expected to hold the focus as soon as the dialog shows, so the arrow
            // keys work on it at once.
            EXPECT_EQ(form.focusWidget(), &Find<QListView>(form, QStringLiteral("lsvCategory")));
            CloseManager(form);
        });
        // Leaving through Close gives mrCancel, the same result as the close box.
        EXPECT_EQ(result, mrCancel);
    }
}

TEST_F(CategoryDialogTest, ShowingFollowsTheStoredPositionsNotTheIds)
{
    const auto ids = AddThree();
    // a keeps the smallest id but is moved to position 10, above b's 2 and c's 3, so showing by
    // position gives b, c, a while showing by id would give a, b, c.
    db.Connection().ExecSQL(("UPDATE categories SET sort_order = 10 WHERE id = " + std::to_string(ids[0])).c_str());
    RunCategoryManager([&](TForm& form) {
        EXPECT_EQ(CategoryNames(form), (QStringList{"b", "c", "a"}));
        CloseManager(form);
    });
    // Rows of the previous showing never linger: the next showing rebuilds the
    // list, and a failed read leaves it empty.
    db.Connection().ExecSQL("DROP TABLE categories;");
    // The read fails while the dialog opens, before the script runs, so its error box is queued in
    // whileShowing.
    const int result = RunCategoryManager(
        [&](TForm& form) {
            EXPECT_TRUE(CategoryNames(form).isEmpty());
            EXPECT_EQ(EnabledCategoryButtons(form), QString());
            form.reject(); // the title bar's close box
        },
        [&] { platform.ExpectError(QString()); });
    EXPECT_EQ(result, mrCancel);
}

// c's position is raised to 5 first, so the new row's position must come from the highest stored
// one plus one, not from the number of rows.
TEST_F(CategoryDialogTest, AddStoresTheTypedNameAtTheEndAndSelectsIt)
{
    AddThree();
    db.Connection().ExecSQL("UPDATE categories SET sort_order = 5 WHERE name = 'c';");
    RunCategoryManager([&](TForm& form) {
        // The prompt answers d; Add appends it as the last row and selects it.
        platform.ExpectPrompt(AddCaption, QStringLiteral("d"));
        Click(Find<QPushButton>(form, QStringLiteral("btnAdd")));
        EXPECT_EQ(CategoryNames(form), (QStringList{"a", "b", "c", "d"}));
        EXPECT_EQ(SelectedCategoryRow(form), 3);
        // The new row is last, so Up is on and Down is off.
        EXPECT_EQ(EnabledCategoryButtons(form), QStringLiteral("btnEdit btnDelete btnUp"));
        CloseManager(form);
    });
    // Entry 1 of what the platform recorded is the Add prompt; its detail joins the field label
    // and the text offered in the field with '|', and Add offers nothing after the bar, where a
    // rename offers the current name.
    EXPECT_EQ(platform.Shown().at(1).Detail, QStringLiteral("カテゴリー名|"));
    // Highest stored position 5 plus 1 gives 6, although only four rows exist.
    EXPECT_EQ(db.ScalarInt("SELECT sort_order FROM categories WHERE name = 'd';"), 6);
}

// Four prompts in one showing: Cancel, OK on an empty field, two blanks, and a name that already
// exists.
TEST_F(CategoryDialogTest, AddTakesTheTextAsTypedAndIgnoresCancelAndEmptyText)
{
    db.AddCategory(QStringLiteral("仕事"));
    RunCategoryManager([&](TForm& form) {
        // std::nullopt stands for Cancel and QString() for OK with nothing typed; each click takes
        // the next queued prompt in order.
        platform.ExpectPrompt(AddCaption, std::nullopt)
            .ExpectPrompt(AddCaption, QString())
            .ExpectPrompt(AddCaption, QStringLiteral("  "))
            .ExpectPrompt(AddCaption, QStringLiteral("仕事"));
        auto& add = Find<QPushButton>(form, QStringLiteral("btnAdd"));
        Click(add); // Cancel
        Click(add); // OK with nothing typed
        // Neither Cancel nor an empty answer added a row.
        EXPECT_EQ(CategoryNames(form), QStringList{QStringLiteral("仕事")});
        Click(add); // blanks make a name
        Click(add); // names need not be unique
        // Two blanks are kept as typed without trimming, and a second 仕事 sits beside the first.
        EXPECT_EQ(CategoryNames(form),
                  (QStringList{QStringLiteral("仕事"), QStringLiteral("  "), QStringLiteral("仕事")}));
        CloseManager(form);
    });
    // Three rows in storage: the seeded one and the two accepted answers.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM categories;"), 3);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM categories WHERE name = '  ';"), 1);
}

TEST_F(CategoryDialogTest, FailedAddShowsTheErrorAndAddsNoRow)
{
    // The insert trigger makes the add fail after the prompt has been answered.
    db.Connection().ExecSQL("CREATE TRIGGER no_insert BEFORE INSERT ON categories BEGIN SELECT "
                            "RAISE(ABORT, 'no insert'); END;");
    RunCategoryManager([&](TForm& form) {
        // The error box is expected to carry the trigger's message.
        platform.ExpectPrompt(AddCaption, QStringLiteral("d")).ExpectError(QStringLiteral("no insert"));
        Click(Find<QPushButton>(form, QStringLiteral("btnAdd")));
        // The failed insert adds no row, so the list stays empty and every row command stays off.
        EXPECT_TRUE(CategoryNames(form).isEmpty());
        EXPECT_EQ(EnabledCategoryButtons(form), QString());
        CloseManager(form);
    });
}

// Selects b through its name, renames it, and checks that its position and the other rows stay as
// they were.
TEST_F(CategoryDialogTest, RenameChangesOnlyTheRowTextAndTheStoredName)
{
    const auto ids = AddThree();
    RunCategoryManager([&](TForm& form) {
        platform.ExpectPrompt(EditCaption, QStringLiteral("B2"));
        // A click on the name only selects row 1, so the Edit button that follows acts on b.
        ClickCategoryObject(form, 1, TCategoryItemObject::Name);
        Click(Find<QPushButton>(form, QStringLiteral("btnEdit")));
        EXPECT_EQ(CategoryNames(form), (QStringList{"a", "B2", "c"}));
        EXPECT_EQ(SelectedCategoryRow(form), 1);
        CloseManager(form);
    });
    // The rename prompt offers b, the current name, after the bar.
    EXPECT_EQ(platform.Shown().at(1).Detail, QStringLiteral("カテゴリー名|b"));
    // The stored row with b's id now carries the new name; the id does not change.
    EXPECT_EQ(TCategory::FindById(ids[1])->Name(), QStringLiteral("B2"));
    // B2 keeps b's position between a and c.
    EXPECT_EQ(StoredOrder(), QStringLiteral("a,B2,c"));
}

TEST_F(CategoryDialogTest, RenameWithoutANewNameWritesNothing)
{
    AddThree();
    // Row 0 is selected on opening, so each Edit click below targets a.
    RefuseCategoryUpdates(); // any write would show its error box and fail the
                             // test
    RunCategoryManager([&](TForm& form) {
        // Cancel, an empty answer, and a typed back unchanged each count as no new name, so no
        // UPDATE runs; one would hit the trigger and raise an error box that is not queued.
        platform.ExpectPrompt(EditCaption, std::nullopt)
            .ExpectPrompt(EditCaption, QString())
            .ExpectPrompt(EditCaption, QStringLiteral("a"));
        auto& edit = Find<QPushButton>(form, QStringLiteral("btnEdit"));
        // Three clicks, one for each queued prompt.
        for (int i = 0; i < 3; ++i) Click(edit);
        EXPECT_EQ(CategoryNames(form), (QStringList{"a", "b", "c"}));
        CloseManager(form);
    });
}

// Each case deletes a from storage while its row is still shown and selected, then runs one
// command on that row.
TEST_F(CategoryDialogTest, CommandsOnARowWhoseCategoryWasDeletedMeanwhile)
{
    struct TCase {
        const char* button;
        // Queues the boxes the command is expected to show, given the deleted category's id.
        std::function<void(int id)> expect; // the boxes the command shows
        QStringList rows;
    };
    // Edit asks for the new name before it looks the category up, then reports the row as not
    // found in a message box; Down fails its lookup with an error box naming the id; Delete finds
    // nothing to delete and removes the row without asking.
    const TCase cases[] = {
        {"btnEdit",
         [&](int) {
             platform.ExpectPrompt(EditCaption, QStringLiteral("x"))
                 .ExpectMessage(QStringLiteral("編集対象のカテゴリーが見つかりませんでした。"));
         },
         {"a", "b", "c"}},
        // The lookup fails before anything is written.
        {"btnDown",
         [&](int id) { platform.ExpectError(QStringLiteral("Category not found. [%1]").arg(id)); },
         {"a", "b", "c"}},
        // Nothing left to delete: no question, and the row goes.
        {"btnDelete", [&](int) {}, {"b", "c"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.button);
        db.Connection().ExecSQL("DELETE FROM categories;");
        // New ids each case, since the table was emptied and refilled.
        const auto ids = AddThree();
        RunCategoryManager([&](TForm& form) {
            // Queued before the deletion, while a in row 0 is still selected from the opening.
            c.expect(ids[0]);
            // Deleted behind the dialog, so the list still shows a.
            TCategory::DeleteById(ids[0]);
            Click(Find<QPushButton>(form, QString::fromLatin1(c.button)));
            // Edit and Down leave the stale a row in place; only Delete removes it.
            EXPECT_EQ(CategoryNames(form), c.rows);
            CloseManager(form);
        });
        // Storage ends as b, c in every case, so neither Edit nor Down wrote anything.
        EXPECT_EQ(StoredOrder(), QStringLiteral("b,c"));
    }
}

TEST_F(CategoryDialogTest, DeleteAsksOnlyForACategoryWithEventsAndTakesThemAlong)
{
    const auto ids = AddThree();
    // Three events on b and one on c; a has none.
    for (int day = 1; day <= 3; ++day) db.AddEvent(2024, 5, day, QStringLiteral("e"), ids[1]);
    const int otherEvent = db.AddEvent(2024, 5, 9, QStringLiteral("other"), ids[2]);
    RunCategoryManager([&](TForm& form) {
        // Two answers for b, No then Yes, both for three events; a is expected to go without any
        // question.
        platform.ExpectConfirm(DeleteQuestion(3), false).ExpectConfirm(DeleteQuestion(3), true);
        auto& remove = Find<QPushButton>(form, QStringLiteral("btnDelete"));
        Click(remove); // "a" has no events: gone at once, "b" moves into row 0
        EXPECT_EQ(CategoryNames(form), (QStringList{"b", "c"}));
        // The row that followed the deleted a, now row 0, takes the selection.
        EXPECT_EQ(SelectedCategoryRow(form), 0);
        Click(remove); // "b" has three: No keeps everything
        EXPECT_EQ(CategoryNames(form), (QStringList{"b", "c"}));
        // After No, all four events remain.
        EXPECT_EQ(EventCount(), 4);
        Click(remove); // Yes
        // Yes removes b together with its three events.
        EXPECT_EQ(CategoryNames(form), QStringList{"c"});
        CloseManager(form);
    });
    EXPECT_EQ(StoredOrder(), QStringLiteral("c"));
    EXPECT_EQ(EventCount(), 1);
    // The one event left is c's, whose id was kept.
    EXPECT_EQ(db.ScalarInt("SELECT id FROM events;"), otherEvent);
}

TEST_F(CategoryDialogTest, DeletingACategoryWithEventsBacksUpFirstOrAsksToGoOnWithout)
{
    const auto ids = AddThree();
    for (int day = 1; day <= 3; ++day) db.AddEvent(2024, 5, day, QStringLiteral("e"), ids[1]);
    db.AddEvent(2024, 5, 9, QStringLiteral("other"), ids[2]);
    // Backup folder that belongs to the test database's path.
    const QString backups = TBackupFolder::OfDatabase(db.Path());
    RunCategoryManager([&](TForm& form) {
        platform.ExpectConfirm(DeleteQuestion(3), true);
        // Row 1 is b, the category with three events.
        ClickCategoryObject(form, 1, TCategoryItemObject::Name);
        Click(Find<QPushButton>(form, QStringLiteral("btnDelete")));
        CloseManager(form);
    });
    EXPECT_EQ(EventCount(), 1);
    // Exactly one backup appears for one deletion.
    const auto files = TBackupFolder(backups).Files();
    ASSERT_EQ(files.size(), 1u);
    // The backup holds all four events, so it was made before b's three were deleted.
    EXPECT_EQ(TBackup::ReadSummary(files.front().Path).Events, 4);

    // No backup can be made: the user chooses, and No leaves everything.
    ASSERT_TRUE(QDir(backups).removeRecursively());
    // A plain file put where the backup folder should be keeps the folder from being made.
    QFile inTheWay(backups);
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    // After the first part only a and c are left, and row 1 is c with one event; the first pass
    // answers No, so c survives for the second pass, which answers Yes.
    for (const bool goOn : {false, true}) {
        RunCategoryManager([&](TForm& form) {
            // The wording of the second question is checked after the run through BoxTexts, since
            // it contains the folder path.
            platform.ExpectConfirm(DeleteQuestion(1), true).ExpectConfirm(QString(), goOn);
            ClickCategoryObject(form, 1, TCategoryItemObject::Name);
            Click(Find<QPushButton>(form, QStringLiteral("btnDelete")));
            CloseManager(form);
        });
        // The last box shown is that question, naming the folder and asking whether to delete
        // without a backup.
        const QString question = platform.BoxTexts().back();
        EXPECT_TRUE(question.contains(backups) && question.endsWith(QStringLiteral("バックアップなしで削除しますか？")))
            << question.toStdString();
        // No keeps c's event; Yes deletes it even though no backup was made.
        EXPECT_EQ(EventCount(), goOn ? 0 : 1);
    }
}

TEST_F(CategoryDialogTest, DeleteSelectsTheFollowingRowElseTheNewLastRow)
{
    struct TCase {
        int deleted;
        QStringList rows;
        int selected;
        QString enabled;
    };
    // Deleting row 0 puts b in row 0 and selects it; deleting row 1 selects c, now row 1; deleting
    // the last row leaves no following row, so the new last row 1 is selected.
    const TCase cases[] = {
        {0, {"b", "c"}, 0, QStringLiteral("btnEdit btnDelete btnDown")},
        {1, {"a", "c"}, 1, QStringLiteral("btnEdit btnDelete btnUp")},
        {2, {"a", "b"}, 1, QStringLiteral("btnEdit btnDelete btnUp")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.deleted);
        db.Connection().ExecSQL("DELETE FROM categories;");
        AddThree();
        RunCategoryManager([&](TForm& form) {
            // A click on the name only selects the row that the Delete button then removes.
            ClickCategoryObject(form, c.deleted, TCategoryItemObject::Name);
            Click(Find<QPushButton>(form, QStringLiteral("btnDelete")));
            EXPECT_EQ(CategoryNames(form), c.rows);
            EXPECT_EQ(SelectedCategoryRow(form), c.selected);
            EXPECT_EQ(EnabledCategoryButtons(form), c.enabled);
            CloseManager(form);
        });
    }
}

TEST_F(CategoryDialogTest, DeletingTheOnlyRowLeavesAnEmptyListWithOnlyAddAndClose)
{
    db.AddCategory(QStringLiteral("a"));
    RunCategoryManager([&](TForm& form) {
        // Queued now for the Add that comes after the delete; a has no events, so Delete shows
        // nothing before it.
        platform.ExpectPrompt(AddCaption, QStringLiteral("new"));
        Click(Find<QPushButton>(form, QStringLiteral("btnDelete")));
        EXPECT_TRUE(CategoryNames(form).isEmpty());
        // No row is left, so nothing is selected.
        EXPECT_EQ(SelectedCategoryRow(form), -1);
        EXPECT_EQ(EnabledCategoryButtons(form), QString());
        Click(Find<QPushButton>(form, QStringLiteral("btnAdd")));
        EXPECT_EQ(CategoryNames(form), QStringList{"new"});
        // The added row is the only row: it is selected, Edit and Delete come on, and neither move
        // does.
        EXPECT_EQ(EnabledCategoryButtons(form), QStringLiteral("btnEdit btnDelete"));
        CloseManager(form);
    });
}

TEST_F(CategoryDialogTest, FailedDeleteRollsBackTheEventsAndKeepsTheList)
{
    const auto ids = AddThree();
    for (int day = 1; day <= 3; ++day) db.AddEvent(2024, 5, day, QStringLiteral("e"), ids[1]);
    // The delete of the category row fails, after the question has been answered Yes.
    db.Connection().ExecSQL("CREATE TRIGGER no_delete BEFORE DELETE ON "
                            "categories BEGIN SELECT RAISE(ABORT, 'boom'); END;");
    RunCategoryManager([&](TForm& form) {
        // Yes to the question, then an error box with the trigger's message.
        platform.ExpectConfirm(DeleteQuestion(3), true).ExpectError(QStringLiteral("boom"));
        ClickCategoryObject(form, 1, TCategoryItemObject::Name);
        Click(Find<QPushButton>(form, QStringLiteral("btnDelete")));
        // The list keeps all three rows and the selection stays on b, the middle row, so all four
        // buttons are on.
        EXPECT_EQ(CategoryNames(form), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(SelectedCategoryRow(form), 1);
        EXPECT_EQ(EnabledCategoryButtons(form), QStringLiteral("btnEdit btnDelete btnUp btnDown"));
        CloseManager(form);
    });
    // b's three events are still there, so the removal of the events did not outlast the failed
    // delete of the category.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events WHERE category_id = " + std::to_string(ids[1])), 3);
    EXPECT_EQ(StoredOrder(), QStringLiteral("a,b,c"));
}

TEST_F(CategoryDialogTest, MovingSwapsExactlyTheTwoPositionsAndKeepsTheSelection)
{
    const auto ids = AddThree();
    // Positions 10, 20, 30 with gaps show whether a move swaps the two values or renumbers the
    // rows.
    db.Connection().ExecSQL("UPDATE categories SET sort_order = sort_order * 10;"); // 10, 20, 30
    // Reads one category's stored position by id.
    const auto sortOrder = [&](int id) {
        return db.ScalarInt("SELECT sort_order FROM categories WHERE id = " + std::to_string(id));
    };
    RunCategoryManager([&](TForm& form) {
        auto& up = Find<QPushButton>(form, QStringLiteral("btnUp"));
        auto& down = Find<QPushButton>(form, QStringLiteral("btnDown"));
        ClickCategoryObject(form, 1, TCategoryItemObject::Name);
        // Moving b up exchanges the two positions: b takes a's 10, a takes b's 20, and c keeps 30.
        Click(up);
        EXPECT_EQ(CategoryNames(form), (QStringList{"b", "a", "c"}));
        EXPECT_EQ(SelectedCategoryRow(form), 0);
        // b is now the first row, so Up goes off and Down stays on.
        EXPECT_EQ(EnabledCategoryButtons(form), QStringLiteral("btnEdit btnDelete btnDown"));
        EXPECT_EQ(sortOrder(ids[1]), 10);
        EXPECT_EQ(sortOrder(ids[0]), 20);
        EXPECT_EQ(sortOrder(ids[2]), 30);

        // From b, a, c with b selected: the first Down gives a, b, c and the second gives a, c, b,
        // with b selected in the last row.
        Click(down);
        Click(down);
        EXPECT_EQ(CategoryNames(form), (QStringList{"a", "c", "b"}));
        EXPECT_EQ(SelectedCategoryRow(form), 2);
        EXPECT_EQ(EnabledCategoryButtons(form), QStringLiteral("btnEdit btnDelete btnUp"));
        CloseManager(form);
    });
    EXPECT_EQ(StoredOrder(), QStringLiteral("a,c,b"));
    // a has been swapped back to 10 after taking part in one swap and giving it back.
    EXPECT_EQ(sortOrder(ids[0]), 10);
}

TEST_F(CategoryDialogTest, FailedMoveRollsBackTheFirstWriteAndKeepsTheRows)
{
    // The move of b up writes b first and a second; the trigger refuses only the write to a.
    const auto ids = AddThree();
    // The second of the two writes fails, after the first has gone through.
    db.Connection().ExecSQL(("CREATE TRIGGER no_second BEFORE UPDATE ON categories WHEN OLD.id = " +
                             std::to_string(ids[0]) + " BEGIN SELECT RAISE(ABORT, 'locked'); END;")
                                .c_str());
    RunCategoryManager([&](TForm& form) {
        // The error box carries the trigger's message.
        platform.ExpectError(QStringLiteral("locked"));
        ClickCategoryObject(form, 1, TCategoryItemObject::Name);
        Click(Find<QPushButton>(form, QStringLiteral("btnUp")));
        // Rows stay a, b, c and b stays selected after the failed move.
        EXPECT_EQ(CategoryNames(form), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(SelectedCategoryRow(form), 1);
        CloseManager(form);
    });
    // b's position is back at 2, so its write, which succeeded, was rolled back with the failed
    // one.
    EXPECT_EQ(db.ScalarInt("SELECT sort_order FROM categories WHERE id = " + std::to_string(ids[1])), 2);
    EXPECT_EQ(StoredOrder(), QStringLiteral("a,b,c"));
}

TEST_F(CategoryDialogTest, RowPicturesSelectTheirRowAndRunItsCommand)
{
    const auto ids = AddThree();
    // One event on c, so deleting c asks the question with a count of 1.
    db.AddEvent(2024, 1, 1, QStringLiteral("e"), ids[2]);
    RunCategoryManager([&](TForm& form) {
        // Queued in the order the picture clicks below need them: the delete question, then the
        // rename prompt.
        platform.ExpectConfirm(DeleteQuestion(1), true).ExpectPrompt(EditCaption, QStringLiteral("A"));
        // The delete picture both selects row 2 and runs Delete; with c gone, the new last row 1
        // takes the selection.
        ClickCategoryObject(form, 2, TCategoryItemObject::Delete); // row 0 is selected before
        EXPECT_EQ(CategoryNames(form), (QStringList{"a", "b"}));
        EXPECT_EQ(SelectedCategoryRow(form), 1);

        // The edit picture on row 0 selects a and runs Edit, whose prompt answers A.
        ClickCategoryObject(form, 0, TCategoryItemObject::Edit);
        EXPECT_EQ(CategoryNames(form), (QStringList{"A", "b"}));
        EXPECT_EQ(SelectedCategoryRow(form), 0);

        // The name and the room between the pictures only select.
        ClickCategoryObject(form, 1, TCategoryItemObject::None);
        EXPECT_EQ(SelectedCategoryRow(form), 1);
        ClickCategoryObject(form, 0, TCategoryItemObject::Name);
        EXPECT_EQ(SelectedCategoryRow(form), 0);
        CloseManager(form);
    });
    // c's event went with c.
    EXPECT_EQ(EventCount(), 0);
}

TEST_F(CategoryDialogTest, RowsAre36HighAndTheNameStaysClearOfThePictures)
{
    // A name far wider than the list, so any overlap of the name with the pictures would show.
    db.AddCategory(QStringLiteral("とても長い名前のカテゴリーとても長い名前のカテ"
                                  "ゴリーとても長い名前のカテゴリー"));
    RunCategoryManager([&](TForm& form) {
        auto& list = Find<QListView>(form, QStringLiteral("lsvCategory"));
        // The cast relies on the list's delegate being a TCategoryItemDelegate.
        const auto* delegate = static_cast<const TCategoryItemDelegate*>(list.itemDelegate());
        // The same checks at three widths, narrower and wider than the start, since the name's
        // room follows the width.
        for (const int width : {640, 300, 900}) {
            SCOPED_TRACE(width);
            form.resize(width, 480);
            // Lets the resize and the new layout take effect before the row is measured.
            QApplication::processEvents();
            const QRect row = list.visualRect(list.model()->index(0, 0));
            EXPECT_EQ(row.height(), 36);
            // The width is reduced by the scroll bar's extent, as the expected formula below
            // shows.
            const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
            // Room for the name: the list's content width less spacing on both sides, a fixed 52
            // and the scroll bar extent.
            EXPECT_EQ(delegate->NameWidth(),
                      list.contentsRect().width() - 2 * TCategoryItemDelegate::ItemSpacing - 52 - scrollBar);
            // The name's rectangle ends before the edit picture starts, so a long name never
            // covers it.
            EXPECT_LT(delegate->NameRect(row).right(), TCategoryItemDelegate::EditRect(row).left());
            // The delete picture starts 30 pixels to the right of the edit picture's left edge.
            EXPECT_EQ(TCategoryItemDelegate::DeleteRect(row).left() - TCategoryItemDelegate::EditRect(row).left(), 30);
        }
        CloseManager(form);
    });
}

TEST_F(CategoryDialogTest, ActionsCarryTheirTextsHintsAndPicturesAndTheButtonsShowThem)
{
    struct TCase {
        const char* action;
        const char* button;
        QString text;
        QString hint;
    };
    // Up and Down have no text and show only their pictures.
    const TCase cases[] = {
        {"actAdd", "btnAdd", QStringLiteral("追加(&A)..."), QStringLiteral("カテゴリーを追加します")},
        {"actEdit", "btnEdit", QStringLiteral("編集(&E)..."), QStringLiteral("カテゴリー名を編集します")},
        {"actDelete", "btnDelete", QStringLiteral("削除(&D)"), QStringLiteral("カテゴリーを削除します")},
        {"actUp", "btnUp", QString(), QStringLiteral("カテゴリーを上に移動します")},
        {"actDown", "btnDown", QString(), QStringLiteral("カテゴリーを下に移動します")},
        {"actClose", "btnClose", QStringLiteral("閉じる(&C)"), QStringLiteral("ダイアログを閉じます")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.action);
        // The actions and buttons are read from frmCategory without showing it.
        const auto& action = Find<QAction>(frmCategory, QString::fromLatin1(c.action));
        const auto& button = Find<QPushButton>(frmCategory, QString::fromLatin1(c.button));
        EXPECT_EQ(action.text(), c.text);
        EXPECT_EQ(action.toolTip(), c.hint);
        // The icon can give a 48 by 48 pixmap, so each action has a picture.
        EXPECT_FALSE(action.icon().pixmap(48, 48).isNull());
        // No shortcut is set; the buttons' access keys come from the & in their texts.
        EXPECT_TRUE(action.shortcut().isEmpty());
        EXPECT_EQ(button.text(), c.text);
        EXPECT_EQ(button.toolTip(), c.hint);
        EXPECT_FALSE(button.icon().isNull());
        EXPECT_EQ(button.height(), 32);
        if (c.text.isEmpty()) {
            // Buttons without text are square, 32 by 32.
            EXPECT_EQ(button.width(), 32);
        } else { // 80 wide, or wider where the caption needs it
            EXPECT_GE(button.width(), 80);
            EXPECT_GE(button.width(), button.sizeHint().width());
        }
    }
    // The dialog's title is checked once, after the loop.
    EXPECT_EQ(frmCategory.windowTitle(), QStringLiteral("カテゴリー"));
}

TEST_F(CategoryDialogTest, TabGoesFromTheListToCloseThenTheCommandButtons)
{
    AddThree();
    RunCategoryManager([&](TForm& form) {
        // Selecting the middle row turns on all four row buttons, so every button can take the
        // focus in the chain.
        ClickCategoryObject(form, 1, TCategoryItemObject::Name);
        // Tab goes from the list straight to Close, then through the command buttons in their
        // visual order.
        EXPECT_EQ(TabChain(Find<QListView>(form, QStringLiteral("lsvCategory"))),
                  (QStringList{"lsvCategory", "btnClose", "btnAdd", "btnEdit", "btnDelete", "btnUp", "btnDown"}));
        CloseManager(form);
    });
}
