// A downloaded defaults file, as the defaults wizard handles it: checked
// against the loaded database (CheckDownloadedDefaults), then installed as
// the per-user copy and read back (InstallDefaults). What the check calls
// unreadable must be refused by the install with every file left as
// it was; what it accepts must install, and then not read as newer than
// itself. The installed copy is taken away again after each input.

#include "FuzzDataModule.h"

#include <QDirIterator>

namespace {

// Every file under the folder with its bytes.
QMap<QString, QByteArray> FilesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        f.open(QIODevice::ReadOnly);
        files.insert(it.filePath(), f.readAll());
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    fuzzsupport::SmallDataModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TdmMarlo &dm = fuzzsupport::SmallDataModule();
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    using TCheck = TdmMarlo::TDownloadCheck;
    const TCheck check = dm.CheckDownloadedDefaults(bytes);
    fuzzsupport::Require(check == TCheck::Unreadable || check == TCheck::NeedsNewerProgram ||
                             check == TCheck::NotNewer || check == TCheck::Newer,
                         "a known answer");

    const QString user = dm.Locations().UserDefaultsFolder;
    const QMap<QString, QByteArray> before = FilesUnder(user);
    bool installed = true;
    try {
        dm.InstallDefaults(bytes);
    } catch (const ETessaly &) {
        installed = false;
    }
    fuzzsupport::Require(installed == (check != TCheck::Unreadable), "the install agrees with the check");
    if (!installed) {
        fuzzsupport::Require(FilesUnder(user) == before, "a refused install changes no file");
        return 0;
    }
    const TCheck again = dm.CheckDownloadedDefaults(bytes);
    fuzzsupport::Require(again == TCheck::NotNewer || again == TCheck::NeedsNewerProgram,
                         "installed data is not newer than itself");

    QDir(user).removeRecursively();
    dm.LoadDefaults(stUK);
    return 0;
}
