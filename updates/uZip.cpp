/*
 * Writes and reads ZIP archives that use only 32-bit fields, with stored or deflated entries.
 * TZipFile holds its entries in one of two forms: files added with AddFile, whose handles stay
 * open until SaveAs, or records read from an archive's central directory by Open. SaveAs reserves
 * room for each local header, deflates the data, goes back to fill the header, and then writes the
 * central directory and the end record, all through a QSaveFile. Extraction reads the local header
 * and checks the name, the linked folders and a running size budget held in m_extracted. It then
 * writes the entry to a temporary file and renames it only after the CRC matches. TPlmZip wraps a
 * shared TZipFile for Qt code and can run SaveAs on a TThZipSaveAs thread that hands its callbacks
 * back through blocking signals.
 */
#include "uZip.h"

#include "WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 kLocalSignature = 0x04034B50;
constexpr quint32 kCentralSignature = 0x02014B50;
constexpr quint32 kEndSignature = 0x06054B50;
constexpr int kLocalHeaderSize = 30;
constexpr int kCentralHeaderSize = 46;
constexpr int kEndRecordSize = 22;
// Open accepts a first local header either at 0 or at this offset. m_prefix then shifts every
// offset read from the archive.
constexpr int kPrefixSize = 128;
// Size of each read from an added file while compressing, and from the archive while extracting.
constexpr qint64 kReadPiece = 32768;
// Output buffers for zlib. The loops call deflate and inflate again whenever a buffer comes back
// full, so these sizes change only how many calls are made.
constexpr int kDeflateOutSize = 98317;
constexpr int kInflateOutSize = 196636;
constexpr quint16 kVersion = 20;
// High byte of "version made by": the external attributes carry Unix mode bits.
constexpr quint16 kHostUnix = 3;
constexpr quint16 kFlagUtf8Name = 0x0800;
constexpr quint16 kFlagDataDescriptor = 0x0008;
// The largest value a 32-bit size or offset field holds. Anything larger makes SaveAs throw
// TooLarge.
constexpr qint64 kMax32 = 0xFFFFFFFFLL;

const char *const kTooLarge = "The archive is too large for the zip format without 64-bit fields";

// Little-endian, as ZIP stores numbers: the bytes 0x50 0x4B read as 0x4B50.
quint16 get16(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint16(u[0] | (u[1] << 8));
}

quint32 get32(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

// Little-endian writers, the counterparts of get16 and get32.
void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void put32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// The fields that the local and the central header share, from "version
// needed" to the extra field length.
void putSharedFields(QByteArray &b, const TZipFileEntry &e, const QByteArray &name)
{
    // The same order serves both headers, so both must be written after compressEntry has filled
    // in the CRC and the sizes. The quint16 casts rely on SaveAs having checked that the name and
    // the extra field fit.
    put16(b, e.VersionNeeded);
    put16(b, e.Flags);
    put16(b, e.Method);
    put16(b, e.DosTime);
    put16(b, e.DosDate);
    put32(b, e.Crc32);
    put32(b, e.CompressedSize);
    put32(b, e.UncompressedSize);
    put16(b, quint16(name.size()));
    put16(b, quint16(e.ExtraField.size()));
}

QString systemMessage(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Reading the archive stopped: at its end it is cut short, else the file failed.
EZipFile readFailure(const QFileDevice &f)
{
    // A short read with no device error means the file ended early, so the archive is reported as
    // corrupted rather than as an I/O failure.
    if (f.error() == QFileDevice::NoError)
        return EZipFile(TZipErrorKind::Corrupted, QStringLiteral("Unexpected end of file"));
    return EZipFile(TZipErrorKind::Io, f.errorString());
}

QByteArray readExact(QFile &f, qint64 size)
{
    QByteArray b = f.read(size);
    if (b.size() != size)
        throw readFailure(f);
    return b;
}

// Fixed-size records are read into plain buffers.
template <size_t N>
void readRecord(QFile &f, char (&buffer)[N])
{
    if (f.read(buffer, qint64(N)) != qint64(N))
        throw readFailure(f);
}

void seekTo(QFileDevice &f, qint64 pos)
{
    if (!f.seek(pos))
        throw readFailure(f);
}

// A failed write names the file, as a message from a save must.
QString cannotWrite(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, reason);
}

void writeAll(QFileDevice &f, const char *data, qint64 size)
{
    // An empty write is skipped, so write() is never called with a size of 0.
    if (size > 0 && f.write(data, size) != size)
        throw EZipFile(TZipErrorKind::Io, cannotWrite(f.fileName(), f.errorString()));
}

QString zlibStatusText(int status)
{
    switch (status) {
    case Z_OK:
        return QString();
    case Z_STREAM_END:
        return QStringLiteral("stream end");
    case Z_NEED_DICT:
        return QStringLiteral("need dictionary");
    case Z_ERRNO:
        return QStringLiteral("file error");
    case Z_STREAM_ERROR:
        return QStringLiteral("stream error");
    case Z_DATA_ERROR:
        return QStringLiteral("data error");
    case Z_MEM_ERROR:
        return QStringLiteral("insufficient memory");
    case Z_BUF_ERROR:
        return QStringLiteral("buffer error");
    case Z_VERSION_ERROR:
        return QStringLiteral("incompatible version");
    default:
        return QStringLiteral("unknown");
    }
}

int checkCompress(int status)
{
    // Only negative zlib statuses throw. Positive ones such as Z_STREAM_END or Z_NEED_DICT are
    // returned for the caller to handle.
    if (status < 0)
        throw ECompressionError(QStringLiteral("error in compression : ") + zlibStatusText(status));
    return status;
}

int checkDecompress(int status)
{
    if (status < 0)
        throw EDecompressionError(QStringLiteral("error in decompression : ") + zlibStatusText(status));
    return status;
}

struct DeflateStream
{
    z_stream zs{};
    // Level 9 with negative window bits gives raw deflate data with no zlib header, the form ZIP
    // method 8 stores. The destructor ends the stream on every path, including a throw.
    DeflateStream() { checkCompress(deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY)); }
    ~DeflateStream() { deflateEnd(&zs); }
};

