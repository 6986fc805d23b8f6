// Registering the project file type writes the XDG files the desktop reads.

#include "DesktopIntegration.h"

#include "SimpleXml.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace testsupport;

TEST(DesktopIntegration, RegisterFileTypeWritesXdgFiles)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    // The path holds a space, a dollar sign and a percent sign, so that the Exec line's quoting
    // and escaping are tested.
    const QString program = QStringLiteral("/opt/te st/$HOME/100%/tessaly");
    // The last argument is the base folder, which keeps the files inside the temporary directory.
    ASSERT_TRUE(
        RegisterFileType(QStringLiteral("ruq"), QStringLiteral("Verdalis"), program, program, QString(), false, base));

    TSimpleXml mime;
    // The MIME package file is named after the lowercase application name.
    mime.LoadFromFile(base + QStringLiteral("/mime/packages/verdalis.xml"));
    EXPECT_EQ(mime.Root()->Name(), QStringLiteral("mime-info"));
    const TSimpleXmlElem *type = mime.Root()->FindChild(QStringLiteral("mime-type"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Attribute(QStringLiteral("type")), QStringLiteral("application/x-verdalis"));
    ASSERT_NE(type->FindChild(QStringLiteral("glob")), nullptr);
    EXPECT_EQ(type->FindChild(QStringLiteral("glob"))->Attribute(QStringLiteral("pattern")), QStringLiteral("*.ruq"));
    ASSERT_NE(type->FindChild(QStringLiteral("comment")), nullptr);
    EXPECT_EQ(type->FindChild(QStringLiteral("comment"))->Text(), QStringLiteral("Verdalis files"));

    const QString desktopPath = base + QStringLiteral("/applications/verdalis.desktop");
    const QString desktop = QString::fromUtf8(readAll(desktopPath));
    // In the file, the path is quoted, the dollar sign carries two backslashes, the percent sign
    // is doubled, and %f follows.
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=\"/opt/te st/\\\\$HOME/100%%/tessaly\" %f\n")))
        << desktop.toStdString();
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nMimeType=application/x-verdalis;\n")));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nIcon=") + program + u'\n'));

    // The validators run only where the tool is installed.
    if (haveProgram(QStringLiteral("desktop-file-validate"))) {
        QByteArray out, err;
        EXPECT_EQ(runProgram(QStringLiteral("desktop-file-validate"), {desktopPath}, {}, &out, &err), 0)
            << out.constData() << err.constData();
    }
    // The shared-mime-info tool accepted the package and maps the extension.
    if (haveProgram(QStringLiteral("update-mime-database"))) {
        EXPECT_TRUE(readAll(base + QStringLiteral("/mime/globs2")).contains("application/x-verdalis:*.ruq"));
    }

    // A second start finds everything in place.
    const QByteArray before = readAll(desktopPath);
    // Registering again must leave the desktop file byte for byte as it was.
    EXPECT_TRUE(
        RegisterFileType(QStringLiteral("ruq"), QStringLiteral("Verdalis"), program, program, QString(), false, base));
    EXPECT_EQ(readAll(desktopPath), before);

    // A description replaces the generic comment; a folder that cannot be made fails.
    EXPECT_TRUE(RegisterFileType(QStringLiteral("ruq"), QStringLiteral("Verdalis"), program, QString(),
                                 QStringLiteral("Tessaly project"), false, base));
    // When the icon argument is empty, no Icon line is written.
    EXPECT_TRUE(readAll(desktopPath).contains("\nComment=Tessaly project\n"));
    EXPECT_FALSE(readAll(desktopPath).contains("\nIcon="));
    // A plain file stands where a folder would have to be made, so creating folders beneath it
    // fails.
    const QString blocker = base + QStringLiteral("/file");
    writeAll(blocker, "x");
    EXPECT_FALSE(RegisterFileType(QStringLiteral("ruq"), QStringLiteral("Verdalis"), program, program, QString(), false,
                                  blocker));
    // Names that would leave the folder are refused.
    EXPECT_FALSE(
        RegisterFileType(QStringLiteral("ruq"), QStringLiteral("../.."), program, program, QString(), false, base));
}

TEST(DesktopIntegration, InstallAppIconPutsThePictureWhereDesktopsLook)
{
    QTemporaryDir dir;
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    const QString icon = dir.filePath(QStringLiteral("icons/hicolor/scalable/apps/tessaly.svg"));
    // The picture goes to the hicolor scalable apps folder under the given base.
    ASSERT_TRUE(InstallAppIcon(QStringLiteral("tessaly"), svg, false, dir.path()));
    EXPECT_EQ(readAll(icon), svg);
    const QDateTime written = QFileInfo(icon).lastModified();
    QThread::msleep(20); // a rewrite would show in the file time
    EXPECT_TRUE(InstallAppIcon(QStringLiteral("tessaly"), svg, false, dir.path()));
    // The same content written again keeps the file's time, so the file was not rewritten.
    EXPECT_EQ(QFileInfo(icon).lastModified(), written);

    // Names that would leave the folder, and an empty picture, are refused.
    EXPECT_FALSE(InstallAppIcon(QStringLiteral(".."), svg, false, dir.path()));
    EXPECT_FALSE(InstallAppIcon(QStringLiteral("tessaly"), {}, false, dir.path()));
    // A refused install leaves no file behind, not even one with an empty name.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("icons/hicolor/scalable/.svg"))));
}
