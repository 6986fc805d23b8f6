/*
 * Tests the archive classes TZipFile and TPlmZip by writing archives and checking their bytes
 * field by field, then cross-checking them with the unzip and zip commands and Python's zipfile
 * module. The tests also read archives made by those tools, and feed in archives with single
 * fields damaged. Extraction is tested for names and linked folders that leave the target, stored
 * modes, size caps, overwriting, and disks that fill up. The last tests save on a worker thread
 * while the handlers run on the main thread. Each test gets its own temporary folder from the
 * ZipTest fixture, and the small helpers read and patch little-endian fields in place.
 */
#include "uZip.h"

#include "DiskFull.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>

using namespace testsupport;

// Lets gtest print a TZipErrorKind by name in failed expectations. The kind's integer value
// indexes the list, so the list must keep the enumerators' order and count.
std::ostream &operator<<(std::ostream &os, TZipErrorKind kind)
{
    const char *const names[] = {"Misuse", "TooLarge", "Corrupted", "Unsupported", "UnsafeName", "Io"};
    return os << names[int(kind)];
}

namespace {

// The kind of the archive error that f raises; none when it raises none.
std::optional<TZipErrorKind> zipErrorOf(const std::function<void()> &f)
{
    // Only EZipFile is caught, so any other exception passes through and fails the calling test.
    try {
        f();
    } catch (const EZipFile &e) {
        return e.Kind();
    }
    return std::nullopt;
}

// Reads an unsigned little-endian 16-bit field. The uchar casts keep bytes of 0x80 and above from
// sign-extending; for example, bytes 0x50 0x4B give 0x4B50.
quint16 le16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    // Joins two 16-bit halves, low half first, so the bytes 'P' 'K' 3 4 read as 0x04034B50.
    return quint32(le16(b, at)) | (quint32(le16(b, at + 2)) << 16);
}

// Overwrites two bytes in place, low byte first; b must already hold at + 2 bytes.
void set16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

QByteArray randomBytes(int size, quint32 seed)
{
    // A fixed seed makes the same bytes on every run, which gives data that deflate cannot shrink
    // but that stays comparable.
    QRandomGenerator gen(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

QByteArray compressibleText(int lines)
{
    QByteArray b;
    for (int i = 0; i < lines; ++i)
        b += "line " + QByteArray::number(i) + " of the package, with some repeated words words words\n";
    return b;
}

void makeFile(const QString &path, const QByteArray &data, mode_t mode = 0644,
              const QDateTime &stamp = QDateTime(QDate(2024, 3, 5), QTime(14, 27, 38)))
{
    // Parent folders are made first so that nested paths such as "src/sub/x" can be written.
    QDir().mkpath(QFileInfo(path).path());
    writeAll(path, data);
    ::chmod(QFile::encodeName(path).constData(), mode);
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    // The time is set last because writing would otherwise move it. The default stamp has even
    // seconds, which DOS time (two-second steps) keeps exactly.
    f.setFileTime(stamp, QFileDevice::FileModificationTime);
}

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    // Keeps only the permission bits, setuid/setgid/sticky included, and drops the file type. The
    // zeroed struct yields 0 when stat fails.
    return st.st_mode & 07777;
}

// Every file under a folder, by its path relative to the folder.
std::map<QString, QByteArray> filesUnder(const QString &root)
{
    std::map<QString, QByteArray> files;
    // Recurses and includes hidden files. Folders are not listed, so empty folders never appear in
    // the map.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative paths; std::map keeps them sorted, so two maps compare equal
        // regardless of walk order.
        files[QDir(root).relativeFilePath(path)] = readAll(path);
    }
    return files;
}

QStringList entriesOf(const QString &folder)
{
    // Lists every entry except . and .., hidden ones too, so leftover temporary or partial files
    // show up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs the script with python3 -c and its arguments. A nonzero exit is recorded as a non-fatal
// failure with stderr attached, and the code is returned so callers can ASSERT on it.
int python(const QString &script, const QStringList &args, QByteArray *out = nullptr)
{
    QByteArray err;
    const int rc =
        runProgram(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args, {}, out, &err);
    EXPECT_EQ(rc, 0) << err.toStdString();
    return rc;
}

// Each test gets a fresh temporary folder that is removed afterwards; path() resolves names inside
// it.
class ZipTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QTemporaryDir m_dir;
};

// ---- writing ------------------------------------------------------------------

