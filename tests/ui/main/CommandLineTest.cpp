// The program's command line: a project file to open, --help and --version
// as a Qt program answers them, and a clear error for anything else.

#include "CommandLine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

TEST(CommandLine, FileHelpVersionAndErrors)
{
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0 (build 100)"));
    const struct
    {
        const char *name;
        QStringList arguments; // after the program
        QString file;
        bool exit;
        int exitCode;
        bool isError;
        QStringList output; // parts of what is printed
    } cases[] = {
        {"nothing", {}, {}, false, 0, false, {}},
        {"a project file",
         {QStringLiteral("/data/fuels 2025.ruq")},
         QStringLiteral("/data/fuels 2025.ruq"),
         false,
         0,
         false,
         {}},
        {"a file named like an option after --",
         {QStringLiteral("--"), QStringLiteral("--odd.ruq")},
         QStringLiteral("--odd.ruq"),
         false,
         0,
         false,
         {}},
        {"help",
         {QStringLiteral("--help")},
         {},
         true,
         0,
         false,
         {QStringLiteral("[options] [file]"), QStringLiteral("--version"),
          QStringLiteral("A project file (*.ruq, *.vyk) to open.")}},
        {"short help", {QStringLiteral("-h")}, {}, true, 0, false, {QStringLiteral("Usage: ")}},
        {"version", {QStringLiteral("--version")}, {}, true, 0, false, {QStringLiteral("Tessaly 1.0 (build 100)\n")}},
        {"unknown option",
         {QStringLiteral("--open"), QStringLiteral("x.ruq")},
         {},
         true,
         1,
         true,
         {QStringLiteral("tessaly: Unknown option 'open'."), QStringLiteral("Try 'tessaly --help'")}},
        {"two files",
         {QStringLiteral("a.ruq"), QStringLiteral("b.ruq")},
         {},
         true,
         1,
         true,
         {QStringLiteral("Only one project file can be opened at a time.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TCommandLine line = ParseCommandLine(QStringList{QStringLiteral("/opt/bin/tessaly")} + c.arguments);
        EXPECT_EQ(line.File, c.file);
        EXPECT_EQ(line.Exit, c.exit);
        EXPECT_EQ(line.ExitCode, c.exitCode);
        EXPECT_EQ(line.IsError, c.isError);
        for (const QString &part : c.output)
            EXPECT_TRUE(line.Output.contains(part)) << line.Output.toStdString();
        if (c.output.isEmpty()) {
            EXPECT_TRUE(line.Output.isEmpty());
        }
    }
    QCoreApplication::setApplicationVersion(version);
}
