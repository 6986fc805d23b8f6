// Upgrade packages: an archive is opened and every entry extracted into a
// scratch folder. Damage must raise ETessaly; nothing may be written outside
// the folder.

#include "FuzzSupport.h"
#include "uZip.h"

#include <QDir>
#include <QDirIterator>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzsupport::WriteInput(data, size, QStringLiteral("input.zip"));
    const QString folder = fuzzsupport::ScratchPath(QStringLiteral("extract"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    TZipFile zip;
    try {
        zip.Open(path);
    } catch (const ETessaly &) {
        return 0;
    }
    zip.Overwrite = true;
    for (int i = 0; i < zip.Count(); ++i) {
        zip.Find(zip.Entries(i)->Name);
        try {
            zip.Extract(i, folder);
        } catch (const ETessaly &) {
        }
    }
    // Only the archive and the extraction folder may be in the scratch folder.
    QDirIterator it(fuzzsupport::ScratchDir().path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        fuzzsupport::Require(name == QLatin1String("input.zip") || name == QLatin1String("extract"),
                             "entries stay inside the target folder");
    }
    return 0;
}