TEST_F(ZipTest, OneEmptyFileArchiveHasTheFixedFieldsAndNoDataDescriptor)
{
    makeFile(path(QStringLiteral("empty.txt")), {}, 0644);
    TZipFile zip;
    // AddFile returns the index of the new entry, so the first one is 0.
    ASSERT_EQ(zip.AddFile(path(QStringLiteral("empty.txt"))), 0);
    zip.SaveAs(path(QStringLiteral("one.zip")));
    // A successful SaveAs records the saved path as the archive's file name.
    EXPECT_EQ(zip.FileName(), path(QStringLiteral("one.zip")));

    const QByteArray b = readAll(path(QStringLiteral("one.zip")));
    // DOS time packs hours, minutes and seconds/2 into 5, 6 and 5 bits: 14<<11 = 28672, plus 27<<5
    // = 864, plus 19 gives 29555.
    const quint16 dosTime = (14 << 11) | (27 << 5) | (38 / 2);
    // DOS date packs the year minus 1980, the month and the day into 7, 4 and 5 bits.
    const quint16 dosDate = ((2024 - 1980) << 9) | (3 << 5) | 5;

    // Local header, then the two bytes of an empty raw deflate stream.
    EXPECT_EQ(le32(b, 0), 0x04034B50u);
    EXPECT_EQ(le16(b, 4), 20); // version needed
    EXPECT_EQ(le16(b, 6), 0);  // flags: no data descriptor
    EXPECT_EQ(le16(b, 8), 8);  // deflate
    EXPECT_EQ(le16(b, 10), dosTime);
    EXPECT_EQ(le16(b, 12), dosDate);
    EXPECT_EQ(le32(b, 14), 0u); // CRC of nothing
    // Compressed size 2, the empty raw deflate stream; the uncompressed size 0 follows.
    EXPECT_EQ(le32(b, 18), 2u);
    EXPECT_EQ(le32(b, 22), 0u);
    // Name length 9 and extra-field length 0, so the name starts at the 30-byte fixed header and
    // the data at 39.
    EXPECT_EQ(le16(b, 26), 9);
    EXPECT_EQ(le16(b, 28), 0);
    EXPECT_EQ(b.mid(30, 9), QByteArray("empty.txt"));
    // 03 00 is a final fixed-Huffman block holding only its end-of-block code.
    EXPECT_EQ(b.mid(39, 2), QByteArray("\x03\x00", 2));

    // Central directory right after the data: nothing between them.
    const qsizetype cd = 41;
    EXPECT_EQ(le32(b, cd), 0x02014B50u);
    EXPECT_EQ(le16(b, cd + 4), (3 << 8) | 20); // made by: Unix host, version 2.0
    EXPECT_EQ(le16(b, cd + 6), 20);
    EXPECT_EQ(le16(b, cd + 8), 0);
    EXPECT_EQ(le16(b, cd + 10), 8);
    EXPECT_EQ(le16(b, cd + 12), dosTime);
    EXPECT_EQ(le16(b, cd + 14), dosDate);
    EXPECT_EQ(le32(b, cd + 16), 0u);
    EXPECT_EQ(le32(b, cd + 20), 2u);
    EXPECT_EQ(le32(b, cd + 24), 0u);
    // Name, extra and comment lengths, then the starting disk and the internal attributes, all
    // fixed by the writer.
    EXPECT_EQ(le16(b, cd + 28), 9);
    EXPECT_EQ(le16(b, cd + 30), 0);
    EXPECT_EQ(le16(b, cd + 32), 0);
    EXPECT_EQ(le16(b, cd + 34), 0);
    EXPECT_EQ(le16(b, cd + 36), 0);
    EXPECT_EQ(le32(b, cd + 38), (quint32(0100644) << 16) | 0x20); // regular file rw-r--r--, DOS archive
    // Offset of the local header, which is the first thing in the file.
    EXPECT_EQ(le32(b, cd + 42), 0u);
    EXPECT_EQ(b.mid(cd + 46, 9), QByteArray("empty.txt"));

    // End record.
    const qsizetype end = cd + 46 + 9;
    // No archive comment: the 22-byte end record closes the file, at 96 + 22 = 118 bytes.
    ASSERT_EQ(b.size(), end + 22);
    EXPECT_EQ(le32(b, end), 0x06054B50u);
    EXPECT_EQ(le16(b, end + 4), 0);
    EXPECT_EQ(le16(b, end + 6), 0);
    // One entry on this disk and one in total.
    EXPECT_EQ(le16(b, end + 8), 1);
    EXPECT_EQ(le16(b, end + 10), 1);
    // Directory size 55 = 46 fixed bytes + 9 name bytes.
    EXPECT_EQ(le32(b, end + 12), 55u);
    EXPECT_EQ(le32(b, end + 16), quint32(cd));
    EXPECT_EQ(le16(b, end + 20), 0);
}

TEST_F(ZipTest, WrittenArchivePassesUnzipAndReadsBackByteForByte)
{
    const QString src = path(QStringLiteral("src/"));
    const std::map<QString, QByteArray> content = {
        {QStringLiteral("empty.txt"), {}},
        {QStringLiteral("hello.txt"), "hello\r\nworld\n"},
        {QStringLiteral("big.txt"), compressibleText(5000)},   // many pieces of input
        {QStringLiteral("noise.bin"), randomBytes(150000, 7)}, // deflate cannot shrink it
        {QStringLiteral("update.sh"), "#!/bin/sh\necho upgraded\n"},
        {QStringLiteral("Grüße.txt"), "non-ASCII name\n"},
    };
    for (const auto &[name, data] : content)
        makeFile(src + name, data, name == QStringLiteral("update.sh") ? 0755 : 0644);

    TZipFile zip;
    // The map iterates in sorted key order, so entries are added in that order and the expected
    // listing below is built the same way.
    for (const auto &[name, data] : content)
        ASSERT_GE(zip.AddFile(src + name), 0);
    // The backslash is stored as a folder separator: Python lists this entry as "sub/noise.bin".
    zip.SetEntryName(zip.Find(QStringLiteral("noise.bin")), QStringLiteral("sub\\noise.bin"));
    // The duplicate is added last, so it is the seventh entry, listed after the map's six.
    zip.AddFile(src + QStringLiteral("hello.txt")); // the same file twice: two entries of one name
    const QString archive = path(QStringLiteral("package.zip"));
    zip.SaveAs(archive);

    QByteArray out;
    // unzip -t decompresses every entry and checks its CRC without writing files.
    ASSERT_EQ(runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, {}, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("No errors detected")) << out.toStdString();

    // Python reads names, bytes and Unix modes.
    const QString script = QStringLiteral(
        "import sys, zipfile, hashlib\n"
        "sys.stdout.reconfigure(encoding='utf-8')\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist():\n"
        "    print(i.filename, hashlib.sha256(z.read(i)).hexdigest(), oct(i.external_attr >> 16), i.compress_type)\n");
    ASSERT_EQ(python(script, {archive}, &out), 0);
    QStringList expected;
    const auto sha = [](const QByteArray &d) {
        return QCryptographicHash::hash(d, QCryptographicHash::Sha256).toHex();
    };
    for (const auto &[name, data] : content) {
        const QString stored = name == QStringLiteral("noise.bin") ? QStringLiteral("sub/noise.bin") : name;
        // The upper 16 bits of the external attributes hold the regular-file type plus
        // permissions, and every entry, the empty one included, uses method 8 (deflate).
        expected << stored + u' ' + sha(data) + (name == QStringLiteral("update.sh") ? " 0o100755 8" : " 0o100644 8");
    }
    expected << QStringLiteral("hello.txt ") + sha(content.at(QStringLiteral("hello.txt"))) + " 0o100644 8";
    // trimmed() drops the final newline so the split yields no empty last item.
    EXPECT_EQ(QString::fromUtf8(out).trimmed().split(u'\n'), expected);

    // unzip restores the executable bit.
    const QString byUnzip = path(QStringLiteral("by-unzip"));
    ASSERT_EQ(runProgram(QStringLiteral("unzip"),
                         {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), byUnzip}),
              0);
    EXPECT_EQ(modeOf(byUnzip + QStringLiteral("/update.sh")), mode_t(0755));

    // Our own reader: folders, names, bytes, times and modes.
    TZipFile back;
    back.Open(archive);
    ASSERT_EQ(back.Count(), 7);
    // Find matches "NOISE.BIN" to "sub/noise.bin": the lookup ignores case and matches the name
    // without its folder, which Open splits into Folder and Name.
    TZipFileEntry *noise = back.Entries(back.Find(QStringLiteral("NOISE.BIN")));
    EXPECT_EQ(noise->Folder, QStringLiteral("sub/"));
    EXPECT_EQ(noise->Name, QStringLiteral("noise.bin"));
    EXPECT_EQ(back.Find(QStringLiteral("missing.txt")), -1);
    const QString dest = path(QStringLiteral("dest"));
    // The last entry, the second hello.txt, is left out because it has the same name as an entry
    // already extracted.
    for (int i = 0; i < back.Count() - 1; ++i)
        back.Extract(i, dest);
    std::map<QString, QByteArray> want = content;
    // The expectation moves the noise data under the folder it was renamed into.
    want[QStringLiteral("sub/noise.bin")] = want.extract(QStringLiteral("noise.bin")).mapped();
    EXPECT_EQ(filesUnder(dest), want);
    // The time round-trips exactly because its seconds are even.
    EXPECT_EQ(QFileInfo(dest + QStringLiteral("/big.txt")).lastModified(),
              QDateTime(QDate(2024, 3, 5), QTime(14, 27, 38)));
    EXPECT_EQ(modeOf(dest + QStringLiteral("/update.sh")), mode_t(0755));
    EXPECT_EQ(modeOf(dest + QStringLiteral("/hello.txt")), mode_t(0644));
}

