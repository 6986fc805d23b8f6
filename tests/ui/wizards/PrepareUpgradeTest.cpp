// The upgrade packaging tool: its file list, a package built, tested and
// signed in a temporary packaging folder (checked with unzip, Python's
// zipfile and xml.etree, and openssl), the failures that must leave no
// package and the list as it was, the upgrades tab, the folder controls and
// the upgrade wizard's developer panel that opens it. The tabs are grabbed
// for a person to look at (build/screenshots/prepare-upgrade-*.png).

#include "Clock.h"
#include "DiskFull.h"
#include "FakeSecretStore.h"
#include "LocalServers.h"
#include "MemTable.h"
#include "ScriptedPrompter.h"
#include "SigningKey.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "UserInterface.h"
#include "uHelpers.h"
#include "uProxySecret.h"
#include "uUpgradeSignature.h"
#include "uUpgradeTools.h"
#include "ufmPrepareUpgrade.h"
#include "ufmUpgrade.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace testsupport;

namespace {

// Expected when "Create it", "Apply" or "Sign defaults" runs with the key field empty. In the
// failure table this case stops before packing, so "start process" never reaches the log.
const QString NoKey =
    QStringLiteral("Choose the private key that signs upgrade packages (an unencrypted Ed25519 key in PEM form).");
// Shared by the encrypted-key and RSA-key cases: both files exist and are keys, but neither is
// accepted, and both fail before packing.
const QString NotEd25519 = QStringLiteral("The key file must hold an unencrypted Ed25519 key.");
// The manual clock's reading. The log stamps, each entry's date attribute, the list's issue time
// and NewestFileTime's fallback all come from it.
const QDateTime Now(QDate(2025, 3, 10), QTime(9, 0));
// Modification time given to the Verdalis fixture. The other three fixtures get earlier times, so
// this one sets the package name and the entry's lastWrite.
const QDateTime Newest(QDate(2024, 1, 31), QTime(9, 5, 7));
// Product, then the version passed to SetProductAndVersion (13, 0, build 152), then Newest written
// as yyyyMMdd.hhmmss.
const QString ExpectedPackage = QStringLiteral("Verdalis.13.0.152.20240131.090507.zip");

// The text a reader of the format signs: the last entry of the list (every
// attribute the program reads, every info text) and its package.
const char *const SignedEntryText = R"(
import base64, hashlib, sys, xml.etree.ElementTree as ET
entry = ET.parse(sys.argv[1]).getroot()[-1]
a = entry.attrib
infos = [base64.b64encode((i.text or "").encode("utf-8")).decode("ascii") for i in entry if i.tag == "info"]
digest = hashlib.sha256(open(sys.argv[2], "rb").read()).hexdigest()
lines = ["Verdalis upgrade entry"] + [a[k] for k in ("name", "v1", "v2", "bld", "minbld", "beta", "lastWrite", "date",
                                                    "size")]
lines += [str(len(infos))] + infos + [digest]
sys.stdout.buffer.write("".join(l + "\n" for l in lines).encode("utf-8"))
)";

