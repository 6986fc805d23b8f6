#pragma once

// GoogleTest shows a QString as its text in quotes rather than as bytes.

#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