TEST_F(ZipTest, FailedSaveKeepsThePreviousArchiveAndLeavesNoPartialFile)
{
    makeFile(path(QStringLiteral("src/small.txt")), "small\n");
    // Beyond what 32-bit sizes can describe; sparse, so it costs no disk.
    QFile huge(path(QStringLiteral("src/huge.bin")));
    // resize to 5 GiB (5 << 30) makes a sparse file whose size no 32-bit field can hold.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(5) << 30));
    huge.close();
    writeAll(path(QStringLiteral("package.zip")), "previous");

    TZipFile zip;
    zip.AddFile(path(QStringLiteral("src/small.txt")));
    zip.AddFile(path(QStringLiteral("src/huge.bin")));
    // The whole save fails with TooLarge, although the small file alone would fit.
    EXPECT_EQ(zipErrorOf([&] { zip.SaveAs(path(QStringLiteral("package.zip"))); }), TZipErrorKind::TooLarge);
    EXPECT_EQ(readAll(path(QStringLiteral("package.zip"))), QByteArray("previous"));
    // Only the previous archive and the source folder remain: no temporary file is left behind.
    EXPECT_EQ(entriesOf(m_dir.path()), (QStringList{QStringLiteral("package.zip"), QStringLiteral("src")}));
    // A failed save leaves the file name unset.
    EXPECT_TRUE(zip.FileName().isEmpty());

    // A disk that takes only the start of the archive: an error, not a cut archive.
    QByteArray noise(4096, Qt::Uninitialized);
    // Random bytes from the global generator do not compress, so the archive is a little larger
    // than 4096 bytes.
    for (char &c : noise)
        c = char(QRandomGenerator::global()->generate());
    makeFile(path(QStringLiteral("src/noise.bin")), noise);
    TZipFile cut;
    cut.AddFile(path(QStringLiteral("src/noise.bin")));
    // Saves once only to learn the archive's full size, then removes the file.
    cut.SaveAs(path(QStringLiteral("whole.zip")));
    const qint64 size = QFileInfo(path(QStringLiteral("whole.zip"))).size();
    QFile::remove(path(QStringLiteral("whole.zip")));
    {
        // the entry fits, the closing directory does not
        testsupport::DiskFull full(rlim_t(size - 10));
        // The limit is 10 bytes short of the whole archive, so the failure comes at the very end.
        EXPECT_THROW(cut.SaveAs(path(QStringLiteral("package.zip"))), ETessaly);
    }
    // Every failure of a save names the archive.
    const QString failures[] = {path(QStringLiteral("package.zip")), path(QStringLiteral("missing/package.zip"))};
    for (const QString &target : failures) {
        try {
            testsupport::DiskFull full(rlim_t(size - 10));
            cut.SaveAs(target);
            ADD_FAILURE() << "saved " << target.toStdString();
        } catch (const ETessaly &e) {
            // The message must contain the target path in double quotes.
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\"").arg(target))) << e.what();
        }
    }
    EXPECT_EQ(readAll(path(QStringLiteral("package.zip"))), QByteArray("previous"));
    EXPECT_EQ(entriesOf(m_dir.path()), (QStringList{QStringLiteral("package.zip"), QStringLiteral("src")}));
}

TEST_F(ZipTest, MisuseGivesTheArchiveMessages)
{
    makeFile(path(QStringLiteral("a.txt")), "a");
    TZipFile zip;
    // Checks that the kind is Misuse and returns the message; the fixed text marks a call that
    // threw nothing.
    const auto message = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const EZipFile &e) {
            EXPECT_EQ(e.Kind(), TZipErrorKind::Misuse) << e.what();
            return e.message();
        }
        return QStringLiteral("no EZipFile");
    };
    // Saving with no entries is refused and no file is created.
    EXPECT_EQ(message([&] { zip.SaveAs(path(QStringLiteral("none.zip"))); }),
              QStringLiteral("No file to add in this zip"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("none.zip"))));
    // A missing file gives -1 and adds no entry.
    EXPECT_EQ(zip.AddFile(path(QStringLiteral("missing.txt"))), -1);
    EXPECT_EQ(zip.Count(), 0);
    EXPECT_EQ(zip.AddFile(path(QStringLiteral("a.txt"))), 0);
    // With one entry, index 1 is out of range and raises Misuse.
    EXPECT_NE(message([&] { zip.Entries(1); }), QStringLiteral("no EZipFile"));
    zip.SaveAs(path(QStringLiteral("a.zip")));
    // Once the archive has been saved, adding is refused.
    EXPECT_EQ(message([&] { zip.AddFile(path(QStringLiteral("a.txt"))); }),
              QStringLiteral("You can not add file to a zip with this version"));
    // A missing archive raises EInOutError, not an archive error.
    EXPECT_THROW(TZipFile().Open(path(QStringLiteral("missing.zip"))), EInOutError);
}

// ---- reading archives of other programs -------------------------------------------