// Looks up a child widget by object name. A miss is recorded as a non-fatal failure carrying the
// name, and nullptr is returned, so the test keeps running.
template <class W>
W *Control(QWidget &form, const char *name)
{
    auto *control = form.findChild<W *>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// The rows of the file table: "local|relative path|name".
QStringList Rows(const TfmPrepareUpgrade &tool)
{
    // Builds one string per table row from three named columns, in table order, so whole tables
    // can be compared with a single EXPECT_EQ.
    QStringList rows;
    const TMemTable &t = tool.FileTable();
    // Row order is the order files were added. The ids checked in the file-list test follow the
    // same order.
    for (int r = 0; r < t.rowCount(); ++r)
        rows.append(t.text(r, QStringLiteral("localFilePath")) + u'|' + t.text(r, QStringLiteral("destinationRPath")) +
                    u'|' + t.text(r, QStringLiteral("DestinationFilename")));
    return rows;
}

// The log's messages without their time stamps; each line must carry one.
QStringList LogLines(QWidget &form, const QString &stamp)
{
    // An empty log yields an empty list. Splitting empty text would give one empty line, which
    // would fail the stamp check.
    QStringList messages;
    const QString text = Control<QPlainTextEdit>(form, "meInfo")->toPlainText();
    if (text.isEmpty())
        return messages;
    // Every line must begin with the stamp and a space; a line without them is reported. The
    // message kept is what follows the stamp.
    for (const QString &line : Control<QPlainTextEdit>(form, "meInfo")->toPlainText().split(u'\n')) {
        EXPECT_TRUE(line.startsWith(stamp + u' ')) << line.toStdString();
        // Skips the stamp plus its one separating space.
        messages.append(line.mid(stamp.size() + 1));
    }
    return messages;
}

// Runs the configured Python interpreter with "-c", the script and the arguments. A nonzero exit
// is reported with stderr, and stdout is returned either way.
QByteArray Python(const char *script, const QStringList &args)
{
    QByteArray out, err;
    EXPECT_EQ(runProgram(QStringLiteral(TESSALY_PYTHON),
                         QStringList{QStringLiteral("-c"), QLatin1String(script)} + args, {}, &out, &err),
              0)
        << err.toStdString();
    return out;
}

// Fixture: root holds the files to package, dest is the packaging folder, and keyDir holds keys
// and openssl scratch files. Because keyDir is kept apart, the scratch files never show up in
// Packages() or among logged paths.
class PrepareUpgrade : public ::testing::Test
{
public: // the cases of a table change the fixture through it
    // Builds four files with fixed times, plus one subfolder, so the package name, member modes
    // and member order are the same on every run.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("doc")));
        // Random bytes: the package stays larger than a full disk allows.
        QByteArray binary(8192, Qt::Uninitialized);
        // The seeded generator gives the same 8192 bytes each run (2048 quint32 words). Random
        // data barely compresses, so the zip stays above the 1024-byte disk limit of the disk-full
        // case.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(binary.data()), binary.size() / 4);
        // Verdalis and update are made executable, which is why they appear with mode 0o755 in the
        // archive.
        Fixture(QStringLiteral("Verdalis"), binary, true, Newest);
        // Three days older than Newest. In the NewestFileTime table it becomes the newest once
        // Verdalis is left out.
        Fixture(QStringLiteral("update"), "#!/bin/sh\necho updating\n", true, Newest.addDays(-3));
        Fixture(QStringLiteral("defaults.xml"), "<defaults/>\n", false, Newest.addSecs(-60));
        Fixture(QStringLiteral("doc/UserManual_Tessaly.pdf"), "%PDF-1.4\n", false, Newest.addYears(-1));
        // A fresh Ed25519 key per test, stored outside every folder the tool scans or logs.
        keyFile = NewKey(QStringLiteral("key.pem"), {QStringLiteral("ed25519")});
        // The base64 public half. Tool() hands it to the tool as PublicKey, and the log, signature
        // checks and wizard expectations compare against it.
        publicKey = UpgradeSigningPublicKey(keyFile).Base64;
    }

    void Fixture(const QString &name, const QByteArray &bytes, bool executable, const QDateTime &written)
    {
        // Writes the bytes first and sets the time last, so nothing after it changes the
        // modification time.
        const QString file = root.filePath(name);
        writeAll(file, bytes);
        if (executable)
            QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        QFile f(file);
        // setFileTime needs an open file; a failure to open or to set the time stops SetUp.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    QString NewKey(const QString &name, const QStringList &algorithm)
    {
        // Runs openssl genpkey. The extra arguments let the RSA case pass a key-size option. The
        // path is returned even if openssl fails, and that failure is reported.
        const QString file = keyDir.filePath(name);
        EXPECT_EQ(
            runProgram(QStringLiteral("openssl"), QStringList{QStringLiteral("genpkey"), QStringLiteral("-algorithm")} +
                                                      algorithm + QStringList{QStringLiteral("-out"), file}),
            0);
        return file;
    }
    // The tool as the wizard sets it up, over the fixture files, shown.
    std::unique_ptr<TfmPrepareUpgrade> Tool(bool show = true)
    {
        // Packaging folder, product and version 13.0.152, root folder and public key are all set
        // before the files are added. Relative paths and the package name depend on these.
        auto tool = std::make_unique<TfmPrepareUpgrade>();
        tool->SetDestination(dest.path());
        tool->SetProductAndVersion(Product, 13, 0, 152, 1);
        tool->SetRootFolder(root.path());
        // An empty address leaves the FTP box unchecked, so "Create it" never uploads unless a
        // test sets an address.
        tool->SetFTPUrl(QString());
        // Matches the signing key, so no mismatch warning is logged. The mismatch test clears it
        // to get that warning.
        tool->PublicKey = publicKey;
        // Added in this order, the files get ids 1 to 4. The manual lands under "doc/" because it
        // sits in a subfolder of root.
        for (const char *name : {"Verdalis", "defaults.xml", "update", "doc/UserManual_Tessaly.pdf"})
            tool->AddFile(root.filePath(QLatin1String(name)));
        if (show)
            tool->show();
        return tool;
    }
    // Create it, to its end.
    static void Create(TfmPrepareUpgrade &tool, const QString &key)
    {
        // Runs the whole "Create it" action. The test waits up to 20 s for Busy() to turn false,
        // so every later check sees the finished result.
        Control<QLineEdit>(tool, "edSigningKey")->setText(key);
        Click(tool, "bbNewGo");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tool.Busy(); }, 20000));
    }
    // The list file takes the product name plus "-upgrades.xml" inside the packaging folder.
    QString ListFile() const { return dest.filePath(QStringLiteral("Verdalis-upgrades.xml")); }
    // Only zip file names in the packaging folder. The list file and any .sig files are not
    // counted.
    QStringList Packages() const { return QDir(dest.path()).entryList({QStringLiteral("*.zip")}, QDir::Files); }
    // A list of two published entries (the second a beta), each with texts.
    void PublishTwo()
    {
        // Writes a list straight through TUpgradesXML: build 150 (minimum 0, not beta) and build
        // 151 (minimum 150, beta, one day later). Both carry a fixed signature string, not one
        // made with the fixture key.
        TUpgradesXML list;
        list.AddUpgrade(QStringLiteral("Verdalis.13.0.150.zip"), 13, 0, 150, 0, Newest, false,
                        {QStringLiteral("stable notes")}, QStringLiteral("c2ln"), Newest);
        list.AddUpgrade(QStringLiteral("Verdalis.13.0.151.zip"), 13, 0, 151, 150, Newest.addDays(1), true,
                        {QStringLiteral("beta notes")}, QStringLiteral("c2ln"), Newest.addDays(1));
        list.Document().SaveToFile(ListFile());
        // Placeholder package files, so Packages() counts two and Apply finds build 151's package
        // in the folder.
        writeAll(dest.filePath(QStringLiteral("Verdalis.13.0.150.zip")), "a package");
        writeAll(dest.filePath(QStringLiteral("Verdalis.13.0.151.zip")), "another");
    }

    // Each QTemporaryDir is removed with the fixture, so every test starts from empty folders.
    QTemporaryDir root, dest, keyDir;
    QString keyFile, publicKey;
    // Holds time at Now, so every log line in these tests carries the same stamp.
    TManualClock clock{Now};
    // Queues expected prompts and answers; Done() is checked after the steps that should have used
    // them all.
    ScriptedPrompter prompts;
};

TEST_F(PrepareUpgrade, TheFileListHoldsEachFileOnceWithItsPlaceInThePackage)
{
    // The tool starts with the four fixture files as ids 1 to 4.
    auto tool = Tool();
    QTemporaryDir outside;
    writeAll(outside.filePath(QStringLiteral("dropped.txt")), "dropped");
    // Already listed under root, so the new name "again" is ignored and no row is added.
    tool->AddFile(root.filePath(QStringLiteral("update")), QStringLiteral("again")); // listed already
    // other.bin is never written, yet it is listed. It lies outside root, so it goes at the
    // package's top level under the given name.
    tool->AddFile(outside.filePath(QStringLiteral("other.bin")), QStringLiteral("named.bin"));

    // A file dragged onto the grid and dropped, twice.
    auto *grid = Control<QTableView>(*tool, "grFileToUpgrade");
    // Two drag-and-drop cycles of the same file leave a single row. A drag-enter precedes each
    // drop, as in a real drag.
    for (int drop = 0; drop < 2; ++drop) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(outside.filePath(QStringLiteral("dropped.txt")))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &event);
    }
    // Rows read "local|relative folder|name". Only the manual has a relative folder, "doc/", with
    // a trailing slash.
    const QString r = root.path() + u'/';
    EXPECT_EQ(Rows(*tool),
              (QStringList{r + QStringLiteral("Verdalis||Verdalis"), r + QStringLiteral("defaults.xml||defaults.xml"),
                           r + QStringLiteral("update||update"),
                           r + QStringLiteral("doc/UserManual_Tessaly.pdf|doc/|UserManual_Tessaly.pdf"),
                           // outside the root: the package's top folder, never "../"
                           outside.filePath(QStringLiteral("other.bin")) + QStringLiteral("||named.bin"),
                           outside.filePath(QStringLiteral("dropped.txt")) + QStringLiteral("||dropped.txt")}));
    QList<int> ids;
    for (int row = 0; row < tool->FileTable().rowCount(); ++row)
        ids.append(tool->FileTable().value(row, QStringLiteral("idFile")).toInt());
    // Ids are numbered 1 to 6 in insertion order; the ignored duplicate and the second drop take
    // no id.
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4, 5, 6}));
    uitest::Screenshot(tool.get(), QStringLiteral("prepare-upgrade-new"));
}

