#include "app/UCalendarHeader.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QEvent>
#include <QStyle>
#include <QToolButton>

TCalendarHeader::TCalendarHeader(QCalendarWidget& calendar) : QObject(&calendar)
{
    auto* bar = calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    FYear = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    auto* yearEdit = calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_yearedit"));
    auto* layout = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    if (!month || !FYear || !yearEdit || !layout) return; // another toolkit's calendar: left as it is

    // The year (and the edit that takes its place while it is typed) before the month.
    layout->removeWidget(FYear);
    layout->removeWidget(yearEdit);
    const int at = layout->indexOf(month);
    layout->insertWidget(at, yearEdit);
    layout->insertWidget(at, FYear);

    // The month button's menu arrow is drawn over its right edge: room for it beside
    // the widest month name.
    const QString shown = month->text();
    int widest = 0;
    for (int m = 1; m <= 12; ++m) {
        month->setText(calendar.locale().standaloneMonthName(m, QLocale::LongFormat));
        widest = std::max(widest, month->sizeHint().width());
    }
    month->setText(shown);
    month->setMinimumWidth(widest + month->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, month));

    MarkYear();
    FYear->installEventFilter(this);
}

bool TCalendarHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FYear && (event->type() == QEvent::Paint || event->type() == QEvent::Show)) MarkYear();
    return QObject::eventFilter(watched, event);
}

void TCalendarHeader::MarkYear()
{
    const QString year = QStringLiteral("年");
    if (!FYear->text().endsWith(year)) FYear->setText(FYear->text() + year);
}