struct ForeignCase
{
    // Also used as the generated test name, so it may hold only characters gtest accepts in names.
    const char *name;
    // Builds the archive of the folder src at the path dst.
    std::function<void(const QString &src, const QString &dst)> make;
};

// gtest prints the case by its name instead of dumping the struct's bytes.
void PrintTo(const ForeignCase &c, std::ostream *os)
{
    *os << c.name;
}

// Mode "stored" or "deflated" picks the method; "streamed" hides seek and tell behind a wrapper,
// so zipfile writes sizes and CRCs in data descriptors after each entry. Folders are added as
// entries of their own, in sorted order.
const char *const kPythonZipper =
    "import sys, os, zipfile\n"
    "mode, src, dst = sys.argv[1:4]\n"
    "class Unseekable:\n"
    "    def __init__(self, f): self.f = f\n"
    "    def write(self, b): return self.f.write(b)\n"
    "    def flush(self): self.f.flush()\n"
    "out = open(dst, 'wb')\n"
    "method = zipfile.ZIP_STORED if mode == 'stored' else zipfile.ZIP_DEFLATED\n"
    "z = zipfile.ZipFile(Unseekable(out) if mode == 'streamed' else out, 'w', method)\n"
    "for root, dirs, files in sorted(os.walk(src)):\n"
    "    for d in sorted(dirs): z.write(os.path.join(root, d), os.path.relpath(os.path.join(root, d), src))\n"
    "    for f in sorted(files): z.write(os.path.join(root, f), os.path.relpath(os.path.join(root, f), src))\n"
    "z.close()\n"
    "out.close()\n";

void pythonZip(const char *mode, const QString &src, const QString &dst)
{
    // Passes the mode, source folder and destination as sys.argv[1:4].
    python(QString::fromLatin1(kPythonZipper), {QString::fromLatin1(mode), src, dst});
}

