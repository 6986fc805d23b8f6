#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

struct TParser
{
    TParser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Greenhouse-gas intensity of biofuel supply chains, month by month."));
        // Not addHelpOption: its --help-all lists the window system's options,
        // which only the parser's own process() can print.
        parser.addOption(help);
        parser.addOption(version);
        parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A project file (*.ruq, *.vyk) to open."),
                                     QStringLiteral("[file]"));
    }
    QCommandLineParser parser;
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options.")};
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information.")};
};

} // namespace

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    TParser options;
    QCommandLineParser &parser = options.parser;
    const QCommandLineOption &help = options.help;
    const QCommandLineOption &version = options.version;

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

bool AsksForTextOnly(const QStringList &arguments)
{
    // Each argument alone, as the parser reads it: an option the window
    // system takes (-platform, -style) is no answer here, and one it does
    // not know spoils no other.
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            break;
        TParser options;
        if (options.parser.parse({arguments.value(0), argument}) &&
            (options.parser.isSet(options.help) || options.parser.isSet(options.version)))
            return true;
    }
    return false;
}

bool DisplayAvailable(const QStringList &arguments)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    const QStringList options = end < 0 ? arguments : arguments.first(end);
    return options.contains(QStringLiteral("-platform")) || options.contains(QStringLiteral("--platform"));
}

namespace {

// `word` as a POSIX shell reads it back: bare when it holds nothing the
// shell would take apart, else in single quotes.
QString ShellWord(const QString &word)
{
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_./:=+,@%-]+$"));
    if (bare.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString NoDisplayText(const QStringList &arguments)
{
    // The whole command as typed, so that the line can be pasted as it is.
    QStringList words;
    for (const QString &argument : arguments.isEmpty() ? QStringList{QStringLiteral("tessaly")} : arguments)
        words.append(ShellWord(argument));
    return QStringLiteral("Tessaly has no display to show its window on (DISPLAY and WAYLAND_DISPLAY are empty).\n"
                          "To run it on a virtual X server:  xvfb-run -a %1\n")
        .arg(words.join(QLatin1Char(' ')));
}
