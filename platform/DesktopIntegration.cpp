/*
 * Registers a file extension with freedesktop desktops and installs a scalable application icon.
 * RegisterFileType writes a shared-mime-info package mapping the extension to an application/x-
 * type, plus a hidden .desktop entry that opens such files with the program. Both files go under
 * one base data folder, and the database tools run only for files whose content changed.
 */
#include "DesktopIntegration.h"

#include "SimpleXml.h"
#include "TessalyError.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// A value of a .desktop entry: line breaks and backslashes escaped.
QString desktopValue(const QString &s)
{
    // Only these four characters are escaped; for example, a tab becomes the two characters
    // backslash and t.
    QString out;
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One quoted argument of an Exec line (before the value escaping above).
QString execArgument(const QString &s)
{
    // For example, /opt/a$b becomes "/opt/a\$b", which desktopValue then writes as "/opt/a\\$b".
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        // A percent sign is doubled because a single percent starts a field code in an Exec line.
        out += c == u'%' ? QStringLiteral("%%") : QString(c);
    }
    return out + u'"';
}

// Writes the file only when its content differs; false on failure.
bool writeIfChanged(const QString &fileName, const QByteArray &content, bool *changed)
{
    QFile existing(fileName);
    // Identical content counts as success without writing, so the file's time and the caller's
    // changed flag are left alone.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    *changed = true;
    return WriteWholeFile(fileName, content).isEmpty();
}

void runIfPresent(const QString &program, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return;
    QProcess p;
    // Their advice on search paths is of no use to the user here.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(path, args);
    // Waits up to 5 seconds for the tool to start and 30 for it to finish; a tool still running
    // then is killed and given one more second.
    if (p.waitForStarted(5000) && !p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
    }
}

QString dataBase(bool allUsers, const QString &dataFolder)
{
    // An explicit folder wins over allUsers; otherwise all users share a system-wide folder, and a
    // single user gets their own generic data location.
    if (!dataFolder.isEmpty())
        return dataFolder;
    return allUsers ? QStringLiteral("/usr/local/share")
                    : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// A name that stays one file name in its folder.
QString safeName(const QString &name)
{
    // Everything except letters, digits, dot, underscore, plus and minus is removed; for example
    // "My Type!" becomes "MyType".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._+-]"));
    return QString(name).remove(unsafe);
}

} // namespace

bool RegisterFileType(const QString &extension, const QString &typeName, const QString &programPath,
                      const QString &iconText, const QString &description, bool allUsers, const QString &dataFolder)
{
    // The type name becomes part of file names and of the MIME type.
    const QString typeId = safeName(typeName).toLower();
    const QString ext = safeName(extension);
    // An empty name after stripping, or a type name starting with a dot, stops before anything is
    // written.
    if (typeId.isEmpty() || ext.isEmpty() || typeId.startsWith(u'.'))
        return false;

    const QString base = dataBase(allUsers, dataFolder);
    if (base.isEmpty())
        return false;
    const QString mimeDir = base + QStringLiteral("/mime");
    const QString packagesDir = mimeDir + QStringLiteral("/packages");
    const QString appsDir = base + QStringLiteral("/applications");
    if (!QDir().mkpath(packagesDir) || !QDir().mkpath(appsDir))
        return false;

    const QString mimeType = QStringLiteral("application/x-") + typeId;
    const QString comment = description.isEmpty() ? typeName + QStringLiteral(" files") : description;

    TSimpleXml mime;
    mime.SetEncoding(TSimpleXmlEncoding::Utf8);
    TSimpleXmlElem *root = mime.Root();
    root->SetName(QStringLiteral("mime-info"));
    root->SetAttribute(QStringLiteral("xmlns"),
                       QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    TSimpleXmlElem *type = root->AddChild(QStringLiteral("mime-type"));
    type->SetAttribute(QStringLiteral("type"), mimeType);
    type->AddChild(QStringLiteral("comment"))->SetText(comment);
    type->AddChild(QStringLiteral("glob"))->SetAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + ext);

    QString desktop = QStringLiteral("[Desktop Entry]\nType=Application\n");
    desktop += QStringLiteral("Name=") + desktopValue(typeName) + u'\n';
    desktop += QStringLiteral("Comment=") + desktopValue(comment) + u'\n';
    // The program path is quoted for Exec first and then escaped as a value; %f passes the path of
    // the opened file.
    desktop += QStringLiteral("Exec=") + desktopValue(execArgument(programPath)) + QStringLiteral(" %f\n");
    if (!iconText.isEmpty())
        desktop += QStringLiteral("Icon=") + desktopValue(iconText) + u'\n';
    desktop += QStringLiteral("MimeType=") + mimeType + QStringLiteral(";\nNoDisplay=true\nTerminal=false\n");

    bool mimeChanged = false, desktopChanged = false;
    QByteArray mimeBytes;
    try {
        mimeBytes = mime.SaveToBytes();
    } catch (const ETessaly &) {
        return false;
    }
    // The MIME file is written before the .desktop file, and a failure stops before the next
    // write.
    if (!writeIfChanged(packagesDir + u'/' + typeId + QStringLiteral(".xml"), mimeBytes, &mimeChanged))
        return false;
    if (!writeIfChanged(appsDir + u'/' + typeId + QStringLiteral(".desktop"), desktop.toUtf8(), &desktopChanged))
        return false;
    if (mimeChanged)
        runIfPresent(QStringLiteral("update-mime-database"), {mimeDir});
    if (desktopChanged)
        runIfPresent(QStringLiteral("update-desktop-database"), {appsDir});
    return true;
}

bool InstallAppIcon(const QString &name, const QByteArray &svg, bool allUsers, const QString &dataFolder)
{
    const QString file = safeName(name);
    const QString base = dataBase(allUsers, dataFolder);
    // An empty or dot-led name, missing SVG data or no base folder returns false before any folder
    // is made.
    if (file.isEmpty() || file.startsWith(u'.') || svg.isEmpty() || base.isEmpty())
        return false;
    const QString folder = base + QStringLiteral("/icons/hicolor/scalable/apps");
    bool changed = false;
    return QDir().mkpath(folder) && writeIfChanged(folder + u'/' + file + QStringLiteral(".svg"), svg, &changed);
}
