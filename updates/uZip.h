#pragma once

// The program's own small zip unit: one disk, no encryption, no data
// descriptors on write, no 64-bit fields. Upgrade packages are written and
// read with it; zlib does the deflating.

#include "TessalyError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

class QFile;
class QFileDevice;
class TZipFile;
class TZipFileEntry;

// What went wrong with an archive, beside the message for the person.
enum class TZipErrorKind {
    Misuse,      // a call the archive cannot take: no such entry, nothing to save, adding after a save
    TooLarge,    // beyond what the format's 32-bit fields hold
    Corrupted,   // records missing or out of place, data that does not inflate to its size or fails its CRC
    Unsupported, // several disks, a newer format version or another compression method
    UnsafeName,  // an entry name that would leave the target folder
    Io,          // a file that cannot be read or written
};

// Archive and file errors of the zip unit.
class EZipFile : public ETessaly
{
public:
    EZipFile(TZipErrorKind kind, const QString &message) : ETessaly(message), m_kind(kind) {}
    TZipErrorKind Kind() const { return m_kind; }

private:
    TZipErrorKind m_kind;
};

// A zlib call failed.
class EZlibError : public ETessaly
{
public:
    using ETessaly::ETessaly;
};

class ECompressionError : public EZlibError
{
public:
    using EZlibError::EZlibError;
};

class EDecompressionError : public EZlibError
{
public:
    using EZlibError::EZlibError;
};

using TNotifyCompressNewFile = std::function<void(TZipFile *sender, TZipFileEntry *Entry)>;
using TNotifyCompressing = std::function<void(TZipFile *sender, TZipFileEntry *Entry, qint64 processed)>;

// One member of an archive.
class TZipFileEntry
{
public:
    explicit TZipFileEntry(TZipFile *owner);
    ~TZipFileEntry();
    TZipFileEntry(const TZipFileEntry &) = delete;
    TZipFileEntry &operator=(const TZipFileEntry &) = delete;

    TZipFile *Owner() const { return m_owner; }

    // The name as stored (it may hold a relative folder after SetEntryName)
    // and the folder, ending with "/" or empty.
    QString Name;
    QString Folder;
    QByteArray Comment;
    QByteArray ExtraField;
    quint32 Offset = 0;
    quint16 DosDate = 0;
    quint16 DosTime = 0;
    quint32 UncompressedSize = 0;
    quint32 CompressedSize = 0;
    quint32 Crc32 = 0;
    // Low byte: DOS attributes; high 16 bits: Unix mode when the archive was
    // made on a Unix host.
    quint32 ExternalAttributes = 0;
    quint16 VersionMadeBy = 0;
    quint16 VersionNeeded = 0;
    quint16 Flags = 0;
    quint16 Method = 0;

private:
    friend class TZipFile;
    TZipFile *m_owner;
    std::unique_ptr<QFile> m_file;
};

// An archive: its entries in archive order, its file and its options.
class TZipFile
{
public:
    TZipFile();
    ~TZipFile();
    TZipFile(const TZipFile &) = delete;
    TZipFile &operator=(const TZipFile &) = delete;

    void Clear();
    int AddFile(const QString &fileName);
    void SetEntryName(int index, const QString &name);
    void SaveAs(const QString &fileName);
    void Open(const QString &fileName);
    // One entry, on the disk when the call returns.
    void Extract(int index, const QString &folder);
    void ExtractTo(int index, const QString &targetName, const QString &folder);
    // Every entry, put on the disk once at the end: one wait for the disk
    // instead of one for each of many small files.
    void ExtractAll(const QString &folder);
    int Find(const QString &name) const;
    int Count() const { return int(m_entries.size()); }
    TZipFileEntry *Entries(int index) const;

    QString FileName() const { return m_fileName; }
    QByteArray Comment;

    // Options, reset by Clear.
    bool ExtractToFolders = true;
    bool Overwrite = false;
    // What all entries extracted from one opened archive may unpack to,
    // counted by the sizes the archive states (which extraction holds to):
    // far above any package of the program, far below a full disk.
    qint64 MaxExtractedSize = DefaultMaxExtractedSize;
    static constexpr qint64 DefaultMaxExtractedSize = qint64(512) << 20;

    TNotifyCompressNewFile OnCompressNewFile;
    TNotifyCompressing OnCompressing;
    TNotifyCompressNewFile OnExtractNewFile;
    TNotifyCompressing OnExtracting;

private:
    void compressEntry(QFileDevice &out, TZipFileEntry *entry);
    void readCentralDirectory(QFile &file);
    // Extracting one entry: a temporary file beside the target; the entry's
    // data copied or inflated into it, answering its CRC; the CRC checked,
    // time and mode set and the file committed in the target's place.
    void extractEntry(TZipFileEntry *entry, QFile &archive, const QString &target, bool sync);
    void extractOne(int index, const QString &targetName, const QString &folder, bool sync);
    void openExtractTarget(const QString &target, QFile &temp) const;
    quint32 copyOrInflate(TZipFileEntry *entry, QFile &archive, QFile &temp);
    void finishExtracted(TZipFileEntry *entry, quint32 crc, QFile &temp, const QString &target, bool sync);

    std::vector<std::unique_ptr<TZipFileEntry>> m_entries;
    QString m_fileName;
    qint64 m_prefix = 0;
    qint64 m_extracted = 0; // the stated sizes of what was extracted since Open
};

class TPlmZip;

// Saves the component's archive off the main thread; its events run on the
// main thread while the saver waits, so handlers may change the entry.
class TThZipSaveAs : public QThread
{
    Q_OBJECT
public:
    TThZipSaveAs(TPlmZip *owner, std::shared_ptr<TZipFile> zip, const QString &fileName);

Q_SIGNALS:
    void compressNewFile(TZipFile *sender, TZipFileEntry *entry);
    void compressing(TZipFile *sender, TZipFileEntry *entry, qint64 processed);
    // Raised once at the end, with the failure message or an empty text.
    void saveDone(const QString &error);

protected:
    void run() override;

private:
    std::shared_ptr<TZipFile> m_zip;
    QString m_fileName;
    bool m_forwardNewFile;
    bool m_forwardCompressing;
    QString m_error;
};

// The component forms use: owns one archive and can save it in a thread.
class TPlmZip : public QObject
{
    Q_OBJECT
public:
    explicit TPlmZip(QObject *parent = nullptr);
    ~TPlmZip() override;

    void New();
    void Open(const QString &fileName);
    int AddFile(const QString &fileName);
    void SetEntryName(int index, const QString &name);
    void SetOverwrite(bool flag);
    int Find(const QString &name) const;
    void Extract(int index, const QString &folder);
    void SaveAs(const QString &fileName);

    TZipFile *Zip() const { return m_zip.get(); }

    // The message of the last threaded save that failed, empty after success.
    QString LastSaveError() const { return m_lastSaveError; }

    bool MultiThreaded = false;
    std::function<void()> OnSaveAsDone;
    TNotifyCompressNewFile OnCompressNewFile;
    TNotifyCompressing OnCompressing;
    TNotifyCompressNewFile OnExtactingNewFile;
    TNotifyCompressing OnExtracting;

private:
    // Shared with a running save thread, so replacing or destroying the
    // component never frees an archive the thread still writes.
    std::shared_ptr<TZipFile> m_zip;
    QString m_lastSaveError;
};
