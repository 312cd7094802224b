#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Windows-1252, the ANSI code page of the help data file. Bytes 0x80..0x9F
// carry the typographic characters (euro sign, dashes, quotes); the five
// unassigned bytes there are read as the C1 control of the same number, as
// Windows itself does.
QChar Win1252Zeichen(unsigned char byte);
QString Win1252Lesen(QByteArrayView bytes);

// The bytes of `text` in Windows-1252, or nothing when a character has no
// place in the code page.
std::optional<QByteArray> Win1252Schreiben(const QString& text);