TEST_F(PrepareUpgrade, ThePackageIsNamedByItsNewestFile)
{
    // Each case lists file names under root and the time NewestFileTime must return for them.
    const struct
    {
        const char *name;
        QStringList files;
        QDateTime newest;
    } cases[] = {
        {"the newest of several", {QStringLiteral("update"), QStringLiteral("Verdalis")}, Newest},
        {"one missing among them", {QStringLiteral("none"), QStringLiteral("update")}, Newest.addDays(-3)},
        {"none with a readable time", {QStringLiteral("none")}, Now},
        {"no file", {}, Now},
    };
    // Missing files are skipped. When nothing readable remains, including the empty list, the
    // clock's Now is the answer.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList files;
        for (const QString &f : c.files)
            files.append(root.filePath(f));
        EXPECT_EQ(TfmPrepareUpgrade::NewestFileTime(files), c.newest);
    }
}

TEST_F(PrepareUpgrade, CreateItBuildsTestsSignsAndListsThePackage)
{
    auto tool = Tool();
    // Language 0's note becomes the entry's info text and is checked in the list output.
    Control<QPlainTextEdit>(*tool, "meNewInfo0")->setPlainText(QStringLiteral("Fixes the annual report."));
    // Becomes the entry's minbld attribute, 140 in the expected attribute line.
    Control<QSpinBox>(*tool, "seMinBuild")->setValue(140);
    Create(*tool, keyFile);
    // A successful run raises no message box.
    EXPECT_TRUE(prompts.Done());
    // Exactly one zip in the folder, named from product, version and Newest.
    ASSERT_EQ(Packages(), QStringList{ExpectedPackage});
    const QString package = dest.filePath(ExpectedPackage);
    // After the run, the destination field shows the full path of the package.
    EXPECT_EQ(Control<QLineEdit>(*tool, "edDestinationFilename")->text(), package);

    // The archive, as outside tools read it.
    QByteArray out;
    // unzip -t checks every member's stored checksum and exits 0 only if the whole archive is
    // intact.
    EXPECT_EQ(runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), package}, {}, &out), 0) << out.toStdString();
    // Prints each member's name and its Unix permission bits, taken from the high 16 bits of
    // external_attr.
    const char *members = R"(
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print(i.filename, oct((i.external_attr >> 16) & 0o777))
)";
    // Members are in name order regardless of case (defaults, doc, update, Verdalis), not in the
    // order added. Executables carry 0o755 and the rest 0o644.
    EXPECT_EQ(QString::fromUtf8(Python(members, {package})).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("defaults.xml 0o644"), QStringLiteral("doc/UserManual_Tessaly.pdf 0o644"),
                           QStringLiteral("update 0o755"), QStringLiteral("Verdalis 0o755")}));

    // The list: one entry, its attributes in order, "sig" last.
    const char *entries = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.tag, len(root))
for e in root:
    print(" ".join(e.attrib.keys()))
    print(" ".join(e.attrib[k] for k in ("name", "v1", "v2", "bld", "minbld", "lastWrite", "beta", "date", "size")))
    print("|".join(i.text or "" for i in e))
    print(e.attrib["sig"])
)";
    // Expects at least five lines: tag and count, keys, values, texts, signature.
    const QStringList list = QString::fromUtf8(Python(entries, {ListFile()})).split(u'\n');
    ASSERT_GE(list.size(), 5);
    // The root element "upgrades" holds exactly one entry.
    EXPECT_EQ(list[0], QStringLiteral("upgrades 1"));
    // Attribute order as written, with the signature last.
    EXPECT_EQ(list[1], QStringLiteral("name v1 v2 bld minbld lastWrite beta date size sig"));
    // lastWrite is Newest as yyyyMMddhhmmss, beta is 0, date is the clock's Now in the same form,
    // and size is the package's byte count.
    EXPECT_EQ(list[2], ExpectedPackage + QStringLiteral(" 13 0 152 140 20240131090507 0 20250310090000 ") +
                           QString::number(QFileInfo(package).size()));
    EXPECT_EQ(list[3], QStringLiteral("Fixes the annual report."));
    // The list declares windows-1252, which matters when the Apply test writes accented and quoted
    // text.
    EXPECT_TRUE(readAll(ListFile()).startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));

    // The signature, checked by openssl over the text a reader builds from
    // the list entry as it stands, and by the wizard's check.
    writeAll(keyDir.filePath(QStringLiteral("signed.txt")), Python(SignedEntryText, {ListFile(), package}));
    // The entry's sig attribute is base64. openssl reads raw bytes, so it is decoded into sig.bin.
    writeAll(keyDir.filePath(QStringLiteral("sig.bin")), QByteArray::fromBase64(list[4].toLatin1()));
    // Writes the PEM public half, so the check below runs only against the public key.
    ASSERT_EQ(runProgram(QStringLiteral("openssl"),
                         {QStringLiteral("pkey"), QStringLiteral("-in"), keyFile, QStringLiteral("-pubout"),
                          QStringLiteral("-out"), keyDir.filePath(QStringLiteral("pub.pem"))}),
              0);
    QByteArray verified;
    // Ed25519 signs the whole message, so pkeyutl needs -rawin. Exit 0 means the signature covers
    // exactly the text the Python reader built.
    EXPECT_EQ(
        runProgram(QStringLiteral("openssl"),
                   {QStringLiteral("pkeyutl"), QStringLiteral("-verify"), QStringLiteral("-pubin"),
                    QStringLiteral("-inkey"), keyDir.filePath(QStringLiteral("pub.pem")), QStringLiteral("-rawin"),
                    QStringLiteral("-in"), keyDir.filePath(QStringLiteral("signed.txt")), QStringLiteral("-sigfile"),
                    keyDir.filePath(QStringLiteral("sig.bin"))},
                   {}, &verified),
        0)
        << verified.toStdString();
    // Reads the list back with the program's own reader, as an installed copy would.
    const TUpgradesXML written(ListFile());
    const TUpgradeInfo entry = written.ReadEntry(0);
    EXPECT_TRUE(VerifyUpgradePackage(Product, entry, package, UpgradeKeyFromSetting(publicKey)));
    // The list as a whole, issued now.
    EXPECT_EQ(written.IssuedText(), Now.toUTC().toString(Qt::ISODate));
    // The whole list must also check as valid for this product and key, given the clock's time.
    EXPECT_EQ(CheckUpgradesList(Product, written, UpgradeKeyFromSetting(publicKey), Now).Result, TListCheck::Valid);

    // The log, in order, each line stamped by the clock; the key's path nowhere.
    EXPECT_EQ(
        LogLines(*tool, QStringLiteral("2025.03.10 09:00:00")),
        (QStringList{QStringLiteral("signing key (public half): ") + publicKey, QStringLiteral("start process"),
                     QStringLiteral("compress: defaults.xml"), QStringLiteral("compress: doc/UserManual_Tessaly.pdf"),
                     QStringLiteral("compress: update"), QStringLiteral("compress: Verdalis"),
                     QStringLiteral("compress process done: ") + ExpectedPackage,
                     QStringLiteral("updating ") + ListFile(), QStringLiteral("process terminated")}));
    // Status label of language 0 ends at "done".
    EXPECT_EQ(Control<QLabel>(*tool, "laStatus0")->text(), QStringLiteral("done"));
    // Tab 2 is the log tab, shown for the screenshot.
    Control<QTabWidget>(*tool, "pcPrepare")->setCurrentIndex(2);
    uitest::Screenshot(tool.get(), QStringLiteral("prepare-upgrade-log"));
    // The upgrades tab already shows the new entry; column 1 holds the build number.
    auto *upgrades = Control<QTreeWidget>(*tool, "lvUpgrades");
    ASSERT_EQ(upgrades->topLevelItemCount(), 1);
    EXPECT_EQ(upgrades->topLevelItem(0)->text(1), QStringLiteral("152"));
}

