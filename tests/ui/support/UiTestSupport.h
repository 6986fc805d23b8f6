#pragma once

// Helpers of the user-interface tests: screenshots for a person to look at,
// a data module over a small defaults file, and a real window (xvfb) check.

#include "udmMarlo.h"
#include "QStringPrinting.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QWidget;
class QImage;
class IUserInterface;

namespace uitest {

// Saves a grab of the widget as build/screenshots/<name>.png; answers the file.
QString Screenshot(QWidget *widget, const QString &name);
QString SaveScreenshot(const QImage &image, const QString &name);

// True on a real X server (the tests labelled "xvfb").
bool RealWindows();

// A data module of a program in a temporary folder, beside the small
// defaults fixture for both schemes (a fixture folder's defaults.xml, and
// its defaults.irish.xml where it has one).
class DataModuleFixture
{
public:
    explicit DataModuleFixture(IUserInterface *ui, const QString &fixtureFolder = QStringLiteral("projectfile"));
    TdmMarlo &dm() { return *m_dm; }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TdmMarlo> m_dm;
};

} // namespace uitest
