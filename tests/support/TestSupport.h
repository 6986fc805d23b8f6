#pragma once

#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>

namespace testsupport {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

// Runs a program with arguments, feeding `input` on standard input.
// Returns the exit code (-1 when it could not start) and fills stdout/stderr.
int runProgram(const QString &program, const QStringList &args, const QByteArray &input = {}, QByteArray *out = nullptr,
               QByteArray *err = nullptr, int timeoutMs = 60000);

// True when the program can be found on PATH.
bool haveProgram(const QString &program);

QByteArray readAll(const QString &path);
// The rows of a CSV file as Python's csv module reads it in that encoding
// ("cp1252" for the reports' files); empty when python3 fails.
QList<QStringList> pythonCsvRows(const QString &path, const QString &encoding);
void writeAll(const QString &path, const QByteArray &data);

} // namespace testsupport