TEST_F(PrepareUpgrade, MakingAPackageAgainReplacesItsEntry)
{
    // Starts from two published entries, so the list is appended to, not created.
    PublishTwo();
    auto tool = Tool();
    auto *notes = Control<QPlainTextEdit>(*tool, "meNewInfo0");
    notes->setPlainText(QStringLiteral("first making"));
    // The first run lists the package. The second run rebuilds the same name and must replace that
    // entry.
    Create(*tool, keyFile);
    Control<QSpinBox>(*tool, "seMinBuild")->setValue(151);
    notes->setPlainText(QStringLiteral("second making"));
    Create(*tool, keyFile);
    EXPECT_TRUE(prompts.Done());

    // The two published entries stay; the package is listed once, as last made.
    const TUpgradesXML list(ListFile());
    // Three entries rather than four: the remade package is listed once, after the two published
    // ones.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.ReadEntry(0).Name, QStringLiteral("Verdalis.13.0.150.zip"));
    EXPECT_EQ(list.ReadEntry(1).Name, QStringLiteral("Verdalis.13.0.151.zip"));
    const TUpgradeInfo entry = list.ReadEntry(2);
    EXPECT_EQ(entry.Name, ExpectedPackage);
    // The minimum build and the notes come from the second run. The entry is re-signed to match
    // the rebuilt package.
    EXPECT_EQ(entry.MinBuild, 151);
    EXPECT_EQ(list.GetInfos(2).value(0), QStringLiteral("second making"));
    EXPECT_TRUE(VerifyUpgradePackage(Product, entry, dest.filePath(ExpectedPackage), UpgradeKeyFromSetting(publicKey)));
    EXPECT_EQ(Control<QTreeWidget>(*tool, "lvUpgrades")->topLevelItemCount(), 3);
}

TEST_F(PrepareUpgrade, ASigningKeyOtherThanTheProgramsIsWarnedOf)
{
    auto tool = Tool();
    // An empty PublicKey makes the tool compare the signing key with the program's built-in key,
    // which the fixture key does not match.
    tool->PublicKey.clear(); // the built-in release key
    Create(*tool, keyFile);
    EXPECT_TRUE(LogLines(*tool, QStringLiteral("2025.03.10 09:00:00"))
                    .contains(QStringLiteral("warning: the signing key does not match this program's upgrade key")));
    // Only a log warning: the package is still built.
    EXPECT_EQ(Packages().size(), 1) << "a warning, not a refusal";
}

TEST_F(PrepareUpgrade, AFailedPackageLeavesNoFileAndTheListAsItWas)
{
    PublishTwo();
    // Saved bytes and package names, to prove below that every failure leaves both untouched.
    const QByteArray listBefore = readAll(ListFile());
    const QStringList packagesBefore = Packages();
    const QString encrypted = keyDir.filePath(QStringLiteral("encrypted.pem"));
    // The same key stored with a passphrase, so it exists but cannot be read without one.
    ASSERT_EQ(runProgram(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), keyFile,
                                                     QStringLiteral("-aes256"), QStringLiteral("-passout"),
                                                     QStringLiteral("pass:secret"), QStringLiteral("-out"), encrypted}),
              0);
    // An RSA key, to test that any algorithm other than Ed25519 is refused.
    const QString rsa = NewKey(QStringLiteral("rsa.pem"), {QStringLiteral("RSA"), QStringLiteral("-pkeyopt"),
                                                           QStringLiteral("rsa_keygen_bits:2048")});
    const struct
    {
        const char *name;
        // Runs before the tool starts and may change the fixture; returns the key path to type in.
        std::function<QString(PrepareUpgrade &)> key; // after any change it makes
        QString message;                              // the start of the error box
        bool packing;                                 // it got as far as packing
        // When set, a disk limit is in force only while this case runs.
        bool diskFull = false;
    } cases[] = {
        {"a listed file removed",
         [](PrepareUpgrade &t) {
             // Moving the file away makes reading fail during packing, after "start process" is
             // logged. The expected message names the original path.
             QFile::rename(t.root.filePath(QStringLiteral("defaults.xml")), t.root.filePath(QStringLiteral("gone")));
             return t.keyFile;
         },
         QStringLiteral("The file \"%1\" cannot be read.").arg(root.filePath(QStringLiteral("defaults.xml"))), true},
        {"a save that cannot complete", [](PrepareUpgrade &t) { return t.keyFile; }, QString(), true, true},
        {"no signing key", [](PrepareUpgrade &) { return QString(); }, NoKey, false},
        {"an encrypted key", [&](PrepareUpgrade &) { return encrypted; }, NotEd25519, false},
        {"an RSA key", [&](PrepareUpgrade &) { return rsa; }, NotEd25519, false},
    };
    // A fresh tool per case, so buttons, log and state from one case do not carry into the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto tool = Tool();
        const QString key = c.key(*this);
        // An empty text, as in the disk-full case, expects a message of any content.
        prompts.ExpectMessageContaining(c.message);
        {
            // The optional scopes the limit to Create; it is lifted before the folder and list are
            // checked.
            std::optional<DiskFull> full;
            if (c.diskFull)
                full.emplace(1024);
            Create(*tool, key);
        }
        // Puts the file back for the later cases. In the other cases "gone" does not exist, so the
        // rename does nothing.
        QFile::rename(root.filePath(QStringLiteral("gone")), root.filePath(QStringLiteral("defaults.xml")));
        EXPECT_TRUE(prompts.Done());
        EXPECT_EQ(Packages(), packagesBefore) << "no package left";
        EXPECT_EQ(readAll(ListFile()), listBefore) << "the list as it was";
        const QStringList log = LogLines(*tool, QStringLiteral("2025.03.10 09:00:00"));
        // The last log line is "update failed: " followed by the same text as the message box.
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("update failed: ") + c.message)) << log.last().toStdString();
        // Key problems are caught before packing, so only the file and disk cases log "start
        // process".
        EXPECT_EQ(log.contains(QStringLiteral("start process")), c.packing);
        EXPECT_FALSE(log.join(u'\n').contains(keyDir.path())) << "the key's path is never logged";
        // The tab still lists the two published entries.
        EXPECT_EQ(Control<QTreeWidget>(*tool, "lvUpgrades")->topLevelItemCount(), 2);
        // The Go button is enabled again after any failure.
        EXPECT_TRUE(Control<QPushButton>(*tool, "bbNewGo")->isEnabled()) << "it may be tried again";
    }
}

