// A downloaded defaults file with the signature file published beside it,
// as the program takes them for the UK scheme: the input's first line is the
// signature file ("signed" stands for the publisher's own signature of the
// rest as "defaults.xml", made with the harness's key by the packaging
// tool's signer, which signs only what reads as defaults), the rest the
// file. Only the publisher's signature of exactly these bytes verifies, for
// the UK scheme alone, and a changed byte is refused. What verifies is then checked against the loaded
// database (CheckDownloadedDefaults) and installed as the per-user copy
// (InstallDefaults): what the check calls unreadable or not newer must be
// refused by the install with every file left as it was; what it calls
// newer must install, and then not read as newer than itself. The installed
// copy is taken away again after each input.

#include "FuzzDataModule.h"
#include "FuzzSigningKey.h"
#include "uUpgradeSignature.h"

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

const QString Product = QStringLiteral("Verdalis");

bool Verifies(const QByteArray &bytes, const QByteArray &signature, const QByteArray &key)
{
    return CheckDefaultsSignature(Product, stUK, bytes, signature, key) == TDefaultsSignature::Valid;
}

// The publisher's signature file of the bytes as the UK defaults; empty when
// the packaging tool refuses to sign them.
QByteArray PublishersSignature(const QByteArray &bytes)
{
    const QString file = fuzzsupport::ScratchPath(QStringLiteral("defaults.xml"));
    QFile out(file);
    fuzzsupport::Require(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size(),
                         "the file to sign is written");
    out.close();
    const TSignature signature = SignDefaultsFile(Product, file, fuzzsupport::FuzzSigningKey().KeyFile);
    if (!signature.Error.isEmpty())
        return {};
    return signature.Text().toLatin1() + '\n';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    fuzzsupport::SmallDataModule();
    fuzzsupport::FuzzSigningKey();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzsupport::Bytes(data, size);
    const qsizetype lineEnd = input.indexOf('\n');
    QByteArray signature = lineEnd < 0 ? input : input.left(lineEnd);
    const QByteArray bytes = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
    const QByteArray &key = fuzzsupport::FuzzSigningKey().PublicKey;

    TdmMarlo &dm = fuzzsupport::SmallDataModule();
    using TCheck = TdmMarlo::TDownloadCheck;
    const bool publishers = signature == "signed";
    if (publishers) {
        signature = PublishersSignature(bytes);
        if (signature.isEmpty()) {
            fuzzsupport::Require(dm.CheckDownloadedDefaults(bytes) == TCheck::Unreadable ||
                                     bytes.contains("defaults.irish.xml"),
                                 "the tool refuses only what is no defaults, or names the Irish file");
            return 0;
        }
        fuzzsupport::Require(Verifies(bytes, signature, key), "the publisher's signature verifies");
        fuzzsupport::Require(CheckDefaultsSignature(Product, stIrish, bytes, signature, key) ==
                                 TDefaultsSignature::OtherScheme,
                             "and is known for the UK scheme's");
        if (!bytes.isEmpty()) {
            QByteArray changed = bytes;
            changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x20);
            fuzzsupport::Require(!Verifies(changed, signature, key), "a changed byte is refused");
            fuzzsupport::Require(!Verifies(bytes + ' ', signature, key), "a byte added is refused");
        }
    }
    const bool verified = Verifies(bytes, signature, key);
    fuzzsupport::Require(!verified || publishers || signature.trimmed() == PublishersSignature(bytes).trimmed(),
                         "only the publisher's signature of these bytes verifies");
    fuzzsupport::Require(!Verifies(bytes, signature, BuiltInUpgradeKey()),
                         "nothing the harness signs verifies with the release key");
    if (!verified)
        return 0; // the program never reads it as defaults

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
    // Data needing a newer program may or may not be newer: the check tells first.
    fuzzsupport::Require(check == TCheck::NeedsNewerProgram || installed == (check == TCheck::Newer),
                         "the install agrees with the check");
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
