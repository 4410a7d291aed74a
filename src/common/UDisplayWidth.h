#pragma once
// How many terminal columns a text takes, so that text columns line up when a
// column holds Japanese: characters of East Asian width Wide or Fullwidth take two
// columns, combining marks and invisible format characters none, every other
// character one.
#include <QString>

int DisplayWidth(const QString& text);

// The text followed by blanks up to the display width; a wider text stays as it is.
QString PadToWidth(const QString& text, int width);
