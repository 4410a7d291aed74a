#pragma once
// The month calendar's header read the Japanese way: the year button, whose text gets
// 年, close before the month button ("2026年12月"); the month button shows no menu
// arrow over its text. The arrows and the year's edit carry names for screen readers.
#include <QObject>

class QCalendarWidget;
class QToolButton;

class TCalendarHeader : public QObject {
    Q_OBJECT
public:
    // Rearranges the header of calendar, which owns the header object.
    explicit TCalendarHeader(QCalendarWidget& calendar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The calendar sets the year button's text to the bare number on every page turn
    // and year edit; 年 is added, and both buttons fitted to their texts, before the
    // buttons show them.
    void Update();

    QToolButton* FYear = nullptr;
    QToolButton* FMonth = nullptr;
};