struct InflateStream
{
    z_stream zs{};
    // Raw inflate, the counterpart of DeflateStream, released by its destructor even when
    // extraction throws.
    InflateStream() { checkDecompress(inflateInit2(&zs, -MAX_WBITS)); }
    ~InflateStream() { inflateEnd(&zs); }
};

void toDos(const QDateTime &local, quint16 &date, quint16 &time)
{
    const QDate d = local.date();
    const QTime t = local.time();
    // DOS dates start in 1980, so an invalid or earlier time is stored as the first day DOS can
    // hold.
    if (!local.isValid() || d.year() < 1980) {
        date = (1 << 5) | 1; // 1980-01-01
        time = 0;
        return;
    }
    // Seven year bits hold 1980 + 127 = 2107 at most, so later times are clamped to the last
    // second the fields can represent.
    if (d.year() > 2107) {
        date = quint16((127 << 9) | (12 << 5) | 31);
        time = quint16((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    // Seconds are kept in units of 2: 10:00:31 packs as (10<<11)|(0<<5)|15 = 20495 and reads back
    // as 10:00:30.
    time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

QDateTime fromDos(quint16 date, quint16 time)
{
    // An all-zero date has month 0 and is therefore invalid. A seconds field above 29 reads as 60
    // or more, also invalid. Either way an invalid QDateTime is returned, and finishExtracted then
    // leaves the file time alone.
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime t((time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::LocalTime);
}

QString decodeName(const QByteArray &raw, quint16 flags)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(raw);
    // A name is taken as UTF-8 when flagged, or when it decodes without error. Otherwise
    // windows-1252 is used, or Latin-1 if that codec is not available. A flagged name that is not
    // valid UTF-8 keeps the decoder's replacement characters.
    if ((flags & kFlagUtf8Name) || !utf8.hasError())
        return s;
    QStringDecoder ansi("windows-1252");
    return ansi.isValid() ? QString(ansi.decode(raw)) : QString::fromLatin1(raw);
}

bool isAscii(const QString &s)
{
    // ASCII names are written as plain bytes without the UTF-8 flag, and all others as UTF-8 with
    // it.
    for (QChar c : s)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// Splits a stored name at its last folder separator.
void splitName(const QString &stored, QString &folder, QString &name)
{
    // Example: "a/b/c.txt" gives folder "a/b/" and name "c.txt". With no slash, lastIndexOf gives
    // -1, so the folder is empty and the name is the whole text.
    const qsizetype slash = stored.lastIndexOf(u'/');
    folder = stored.left(slash + 1);
    name = stored.mid(slash + 1);
}

// A name taken from an archive must stay inside the target folder.
bool isSafeRelativeName(const QString &relative)
{
    // Rejects absolute paths, a leading drive letter such as "C:x", and any part that is exactly
    // "..". Parts such as "..." or "a..b" pass.
    if (relative.startsWith(u'/'))
        return false;
    if (relative.size() >= 2 && relative.at(1) == u':' && relative.at(0).isLetter())
        return false;
    const QStringList parts = relative.split(u'/');
    for (const QString &part : parts)
        if (part == QLatin1String(".."))
            return false;
    return true;
}

QString joinPath(const QString &folder, const QString &relative)
{
    QString f = folder;
    // Example: "/tmp/x//" joined with "/a" gives "/tmp/x/a". The root "/" keeps its slash and
    // gives "/a".
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    QString r = relative;
    while (r.startsWith(u'/'))
        r.remove(0, 1);
    if (f == QLatin1String("/"))
        return f + r;
    return f + u'/' + r;
}

// The process's umask, read without changing it (another thread may be
// creating a file meanwhile).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal, so a line "Umask:\t0027" gives 027. When the file cannot be
                // read or has no such line, 022 is assumed.
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(value & 0777);
            }
    return mode_t(022);
}

// A written temporary file renamed into place; the caller puts it on the
// disk later, with the others.
QString renameInPlace(QFile &temp, const QString &target)
{
    if (!temp.flush())
        return temp.errorString();
    temp.close();
    // std::rename replaces an existing target in one step. No fsync is done here, and ExtractAll
    // syncs the whole file system once at the end.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return systemMessage(errno);
    return QString();
}

// A folder of the entry's path that exists in the target as a link is
// followed only while it leads to a folder inside the target.
void checkFoldersStayInside(const QString &base, const QString &relative)
{
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    QString root;
    QString path = base;
    // Every part but the last, which is the file name, is checked. Example: "a/b/f" under "/t"
    // checks "/t/a" and then "/t/a/b".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path = joinPath(path, parts[i]);
        const QFileInfo info(path);
        if (!info.isSymLink()) {
            if (!info.exists())
                return; // made as a plain folder from here on
            continue;
        }
        if (root.isEmpty())
            root = QFileInfo(base).canonicalFilePath();
        const QString leadsTo = info.canonicalFilePath();
        // A broken link resolves to an empty path and is rejected, as is a link that leads to a
        // sibling whose name only begins with the root's name, because the match requires root +
        // "/".
        if (leadsTo.isEmpty() || !(leadsTo == root || leadsTo.startsWith(root + u'/')))
            throw EZipFile(TZipErrorKind::UnsafeName,
                           QStringLiteral("ZIP file error: the entry's folder \"%1\" is a link that leaves the target "
                                          "folder: ")
                                   .arg(parts.mid(0, i + 1).join(u'/')) +
                               relative);
    }
}

} // namespace

TZipFileEntry::TZipFileEntry(TZipFile *owner) : m_owner(owner)
{
}

TZipFileEntry::~TZipFileEntry() = default;

TZipFile::TZipFile() = default;

TZipFile::~TZipFile() = default;

void TZipFile::Clear()
{
    m_fileName.clear();
    m_prefix = 0;
    m_extracted = 0;
    // The options are reset as well, so Overwrite, ExtractToFolders or a size limit set before
    // Open are lost. They must be set after Open.
    ExtractToFolders = true;
    Overwrite = false;
    MaxExtractedSize = DefaultMaxExtractedSize;
    m_entries.clear();
}

int TZipFile::AddFile(const QString &fileName)
{
    // Once the object has been opened or saved, m_fileName is set and adding is refused.
    if (!m_fileName.isEmpty())
        throw EZipFile(TZipErrorKind::Misuse, QStringLiteral("You can not add file to a zip with this version"));
    auto entry = std::make_unique<TZipFileEntry>(this);
    entry->m_file = std::make_unique<QFile>(fileName);
    // A file that cannot be opened gives -1 and no entry. An opened file stays open in its entry
    // until SaveAs reads it.
    if (!entry->m_file->open(QIODevice::ReadOnly))
        return -1;
    const QFileInfo info(fileName);
    entry->Name = info.fileName();
    QString folder = fileName.left(fileName.lastIndexOf(u'/') + 1);
    // A bare file name has no folder part, so the folder becomes the file's absolute directory.
    if (folder.isEmpty())
        folder = info.absolutePath() + u'/';
    entry->Folder = folder;
    m_entries.push_back(std::move(entry));
    return int(m_entries.size()) - 1;
}

void TZipFile::SetEntryName(int index, const QString &name)
{
    TZipFileEntry *entry = Entries(index);
    entry->Name = name;
    QString normal = name;
    // Name is kept as given, folders included, and SaveAs stores it with backslashes turned into
    // slashes. Folder changes only when the new name has a folder part.
    normal.replace(u'\\', u'/');
    const QString folder = normal.left(normal.lastIndexOf(u'/') + 1);
    if (!folder.isEmpty())
        entry->Folder = folder;
}

TZipFileEntry *TZipFile::Entries(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        throw EZipFile(TZipErrorKind::Misuse, QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_entries[size_t(index)].get();
}

int TZipFile::Find(const QString &name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        QString own = m_entries[i]->Name;
        own.replace(u'\\', u'/');
        // Only the last part is compared, without regard to case, and the first match wins. The
        // `name` argument is compared as given.
        own = own.mid(own.lastIndexOf(u'/') + 1);
        if (own.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void TZipFile::SaveAs(const QString &fileName)
{
    if (m_entries.empty())
        throw EZipFile(TZipErrorKind::Misuse, QStringLiteral("No file to add in this zip"));
    // The end record counts entries in 16 bits.
    if (m_entries.size() > 0xFFFF)
        throw EZipFile(TZipErrorKind::TooLarge, QString::fromLatin1(kTooLarge));

    // Written beside the target and renamed at the end, so a failed save
    // leaves any earlier archive of that name as it was.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw EInOutError(cannotWrite(fileName, out.errorString()));

    // The archive position where the next local header begins.
    qint64 offset = 0;
    QByteArray central;
    for (const auto &owned : m_entries) {
        TZipFileEntry *e = owned.get();
        if (!e->m_file || !e->m_file->isOpen())
            throw EZipFile(TZipErrorKind::Io, QStringLiteral("Local File not opened"));
        if (offset > kMax32)
            throw EZipFile(TZipErrorKind::TooLarge, QString::fromLatin1(kTooLarge));
        e->Offset = quint32(offset);

        struct stat st
        {
        };
        if (::fstat(e->m_file->handle(), &st) != 0)
            throw EZipFile(TZipErrorKind::Io, systemMessage(errno));
        if (qint64(st.st_size) > kMax32)
            throw EZipFile(TZipErrorKind::TooLarge, QString::fromLatin1(kTooLarge));
        // UncompressedSize is provisional here. compressEntry replaces it with the number of bytes
        // it actually read.
        toDos(QDateTime::fromSecsSinceEpoch(qint64(st.st_mtime)).toLocalTime(), e->DosDate, e->DosTime);
        e->UncompressedSize = quint32(st.st_size);
        quint32 dos = 0x20; // archive
        if (S_ISDIR(st.st_mode))
            dos |= 0x10;
        if (!(st.st_mode & S_IWUSR))
            dos |= 0x01;
        // The upper half holds the Unix mode and the lower half holds the DOS bits (0x10 folder,
        // 0x01 read-only). Example: a regular file with mode 0100644 gives (0x81A4 << 16) | 0x20.
        e->ExternalAttributes = (quint32(st.st_mode & 0xFFFF) << 16) | dos;

        QString stored = e->Name;
        stored.replace(u'\\', u'/');
        const bool ascii = isAscii(stored);
        const QByteArray name = ascii ? stored.toLatin1() : stored.toUtf8();
        if (name.size() > 0xFFFF || e->ExtraField.size() > 0xFFFF || e->Comment.size() > 0xFFFF)
            throw EZipFile(TZipErrorKind::TooLarge, QString::fromLatin1(kTooLarge));
        e->VersionMadeBy = quint16((kHostUnix << 8) | kVersion);
        e->VersionNeeded = kVersion;
        e->Flags = ascii ? 0 : kFlagUtf8Name;
        e->Method = 8;

        // The header's size depends only on the name and the extra field, so zeros can reserve its
        // room before the data is written. Example: a 5-byte name with no extra field reserves 35
        // bytes.
        const qint64 headerSize = kLocalHeaderSize + name.size() + e->ExtraField.size();
        const QByteArray room(headerSize, '\0');
        writeAll(out, room.constData(), room.size());
        e->CompressedSize = 0;
        // Called after the room is reserved and before any data is read.
        if (OnCompressNewFile)
            OnCompressNewFile(this, e);

        compressEntry(out, e);

        QByteArray header;
        header.reserve(headerSize);
        put32(header, kLocalSignature);
        putSharedFields(header, *e, name);
        header.append(name);
        header.append(e->ExtraField);
        const qint64 end = offset + headerSize + e->CompressedSize;
        // Back to the reserved room to write the real header, then forward to the end of the data,
        // where the next entry begins.
        seekTo(out, offset);
        writeAll(out, header.constData(), header.size());
        seekTo(out, end);
        offset = end;

        // Central records are gathered in memory and written after the last entry's data, so the
        // directory's offset is the final `offset`.
        put32(central, kCentralSignature);
        put16(central, e->VersionMadeBy);
        putSharedFields(central, *e, name);
        put16(central, quint16(e->Comment.size()));
        put16(central, 0); // disk number start
        put16(central, 0); // internal attributes
        put32(central, e->ExternalAttributes);
        put32(central, e->Offset);
        central.append(name);
        central.append(e->ExtraField);
        central.append(e->Comment);
    }

    if (offset > kMax32 || central.size() > kMax32 || Comment.size() > 0xFFFF)
        throw EZipFile(TZipErrorKind::TooLarge, QString::fromLatin1(kTooLarge));
    QByteArray record;
    put32(record, kEndSignature);
    // Disk numbers are 0, and the entry count appears twice: entries on this disk and entries in
    // total.
    put16(record, 0);
    put16(record, 0);
    put16(record, quint16(m_entries.size()));
    put16(record, quint16(m_entries.size()));
    put32(record, quint32(central.size()));
    put32(record, quint32(offset));
    put16(record, quint16(Comment.size()));
    record.append(Comment);
    writeAll(out, central.constData(), central.size());
    writeAll(out, record.constData(), record.size());
    // A non-empty text from CommitWholeFile is a failure. Until it succeeds, the target keeps its
    // earlier content.
    const QString reason = CommitWholeFile(out);
    if (!reason.isEmpty())
        throw EZipFile(TZipErrorKind::Io, cannotWrite(fileName, reason));
    // Set only after a successful commit, so a failed save leaves AddFile usable and extraction
    // does not read a half-written file.
    m_fileName = fileName;
}

// Deflates the entry's file into the archive as a raw stream and fills in
// its CRC and sizes.
void TZipFile::compressEntry(QFileDevice &out, TZipFileEntry *e)
{
    QByteArray in(kReadPiece, Qt::Uninitialized);
    QByteArray buffer(kDeflateOutSize, Qt::Uninitialized);
    uLong crc = crc32(0L, Z_NULL, 0);
    // Reading restarts at 0, since the handle may already have been read.
    if (!e->m_file->seek(0))
        throw readFailure(*e->m_file);
    DeflateStream z;
    qint64 total = 0;
    qint64 packed = 0;
    for (;;) {
        const qint64 n = e->m_file->read(in.data(), in.size());
        if (n < 0)
            throw EZipFile(
                TZipErrorKind::Io,
                QStringLiteral("Cannot read file \"%1\": %2").arg(e->m_file->fileName(), e->m_file->errorString()));
        if (n > 0) {
            total += n;
            if (OnCompressing)
                OnCompressing(this, e, total);
            crc = crc32(crc, reinterpret_cast<const Bytef *>(in.constData()), uInt(n));
        }
        // A read of 0 bytes means end of file. That pass gives deflate no input and Z_FINISH, so
        // it can flush what it still holds.
        const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.zs.next_in = reinterpret_cast<Bytef *>(in.data());
        z.zs.avail_in = uInt(n);
        int status = Z_OK;
        do {
            z.zs.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.zs.avail_out = uInt(buffer.size());
            status = deflate(&z.zs, flush);
            // Z_BUF_ERROR only means no progress was possible with this buffer, so it is not an
            // error.
            if (status != Z_BUF_ERROR)
                checkCompress(status);
            const qint64 produced = buffer.size() - qint64(z.zs.avail_out);
            writeAll(out, buffer.constData(), produced);
            packed += produced;
        } while (z.zs.avail_out == 0);
        if (flush == Z_FINISH) {
            // After Z_FINISH the stream must report its end. Any other status is raised as a
            // stream error.
            if (status != Z_STREAM_END)
                checkCompress(Z_STREAM_ERROR);
            break;
        }
    }
    // The file may have changed since it was added: the header describes
    // what was actually read.
    if (total > kMax32 || packed > kMax32)
        throw EZipFile(TZipErrorKind::TooLarge, QString::fromLatin1(kTooLarge));
    e->UncompressedSize = quint32(total);
    e->CompressedSize = quint32(packed);
    e->Crc32 = quint32(crc);
}

void TZipFile::Open(const QString &fileName)
{
    // Clearing first means that a failed open of a second archive does not leave the first one's
    // entries behind.
    Clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(file.errorString());
    try {
        readCentralDirectory(file);
    } catch (...) {
        // On any failure the object is left empty rather than half-read, and m_fileName stays
        // unset.
        Clear();
        throw;
    }
    m_fileName = fileName;
}

void TZipFile::readCentralDirectory(QFile &file)
{
    const qint64 size = file.size();

    // The end record is searched backwards, a block at a time.
    qint64 found = -1;
    // The end record is at least 22 bytes long, so the last place it can start is size - 22. A
    // file shorter than that is never searched and is reported as corrupted.
    qint64 high = size - kEndRecordSize;
    while (high >= 0 && found < 0) {
        const qint64 low = qMax<qint64>(0, high - 65535);
        seekTo(file, low);
        // The block reaches 4 bytes past `high`, so a signature starting at `high` is read whole.
        // Example: size 100000 gives high 99978 and low 34443, and 65539 bytes are read.
        const QByteArray block = readExact(file, high + 4 - low);
        for (qint64 i = high; i >= low; --i) {
            if (get32(block.constData() + (i - low)) == kEndSignature) {
                found = i;
                break;
            }
        }
        high = low - 1;
    }
    if (found < 0)
        throw EZipFile(TZipErrorKind::Corrupted, QStringLiteral("corrupted file: can not find EndOfCentralDir"));

    seekTo(file, found);
    char end[kEndRecordSize];
    readRecord(file, end);
    const quint16 disk = get16(end + 4);
    const quint16 centralDisk = get16(end + 6);
    const quint16 total = get16(end + 10);
    const quint32 centralOffset = get32(end + 16);
    const quint16 commentLength = get16(end + 20);
    // Takes the comment that follows the record, up to commentLength bytes.
    Comment = file.read(commentLength);
    if (disk != 0 || centralDisk != 0)
        throw EZipFile(TZipErrorKind::Unsupported, QStringLiteral("Multi disk zip not yet implemented !"));

    try {
        seekTo(file, 0);
        QByteArray head = file.read(4);
        // The first local header is looked for at 0 and then at kPrefixSize. If neither holds one,
        // the archive is rejected.
        if (head.size() < 4 || get32(head.constData()) != kLocalSignature) {
            seekTo(file, kPrefixSize);
            head = file.read(4);
            if (head.size() < 4 || get32(head.constData()) != kLocalSignature)
                throw EZipFile(TZipErrorKind::Corrupted,
                               QStringLiteral("ZIP file corrupted : signature is not a LocalFileHeader"));
            m_prefix = kPrefixSize;
        }
        seekTo(file, m_prefix + centralOffset);
        for (int i = 0; i < total; ++i) {
            char p[kCentralHeaderSize];
            readRecord(file, p);
            if (get32(p) != kCentralSignature)
                throw EZipFile(TZipErrorKind::Corrupted,
                               QStringLiteral("ZIP file corrupted : signature is not a CentralFileHeader"));
            auto entry = std::make_unique<TZipFileEntry>(this);
            entry->VersionMadeBy = get16(p + 4);
            entry->VersionNeeded = get16(p + 6);
            entry->Flags = get16(p + 8);
            entry->Method = get16(p + 10);
            entry->DosTime = get16(p + 12);
            entry->DosDate = get16(p + 14);
            entry->Crc32 = get32(p + 16);
            entry->CompressedSize = get32(p + 20);
            entry->UncompressedSize = get32(p + 24);
            const quint16 nameLength = get16(p + 28);
            const quint16 extraLength = get16(p + 30);
            const quint16 commentLen = get16(p + 32);
            entry->ExternalAttributes = get32(p + 38);
            entry->Offset = get32(p + 42);
            QString stored = decodeName(readExact(file, nameLength), entry->Flags);
            stored.replace(u'\\', u'/');
            splitName(stored, entry->Folder, entry->Name);
            entry->ExtraField = readExact(file, extraLength);
            entry->Comment = readExact(file, commentLen);
            m_entries.push_back(std::move(entry));
        }
    } catch (const ETessaly &) {
        throw EZipFile(TZipErrorKind::Corrupted,
                       QStringLiteral("corrupted file: error while reading Central directory"));
    }
}

void TZipFile::Extract(int index, const QString &folder)
{
    ExtractTo(index, Entries(index)->Name, folder);
}

void TZipFile::ExtractTo(int index, const QString &targetName, const QString &folder)
{
    extractOne(index, targetName, folder, true);
}

void TZipFile::ExtractAll(const QString &folder)
{
    // Each file is only renamed into place here. A single syncfs afterwards replaces one sync per
    // file, and if the folder cannot be opened, the sync is skipped without error.
    const QString base = folder.isEmpty() ? QDir::currentPath() : folder;
    for (int i = 0; i < Count(); ++i)
        extractOne(i, m_entries[size_t(i)]->Name, base, false);
    // One sync of the file system the files went to.
    const int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

void TZipFile::extractOne(int index, const QString &targetName, const QString &folder, bool sync)
{
    TZipFileEntry *e = Entries(index);
    // The archive is opened anew for each entry, from the name set by Open or SaveAs.
    QFile archive(m_fileName);
    if (!archive.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Error while opening for read ") + m_fileName + QStringLiteral(" : ") +
                          archive.errorString());

    seekTo(archive, m_prefix + qint64(e->Offset));
    char p[kLocalHeaderSize];
    readRecord(archive, p);
    if (get32(p) != kLocalSignature)
        throw EZipFile(TZipErrorKind::Corrupted,
                       QStringLiteral("ZIP file corrupted : signature is not a LocalFileHeader"));
    const quint16 needed = get16(p + 4);
    // Only the low byte, the format version, is checked. An entry that needs anything above
    // version 2.0 is refused.
    if ((needed & 0xFF) > kVersion)
        throw EZipFile(TZipErrorKind::Unsupported, QStringLiteral("ZIP file error: need a new version to extract"));
    e->VersionNeeded = needed;
    e->Flags = get16(p + 6);
    e->Method = get16(p + 8);
    e->DosTime = get16(p + 10);
    e->DosDate = get16(p + 12);
    // With a data descriptor the local header holds zeros; the central
    // directory already has the real values.
    if (!(e->Flags & kFlagDataDescriptor)) {
        e->Crc32 = get32(p + 14);
        e->CompressedSize = get32(p + 18);
        e->UncompressedSize = get32(p + 22);
    }
    const quint16 nameLength = get16(p + 26);
    const quint16 extraLength = get16(p + 28);
    // The local name and extra field may differ in length from the central ones, so they are
    // skipped by the local lengths.
    seekTo(archive, archive.pos() + nameLength + extraLength);

    // Only stored (0) and deflate (8) are extracted. The other known method numbers get one
    // message, and any other number gets a different one.
    if (e->Method != 0 && e->Method != 8) {
        if ((e->Method >= 1 && e->Method <= 7) || e->Method == 9 || e->Method == 10)
            throw EZipFile(TZipErrorKind::Unsupported,
                           QStringLiteral("ZIP file error: unable to decompress this algorythm (%1)").arg(e->Method));
        throw EZipFile(TZipErrorKind::Unsupported, QStringLiteral("ZIP file error: unknown compress algorythm"));
    }

    // With ExtractToFolders off, the stored folders are dropped. A non-empty targetName replaces
    // the stored name.
    QString relative = (ExtractToFolders ? e->Folder : QString()) + (targetName.isEmpty() ? e->Name : targetName);
    relative.replace(u'\\', u'/');
    // The system would cut the name at a NUL: the file made is not the one checked.
    if (relative.contains(QChar(0)))
        throw EZipFile(TZipErrorKind::UnsafeName, QStringLiteral("ZIP file error: the entry name holds a NUL "
                                                                 "character: ") +
                                                      QString(relative).replace(QChar(0), u'?'));
    if (!isSafeRelativeName(relative))
        throw EZipFile(TZipErrorKind::UnsafeName,
                       QStringLiteral("ZIP file error: the entry name leaves the target folder: ") + relative);
    const QString base = folder.isEmpty() ? QDir::currentPath() : folder;
    checkFoldersStayInside(base, relative);
    // A bomb of a few megabytes would otherwise fill the disk.
    if (qint64(e->UncompressedSize) > MaxExtractedSize - m_extracted)
        throw EZipFile(TZipErrorKind::TooLarge,
                       QStringLiteral("ZIP file error: the archive unpacks to more than %1 MB, more than any package "
                                      "of this program; \"%2\" is not extracted.")
                           .arg(MaxExtractedSize >> 20)
                           .arg(relative));
    extractEntry(e, archive, joinPath(base, relative), sync);
    // Counted only after the entry is in place, so a failed entry does not use up the budget.
    m_extracted += qint64(e->UncompressedSize);
}

namespace {

EInOutError writeFailure(const QString &target, const QString &reason)
{
    return EInOutError(QStringLiteral("Error while opening for write ") + target + QStringLiteral(" : ") + reason);
}

} // namespace

void TZipFile::extractEntry(TZipFileEntry *e, QFile &archive, const QString &target, bool sync)
{
    QFile temp;
    // The target is not touched until finishExtracted renames the temporary file. Any throw after
    // the temporary file opens removes it.
    openExtractTarget(target, temp);
    try {
        if (OnExtractNewFile)
            OnExtractNewFile(this, e);
        const quint32 crc = copyOrInflate(e, archive, temp);
        finishExtracted(e, crc, temp, target, sync);
    } catch (...) {
        temp.close();
        temp.remove();
        throw;
    }
}

void TZipFile::openExtractTarget(const QString &target, QFile &temp) const
{
    const QFileInfo targetInfo(target);
    // A dangling link counts as existing too, so without Overwrite it is never replaced. The
    // failure reads as EEXIST.
    if ((targetInfo.exists() || targetInfo.isSymLink()) && !Overwrite)
        throw writeFailure(target, systemMessage(EEXIST));
    const QString dir = targetInfo.path();
    // A failure of mkpath is not checked here. It shows up as the temporary file failing to open.
    QDir().mkpath(dir);

    // The data goes to a temporary file beside the target and replaces it
    // only once the CRC matched.
    for (int attempt = 0; !temp.isOpen(); ++attempt) {
        // A hidden name beside the target: a dot, the file name, a random base-36 number and
        // ".part". NewOnly never opens a file or link that already exists, and a clash of names
        // allows 21 attempts in all.
        temp.setFileName(dir + QStringLiteral("/.") + targetInfo.fileName() + u'.' +
                         QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".part"));
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        // Only a clash of the random name is worth another try.
        if (attempt >= 20 || !QFileInfo::exists(temp.fileName()))
            throw writeFailure(target, temp.errorString());
    }
}

namespace {

// Where the data of an entry goes: its temporary file, never beyond the size
// the archive gives (a small stream can inflate to gigabytes), with the CRC
// and the progress of what was written.
class TEntrySink
{
public:
    TEntrySink(QFile &file, qint64 size, std::function<void(qint64 written)> progress)
        : m_file(file), m_size(size), m_progress(std::move(progress))
    {
    }
    void Store(const char *data, qint64 n)
    {
        // The check comes before writing, so nothing beyond the size in the header ever reaches
        // the disk.
        if (m_written + n > m_size)
            throw EZipFile(TZipErrorKind::Corrupted, QStringLiteral("decompression error in file"));
        writeAll(m_file, data, n);
        m_crc = crc32(m_crc, reinterpret_cast<const Bytef *>(data), uInt(n));
        m_written += n;
        m_progress(m_written);
    }
    bool Complete() const { return m_written == m_size; }
    quint32 Crc() const { return quint32(m_crc); }

private:
    QFile &m_file;
    qint64 m_size;
    std::function<void(qint64)> m_progress;
    uLong m_crc = crc32(0L, Z_NULL, 0);
    qint64 m_written = 0;
};

void copyStored(QFile &archive, qint64 remaining, TEntrySink &sink)
{
    // Reads exactly the compressed size. For a stored entry the sink refuses more than the
    // uncompressed size, and copyOrInflate refuses less.
    while (remaining > 0) {
        const QByteArray piece = readExact(archive, qMin(kReadPiece, remaining));
        remaining -= piece.size();
        sink.Store(piece.constData(), piece.size());
    }
}

void inflateInto(QFile &archive, qint64 remaining, TEntrySink &sink)
{
    InflateStream z;
    QByteArray out(kInflateOutSize, Qt::Uninitialized);
    bool ended = false;
    const auto pump = [&](int flush) {
        for (;;) {
            z.zs.next_out = reinterpret_cast<Bytef *>(out.data());
            z.zs.avail_out = uInt(out.size());
            const int status = inflate(&z.zs, flush);
            if (status != Z_BUF_ERROR)
                checkDecompress(status);
            const qint64 produced = out.size() - qint64(z.zs.avail_out);
            if (produced > 0)
                sink.Store(out.constData(), produced);
            if (status == Z_STREAM_END) {
                ended = true;
                return;
            }
            // The pump stops when inflate needs more input (Z_BUF_ERROR), needs a dictionary, or
            // has left room in the buffer, which means it has used up this input.
            if (status == Z_BUF_ERROR || status == Z_NEED_DICT || z.zs.avail_out != 0)
                return;
        }
    };
    while (!ended && remaining > 0) {
        QByteArray piece = readExact(archive, qMin(kReadPiece, remaining));
        remaining -= piece.size();
        z.zs.next_in = reinterpret_cast<Bytef *>(piece.data());
        z.zs.avail_in = uInt(piece.size());
        pump(Z_NO_FLUSH);
    }
    // The input ran out before the stream ended, so one pass with no input and Z_SYNC_FLUSH drains
    // any output zlib still holds. Whatever is still missing after that is caught by
    // copyOrInflate. Data after the stream's end is never read.
    if (!ended && !sink.Complete()) {
        z.zs.next_in = Z_NULL;
        z.zs.avail_in = 0;
        pump(Z_SYNC_FLUSH);
    }
}

} // namespace

quint32 TZipFile::copyOrInflate(TZipFileEntry *e, QFile &archive, QFile &temp)
{
    TEntrySink sink(temp, qint64(e->UncompressedSize), [this, e](qint64 written) {
        if (OnExtracting)
            OnExtracting(this, e, written);
    });
    if (e->Method == 0)
        copyStored(archive, e->CompressedSize, sink);
    else
        inflateInto(archive, e->CompressedSize, sink);
    if (!sink.Complete())
        throw EZipFile(TZipErrorKind::Corrupted, QStringLiteral("decompression error in file"));
    return sink.Crc();
}

void TZipFile::finishExtracted(TZipFileEntry *e, quint32 crc, QFile &temp, const QString &target, bool sync)
{
    // The CRC covers only the bytes written, which TEntrySink has already limited to the header's
    // size.
    if (crc != e->Crc32)
        throw EZipFile(TZipErrorKind::Corrupted, QStringLiteral("Data corrupted in ") + e->Name);

    const QDateTime stamp = fromDos(e->DosDate, e->DosTime);
    if (stamp.isValid())
        temp.setFileTime(stamp, QFileDevice::FileModificationTime);
    // Unix mode bits when the archive came from a Unix host (set-id bits
    // never), as the user's umask allows and never writable by others;
    // else the DOS read-only bit.
    const mode_t unixMode = mode_t((e->ExternalAttributes >> 16) & 0777);
    // Example: mode 0666 with umask 002 gives 0666 & ~0022 = 0644. Set-id and sticky bits are
    // dropped by the 0777 mask. The result of fchmod is not checked.
    if ((e->VersionMadeBy >> 8) == kHostUnix && unixMode != 0) {
        ::fchmod(temp.handle(), unixMode & ~(currentUmask() | S_IWGRP | S_IWOTH));
    } else if (e->ExternalAttributes & 0x01) {
        struct stat st
        {
        };
        if (::fstat(temp.handle(), &st) == 0)
            ::fchmod(temp.handle(), st.st_mode & 0555);
    }
    // A sync request commits through CommitTemporaryFile, while ExtractAll only renames and syncs
    // once at the end.
    const QString reason = sync ? CommitTemporaryFile(temp, target) : renameInPlace(temp, target);
    if (!reason.isEmpty())
        throw writeFailure(target, reason);
}

// Forwarding is decided once, from the handlers the owner had when the thread was made. The shared
// pointer keeps the zip alive even if the owner calls New or Open during the save.
TThZipSaveAs::TThZipSaveAs(TPlmZip *owner, std::shared_ptr<TZipFile> zip, const QString &fileName)
    : m_zip(std::move(zip)), m_fileName(fileName), m_forwardNewFile(bool(owner->OnCompressNewFile)),
      m_forwardCompressing(bool(owner->OnCompressing))
{
}

void TThZipSaveAs::run()
{
    // The zip's own handlers are saved and restored afterwards, so after the save it behaves as it
    // did before.
    const TNotifyCompressNewFile savedNewFile = m_zip->OnCompressNewFile;
    const TNotifyCompressing savedCompressing = m_zip->OnCompressing;
    m_zip->OnCompressNewFile = nullptr;
    m_zip->OnCompressing = nullptr;
    if (m_forwardNewFile)
        m_zip->OnCompressNewFile = [this](TZipFile *sender, TZipFileEntry *entry) {
            Q_EMIT compressNewFile(sender, entry);
        };
    if (m_forwardCompressing)
        m_zip->OnCompressing = [this](TZipFile *sender, TZipFileEntry *entry, qint64 processed) {
            Q_EMIT compressing(sender, entry, processed);
        };
    try {
        m_zip->SaveAs(m_fileName);
    } catch (const ETessaly &e) {
        // Errors become text, and saveDone is always emitted, with an empty text when the save
        // succeeded.
        m_error = e.message();
    } catch (const std::exception &e) {
        m_error = QString::fromLocal8Bit(e.what());
    }
    m_zip->OnCompressNewFile = savedNewFile;
    m_zip->OnCompressing = savedCompressing;
    Q_EMIT saveDone(m_error);
}

TPlmZip::TPlmZip(QObject *parent) : QObject(parent), m_zip(std::make_shared<TZipFile>())
{
}

TPlmZip::~TPlmZip() = default;

void TPlmZip::New()
{
    // A fresh object drops the entries and also resets Overwrite and the other options to their
    // defaults.
    m_zip = std::make_shared<TZipFile>();
}

void TPlmZip::Open(const QString &fileName)
{
    // A new object is made before opening, so a failed Open leaves an empty zip rather than the
    // previous archive.
    m_zip = std::make_shared<TZipFile>();
    m_zip->Open(fileName);
}

int TPlmZip::AddFile(const QString &fileName)
{
    return m_zip->AddFile(fileName);
}

void TPlmZip::SetEntryName(int index, const QString &name)
{
    m_zip->SetEntryName(index, name);
}

void TPlmZip::SetOverwrite(bool flag)
{
    m_zip->Overwrite = flag;
}

int TPlmZip::Find(const QString &name) const
{
    return m_zip->Find(name);
}

void TPlmZip::Extract(int index, const QString &folder)
{
    // Handlers are copied only when set. An unset handler does not clear one copied by an earlier
    // call.
    if (OnExtracting)
        m_zip->OnExtracting = OnExtracting;
    if (OnExtactingNewFile)
        m_zip->OnExtractNewFile = OnExtactingNewFile;
    m_zip->Extract(index, folder);
}

void TPlmZip::SaveAs(const QString &fileName)
{
    // The plain path saves in the calling thread and lets exceptions through. The threaded path
    // returns at once and reports through OnSaveAsDone and m_lastSaveError.
    if (!MultiThreaded) {
        if (OnCompressing)
            m_zip->OnCompressing = OnCompressing;
        if (OnCompressNewFile)
            m_zip->OnCompressNewFile = OnCompressNewFile;
        m_zip->SaveAs(fileName);
        return;
    }
    m_lastSaveError.clear();
    auto *thread = new TThZipSaveAs(this, m_zip, fileName);
    // The saver waits while a handler runs, so a handler may still change
    // the entry before its headers are written.
    connect(
        thread, &TThZipSaveAs::compressNewFile, this,
        [this](TZipFile *sender, TZipFileEntry *entry) {
            if (OnCompressNewFile)
                OnCompressNewFile(sender, entry);
        },
        Qt::BlockingQueuedConnection);
    connect(
        thread, &TThZipSaveAs::compressing, this,
        [this](TZipFile *sender, TZipFileEntry *entry, qint64 processed) {
            if (OnCompressing)
                OnCompressing(sender, entry, processed);
        },
        Qt::BlockingQueuedConnection);
    connect(
        thread, &TThZipSaveAs::saveDone, this,
        [this](const QString &error) {
            m_lastSaveError = error;
            if (OnSaveAsDone)
                OnSaveAsDone();
        },
        Qt::QueuedConnection);
    // The thread object deletes itself once run returns, so no one else deletes it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
