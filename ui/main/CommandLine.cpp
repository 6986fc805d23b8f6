#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Greenhouse-gas intensity of biofuel supply chains, month by month."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A project file (*.ruq, *.vyk) to open."),
                                 QStringLiteral("[file]"));

    TCommandLine line;
    const QString program = QFileInfo(arguments.value(0)).fileName();
    const auto fail = [&](const QString &error) {
        line.Exit = true;
        line.ExitCode = 1;
        line.IsError = true;
        line.Output = program + QStringLiteral(": ") + error + QStringLiteral("\nTry '") + program +
                      QStringLiteral(" --help' for more information.\n");
        return line;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        line.Exit = true;
        line.Output = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        line.Exit = true;
        line.Output = QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n';
        return line;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return fail(QStringLiteral("Only one project file can be opened at a time."));
    line.File = files.value(0);
    return line;
}
