#pragma once

// Checks a defaults file for what the program silently relies on: item
// indices are line numbers, keys are matched as exact text, and a stray
// blank line or an index past the end of a list gives wrong defaults rather
// than an error.

#include <QString>
#include <QStringList>

struct TLintProblem
{
    int Line = 0;
    QString Message;
};

// Problems in file order; empty when the file is sound. A file that cannot be
// read or parsed gives one problem.
QList<TLintProblem> LintDefaultsFile(const QString &fileName, int programMajor, int programMinor);
QList<TLintProblem> LintDefaultsText(const QByteArray &data, int programMajor, int programMinor);
