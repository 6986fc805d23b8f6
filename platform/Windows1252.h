#pragma once

// Windows-1252, the program's 8-bit code page, at the byte boundary. Every
// byte maps to one character: the five bytes the code page leaves undefined
// map to the C1 control character of the same value, so bytes survive a round
// trip through text.

#include <QByteArray>
#include <QChar>
#include <QString>

QChar Windows1252ByteToChar(unsigned char byte);
QString Windows1252ToString(const QByteArray &bytes);
// The byte for a character, or -1 when the code page lacks it.
int CharToWindows1252Byte(char32_t ch);
// Characters the code page lacks become `replacement`.
QByteArray StringToWindows1252(const QString &text, char replacement = '?');
