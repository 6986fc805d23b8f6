#pragma once

// What every harness shares: a Qt application object (codecs, file paths)
// and a private scratch folder for readers that only take file names.

#include "SimpleXml.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "tessaly-fuzz";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    // Nothing a harness does may touch the real user's settings or data.
    QStandardPaths::setTestModeEnabled(true);
    new QCoreApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TessalyFuzz"));
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-fuzz"));
}

inline const QTemporaryDir &ScratchDir()
{
    static const QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        std::abort();
    }
    return dir;
}

inline QString ScratchPath(const QString &name)
{
    return ScratchDir().filePath(name);
}

// The input as a file of that name in the scratch folder.
inline QString WriteInput(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = ScratchPath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A property every valid input must keep; a breach is a finding.
inline void Require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "broken property: %s\n", what);
        std::abort();
    }
}

// A document that saves reads back from what was saved, unchanged. One that
// cannot be saved (a name or character the encoding cannot carry) is
// refused with EXmlError, which is not a finding.
inline void RequireSavedDocumentReadsBack(const TSimpleXml &doc)
{
    QByteArray saved;
    try {
        saved = doc.SaveToBytes();
    } catch (const EXmlError &) {
        return;
    }
    TSimpleXml again;
    try {
        again.LoadFromBytes(saved);
    } catch (const EXmlError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        Require(false, "a saved document reads back");
    }
    Require(again.SaveToBytes() == saved, "a saved document reads back unchanged");
}

} // namespace fuzzsupport
