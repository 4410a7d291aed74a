// The Qt platform's boxes as the user meets them: a caption the title bar can show
// whole, long quoted texts that keep the buttons on screen, Enter for OK in the text
// prompt, a prompt field of any length, and dialogs centred on their parent.
#include "platform/UForm.h"
#include "platform/UQtPlatform.h"
#include "support/ScriptedPlatform.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs inspect on the modal box once it shows; inspect must close it.
void WhenTheBoxShows(const std::function<void(QWidget&)>& inspect)
{
    QTimer::singleShot(0, [inspect] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            ADD_FAILURE() << "no box is shown";
            return;
        }
        inspect(*box);
    });
}

void ExpectWholeOnScreen(const QWidget& box)
{
    const QRect screen = box.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box.frameGeometry())) << box.width() << "x" << box.height();
    for (const QPushButton* button : box.findChildren<QPushButton*>()) {
        if (button->isVisible()) EXPECT_TRUE(box.rect().contains(QRect(button->mapTo(&box, QPoint()), button->size())));
    }
}

} // namespace

TEST(QtPlatformBoxes, ShowTheCaptionWholeAndALongQuotedTitleWithTheirButtonsOnScreen)
{
    TQtPlatform platform;
    const QString title(100000, QChar(u'題'));
    const QString question = title + QStringLiteral(" を削除しますか？");
    WhenTheBoxShows([&](QWidget& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Marlune"));
        EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(QStringLiteral("Marlune")) * 2 + 160);
        ExpectWholeOnScreen(box);
        const auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().endsWith(QStringLiteral("題 を削除しますか？")));
        EXPECT_LE(text->text().size(), 121);
        EXPECT_TRUE(text->text().startsWith(QStringLiteral("題題題")));
        QTest::keyClick(&box, Qt::Key_Return); // Yes is the default
    });
    EXPECT_TRUE(platform.Confirm(question));

    // Markup in a title is shown as typed, never as formatting.
    WhenTheBoxShows([&](QWidget& box) {
        EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->textFormat(), Qt::PlainText);
        ExpectWholeOnScreen(box);
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    platform.ShowMessage(QStringLiteral("<b>太字</b>"));
}

TEST(QtPlatformBoxes, ThePromptTakesANameOfAnyLengthAndEnterIsOk)
{
    TQtPlatform platform;
    QString name(100000, QChar(u'名'));
    const QString typed = name + QStringLiteral("追記");
    WhenTheBoxShows([&](QWidget& prompt) {
        auto* field = prompt.findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().size(), 100000);
        field->end(false);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("追記"));
        QApplication::sendEvent(field, &commit);
        ExpectWholeOnScreen(prompt);
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_TRUE(platform.InputQuery(QStringLiteral("変更後のカテゴリー名を入力してください。"),
                                    QStringLiteral("カテゴリー名"), name));
    EXPECT_EQ(name, typed);
}

TEST(PlatformText, ElidesOverLongLinesAndTooManyLinesOfAMessage)
{
    const QString longLine = QString(500, u'a') + QStringLiteral(" を削除しますか？");
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("削除しました。"), QStringLiteral("削除しました。")},
        {QString(120, u'x'), QString(120, u'x')},
        {longLine, QString(89, u'a') + QStringLiteral("…") + QString(21, u'a') + QStringLiteral(" を削除しますか？")},
        {QStringLiteral("a\nb\nc\nd"), QStringLiteral("a\nb\n…")},
    };
    for (const auto& c : cases) {
        const int maxLines = c.text.count(u'\n') > 2 ? 3 : 30;
        EXPECT_EQ(ElideForMessage(c.text, 120, maxLines), c.shown) << c.text.left(20).toStdString();
    }
    // A surrogate pair at the cut stays whole.
    const QString emoji = QStringLiteral("😀");
    const QString shown = ElideForMessage(emoji.repeated(100), 120);
    EXPECT_LE(shown.size(), 121);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i).isHighSurrogate()) EXPECT_TRUE(i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate());
        if (shown.at(i).isLowSurrogate()) EXPECT_TRUE(i > 0 && shown.at(i - 1).isHighSurrogate());
    }
}

namespace {

// A dialog "frmProbe" owned by a window shown at 40,30 in 700 x 500.
class FormTest : public ::testing::Test {
protected:
    FormTest()
    {
        owner.setGeometry(40, 30, 700, 500);
        owner.show();
        form.setObjectName(QStringLiteral("frmProbe"));
    }

    TScriptedPlatform platform;
    QWidget owner;
    TForm form{platform, &owner};
};

} // namespace

TEST_F(FormTest, OpensCentredOnItsParentWindowEveryTime)
{
    form.resize(300, 200);
    for (const QPoint ownerPlace : {QPoint(40, 30), QPoint(90, 60)}) {
        owner.move(ownerPlace);
        platform.ExpectModal(QStringLiteral("frmProbe"), [&](TForm& shown) {
            const QPoint offset = shown.frameGeometry().center() - owner.frameGeometry().center();
            // The first showing knows the window frame only once shown: a few pixels off.
            EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
            shown.Close(mrCancel);
        });
        platform.ShowModal(form);
    }
}

TEST_F(FormTest, ADialogLargerThanTheScreenOpensFittedIntoIt)
{
    const QSize screen = owner.screen()->availableGeometry().size();
    // As a dialog laid out at 640 x 480 opens on a 1280 x 900 screen at scale 2.
    for (const QSize wanted : {screen + QSize(0, 30), screen + QSize(200, 0), QSize(300, 200)}) {
        SCOPED_TRACE(testing::Message() << wanted.width() << "x" << wanted.height());
        form.resize(wanted);
        platform.ExpectModal(QStringLiteral("frmProbe"), [&](TForm& shown) {
            ExpectWholeOnScreen(shown);
            EXPECT_EQ(shown.size(), wanted.boundedTo(screen - (shown.frameGeometry().size() - shown.size())));
            shown.Close(mrCancel);
        });
        platform.ShowModal(form);
    }
}
