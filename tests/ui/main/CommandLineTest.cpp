// The program's command line: a project file to open, --help and --version
// as a Qt program answers them, and a clear error for anything else.

#include "CommandLine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>

// The application version is process-wide, so a fixed text is set for the --version case and the
// earlier value is put back afterwards. EXPECT failures do not return early, so the restore always
// runs.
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
        {"no help the program cannot give",
         {QStringLiteral("--help-all")},
         {},
         true,
         1,
         true,
         {QStringLiteral("Unknown option 'help-all'.")}},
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
        // The first entry stands for the program path, as in argv.
        const TCommandLine line = ParseCommandLine(QStringList{QStringLiteral("/opt/bin/tessaly")} + c.arguments);
        EXPECT_EQ(line.File, c.file);
        EXPECT_EQ(line.Exit, c.exit);
        EXPECT_EQ(line.ExitCode, c.exitCode);
        EXPECT_EQ(line.IsError, c.isError);
        for (const QString &part : c.output)
            EXPECT_TRUE(line.Output.contains(part)) << line.Output.toStdString();
        // When a case names no parts, nothing at all may be printed.
        if (c.output.isEmpty()) {
            EXPECT_TRUE(line.Output.isEmpty());
        }
    }
    QCoreApplication::setApplicationVersion(version);
}

// Which command lines the program answers without a display, and when it
// has one to show its window on.
TEST(CommandLine, WhatNeedsADisplay)
{
    // A help or version request counts wherever it appears, even after a file or after
    // window-system options, but not after "--", where it is a file name.
    const struct
    {
        const char *name;
        QStringList arguments; // after the program
        bool textOnly;
    } cases[] = {
        {"nothing", {}, false},
        {"a project file", {QStringLiteral("a.ruq")}, false},
        {"help", {QStringLiteral("--help")}, true},
        {"short help after a file", {QStringLiteral("a.ruq"), QStringLiteral("-h")}, true},
        {"version", {QStringLiteral("--version")}, true},
        {"help among options of the window system",
         {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--help")},
         true},
        {"a file named --help after --", {QStringLiteral("--"), QStringLiteral("--help")}, false},
        {"an unknown option", {QStringLiteral("--nonsense")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AsksForTextOnly(QStringList{QStringLiteral("tessaly")} + c.arguments), c.textOnly);
    }

    const char *names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    // std::optional tells a variable that was unset apart from one set to an empty value, so each
    // is put back exactly as it was found.
    std::optional<QByteArray> kept[3];
    for (int i = 0; i < 3; ++i) {
        if (qEnvironmentVariableIsSet(names[i]))
            kept[i] = qgetenv(names[i]);
        qunsetenv(names[i]);
    }
    const QStringList plain{QStringLiteral("./run.sh"), QStringLiteral("a.ruq")};
    EXPECT_FALSE(DisplayAvailable(plain));
    EXPECT_TRUE(
        DisplayAvailable({QStringLiteral("tessaly"), QStringLiteral("-platform"), QStringLiteral("offscreen")}));
    // After "--", "-platform" is a file name and names no platform.
    EXPECT_FALSE(DisplayAvailable({QStringLiteral("tessaly"), QStringLiteral("--"), QStringLiteral("-platform")}));
    // The suggested command is the one typed, ready to paste.
    EXPECT_TRUE(NoDisplayText(plain).contains(QStringLiteral("xvfb-run -a ./run.sh a.ruq\n")));
    // An embedded single quote is written as '\'' inside single quotes, so the suggested command
    // pastes back into a shell unchanged.
    EXPECT_TRUE(NoDisplayText({QStringLiteral("./run.sh"), QStringLiteral("My fuels'26.ruq")})
                    .contains(QStringLiteral("xvfb-run -a ./run.sh 'My fuels'\\''26.ruq'\n")));
    // Any one of the three variables, even with the value "x", counts as a display.
    for (int i = 0; i < 3; ++i) {
        qputenv(names[i], "x");
        EXPECT_TRUE(DisplayAvailable(plain)) << names[i];
        qunsetenv(names[i]);
    }
    for (int i = 0; i < 3; ++i)
        if (kept[i])
            qputenv(names[i], *kept[i]);
}
