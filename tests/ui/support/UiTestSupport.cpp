/*
 * Saves PNG screenshots into a screenshots folder under the build directory, tells whether the
 * tests run on an X server, and builds a data module whose program file, shipped defaults and user
 * folder all sit in one temporary folder. The fixture copies its defaults files into that folder
 * before the module is made, and the folder lasts as long as the fixture.
 */
#include "UiTestSupport.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

namespace uitest {

QString SaveScreenshot(const QImage &image, const QString &name)
{
    // The folder is fixed when compiling by TESSALY_BINARY_DIR, and mkpath creates it and any
    // missing parents; it does nothing when the folder already exists.
    const QString dir = QStringLiteral(TESSALY_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    const QString file = dir + u'/' + name + QStringLiteral(".png");
    // QImage picks the file format from the .png suffix.
    image.save(file);
    return file;
}

QString Screenshot(QWidget *widget, const QString &name)
{
    // Layouts settle in posted events: a grab before them shows scroll bars
    // and sizes of a state the user never sees.
    QCoreApplication::sendPostedEvents();
    return SaveScreenshot(widget->grab().toImage(), name);
}

bool RealWindows()
{
    // "xcb" is Qt's X11 platform plugin; offscreen and every other plugin answer false.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

DataModuleFixture::DataModuleFixture(IUserInterface *ui, const QString &fixtureFolder)
{
    const QString defaults = testsupport::fixturePath(fixtureFolder + QStringLiteral("/defaults.xml"));
    const QString irish = testsupport::fixturePath(fixtureFolder + QStringLiteral("/defaults.irish.xml"));
    QFile::copy(defaults, m_dir.filePath(QStringLiteral("defaults.xml")));
    // A fixture folder without Irish defaults gets its plain defaults copied under the Irish name,
    // so both schemes find a file.
    QFile::copy(QFile::exists(irish) ? irish : defaults, m_dir.filePath(QStringLiteral("defaults.irish.xml")));
    TdmMarlo::TLocations l;
    l.ProgramFile = m_dir.filePath(QStringLiteral("tessaly"));
    l.ShippedDefaultsFolders = {m_dir.path()};
    l.UserDefaultsFolder = m_dir.filePath(QStringLiteral("user"));
    // m_dir is declared before m_dm, so the folder exists when the module is built and is removed
    // only after the module is destroyed.
    m_dm = std::make_unique<TdmMarlo>(ui, l);
}

} // namespace uitest