TEST_F(PrepareUpgrade, AListThatDoesNotParseIsNeverWrittenOver)
{
    PublishTwo();
    // Replacing the closing tag with an unclosed element makes the file unparseable.
    writeAll(ListFile(), readAll(ListFile()).replace("</upgrades>", "<upgrade"));
    const QByteArray listBefore = readAll(ListFile());
    // The message is raised while the tool opens, so it is queued before Tool().
    prompts.ExpectMessageContaining(QStringLiteral("The upgrades list \"%1\" cannot be read: ").arg(ListFile()));
    auto tool = Tool();
    EXPECT_TRUE(prompts.Done());
    EXPECT_TRUE(prompts.Records().last().text.endsWith(
        QStringLiteral("\r\n\r\nMend it by hand: nothing is written to it until it reads.")));
    // With the list unreadable, Go, Apply and Delete stay disabled, so no action can overwrite the
    // list.
    EXPECT_FALSE(tool->ListReadable());
    for (const char *button : {"bbNewGo", "bbApply", "bbDelete"})
        EXPECT_FALSE(Control<QPushButton>(*tool, button)->isEnabled()) << button;
    Control<QLineEdit>(*tool, "edSigningKey")->setText(keyFile);
    // Even with a key set, clicking Go changes neither the list nor the packages.
    Click(*tool, "bbNewGo");
    EXPECT_EQ(readAll(ListFile()), listBefore);
    EXPECT_EQ(Packages().size(), 2);
}

TEST_F(PrepareUpgrade, TheUpgradesTabEditsAndDeletesListedEntries)
{
    PublishTwo();
    auto tool = Tool();
    // Logged on opening a list whose entries were not signed by the tool (as PublishTwo's are
    // not); it should vanish once the tool signs the list.
    const QString unsignedList = QStringLiteral("warning: the upgrades list is not signed as programs now require; "
                                                "\"Create it\", \"Apply\" or \"Delete\" signs it, then publish it "
                                                "again");
    EXPECT_EQ(LogLines(*tool, QStringLiteral("2025.03.10 09:00:00")), QStringList{unsignedList});
    auto *tabs = Control<QTabWidget>(*tool, "pcPrepare");
    tabs->setCurrentIndex(1);
    auto *upgrades = Control<QTreeWidget>(*tool, "lvUpgrades");
    auto *memo = Control<QPlainTextEdit>(*tool, "meUpgradeInfo0");
    ASSERT_EQ(upgrades->topLevelItemCount(), 2);
    QStringList shown;
    // Each row reads version, build, two times and check state. Qt::Checked is 2 and Unchecked is
    // 0, so only the non-beta entry is checked.
    for (int i = 0; i < 2; ++i) {
        const QTreeWidgetItem *item = upgrades->topLevelItem(i);
        shown.append(QStringList{item->text(0), item->text(1), item->text(2), item->text(3),
                                 QString::number(item->checkState(0))}
                         .join(u'|'));
        // Rows cannot be edited in place; changes go through the memo and Apply.
        EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("13.0|150|2024.01.31 09:05:07|2024.01.31 09:05:07|2"),
                                  QStringLiteral("13.0|151|2024.02.01 09:05:07|2024.02.01 09:05:07|0")}))
        << "checked unless a beta";
    // With nothing selected, the memo is disabled and empty.
    EXPECT_FALSE(memo->isEnabled());

    // Selecting fills the memo; deselecting clears it.
    upgrades->topLevelItem(1)->setSelected(true);
    // Selecting build 151 loads its info text into the memo.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("beta notes"));
    EXPECT_TRUE(memo->isEnabled());
    uitest::Screenshot(tool.get(), QStringLiteral("prepare-upgrade-upgrades"));
    upgrades->clearSelection();
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_FALSE(memo->isEnabled());
    // Apply needs a selected entry.
    EXPECT_FALSE(Control<QPushButton>(*tool, "bbApply")->isEnabled());

    // The texts are signed: Apply needs the key and the package in the
    // folder, and changes nothing without them.
    upgrades->topLevelItem(1)->setSelected(true);
    // Quotes, an ampersand and accented letters test XML escaping and the windows-1252 encoding on
    // the way out and back in.
    memo->setPlainText(QStringLiteral("Now stable, \"quoted\" & déjà vu."));
    const QByteArray unsigned_ = readAll(ListFile());
    // With no key, Apply stops with the same message as "Create it".
    prompts.ExpectMessage(NoKey);
    Click(*tool, "bbApply");
    Control<QLineEdit>(*tool, "edSigningKey")->setText(keyFile);
    const QString package = dest.filePath(QStringLiteral("Verdalis.13.0.151.zip"));
    // The entry's signature covers the package's bytes, so Apply refuses while the package is
    // missing from the folder.
    QFile::rename(package, package + QStringLiteral(".away"));
    prompts.ExpectMessageContaining(QStringLiteral("is not in the packaging folder"));
    Click(*tool, "bbApply");
    QFile::rename(package + QStringLiteral(".away"), package);
    EXPECT_TRUE(prompts.Done());
    // Both refused attempts leave the list byte for byte as it was.
    EXPECT_EQ(readAll(ListFile()), unsigned_);

    // Apply rewrites the texts of the selected entry only, and signs it anew.
    Click(*tool, "bbApply");
    // Prints each entry's name followed by its info texts.
    const char *infos = R"(
