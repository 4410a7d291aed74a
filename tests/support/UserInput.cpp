/*
 * Simulates user input with QTest events. Overwrite selects all, deletes, then either types
 * keystrokes or sends an input-method commit. Choose walks a combo box with arrow keys and checks
 * where it landed. Click refuses hidden or disabled widgets. DragColumnEdge presses, moves and
 * releases on the header's viewport. Input that cannot be carried out throws std::logic_error.
 */
#include "support/UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <string>

namespace {

// Works for both QLineEdit and QPlainTextEdit, since both take Ctrl+A and Delete.
template <class TEditor> void Overwrite(TEditor& editor, const QString& text)
{
    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Delete);
    bool ascii = true;
    // A single non-ASCII character sends the whole text as one commit: "abc" is typed key by key,
    // while "a日" is committed at once.
    for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(&editor, text);
    } else {
        // keyClicks has no keys for such characters, so an input-method commit inserts them the
        // way a composed IME string arrives.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(&editor, &commit);
    }
}

} // namespace

void TypeInto(QLineEdit& edit, const QString& text) { Overwrite(edit, text); }

void TypeInto(QPlainTextEdit& memo, const QString& text) { Overwrite(memo, text); }

void Choose(QComboBox& combo, int index)
{
    combo.setFocus();
    // Home in a combo that takes typed text moves the cursor of its text instead.
    if (combo.isEditable())
        for (int i = 0; i < combo.count(); ++i) QTest::keyClick(&combo, Qt::Key_Up);
    else
        QTest::keyClick(&combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(&combo, Qt::Key_Down);
    // Checks the result, so reaching a different entry throws instead of passing silently.
    if (combo.currentIndex() != index) throw std::logic_error("could not choose entry " + std::to_string(index));
}

void Click(QWidget& button)
{
    if (!button.isVisible() || !button.isEnabled())
        throw std::logic_error("button " + button.objectName().toStdString() + " cannot be clicked");
    QTest::mouseClick(&button, Qt::LeftButton);
}

void DragColumnEdge(QHeaderView& header, int column, int by)
{
    QWidget* const area = header.viewport();
    // The last pixel of the section: a section at 0 with width 100 gives edge 99, and a drag by 20
    // ends at 119.
    const int edge = header.sectionViewportPosition(column) + header.sectionSize(column) - 1;
    const QPoint from(edge, header.height() / 2);
    const QPoint to(edge + by, from.y());
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    // Moved with the button held, as a hand drags it.
    QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
}

bool FillsTheList(const QTableView& list, int column)
{
    // Exact equality: a column at 300 with width 200 in a 500-pixel viewport fills it, and a
    // single pixel short does not.
    return list.columnViewportPosition(column) + list.columnWidth(column) == list.viewport()->width();
}
