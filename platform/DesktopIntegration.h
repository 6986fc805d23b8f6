#pragma once

// The program's place on the desktop: the file type of its projects and the
// picture its desktop entries name.

#include <QString>

// Registers files "*.<extension>" as the MIME type "application/x-<type name>"
// opened by the program: a shared-mime-info package under
// <data>/mime/packages/ and a .desktop entry under <data>/applications/, then
// update-mime-database / update-desktop-database when installed. <data> is
// `dataFolder` when given, else the user's data folder ($XDG_DATA_HOME), or
// /usr/local/share for all users. Files already up to date are left alone.
// True when both files are in place.
bool RegisterFileType(const QString &extension, const QString &typeName, const QString &programPath,
                      const QString &iconText, const QString &description, bool allUsers,
                      const QString &dataFolder = QString());

// Puts the program's picture (an SVG image) where desktops look for
// application icons by name: <data>/icons/hicolor/scalable/apps/<name>.svg,
// <data> as above. Left alone when already in place. True when it is there.
bool InstallAppIcon(const QString &name, const QByteArray &svg, bool allUsers, const QString &dataFolder = QString());