import sys, xml.etree.ElementTree as ET
for e in ET.parse(sys.argv[1]).getroot():
    print(e.attrib["name"] + "|" + "|".join(i.text or "" for i in e))
)";
    // Only build 151's text changed; build 150 keeps its notes.
    EXPECT_EQ(QString::fromUtf8(Python(infos, {ListFile()})).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("Verdalis.13.0.150.zip|stable notes"),
                           QStringLiteral("Verdalis.13.0.151.zip|Now stable, \"quoted\" & déjà vu.")}));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Now stable, \"quoted\" & déjà vu.")) << "still selected";
    const TUpgradesXML signed_(ListFile());
    EXPECT_TRUE(VerifyUpgradePackage(Product, signed_.ReadEntry(1), package, UpgradeKeyFromSetting(publicKey)));
    EXPECT_EQ(CheckUpgradesList(Product, signed_, UpgradeKeyFromSetting(publicKey), {}).Result, TListCheck::Valid);
    // An entry written without a size attribute gets the package's byte count when Apply signs it.
    EXPECT_EQ(signed_.ReadEntry(1).Size, QFileInfo(package).size()) << "an entry of an earlier tool gains its size";
    // The unselected entry keeps its fixed signature string unchanged.
    EXPECT_EQ(signed_.ReadEntry(0).Signature, QStringLiteral("c2ln")) << "the other entry as it was";
    writeAll(keyDir.filePath(QStringLiteral("signed.txt")), Python(SignedEntryText, {ListFile(), package}));
    // The program's signed text and the Python reader's text must match byte for byte, or
    // signatures made here would fail elsewhere.
    EXPECT_EQ(readAll(keyDir.filePath(QStringLiteral("signed.txt"))),
              UpgradeSignedText(Product, signed_.ReadEntry(1), package))
        << "the same text as a reader of the list builds";

    // Delete answered No changes nothing; Yes deletes the package and the entry.
    const QByteArray listBefore = readAll(ListFile());
    // The question names the selected entry's package, with a CRLF line break.
    const QString question = QStringLiteral("would you like to delete upgrade\r\nVerdalis.13.0.151.zip");
    // Answering No leaves the list and both packages untouched.
    prompts.ExpectMessage(question, mbNo);
    Click(*tool, "bbDelete");
    EXPECT_EQ(readAll(ListFile()), listBefore);
    EXPECT_EQ(Packages().size(), 2);
    prompts.ExpectMessage(question, mbYes);
    Click(*tool, "bbDelete");
    // Delete finishes asynchronously, so the test waits for Busy() before checking the result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tool->Busy(); }, 5000));
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(Packages(), QStringList{QStringLiteral("Verdalis.13.0.150.zip")});
    const TUpgradesXML left(ListFile());
    EXPECT_EQ(left.Count(), 1);
    EXPECT_EQ(upgrades->topLevelItemCount(), 1);
    // Signed again without the entry, issued after the list before it at the same clock.
    EXPECT_EQ(CheckUpgradesList(Product, left, UpgradeKeyFromSetting(publicKey), signed_.Issued()).Result,
              TListCheck::Valid);
    // The clock still reads the same second, so the new list is issued one second after the
    // previous one and stays later than it.
    EXPECT_EQ(left.Issued(), signed_.Issued().addSecs(1));
    // A new tool opening the now-signed list no longer logs the unsigned-list warning.
    EXPECT_FALSE(LogLines(*Tool(), QStringLiteral("2025.03.10 09:00:00")).contains(unsignedList));
}

