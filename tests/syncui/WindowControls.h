#pragma once
// What a keyboard and screen-reader user meets in a window: the order Tab visits its
// controls, and the controls that lack a name to be read or share an access key.
#include <QStringList>
#include <QWidget>

// The objectNames of the widgets Tab visits from first, in order.
QStringList TabChain(QWidget& first);
// The controls the user reaches by Tab that have no accessible name, by objectName.
QStringList UnnamedControls(QWidget& window);
// The access keys (the letter after &) used by more than one caption of the window.
QStringList SharedAccessKeys(QWidget& window);
