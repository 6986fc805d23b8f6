#pragma once

// The program's command line: at most one project file to open, and the
// usual --help and --version. Parsed apart from the application object so
// that tests can read what a person would see.
//
//   const TCommandLine line = ParseCommandLine(QCoreApplication::arguments());
//   if (line.Exit) { print line.Output; return line.ExitCode; }
//
// The help names the program as the person typed it (the first argument),
// so a start script that passes its own name there is named in the usage.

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

// --help and --version need no window: true when the arguments ask for one
// of them, so that the program answers them without reaching a display.
bool AsksForTextOnly(const QStringList &arguments);

// A display to show windows on: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM
// set, or a -platform argument.
bool DisplayAvailable(const QStringList &arguments);

// What the program says when it has no display, naming the command it was
// started with.
QString NoDisplayText(const QStringList &arguments);