void zipCommand(const QStringList &options, const QString &src, const QString &dst)
{
    QProcess p;
    // Running inside src makes the stored names relative to it; "." with -r adds folders as
    // entries too.
    p.setWorkingDirectory(src);
    p.start(QStringLiteral("zip"),
            QStringList{QStringLiteral("-q"), QStringLiteral("-r")} + options + QStringList{dst, QStringLiteral(".")});
    // ASSERT in a void helper ends only this helper, but the failure is still recorded for the
    // test.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Joins the temporary-folder fixture with one writer case per instance.
class ForeignArchive : public ZipTest, public ::testing::WithParamInterface<ForeignCase>
{
};

TEST_P(ForeignArchive, OpensAndExtractsEveryFile)
{
    const QString src = path(QStringLiteral("src"));
    const std::map<QString, QByteArray> content = {
        {QStringLiteral("a.txt"), compressibleText(3000)},
        {QStringLiteral("empty.txt"), {}},
        {QStringLiteral("sub/deep/b.bin"), randomBytes(70000, 11)},
        {QStringLiteral("sub/run.sh"), "#!/bin/sh\n"},
    };
    for (const auto &[name, data] : content)
        makeFile(src + u'/' + name, data, name.endsWith(QStringLiteral(".sh")) ? 0750 : 0640);
    const QString archive = path(QStringLiteral("foreign.zip"));
    GetParam().make(src, archive);

    // TPlmZip wraps a TZipFile, which Zip() exposes for the count and the entries.
    TPlmZip zip;
    zip.Open(archive);
    const QString dest = path(QStringLiteral("dest"));
    int files = 0;
    for (int i = 0; i < zip.Zip()->Count(); ++i) {
        // An entry with an empty Name is a folder entry that zip and Python write.
        if (zip.Zip()->Entries(i)->Name.isEmpty())
            continue; // a folder entry
        zip.Extract(i, dest);
        ++files;
    }
    // Exactly the four files, so no folder entry was taken for a file.
    EXPECT_EQ(files, 4);
    EXPECT_EQ(filesUnder(dest), content);
    EXPECT_EQ(modeOf(dest + QStringLiteral("/sub/run.sh")), mode_t(0750));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ForeignArchive,
    ::testing::Values(
        ForeignCase{"PythonDeflated", [](const QString &s, const QString &d) { pythonZip("deflated", s, d); }},
        ForeignCase{"PythonStored", [](const QString &s, const QString &d) { pythonZip("stored", s, d); }},
        // Written to a pipe-like stream: sizes and CRCs follow the data.
        ForeignCase{"PythonDataDescriptors", [](const QString &s, const QString &d) { pythonZip("streamed", s, d); }},
        ForeignCase{"ZipCommand", [](const QString &s, const QString &d) { zipCommand({}, s, d); }},
        ForeignCase{"ZipCommandStored",
                    [](const QString &s, const QString &d) { zipCommand({QStringLiteral("-0")}, s, d); }},
        // Our own archive behind a 128-byte prefix: offsets count from the prefix.
        ForeignCase{"OwnWithPrefix",
                    [](const QString &s, const QString &d) {
                        // AddFile alone stores only the file name, as the listing of the first
                        // tests shows, so SetEntryName puts the relative path back.
                        TZipFile z;
                        for (const QString &n : {QStringLiteral("a.txt"), QStringLiteral("empty.txt"),
                                                 QStringLiteral("sub/deep/b.bin"), QStringLiteral("sub/run.sh")})
                            z.SetEntryName(z.AddFile(s + u'/' + n), n);
                        // Saved to a side file first so that the prefixed copy can be written at
                        // the requested path.
                        z.SaveAs(d + QStringLiteral(".own"));
                        // 128 'P' bytes before the archive: every stored offset is now 128 short
                        // of the real position.
                        writeAll(d, QByteArray(128, 'P') + readAll(d + QStringLiteral(".own")));
                    }}),
    [](const ::testing::TestParamInfo<ForeignCase> &info) { return std::string(info.param.name); });

// ---- damaged archives -------------------------------------------------------------

struct DamageCase
{
    const char *name;
    // Gets the good archive's bytes and returns the bytes to test.
    std::function<QByteArray(QByteArray)> damage;
    // True when Open itself must throw; otherwise Open succeeds and Extract of entry 0 throws.
    bool failsOnOpen;
    // The exact message expected, compared as text.
    const char *message;
    std::optional<TZipErrorKind> kind; // none: a zlib error, not the archive's
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

// Offsets in the archive of one entry "a.txt" written by us.
constexpr int kLocal = 0;
// The data follows the 30-byte local header and the 5-byte name "a.txt"; the writer adds no extra
// field.
constexpr int kData = 30 + 5;

qsizetype centralOf(const QByteArray &b)
{
    // Reads the directory offset at +16 in the end record, which the writer places in the last 22
    // bytes because it writes no comment.
    return qsizetype(le32(b, b.size() - 22 + 16));
}

class DamagedArchive : public ZipTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(DamagedArchive, GivesItsMessageAndLeavesNoFile)
{
    const DamageCase &c = GetParam();
    makeFile(path(QStringLiteral("a.txt")), compressibleText(2000));
    TZipFile writer;
    writer.AddFile(path(QStringLiteral("a.txt")));
    writer.SaveAs(path(QStringLiteral("good.zip")));
    // Only the damaged copy is opened; the good one just supplies its bytes.
    writeAll(path(QStringLiteral("bad.zip")), c.damage(readAll(path(QStringLiteral("good.zip")))));

    const QString dest = path(QStringLiteral("dest"));
    // The target exists but is empty, so any file left by a failed extraction shows.
    QDir().mkpath(dest);
    TZipFile zip;
    QString message;
    std::optional<TZipErrorKind> kind;
    try {
        zip.Open(path(QStringLiteral("bad.zip")));
        // A case that should fail on open stops the test here if Open succeeds.
        ASSERT_FALSE(c.failsOnOpen) << "opened";
        zip.Extract(0, dest);
    } catch (const EZipFile &e) {
        message = e.message();
        kind = e.Kind();
    } catch (const ETessaly &e) {
        message = e.message();
    }
    EXPECT_EQ(message.toStdString(), c.message);
    EXPECT_EQ(kind, c.kind);
    // A failed open or extraction leaves nothing in the target.
    EXPECT_EQ(entriesOf(dest), QStringList());
    if (c.failsOnOpen) {
        // A failed open leaves the object with no entries and no file name.
        EXPECT_EQ(zip.Count(), 0);
        EXPECT_TRUE(zip.FileName().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedArchive,
    ::testing::Values(
        DamageCase{"NotAnArchive", [](QByteArray) { return compressibleText(50); }, true,
                   "corrupted file: can not find EndOfCentralDir", TZipErrorKind::Corrupted},
        DamageCase{"Truncated", [](QByteArray b) { return b.left(b.size() / 2); }, true,
                   "corrupted file: can not find EndOfCentralDir", TZipErrorKind::Corrupted},
        DamageCase{"OnlyAnEndRecord", [](QByteArray b) { return b.right(22).replace(8, 4, QByteArray(4, '\0')); }, true,
                   "corrupted file: error while reading Central directory", TZipErrorKind::Corrupted},
        DamageCase{"MultiDisk",
                   [](QByteArray b) {
                       // Disk number 1 in the end record, where the writer puts 0.
                       set16(b, b.size() - 22 + 4, 1);
                       return b;
                   },
                   true, "Multi disk zip not yet implemented !", TZipErrorKind::Unsupported},
        DamageCase{"BadCentralSignature",
                   [](QByteArray b) {
                       // Breaks the first byte of the central directory's signature.
                       b[centralOf(b)] = 'X';
                       return b;
                   },
                   true, "corrupted file: error while reading Central directory", TZipErrorKind::Corrupted},
        DamageCase{"NoLocalHeaderAtTheStartNorAfterAPrefix",
                   [](QByteArray b) {
                       // The prefix moves everything by 128, and the broken first signature byte
                       // means the local header is found neither at its stated offset nor 128
                       // bytes later.
                       b.prepend(QByteArray(128, 'P'));
                       b[128] = 'X';
                       return b;
                   },
                   true, "corrupted file: error while reading Central directory", TZipErrorKind::Corrupted},
        DamageCase{"BadCrc",
                   [](QByteArray b) {
                       // Flips bits of the CRC in the local header only. Opening reads the central
                       // directory and succeeds; extraction finds the mismatch.
                       b[kLocal + 14] = char(b[kLocal + 14] ^ 0x55);
                       return b;
                   },
                   false, "Data corrupted in a.txt", TZipErrorKind::Corrupted},
        DamageCase{"WrongSize",
                   [](QByteArray b) {
                       // Adds one to the low 16 bits of the local uncompressed size, so the
                       // inflated data no longer matches it.
                       set16(b, kLocal + 22, quint16(le16(b, kLocal + 22) + 1));
                       return b;
                   },
                   false, "decompression error in file", TZipErrorKind::Corrupted},
        DamageCase{"BrokenDeflateStream",
                   [](QByteArray b) {
                       // 0x07 is 111 in binary: bit 0 marks the final block and bits 1-2 give type
                       // 3.
                       b[kData] = char(0x07); // final block of the reserved type
                       return b;
                   },
                   false, "error in decompression : data error", std::nullopt},
        DamageCase{"UnsupportedMethod",
                   [](QByteArray b) {
                       // Method 6 in the local header only, a number the reader knows but cannot
                       // decompress, as the message says.
                       set16(b, kLocal + 8, 6);
                       return b;
                   },
                   false, "ZIP file error: unable to decompress this algorythm (6)", TZipErrorKind::Unsupported},
        DamageCase{"UnknownMethod",
                   [](QByteArray b) {
                       // Method 99 matches no method the reader knows.
                       set16(b, kLocal + 8, 99);
                       return b;
                   },
                   false, "ZIP file error: unknown compress algorythm", TZipErrorKind::Unsupported},
        DamageCase{"NewerVersion",
                   [](QByteArray b) {
                       // Version needed 45, above the 20 that the writer puts.
                       set16(b, kLocal + 4, 45);
                       return b;
                   },
                   false, "ZIP file error: need a new version to extract", TZipErrorKind::Unsupported},
        DamageCase{"LocalHeaderMissing",
                   [](QByteArray b) {
                       const qsizetype cd = centralOf(b);
                       // The local header offset goes from 0 to 1, off its signature.
                       b[cd + 42] = char(b[cd + 42] + 1); // offset points one byte too far
                       return b;
                   },
                   false, "ZIP file corrupted : signature is not a LocalFileHeader", TZipErrorKind::Corrupted}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// An entry that inflates to more than its header gives is cut off at that
// size: a small archive cannot fill the disk before the check at the end.
TEST_F(ZipTest, InflatingPastTheGivenSizeStopsThere)
{
    const QByteArray text = compressibleText(20000);
    makeFile(path(QStringLiteral("a.txt")), text);
    TZipFile writer;
    writer.AddFile(path(QStringLiteral("a.txt")));
    writer.SaveAs(path(QStringLiteral("good.zip")));
    QByteArray b = readAll(path(QStringLiteral("good.zip")));
    // Far above the stated 10 bytes, so any overrun past the cap would show in the progress count.
    ASSERT_GT(text.size(), 100000);
    const qsizetype cd = centralOf(b);
    // The same uncompressed size, 10, is written to both the local and the central copy so that
    // they agree.
    for (const qsizetype at : {qsizetype(kLocal + 22), cd + 24}) {
        b[at] = char(10);
        b[at + 1] = b[at + 2] = b[at + 3] = '\0';
    }
    writeAll(path(QStringLiteral("bad.zip")), b);

    const QString dest = path(QStringLiteral("dest"));
    QDir().mkpath(dest);
    TZipFile zip;
    zip.Open(path(QStringLiteral("bad.zip")));
    qint64 mostWritten = 0;
    // Keeps the largest byte count reported, so output past the stated size would show.
    zip.OnExtracting = [&](TZipFile *, TZipFileEntry *, qint64 processed) {
        mostWritten = qMax(mostWritten, processed);
    };
    EXPECT_EQ(zipErrorOf([&] { zip.Extract(0, dest); }), TZipErrorKind::Corrupted);
    // Progress never passes the stated size, and the partial file is not left behind.
    EXPECT_LE(mostWritten, 10);
    EXPECT_EQ(entriesOf(dest), QStringList());
}

// ---- extraction targets --------------------------------------------------------------

TEST_F(ZipTest, NamesThatLeaveTheTargetFolderAreRefused)
{
    makeFile(path(QStringLiteral("payload.txt")), "payload");
    // The names are a parent escape, a backslash escape, an absolute path, a drive prefix, an
    // escape after a folder, and a name with an embedded NUL (11 UTF-16 units).
    const QStringList names = {QStringLiteral("../evil.txt"),       QStringLiteral("sub\\..\\..\\evil.txt"),
                               QStringLiteral("/tmp/evil.txt"),     QStringLiteral("C:evil.txt"),
                               QStringLiteral("ok/../../evil.txt"), QStringView(u"run.sh\0.txt", 11).toString()};
    TZipFile writer;
    for (const QString &name : names)
        writer.SetEntryName(writer.AddFile(path(QStringLiteral("payload.txt"))), name);
    // One safe name comes last, at index names.size().
    writer.SetEntryName(writer.AddFile(path(QStringLiteral("payload.txt"))), QStringLiteral("sub\\good.txt"));
    writer.SaveAs(path(QStringLiteral("slip.zip")));

    const QString target = path(QStringLiteral("base/target"));
    QDir().mkpath(target);
    TZipFile zip;
    zip.Open(path(QStringLiteral("slip.zip")));
    for (int i = 0; i < names.size(); ++i) {
        try {
            zip.Extract(i, target);
            ADD_FAILURE() << "extracted " << names[i].toStdString();
        } catch (const EZipFile &e) {
            EXPECT_EQ(e.Kind(), TZipErrorKind::UnsafeName) << e.what();
        }
    }
    // Nothing appeared beside the target in its parent folder either.
    EXPECT_EQ(entriesOf(path(QStringLiteral("base"))), QStringList{QStringLiteral("target")});
    EXPECT_EQ(entriesOf(target), QStringList());
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil.txt")));

    // A stored folder inside the target is made as needed; without stored
    // folders only the file name counts.
    zip.Extract(int(names.size()), target);
    EXPECT_EQ(readAll(target + QStringLiteral("/sub/good.txt")), QByteArray("payload"));
    // With folders ignored, "../evil.txt" (entry 0) reduces to its file name and lands inside the
    // target.
    zip.ExtractToFolders = false;
    zip.Extract(0, target);
    EXPECT_EQ(readAll(target + QStringLiteral("/evil.txt")), QByteArray("payload"));
}

// A folder of the target that is a link is followed only while it stays
// inside the target folder; nothing is written through one that leaves it.
TEST_F(ZipTest, LinkedFoldersLeavingTheTargetAreNotFollowed)
{
    makeFile(path(QStringLiteral("payload.txt")), "payload");
    TZipFile writer;
    // Indices 0-2 go through links that leave the target; indices 3-4 go through links that stay
    // inside.
    for (const char *name : {"out/evil.txt", "deep/out/evil.txt", "gone/evil.txt", "in/good.txt", "self/good.txt"})
        writer.SetEntryName(writer.AddFile(path(QStringLiteral("payload.txt"))), QLatin1String(name));
    writer.SaveAs(path(QStringLiteral("links.zip")));

    const QString target = path(QStringLiteral("target"));
    const QString outside = path(QStringLiteral("outside"));
    for (const QString &folder : {target + QStringLiteral("/real"), target + QStringLiteral("/deep"), outside})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/out")));
    // A relative link: target/deep/../../outside resolves to the same outside folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("../../outside"), target + QStringLiteral("/deep/out")));
    // A dangling link; following it would make a folder outside the target.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), target + QStringLiteral("/gone")));
    ASSERT_TRUE(QFile::link(QStringLiteral("real"), target + QStringLiteral("/in")));
    // "." points back at the target itself, so self/good.txt lands at target/good.txt.
    ASSERT_TRUE(QFile::link(QStringLiteral("."), target + QStringLiteral("/self")));

    TZipFile zip;
    zip.Open(path(QStringLiteral("links.zip")));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zipErrorOf([&] { zip.Extract(i, target); }), TZipErrorKind::UnsafeName) << i;
    EXPECT_EQ(entriesOf(outside), QStringList());
    // The dangling link's destination was not created.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));

    zip.Extract(3, target);
    zip.Extract(4, target);
    EXPECT_EQ(readAll(target + QStringLiteral("/real/good.txt")), QByteArray("payload"));
    EXPECT_EQ(readAll(target + QStringLiteral("/good.txt")), QByteArray("payload"));
}

// Stored Unix modes are applied as the user's umask allows and never leave
// a file writable by the group or others.
TEST_F(ZipTest, StoredModesLoseWhatTheUmaskAndOthersMayNotHave)
{
    const struct
    {
        // Each expected mode is stored & ~umask & ~022: 0777 under 0 gives 0755, and 0750 under
        // 002 stays 0750.
        mode_t stored, umask, extracted;
    } cases[] = {
        {0777, 022, 0755}, {0666, 022, 0644}, {0777, 0, 0755}, {0777, 077, 0700}, {0750, 002, 0750}, {0640, 0, 0640},
    };
    TZipFile writer;
    for (const auto &c : cases) {
        // The name is the stored mode in octal, e.g. "f777.txt".
        const QString name = QStringLiteral("f%1.txt").arg(c.stored, 0, 8);
        // 0777 appears three times, so each file is made and added only once.
        if (!QFileInfo::exists(path(name))) {
            makeFile(path(name), "x", c.stored);
            writer.AddFile(path(name));
        }
    }
    writer.SaveAs(path(QStringLiteral("modes.zip")));

    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 under umask %2").arg(c.stored, 0, 8).arg(c.umask, 3, 8, QLatin1Char('0')).toStdString());
        const QString dest = path(QStringLiteral("dest"));
        // A fresh target for each case, since extraction does not overwrite by default.
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        TZipFile zip;
        zip.Open(path(QStringLiteral("modes.zip")));
        // The umask is process-wide, so it is set just around the extraction and restored at once.
        const mode_t saved = ::umask(c.umask);
        zip.Extract(zip.Find(QStringLiteral("f%1.txt").arg(c.stored, 0, 8)), dest);
        ::umask(saved);
        EXPECT_EQ(modeOf(dest + QStringLiteral("/f%1.txt").arg(c.stored, 0, 8)), c.extracted);
    }
}

// What one archive unpacks to is capped: an entry that would pass the cap
// is refused before a byte of it is written.
TEST_F(ZipTest, ExtractionStopsAtTheTotalSizeCap)
{
    const QByteArray text = compressibleText(4000); // about 300 kB
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        makeFile(path(QLatin1String(name)), text);
    TZipFile writer;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        writer.AddFile(path(QLatin1String(name)));
    writer.SaveAs(path(QStringLiteral("three.zip")));

    const QString dest = path(QStringLiteral("dest"));
    QDir().mkpath(dest);
    TZipFile zip;
    zip.Open(path(QStringLiteral("three.zip")));
    // Two texts plus 10 bytes: a and b fit, and c would pass the cap.
    zip.MaxExtractedSize = 2 * text.size() + 10;
    zip.Extract(0, dest);
    zip.Extract(1, dest);
    EXPECT_EQ(zipErrorOf([&] { zip.Extract(2, dest); }), TZipErrorKind::TooLarge);
    // The refused third entry left no file.
    EXPECT_EQ(entriesOf(dest), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    // A new opening counts anew, under the default cap.
    zip.Open(path(QStringLiteral("three.zip")));
    EXPECT_EQ(zip.MaxExtractedSize, TZipFile::DefaultMaxExtractedSize);
    zip.ExtractAll(path(QStringLiteral("all")));
    EXPECT_EQ(filesUnder(path(QStringLiteral("all"))).size(), 3u);

    // An entry stating 600 MB (a bomb of a megabyte would hold that) is
    // refused under the default cap before anything is written.
    QByteArray b = readAll(path(QStringLiteral("three.zip")));
    const qsizetype cd = centralOf(b);
    // 600 << 20 = 629145600 bytes, written little-endian into both size fields of entry 0.
    const quint32 huge = 600u << 20;
    for (const qsizetype at : {qsizetype(kLocal + 22), cd + 24})
        for (int k = 0; k < 4; ++k)
            b[at + k] = char((huge >> (8 * k)) & 0xFF);
    writeAll(path(QStringLiteral("bomb.zip")), b);
    const QString bombDest = path(QStringLiteral("bomb"));
    QDir().mkpath(bombDest);
    TZipFile bomb;
    bomb.Open(path(QStringLiteral("bomb.zip")));
    try {
        bomb.Extract(0, bombDest);
        ADD_FAILURE() << "extracted";
    } catch (const EZipFile &e) {
        EXPECT_EQ(e.Kind(), TZipErrorKind::TooLarge);
        // The refusal comes from the stated size alone, before any data is inflated.
        EXPECT_EQ(e.message(), QStringLiteral("ZIP file error: the archive unpacks to more than 512 MB, more than any "
                                              "package of this program; \"a.txt\" is not extracted."));
    }
    EXPECT_EQ(entriesOf(bombDest), QStringList());
}

TEST_F(ZipTest, ExistingTargetIsReplacedOnlyWithOverwriting)
{
    makeFile(path(QStringLiteral("src/update.exe")), "new updater");
    TZipFile writer;
    writer.AddFile(path(QStringLiteral("src/update.exe")));
    writer.SaveAs(path(QStringLiteral("package.zip")));

    const QString target = path(QStringLiteral("download/update.exe"));
    // An older read-only file holds the target's place.
    makeFile(target, "old updater", 0444);

    // The upgrade wizard's road: open, find, extract.
    TPlmZip zip;
    QStringList events;
    // The handlers log the new-file event and each progress count in order.
    zip.OnExtactingNewFile = [&](TZipFile *, TZipFileEntry *e) { events << QStringLiteral("new ") + e->Name; };
    zip.OnExtracting = [&](TZipFile *, TZipFileEntry *, qint64 n) { events << QString::number(n); };
    zip.Open(path(QStringLiteral("package.zip")));
    // The lookup ignores case.
    const int index = zip.Find(QStringLiteral("UPDATE.EXE"));
    ASSERT_EQ(index, 0);
    try {
        zip.Extract(index, path(QStringLiteral("download")));
        ADD_FAILURE() << "replaced without overwriting";
    } catch (const EInOutError &e) {
        // Without overwriting, the existing target is refused with this I/O message.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Error while opening for write ") + target + QStringLiteral(" : File exists"));
    }
    EXPECT_EQ(readAll(target), QByteArray("old updater"));

    zip.SetOverwrite(true);
    zip.Extract(index, path(QStringLiteral("download")));
    EXPECT_EQ(readAll(target), QByteArray("new updater"));
    // The refused attempt fired neither handler; 11 is the length of "new updater".
    EXPECT_EQ(events, (QStringList{QStringLiteral("new update.exe"), QStringLiteral("11")}));
    // No temporary file remains beside the replaced one.
    EXPECT_EQ(entriesOf(path(QStringLiteral("download"))), QStringList{QStringLiteral("update.exe")});

    // A link in the target's place is replaced itself: nothing is written
    // through it to the file it points at.
    makeFile(path(QStringLiteral("outside.txt")), "outside");
    QFile::remove(target);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside.txt")), target));
    // Overwriting is still on from before, so the link is replaced rather than followed.
    zip.Extract(index, path(QStringLiteral("download")));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readAll(target), QByteArray("new updater"));
    EXPECT_EQ(readAll(path(QStringLiteral("outside.txt"))), QByteArray("outside"));
}

// A disk that fills up while an entry is extracted: the file that was there
// stays as it was and no part of the new one is left beside it.
TEST_F(ZipTest, FailedExtractionKeepsThePreviousFileAndLeavesNoPart)
{
    makeFile(path(QStringLiteral("src/data.txt")), compressibleText(4000));
    TZipFile writer;
    writer.AddFile(path(QStringLiteral("src/data.txt")));
    writer.SaveAs(path(QStringLiteral("package.zip")));
    const QString target = path(QStringLiteral("download/data.txt"));
    makeFile(target, "previous");

    TZipFile zip;
    zip.Open(path(QStringLiteral("package.zip")));
    // TZipFile exposes overwriting as a plain field; TPlmZip sets it through SetOverwrite.
    zip.Overwrite = true;
    {
        // 4096 bytes is far below the roughly 250 kB of text, so the write fails partway.
        testsupport::DiskFull full(4096);
        EXPECT_THROW(zip.Extract(0, path(QStringLiteral("download"))), ETessaly);
    }
    EXPECT_EQ(readAll(target), QByteArray("previous"));
    // Neither a partial file nor a temporary one is left beside the target.
    EXPECT_EQ(entriesOf(path(QStringLiteral("download"))), QStringList{QStringLiteral("data.txt")});

    // Once the limit is lifted, the same object extracts normally over the old file.
    zip.Extract(0, path(QStringLiteral("download")));
    EXPECT_EQ(readAll(target), readAll(path(QStringLiteral("src/data.txt"))));
}

// ---- saving in a worker thread ----------------------------------------------------------

bool waitFor(const bool &flag, int timeoutMs = 60000)
{
    // Runs an event loop that checks the flag every 5 ms, so handlers queued to this thread can
    // run. It gives up after timeoutMs and returns the flag's final value.
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (flag)
            loop.quit();
    });
    timer.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return flag;
}

TEST_F(ZipTest, ThreadedSaveRunsItsEventsOnTheMainThreadWhileTheSaverWaits)
{
    const QByteArray big = compressibleText(4000);
    // A read-only source file, which the handler below marks writable in the archive.
    makeFile(path(QStringLiteral("src/locked.txt")), big, 0444);
    makeFile(path(QStringLiteral("src/small.txt")), "small");

    // With and without a progress handler: the new-file handler alone must
    // also hold the saver until it returned.
    for (const bool withProgress : {true, false}) {
        SCOPED_TRACE(withProgress ? "with progress" : "without progress");
        TPlmZip zip;
        // SaveAs now returns at once, and the work runs on another thread.
        zip.MultiThreaded = true;
        ASSERT_EQ(zip.AddFile(path(QStringLiteral("src/locked.txt"))), 0);
        ASSERT_EQ(zip.AddFile(path(QStringLiteral("src/small.txt"))), 1);

        QThread *const main = QThread::currentThread();
        bool allOnMain = true;
        int done = 0;
        QStringList log;
        std::map<QString, qint64> lastProgress;
        bool progressGrows = true;
        zip.OnCompressNewFile = [&](TZipFile *, TZipFileEntry *e) {
            // Each handler clears allOnMain if it ever runs off the main thread.
            allOnMain = allOnMain && QThread::currentThread() == main;
            QThread::msleep(200);                    // a saver that did not wait would finish meanwhile
            // Bit 0x01 of the low attribute byte is the DOS read-only flag; clearing it leaves the
            // 0x20 archive bit.
            e->ExternalAttributes &= ~quint32(0x01); // the packaging tool clears read-only
            log << QStringLiteral("compress: ") + e->Name;
        };
        if (withProgress)
            zip.OnCompressing = [&](TZipFile *, TZipFileEntry *e, qint64 n) {
                allOnMain = allOnMain && QThread::currentThread() == main;
                // Progress must rise strictly for each entry; lastProgress starts at 0 for a new
                // name.
                progressGrows = progressGrows && n > lastProgress[e->Name];
                lastProgress[e->Name] = n;
            };
        bool finished = false;
        zip.OnSaveAsDone = [&] {
            allOnMain = allOnMain && QThread::currentThread() == main;
            ++done;
            finished = true;
        };
        const QString archive = path(withProgress ? QStringLiteral("a.zip") : QStringLiteral("b.zip"));
        zip.SaveAs(archive);
        ASSERT_TRUE(waitFor(finished));
        // Drains events still queued, so a second done event would be counted before the check.
        QCoreApplication::processEvents();

        EXPECT_EQ(done, 1);
        EXPECT_TRUE(allOnMain);
        EXPECT_TRUE(zip.LastSaveError().isEmpty()) << zip.LastSaveError().toStdString();
        EXPECT_EQ(log, (QStringList{QStringLiteral("compress: locked.txt"), QStringLiteral("compress: small.txt")}));
        if (withProgress) {
            EXPECT_TRUE(progressGrows);
            // The last progress value equals the file's full size.
            EXPECT_EQ(lastProgress[QStringLiteral("locked.txt")], big.size());
            EXPECT_EQ(lastProgress[QStringLiteral("small.txt")], 5);
        }

        // The handler's change reached the central directory.
        TZipFile back;
        back.Open(archive);
        // Only the archive bit is left, so the handler's change was saved.
        EXPECT_EQ(back.Entries(0)->ExternalAttributes & 0xFF, 0x20u);
        EXPECT_EQ(runProgram(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}), 0);
    }
}

TEST_F(ZipTest, ThreadedSaveThatFailsStillReportsDone)
{
    TPlmZip zip;
    zip.MultiThreaded = true;
    bool finished = false;
    zip.OnSaveAsDone = [&] { finished = true; };
    // No entries: the worker fails, and the failure is reported through LastSaveError rather than
    // thrown.
    zip.SaveAs(path(QStringLiteral("nothing.zip")));
    ASSERT_TRUE(waitFor(finished));
    EXPECT_EQ(zip.LastSaveError(), QStringLiteral("No file to add in this zip"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nothing.zip"))));
}

} // namespace
