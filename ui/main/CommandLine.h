#pragma once

// The program's command line: at most one project file to open, and the
// usual --help and --version. Parsed apart from the application object so
// that tests can read what a person would see.
//
//   const TCommandLine line = ParseCommandLine(QCoreApplication::arguments());
//   if (line.Exit) { print line.Output; return line.ExitCode; }

#include <QString>
#include <QStringList>

struct TCommandLine
{
    QString File;      // the project file to open; empty for none
    bool Exit = false; // the program ends at once, printing Output
    int ExitCode = 0;
    QString Output;       // the help or version text (stdout), or the error (stderr)
    bool IsError = false; // Output goes to stderr
};

// `arguments` as QCoreApplication::arguments() gives them: the program first.
TCommandLine ParseCommandLine(const QStringList &arguments);
