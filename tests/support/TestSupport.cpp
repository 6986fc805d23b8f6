/*
 * Test helpers that give fixture paths, run outside programs and read or write whole files.
 * runProgram starts a process, feeds optional input, waits with a timeout and returns its exit
 * code, or -1 when the process cannot start, times out or crashes. pythonCsvRows builds on it:
 * python3 parses the CSV, prints the rows as JSON, and the rows are turned back into string lists.
 * File helpers throw std::runtime_error instead of returning a status.
 */
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>

namespace testsupport {

QString fixturePath(const QString &relative)
{
    // TESSALY_FIXTURES must expand to a string literal, since it is joined to "/" by literal
    // concatenation.
    return QStringLiteral(TESSALY_FIXTURES "/") + relative;
}

int runProgram(const QString &program, const QStringList &args, const QByteArray &input, QByteArray *out,
               QByteArray *err, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(timeoutMs))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Closing stdin gives the program end of input, so one that reads standard input finishes
    // instead of waiting until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        // A timed-out process is killed and waited for, so no child outlives the call; its -1
        // looks the same as a failed start.
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    // A crash counts as -1 even though QProcess may still report some exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool haveProgram(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

QList<QStringList> pythonCsvRows(const QString &path, const QString &encoding)
{
    const QString script = QStringLiteral("import csv, json, sys\n"
                                          "with open(sys.argv[1], encoding=sys.argv[2], newline='') as f:\n"
                                          "    print(json.dumps(list(csv.reader(f))))\n");
    QByteArray out;
    // Any non-zero result, including -1 from a start failure or timeout, gives an empty list.
    if (runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, encoding}, {}, &out) != 0)
        return {};
    QList<QStringList> rows;
    // Output that is not a JSON array gives an empty array here, so the result is an empty list
    // rather than an error.
    for (const QJsonValue &row : QJsonDocument::fromJson(out).array()) {
        QStringList fields;
        for (const QJsonValue &f : row.toArray())
            fields << f.toString();
        rows << fields;
    }
    return rows;
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // A short write throws, as a failed open does.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace testsupport
