#include "app/UCalendarHeader.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QEvent>
#include <QStyle>
#include <QToolButton>

TCalendarHeader::TCalendarHeader(QCalendarWidget& calendar) : QObject(&calendar)
{
    auto* bar = calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    FMonth = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    FYear = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    auto* yearEdit = calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_yearedit"));
    auto* layout = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    if (!FMonth || !FYear || !yearEdit || !layout) {
        FMonth = FYear = nullptr; // another toolkit's calendar: left as it is
        return;
    }

    // The year (and the edit that takes its place while it is typed) before the month.
    layout->removeWidget(FYear);
    layout->removeWidget(yearEdit);
    const int at = layout->indexOf(FMonth);
    layout->insertWidget(at, yearEdit);
    layout->insertWidget(at, FYear);

    // The arrows and the year's edit show no text: a screen reader reads these names.
    const struct {
        const char* objectName;
        QString name;
    } unnamed[] = {
        {"qt_calendar_prevmonth", QStringLiteral("前の月")},
        {"qt_calendar_nextmonth", QStringLiteral("次の月")},
        {"qt_calendar_yearedit", QStringLiteral("年")},
    };
    for (const auto& part : unnamed)
        if (auto* widget = calendar.findChild<QWidget*>(QLatin1String(part.objectName)))
            widget->setAccessibleName(part.name);

    // The month button's menu arrow would be drawn over the month's name; the button
    // opens its menu on a click all the same.
    FMonth->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));

    Update();
    FYear->installEventFilter(this);
    FMonth->installEventFilter(this);
}

bool TCalendarHeader::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == FYear || watched == FMonth) && (event->type() == QEvent::Paint || event->type() == QEvent::Show))
        Update();
    return QObject::eventFilter(watched, event);
}

void TCalendarHeader::Update()
{
    const QString year = QStringLiteral("年");
    if (!FYear->text().endsWith(year)) FYear->setText(FYear->text() + year);
    // Each button as wide as its text and its frame, so that the two read as one text.
    for (QToolButton* button : {FYear, FMonth}) {
        const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 2 * frame + 2);
    }
}
