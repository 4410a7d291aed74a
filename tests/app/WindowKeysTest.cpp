// Every window of the program by keyboard and through a screen reader: each access
// key leads to one control of its window (or one command of its menu), every button
// with a caption has one, and every control the user reaches has a name to be read.
#include "MainWindowFixture.h"
#include "app/UApplicationWindows.h"
#include "backup/FRestore.h"
#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "import/FImport.h"
#include "import/FImportHelp.h"
#include "search/FSearch.h"
#include "syncui/FSyncConflict.h"
#include "syncui/FSyncSettings.h"
#include "upcoming/FUpcoming.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <algorithm>
#include <map>
#include <vector>

namespace {

class WindowKeysTest : public MainWindowTest {
protected:
    WindowKeysTest()
    {
        windows = std::make_unique<TApplicationWindows>(platform);
        window.reset(windows->frmMain.release());
        window->show();
    }
    // Every window, by the name the failure messages give.
    std::vector<QWidget*> Windows() const
    {
        return {window.get(),
                windows->frmEvent,
                windows->frmCategory,
                windows->frmSearch,
                windows->frmImport,
                windows->frmImportHelp,
                windows->frmUpcoming,
                windows->frmRestore,
                windows->frmSyncSettings,
                windows->frmSyncConflict};
    }

    std::unique_ptr<TApplicationWindows> windows;
};

// Controls made by Qt inside another control (a spin box's edit, a list's header,
// the calendar's own buttons) are named through the control that holds them.
bool IsPartOfAControl(const QWidget& widget, const QWidget& window)
{
    if (widget.objectName().startsWith(QLatin1String("qt_"))) return true;
    if (widget.window() != &window) return true; // a dialog that belongs to the main window
    for (const QWidget* up = widget.parentWidget(); up && up != &window; up = up->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QComboBox*>(up) ||
            qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QCalendarWidget*>(up))
            return true;
    return false;
}

std::vector<QWidget*> ControlsOf(QWidget& window)
{
    std::vector<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (!IsPartOfAControl(*widget, window) && !qobject_cast<QMenu*>(widget) && !qobject_cast<QMenuBar*>(widget))
            controls.push_back(widget);
    return controls;
}

// The access keys of a set of captions: each key with the captions that use it.
class TAccessKeys {
public:
    void Add(const QString& caption)
    {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty()) FCaptions[key.toString()] << caption;
    }
    // The keys used more than once, as "key: caption, caption".
    QStringList Clashes() const
    {
        QStringList clashes;
        for (const auto& [key, captions] : FCaptions)
            if (captions.size() > 1) clashes << key + QStringLiteral(": ") + captions.join(QStringLiteral(", "));
        return clashes;
    }

private:
    std::map<QString, QStringList> FCaptions;
};

} // namespace

TEST_F(WindowKeysTest, EachAccessKeyIsUniquePerWindowAndMenuAndEveryCaptionedButtonHasOne)
{
    for (QWidget* form : Windows()) {
        SCOPED_TRACE(form->objectName().toStdString());
        TAccessKeys keys;
        for (QWidget* control : ControlsOf(*form)) {
            // The tool bar's buttons run menu commands, which take their keys in their menu.
            if (qobject_cast<QToolBar*>(control->parentWidget())) continue;
            if (auto* button = qobject_cast<QAbstractButton*>(control)) {
                keys.Add(button->text());
                if (!button->text().isEmpty())
                    EXPECT_FALSE(QKeySequence::mnemonic(button->text()).isEmpty())
                        << button->objectName().toStdString() << " " << button->text().toStdString();
            } else if (auto* label = qobject_cast<QLabel*>(control)) {
                if (label->buddy()) keys.Add(label->text());
            } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
                keys.Add(group->title());
            }
        }
        // Alt with a key of the menu bar opens its menu, so the menus' titles share
        // the keys of the window's controls; each menu's commands have their own.
        for (QMenuBar* bar : form->findChildren<QMenuBar*>()) {
            for (QAction* title : bar->actions()) {
                keys.Add(title->text());
                ASSERT_NE(title->menu(), nullptr);
                SCOPED_TRACE(title->text().toStdString());
                TAccessKeys commands;
                for (QAction* command : title->menu()->actions()) {
                    if (command->isSeparator()) continue;
                    commands.Add(command->text());
                }
                EXPECT_EQ(commands.Clashes().join(u'\n').toStdString(), "");
            }
        }
        EXPECT_EQ(keys.Clashes().join(u'\n').toStdString(), "");
    }
}

TEST_F(WindowKeysTest, EveryControlHasANameForScreenReaders)
{
    for (QWidget* form : Windows()) {
        SCOPED_TRACE(form->objectName().toStdString());
        std::vector<const QWidget*> labelled;
        for (const QLabel* label : form->findChildren<QLabel*>())
            if (label->buddy()) labelled.push_back(label->buddy());
        for (QWidget* control : ControlsOf(*form)) {
            const bool reached = control->focusPolicy() & Qt::TabFocus;
            const bool named = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                qobject_cast<QAbstractItemView*>(control) || qobject_cast<QPlainTextEdit*>(control) ||
                qobject_cast<QTextEdit*>(control) || qobject_cast<QCalendarWidget*>(control);
            if (!reached && !named) continue;
            // A button's caption is its name; other controls take theirs from the label
            // beside them or from their own accessible name.
            const auto* button = qobject_cast<QAbstractButton*>(control);
            const bool hasName = !control->accessibleName().isEmpty() ||
                std::find(labelled.begin(), labelled.end(), control) != labelled.end() ||
                (button && !button->text().isEmpty());
            EXPECT_TRUE(hasName) << control->metaObject()->className() << " " << control->objectName().toStdString();
        }
    }
    // The month calendar is made of Qt's own controls: its days, which take the focus
    // for it, its arrows and its year's edit are read by name as well.
    for (QWidget* part : Calendar().findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractItemView*>(part->parentWidget())) continue; // the days' own corner
        const auto* button = qobject_cast<QAbstractButton*>(part);
        if (!button && !qobject_cast<QAbstractSpinBox*>(part) && part != Calendar().focusProxy()) continue;
        EXPECT_TRUE(!part->accessibleName().isEmpty() || (button && !button->text().isEmpty()))
            << part->metaObject()->className() << " " << part->objectName().toStdString();
    }
}
