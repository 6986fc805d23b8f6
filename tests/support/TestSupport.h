#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

// Runs a program with arguments, feeding `input` on standard input.
// Returns the exit code (-1 when it could not start) and fills stdout/stderr.
int runProgram(const QString &program, const QStringList &args, const QByteArray &input = {},
               QByteArray *out = nullptr, QByteArray *err = nullptr, int timeoutMs = 60000);

// True when the program can be found on PATH.
bool haveProgram(const QString &program);

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &data);

} // namespace testsupport