// A defaults file is published with its signature beside it, made for the
// scheme its name gives; a file that is not defaults is not signed.
TEST_F(PrepareUpgrade, SignsADefaultsFileForItsSchemeBesideIt)
{
    // The defaults files are copied into the packaging folder. Their names pick the scheme:
    // defaults.xml is UK, defaults.irish.xml is Irish.
    auto tool = Tool();
    const QString uk = dest.filePath(QStringLiteral("defaults.xml"));
    const QString irish = dest.filePath(QStringLiteral("defaults.irish.xml"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("datamodule/uk-2023.xml")), uk));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("datamodule/irish.xml")), irish));
    // Without a key, the file dialog never opens and no signature is written.
    prompts.ExpectMessage(NoKey);
    Click(*tool, "bbSignDefaults");
    EXPECT_FALSE(QFile::exists(uk + QStringLiteral(".sig"))) << "no key, no file asked for";

    Control<QLineEdit>(*tool, "edSigningKey")->setText(keyFile);
    // An empty answer to the open-file dialog means cancel; nothing is written.
    prompts.ExpectOpenFile(QString());
    Click(*tool, "bbSignDefaults");
    EXPECT_FALSE(QFile::exists(uk + QStringLiteral(".sig"))) << "cancelled";

    const struct
    {
        QString file;
        TSchemeType scheme;
        const char *name;
    } cases[] = {{uk, stUK, "UK"}, {irish, stIrish, "Irish"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.ExpectOpenFile(c.file);
        Click(*tool, "bbSignDefaults");
        EXPECT_TRUE(prompts.Done());
        const QByteArray signature = readAll(c.file + QStringLiteral(".sig"));
        // The signature file starts with "v2:" and ends with a newline.
        EXPECT_TRUE(signature.startsWith("v2:") && signature.endsWith('\n'));
        EXPECT_EQ(
            CheckDefaultsSignature(Product, c.scheme, readAll(c.file), signature, UpgradeKeyFromSetting(publicKey)),
            TDefaultsSignature::Valid);
        // The stamp here is built by formatting Now rather than typed out.
        EXPECT_TRUE(
            LogLines(*tool, Now.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")))
                .contains(
                    QStringLiteral("defaults signed for the %1 scheme: %2.sig").arg(QLatin1String(c.name), c.file)));
    }

    // The packaged "defaults.xml" of the fixture holds no defaults data.
    const QString notDefaults = root.filePath(QStringLiteral("defaults.xml"));
    // The fixture's defaults.xml holds no defaults data, so it is refused with a message and no
    // .sig is written.
    prompts.ExpectOpenFile(notDefaults)
        .ExpectMessage(QStringLiteral("\"%1\" is not signed as the defaults of the UK scheme. The file holds no "
                                      "defaults data.")
                           .arg(notDefaults));
    Click(*tool, "bbSignDefaults");
    EXPECT_TRUE(prompts.Done());
    EXPECT_FALSE(QFile::exists(notDefaults + QStringLiteral(".sig")));
}

// A key file others may read is a key others may sign with.
TEST_F(PrepareUpgrade, AKeyFileOthersCanReadIsWarnedOf)
{
    // The warning quotes the key file's octal mode, 644 for the readable-by-all case.
    const QString warning = QStringLiteral(
        "The signing key file can be read by other users of this computer (mode 644). Whoever reads it can sign "
        "upgrades that every copy of this software installs.\r\n\r\nLet only its owner read it (chmod 600).");
    const struct
    {
        const char *name;
        QFile::Permissions permissions;
        bool warned;
    } cases[] = {
        {"its owner's only", QFile::ReadOwner | QFile::WriteOwner, false},
        {"readable by all", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Permissions are set before the tool opens, and the check happens at "Create it".
        ASSERT_TRUE(QFile::setPermissions(keyFile, c.permissions));
        auto tool = Tool();
        // The box appears only for the readable key, and only once per tool.
        if (c.warned)
            prompts.ExpectMessage(warning);
        Create(*tool, keyFile);
        // Two runs on the same tool: one box in total, but the log line is written on each run,
        // giving 2.
        Create(*tool, keyFile); // told once in a box, every time in the log
        EXPECT_TRUE(prompts.Done());
        const QStringList log = LogLines(*tool, QStringLiteral("2025.03.10 09:00:00"));
        EXPECT_EQ(log.count(QStringLiteral("warning: the key file can be read by other users of this computer (mode "
                                           "644)")),
                  c.warned ? 2 : 0);
        // Both runs rebuild the same package name, so one zip remains either way.
        EXPECT_EQ(Packages().size(), 1) << "a warning, not a refusal";
    }
}

TEST_F(PrepareUpgrade, TheFolderControlsGoThroughTheDesktop)
{
    PublishTwo();
    auto tool = Tool();
    // The two published entries come from this folder's list.
    EXPECT_EQ(Control<QTreeWidget>(*tool, "lvUpgrades")->topLevelItemCount(), 2);
    // Qt gives no error number.
    prompts.ExpectOpenExternally(root.path() + u'/', false)
        .ExpectMessage(QStringLiteral("Unable to start %1. \r\n Error 0 ()")
                           .arg(QUrl::fromLocalFile(root.path() + u'/').toString()));
    // The open-externally answer is false, so an error box follows. Qt reports no error number,
    // hence "Error 0 ()".
    Click(*tool, "bbOpenExplorer");
    prompts.ExpectOpenExternally(dest.path() + u'/');
    // Activating the destination label's link opens the packaging folder.
    Control<QLabel>(*tool, "laDestination")->linkActivated(QStringLiteral("#"));

    // Another folder: its own list.
    QTemporaryDir other;
    // The folder dialog's answer becomes the new packaging folder.
    prompts.ExpectChooseFolder(other.path());
    Click(*tool, "bbDestination");
    EXPECT_TRUE(prompts.Done());
    // The dialog opened at the old folder, with its trailing slash.
    EXPECT_EQ(prompts.Records().last().fileName, dest.path() + u'/');
    // The chosen folder is stored with a trailing slash, and its list file name follows it.
    EXPECT_EQ(tool->Destination(), other.path() + u'/');
    EXPECT_EQ(tool->ListFileName(), other.filePath(QStringLiteral("Verdalis-upgrades.xml")));
    // The new folder has no list, so the tab empties.
    EXPECT_EQ(Control<QTreeWidget>(*tool, "lvUpgrades")->topLevelItemCount(), 0);
}

// FTP: the package goes up after "Create it" and leaves with "Delete".
TEST_F(PrepareUpgrade, PackagesGoToAndLeaveTheFtpServer)
{
    // The served folder includes the path that the URL names.
    QTemporaryDir served;
    ASSERT_TRUE(QDir(served.path()).mkpath(QStringLiteral("pub/upgrades")));
    const QString user = QStringLiteral("tess"), password = QStringLiteral("Pw-right-7431");
    FtpServer server(served.path(), user, password);
    auto tool = Tool();
    // The address has spaces around it and its credentials inline. Setting a non-empty address
    // checks the FTP box.
    tool->SetFTPUrl(QStringLiteral(" ftp://%1:%2@127.0.0.1:%3/pub/upgrades ").arg(user, password).arg(server.Port()));
    EXPECT_TRUE(Control<QCheckBox>(*tool, "ckFTP")->isChecked());
    Create(*tool, keyFile);
    EXPECT_TRUE(prompts.Done());
    // The uploaded file sits under the URL's path and must match the local package byte for byte.
    const QString there = served.filePath(QStringLiteral("pub/upgrades/") + ExpectedPackage);
    ASSERT_TRUE(QFile::exists(there));
    EXPECT_EQ(readAll(there), readAll(dest.filePath(ExpectedPackage)));
    const QStringList log = LogLines(*tool, QStringLiteral("2025.03.10 09:00:00"));
    // The upload runs after the list work: "FTP transfer start", then "FTP Done", which also
    // becomes the status text.
    EXPECT_EQ(log.mid(log.indexOf(QStringLiteral("process terminated"))),
              (QStringList{QStringLiteral("process terminated"), QStringLiteral("FTP transfer start"),
                           QStringLiteral("FTP Done")}));
    EXPECT_EQ(Control<QLabel>(*tool, "laStatus0")->text(), QStringLiteral("FTP Done"));

    Control<QTreeWidget>(*tool, "lvUpgrades")->topLevelItem(0)->setSelected(true);
    prompts.ExpectMessage(QStringLiteral("would you like to delete upgrade\r\n") + ExpectedPackage, mbYes);
    Click(*tool, "bbDelete");
    // Right after the click the tool is still busy, with Go disabled, until the server answers.
    EXPECT_TRUE(tool->Busy()) << "the buttons wait for the server";
    EXPECT_FALSE(Control<QPushButton>(*tool, "bbNewGo")->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tool->Busy(); }, 20000));
    EXPECT_FALSE(QFile::exists(there));
    // Deleting removes the package both on the server and locally, and leaves an empty list.
    EXPECT_EQ(Packages(), QStringList());
    EXPECT_EQ(TUpgradesXML(ListFile()).Count(), 0);
    // The password in the address never reaches the log.
    EXPECT_FALSE(LogLines(*tool, QStringLiteral("2025.03.10 09:00:00")).join(u'\n').contains(password));
}

