/*
 * Keeps settings as an XML tree with the root "Configuration". The tree is loaded once in the
 * constructor and written back whole after every Write call. Keys are split on backslashes and
 * each part becomes an element name; a read follows existing elements and falls back to the
 * caller's default at the first missing one, while a write creates missing elements as it goes. A
 * file that fails to load is replaced by an empty tree, reported, and renamed to ".bad" by the
 * first Flush, before the new file is written.
 */
#include "SettingsStore.h"

#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace {

const QString RootName = QStringLiteral("Configuration");

// Empty parts are skipped, so "\scheme\type\" and "scheme\type" both give ["scheme", "type"].
QStringList KeyParts(const QString &key)
{
    QStringList parts;
    for (const QString &part : key.split(u'\\', Qt::SkipEmptyParts))
        parts.append(TSettingsStore::ElementName(part));
    return parts;
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// XML cannot carry most control characters; a setting loses them rather than
// making the whole file unwritable.
QString XmlSafeText(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    // Tab, LF, CR and everything from U+0020 up are kept; the other characters below U+0020 are
    // dropped.
    for (QChar c : text)
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            safe.append(c);
    return safe;
}

} // namespace

QString TSettingsStore::DefaultFileName()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("Tessaly.conf"));
}

TSettingsStore::TSettingsStore(QString fileName, TReporter reporter)
    : m_fileName(std::move(fileName)), m_reporter(std::move(reporter))
{
    m_doc.SetEncoding(TSimpleXmlEncoding::Utf8);
    Load();
}

QString TSettingsStore::ElementName(const QString &part)
{
    QString name = part;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Letters and "_" are allowed anywhere; digits, "-" and "." only after the first
        // character. Each other UTF-16 unit becomes "_", so "1.x" gives "_.x" and "a b" gives
        // "a_b".
        const bool allowed =
            IsAsciiLetter(c) || c == u'_' || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.'));
        if (!allowed)
            name[i] = u'_';
    }
    return name;
}

void TSettingsStore::Load()
{
    // The root is named even without a file, so the first write produces a "Configuration"
    // document.
    m_doc.Root()->SetName(RootName);
    // A missing file is not an error: the tree stays empty and nothing is reported.
    if (!QFileInfo::exists(m_fileName))
        return;
    try {
        m_doc.LoadFromFile(m_fileName);
        // A file that parses but has another root is treated as unreadable.
        if (m_doc.Root()->Name() != RootName)
            throw EXmlError(TXmlErrorKind::WrongRoot, QStringLiteral("its root is not \"%1\"").arg(RootName));
    } catch (const ETessaly &e) {
        m_doc.Root()->Clear();
        m_doc.Root()->SetName(RootName);
        m_doc.SetEncoding(TSimpleXmlEncoding::Utf8);
        // The first Flush renames the old file before writing. Until some value is written, the
        // file on disk stays untouched.
        m_badFilePending = true;
        Report(QStringLiteral("The settings file \"%1\" could not be read (%2).\nIt is kept as \"%3\"; "
                              "the program starts with default settings.")
                   .arg(QDir::toNativeSeparators(m_fileName), e.message(),
                        QDir::toNativeSeparators(m_fileName + QStringLiteral(".bad"))));
    }
    // After any load the next save is UTF-8, even when the file was windows-1252.
    m_doc.SetEncoding(TSimpleXmlEncoding::Utf8);
}

TSimpleXmlElem *TSettingsStore::Find(const QString &key) const
{
    const QStringList parts = KeyParts(key);
    // An empty key, or one made only of backslashes, finds nothing: HasKey gives false and reads
    // return the default.
    if (parts.isEmpty())
        return nullptr;
    TSimpleXmlElem *elem = m_doc.Root();
    for (const QString &part : parts) {
        elem = elem->FindChild(part);
        if (!elem)
            return nullptr;
    }
    return elem;
}

QString TSettingsStore::ReadString(const QString &key, const QString &defaultValue) const
{
    const TSimpleXmlElem *elem = Find(key);
    // A present but empty element reads as "", not as the default.
    return elem ? elem->Text() : defaultValue;
}

bool TSettingsStore::ReadBoolean(const QString &key, bool defaultValue) const
{
    // Any other text, including empty, gives the default.
    const QString text = ReadString(key).trimmed().toUpper();
    if (text == u"TRUE" || text == u"YES" || text == u"Y")
        return true;
    if (text == u"FALSE" || text == u"NO" || text == u"N")
        return false;
    return defaultValue;
}

int TSettingsStore::ReadInteger(const QString &key, int defaultValue) const
{
    bool ok = false;
    // An overflowing or non-numeric text fails toInt and gives the default.
    const int value = ReadString(key).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

double TSettingsStore::ReadDateTime(const QString &key, double defaultValue) const
{
    bool ok = false;
    const double value = ReadString(key).trimmed().toDouble(&ok); // "C" locale: "." only
    // NaN and infinity are treated as if the key were absent.
    return ok && std::isfinite(value) ? value : defaultValue;
}

void TSettingsStore::WriteString(const QString &key, const QString &value)
{
    const QStringList parts = KeyParts(key);
    // An empty key changes nothing and does not touch the file.
    if (parts.isEmpty())
        return;
    TSimpleXmlElem *elem = m_doc.Root();
    for (const QString &part : parts) {
        TSimpleXmlElem *child = elem->FindChild(part);
        elem = child ? child : elem->AddChild(part);
    }
    elem->SetText(XmlSafeText(value));
    Flush();
}

void TSettingsStore::WriteBoolean(const QString &key, bool value)
{
    WriteString(key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void TSettingsStore::WriteInteger(const QString &key, int value)
{
    WriteString(key, QString::number(value));
}

void TSettingsStore::WriteDateTime(const QString &key, double value)
{
    WriteString(key, QString::number(value, 'g', 15));
}

bool TSettingsStore::KeepBadFile()
{
    const QString bad = m_fileName + QStringLiteral(".bad");
    // The older .bad is removed so the rename can take its name. A failed rename counts only while
    // the original still exists; otherwise there is nothing left to keep.
    QFile::remove(bad);
    if (!QFile::rename(m_fileName, bad) && QFileInfo::exists(m_fileName))
        return false;
    m_badFilePending = false;
    return true;
}

bool TSettingsStore::Flush()
{
    QString error;
    // When the unreadable file cannot be moved aside, nothing is written, so it is not
    // overwritten. The flag stays set and the next Flush tries again.
    if (m_badFilePending && !KeepBadFile()) {
        error = QStringLiteral("the unreadable file could not be kept as \"%1.bad\"").arg(m_fileName);
    } else {
        // The config folder may not exist yet on a first run.
        QDir().mkpath(QFileInfo(m_fileName).absolutePath());
        try {
            // An empty error string means the write succeeded. An ETessaly thrown while saving
            // also becomes the reported error.
            error = WriteWholeFile(m_fileName, m_doc.SaveToBytes());
        } catch (const ETessaly &e) {
            error = e.message();
        }
    }
    if (error.isEmpty()) {
        // A success lets the next failure be reported again.
        m_failureReported = false;
        return true;
    }
    if (!m_failureReported)
        Report(QStringLiteral("The settings could not be saved to \"%1\" (%2).\nThey are kept until the program ends.")
                   .arg(QDir::toNativeSeparators(m_fileName), error));
    m_failureReported = true;
    return false;
}

void TSettingsStore::Report(const QString &message) const
{
    // Without a reporter the message goes to qWarning.
    if (m_reporter)
        m_reporter(message);
    else
        qWarning("%s", qUtf8Printable(message));
}
