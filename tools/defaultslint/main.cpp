// defaultslint FILE...: checks defaults files; prints "file:line: problem"
// and exits with 1 when any file has a problem.

#include "DefaultsLint.h"
#include "uHelpers.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList files = app.arguments().mid(1);
    QTextStream err(stderr);
    if (files.isEmpty()) {
        err << "usage: defaultslint FILE...\n";
        return 2;
    }
    int major = 0, minor = 0, build = 0;
    FileVersionNumbers(major, minor, build);
    int problems = 0;
    for (const QString &file : files) {
        const QList<TLintProblem> found = LintDefaultsFile(file, major, minor);
        for (const TLintProblem &p : found)
            err << file << ':' << p.Line << ": " << p.Message << '\n';
        problems += int(found.size());
    }
    return problems ? 1 : 0;
}