TEST_F(PrepareUpgrade, AFailedFtpTransferIsShownAndChangesNothingHere)
{
    QTemporaryDir served;
    const QString user = QStringLiteral("tess"), password = QStringLiteral("Pw-right-7431");
    const QString wrong = QStringLiteral("Pw-wrong-9265");
    FtpServer server(served.path(), user, password);
    // A local listener that nothing should contact. If any connection is pending at the end, the
    // http address was dialled.
    QTcpServer listener; // tells whether anything connects
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    PublishTwo();
    const QByteArray listBefore = readAll(ListFile());
    const struct
    {
        const char *name;
        QString address;
        bool answer;
        QString error; // in the log and the box; empty: none
    } cases[] = {
        {"a wrong password", QStringLiteral("ftp://%1:%2@127.0.0.1:%3/").arg(user, wrong).arg(server.Port()), false,
         QStringLiteral("error : ")},
        {"an http address", QStringLiteral("http://%1:%2@127.0.0.1:%3/").arg(user, wrong).arg(listener.serverPort()),
         false, QStringLiteral("error : ")},
        {"no host", QStringLiteral("ftp:///upgrades"), false, QStringLiteral("error : ")},
        {"the box checked, no address", QString(), true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto mode : {TfmPrepareUpgrade::TFtpMode::Put, TfmPrepareUpgrade::TFtpMode::Delete}) {
            auto tool = Tool();
            // Lines logged on opening, such as the unsigned-list warning, are counted so only the
            // transfer's own lines are compared.
            const int opened = LogLines(*tool, QStringLiteral("2025.03.10 09:00:00")).size();
            tool->SetFTPUrl(c.address);
            // The box is checked by hand, so the case with no address runs with the box on.
            Control<QCheckBox>(*tool, "ckFTP")->setChecked(true);
            // Each error case expects one error box of any text; the case with no address expects
            // none.
            if (!c.error.isEmpty())
                prompts.ExpectMessageContaining(QString());
            std::optional<bool> answer;
            // Calls the transfer directly and waits up to 20 s for its callback. Only an empty
            // address reports success, and it does nothing.
            tool->FTPTransfer(QStringLiteral("Verdalis.13.0.150.zip"), mode, [&](bool ok) { answer = ok; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
            EXPECT_EQ(*answer, c.answer);
            EXPECT_TRUE(prompts.Done());
            const QStringList log = LogLines(*tool, QStringLiteral("2025.03.10 09:00:00")).mid(opened);
            if (c.error.isEmpty()) {
                EXPECT_EQ(log, QStringList()) << "nothing happens";
            } else {
                // A failure logs the file name, then a last line beginning "error : ".
                EXPECT_TRUE(log.contains(QStringLiteral("FTP failed for Verdalis.13.0.150.zip")));
                EXPECT_TRUE(log.last().startsWith(c.error)) << log.last().toStdString();
                EXPECT_EQ(prompts.Records().last().messageKind, TMsgKind::Error);
            }
            const QString shown = log.join(u'\n') + prompts.Texts().join(u'\n');
            // Neither the right nor the wrong password appears in the log or in any box.
            EXPECT_FALSE(shown.contains(wrong) || shown.contains(password)) << shown.toStdString();
            // A failed transfer, upload or delete, leaves the list and both local packages as they
            // were.
            EXPECT_EQ(readAll(ListFile()), listBefore);
            EXPECT_EQ(Packages().size(), 2);
        }
    }
    EXPECT_FALSE(listener.hasPendingConnections()) << "an http address is never contacted";
}

// The wizard's developer panel: shown for an existing packaging folder, it
// opens the tool with the wizard's product, version and files.
TEST_F(PrepareUpgrade, TheWizardsDeveloperPanelOpensTheTool)
{
    // The wizard needs a settings file and a proxy store; both live in temporary folders with a
    // fake secret store.
    QTemporaryDir settingsDir, proxyDir;
    FakeSecretStore secrets;
    TUserInterface ui{settingsDir.filePath(QStringLiteral("Tessaly.conf"))};
    TProxySettingsStore store(secrets, ui, {proxyDir.filePath(QStringLiteral("user")), {}, {}});
    const struct
    {
        const char *name;
        QString folder;
        QString kept;
        bool panel;
    } cases[] = {
        {"an existing folder", dest.path(), dest.path() + u'/', true},
        {"with its slash", dest.path() + u'/', dest.path() + u'/', true},
        {"a missing folder", dest.filePath(QStringLiteral("none")), dest.filePath(QStringLiteral("none/")), false},
        {"none", QString(), QString(), false},
    };
    QTemporaryDir cache;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfmUpgrade wizard(store);
        // A cache folder is set on each wizard.
        wizard.CacheFolder = cache.path();
        wizard.SetPackagingFolder(c.folder);
        EXPECT_EQ(wizard.PackagingFolder(), c.kept);
        wizard.show();
        // The panel shows only for a folder that exists; a missing one is kept but hides the
        // panel.
        EXPECT_EQ(Control<QWidget>(wizard, "paDeveloper")->isVisible(), c.panel);
        wizard.hide();
    }

    int major = 0, minor = 0, build = 0;
    // Fills in the running program's version, which the tool's package name must start with.
    FileVersionNumbers(major, minor, build);
    const QString program = QCoreApplication::applicationFilePath();
    const struct
    {
        const char *name;
        QList<QPair<QString, QString>> files;
        // The first case lists the running program ahead of the given files under its own file
        // name. The second keeps the program once, under the name the wizard gave it.
        QStringList rows;
    } lists[] = {
        {"the program added first",
         {{root.filePath(QStringLiteral("update")), QStringLiteral("update")}},
         {program + QStringLiteral("||") + QFileInfo(program).fileName(),
          root.filePath(QStringLiteral("update")) + QStringLiteral("||update")}},
        {"the program listed",
         {{root.filePath(QStringLiteral("update")), QStringLiteral("update")}, {program, QStringLiteral("Verdalis")}},
         {root.filePath(QStringLiteral("update")) + QStringLiteral("||update"),
          program + QStringLiteral("||Verdalis")}},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.name);
        TfmUpgrade wizard(store);
        wizard.CacheFolder = cache.path();
        wizard.ProductCode = Product;
        wizard.PublicKey = publicKey;
        wizard.SetPackagingFolder(dest.path());
        for (const auto &[file, name] : l.files)
            wizard.AddPackageFile(file, name);
        wizard.show();
        uitest::Screenshot(&wizard, QStringLiteral("prepare-upgrade-wizard-panel"));
        // The handler checks the opened tool and returns Rejected, which closes it without
        // packaging.
        prompts.ExpectDialog(QStringLiteral("fmPrepareUpgrade"), [&](QDialog &d) {
            auto &tool = static_cast<TfmPrepareUpgrade &>(d);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Prepare upgrade"));
            EXPECT_EQ(tool.Destination(), dest.path() + u'/');
            EXPECT_EQ(tool.ListFileName(), dest.filePath(QStringLiteral("Verdalis-upgrades.xml")));
            EXPECT_EQ(tool.PublicKey, publicKey);
            EXPECT_FALSE(Control<QCheckBox>(d, "ckFTP")->isChecked());
            // With no address, the FTP box is unchecked and the address field disabled.
            EXPECT_FALSE(Control<QLineEdit>(d, "edFTP")->isEnabled());
            EXPECT_EQ(Control<QLabel>(d, "laNewInfo0")->text(),
                      QStringLiteral("Information of update for langage n°0"));
            // Only language 0 gets a notes field.
            EXPECT_EQ(d.findChild<QPlainTextEdit *>(QStringLiteral("meNewInfo1")), nullptr) << "one language";
            // Paths relative to the program's folder: the test files lie outside it.
            EXPECT_EQ(Rows(tool), l.rows);
            EXPECT_TRUE(
                tool.PackageName().startsWith(QStringLiteral("Verdalis.%1.%2.%3.").arg(major).arg(minor).arg(build)));
            return QDialog::Rejected;
        });
        // The click opens the tool; Done() confirms the dialog expectation was used.
        Click(wizard, "bbCreateUpdate");
        EXPECT_TRUE(prompts.Done());
    }
}

} // namespace
