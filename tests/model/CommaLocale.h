#pragma once

// Switches the user's number format to German (decimal comma) for one scope:
// Qt's default locale and the C library's LC_NUMERIC, which Qt sets from the
// system locale at start-up. Where the system has no German locale installed,
// one is compiled once into a temporary folder, so that the C library's part
// is really exercised and not silently left at "C".

#include "TestSupport.h"

#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <string>

class CommaLocale
{
public:
    CommaLocale() : m_saved(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const char *old = std::setlocale(LC_NUMERIC, nullptr);
        m_savedC = old ? old : "C";
        m_active = setGerman() || (compiledLocalePath() && setGerman());
    }
    ~CommaLocale()
    {
        QLocale::setDefault(m_saved);
        std::setlocale(LC_NUMERIC, m_savedC.c_str());
    }
    CommaLocale(const CommaLocale &) = delete;
    CommaLocale &operator=(const CommaLocale &) = delete;

    // True when the C library now writes a decimal comma.
    bool CLibraryActive() const { return m_active; }

private:
    static bool setGerman()
    {
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name))
                return std::localeconv()->decimal_point[0] == ',';
        return false;
    }

    // Compiles de_DE once per test run and points the C library at it.
    static bool compiledLocalePath()
    {
        static QTemporaryDir dir;
        static const bool built =
            dir.isValid() &&
            testsupport::runProgram(QStringLiteral("localedef"),
                                    {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                     QStringLiteral("UTF-8"), dir.filePath(QStringLiteral("de_DE.UTF-8"))}) == 0;
        if (built)
            setenv("LOCPATH", dir.path().toLocal8Bit().constData(), 1);
        return built;
    }

    QLocale m_saved;
    std::string m_savedC;
    bool m_active = false;
};

// UK English as Qt's default locale for one scope.
class EnglishLocale
{
public:
    EnglishLocale() : m_saved(QLocale()) { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    ~EnglishLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};
