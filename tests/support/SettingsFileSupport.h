#pragma once

// Reads a settings file with Python's XML parser, as any other program
// would: every element that holds text, as "parent/child" path -> text.

#include "TestSupport.h"

#include <QMap>
#include <QString>

namespace testsupport {

inline QMap<QString, QString> settingsLeaves(const QString &path)
{
    static const char script[] = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "Configuration", root.tag
def walk(e, path):
    if len(e) == 0:
        print(path + "=" + (e.text or ""))
    for c in e:
        walk(c, (path + "/" if path else "") + c.tag)
for c in root:
    walk(c, c.tag)
)";
    QByteArray out;
    QMap<QString, QString> leaves;
    // The system interpreter starts in a tenth of the time a version shim takes.
    const QString python = haveProgram(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                           : QStringLiteral("python3");
    if (runProgram(python, {QStringLiteral("-c"), QString::fromLatin1(script), path}, {}, &out) != 0)
        return leaves;
    for (const QString &line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts))
        leaves.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    return leaves;
}

} // namespace testsupport
