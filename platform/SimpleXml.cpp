#include "SimpleXml.h"
#include "XmlStream.h"

#include "WholeFile.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// TSimpleXmlElem

namespace {

// Case folding keeps every UTF-16 unit one unit, so names of another length
// never match; names written alike need no folding.
bool sameName(QStringView a, QStringView b)
{
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

} // namespace

TSimpleXmlElem::TSimpleXmlElem(const QString &name) : m_name(name)
{
}

TSimpleXmlElem::~TSimpleXmlElem() = default;

namespace {
const QString kNoText;
} // namespace

const QString &TSimpleXmlElem::AttributeName(int index) const
{
    return index >= 0 && index < m_attrs.size() ? m_attrs.at(index).first : kNoText;
}

const QString &TSimpleXmlElem::AttributeValue(int index) const
{
    return index >= 0 && index < m_attrs.size() ? m_attrs.at(index).second : kNoText;
}

int TSimpleXmlElem::IndexOfAttribute(const QString &name) const
{
    for (int i = 0; i < m_attrs.size(); ++i)
        if (sameName(m_attrs.at(i).first, name))
            return i;
    return -1;
}

QString TSimpleXmlElem::Attribute(const QString &name, const QString &defaultValue) const
{
    const int i = IndexOfAttribute(name);
    return i < 0 ? defaultValue : m_attrs.at(i).second;
}

int TSimpleXmlElem::IntAttribute(const QString &name, int defaultValue) const
{
    const int i = IndexOfAttribute(name);
    if (i < 0)
        return defaultValue;
    bool ok = false;
    const int v = m_attrs.at(i).second.trimmed().toInt(&ok, 10);
    return ok ? v : defaultValue;
}

void TSimpleXmlElem::SetAttribute(const QString &name, const QString &value)
{
    const int i = IndexOfAttribute(name);
    if (i < 0)
        m_attrs.append({name, value});
    else
        m_attrs[i].second = value;
}

void TSimpleXmlElem::SetIntAttribute(const QString &name, int value)
{
    SetAttribute(name, QString::number(value));
}

void TSimpleXmlElem::InsertAttributeFirst(const QString &name, const QString &value)
{
    // Appended and turned to the front: a prepend would grow the list at its
    // start, which its room for attributes to come does not cover.
    const int i = IndexOfAttribute(name);
    if (i >= 0)
        m_attrs.removeAt(i);
    m_attrs.append({name, value});
    std::rotate(m_attrs.begin(), m_attrs.end() - 1, m_attrs.end());
}

bool TSimpleXmlElem::RemoveAttribute(const QString &name)
{
    const int i = IndexOfAttribute(name);
    if (i < 0)
        return false;
    m_attrs.removeAt(i);
    return true;
}

TSimpleXmlElem *TSimpleXmlElem::Child(int index) const
{
    return index >= 0 && index < ChildCount() ? m_children[size_t(index)].get() : nullptr;
}

TSimpleXmlElem *TSimpleXmlElem::AddChild(const QString &name)
{
    return InsertChild(ChildCount(), std::make_unique<TSimpleXmlElem>(name));
}

TSimpleXmlElem *TSimpleXmlElem::InsertChild(int index, const QString &name)
{
    return InsertChild(index, std::make_unique<TSimpleXmlElem>(name));
}

TSimpleXmlElem *TSimpleXmlElem::InsertChild(int index, std::unique_ptr<TSimpleXmlElem> child)
{
    if (!child)
        return nullptr;
    if (index < 0 || index > ChildCount())
        index = ChildCount();
    child->m_parent = this;
    TSimpleXmlElem *raw = child.get();
    m_children.insert(m_children.begin() + index, std::move(child));
    return raw;
}

std::unique_ptr<TSimpleXmlElem> TSimpleXmlElem::TakeChild(int index)
{
    if (index < 0 || index >= ChildCount())
        return nullptr;
    std::unique_ptr<TSimpleXmlElem> child = std::move(m_children[size_t(index)]);
    m_children.erase(m_children.begin() + index);
    child->m_parent = nullptr;
    return child;
}

TSimpleXmlElem *TSimpleXmlElem::FindChild(const QString &name) const
{
    for (const auto &c : m_children)
        if (sameName(c->m_name, name))
            return c.get();
    return nullptr;
}

int TSimpleXmlElem::IndexOfChild(const TSimpleXmlElem *child) const
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return int(i);
    return -1;
}

bool TSimpleXmlElem::RemoveChild(TSimpleXmlElem *child)
{
    const int i = IndexOfChild(child);
    if (i < 0)
        return false;
    TakeChild(i);
    return true;
}

void TSimpleXmlElem::ClearChildren()
{
    m_children.clear();
}

void TSimpleXmlElem::Clear()
{
    m_attrs.clear();
    m_children.clear();
    m_text.clear();
}

// ---------------------------------------------------------------------------
// Reading

// Names are compared ignoring case as SetAttribute does (a later one takes
// the value, the first keeps its place). A few are compared in place; many go
// through a hash: one scan per attribute would make a start tag with many
// thousands of attributes take minutes.
void TSimpleXmlReader::SetAttributes(TSimpleXmlElem *elem, const QXmlStreamAttributes &attrs)
{
    auto &own = elem->m_attrs;
    own.reserve(attrs.size());
    constexpr qsizetype kFew = 64;
    const bool few = attrs.size() <= kFew;
    QHash<QString, qsizetype> seen;
    for (const QXmlStreamAttribute &a : attrs) {
        if (a.isDefault()) // defaults a DTD would add are not part of the document
            continue;
        const QStringView name = a.qualifiedName();
        qsizetype at = -1;
        if (few) {
            for (qsizetype i = 0; i < own.size() && at < 0; ++i)
                if (sameName(own.at(i).first, name))
                    at = i;
        } else {
            const QString key = name.toString().toCaseFolded();
            const auto it = seen.constFind(key);
            if (it != seen.cend())
                at = *it;
            else
                seen.insert(key, own.size());
        }
        if (at < 0)
            own.append({Name(name), a.value().toString()});
        else
            own[at].second = a.value().toString();
    }
}

const QString &TSimpleXmlReader::Name(QStringView name)
{
    const auto it = m_names.constFind(name);
    if (it != m_names.cend())
        return *it;
    const QString own = name.toString();
    // The key views the characters the stored copy keeps alive.
    return *m_names.insert(QStringView(own), own);
}

namespace {

bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

void TSimpleXmlReader::Clear()
{
    m_root.reset();
    m_open.clear();
}

std::unique_ptr<TSimpleXmlElem> TSimpleXmlReader::TakeRoot()
{
    m_open.clear();
    return std::move(m_root);
}

bool TSimpleXmlReader::StartElement(QStringView name, const QXmlStreamAttributes &attributes)
{
    TSimpleXmlElem *elem;
    if (m_open.empty()) {
        m_root = std::make_unique<TSimpleXmlElem>(Name(name));
        elem = m_root.get();
    } else {
        elem = m_open.back()->AddChild(Name(name));
    }
    SetAttributes(elem, attributes);
    m_open.push_back(elem);
    if (m_leadingBlanks.size() < m_open.size())
        m_leadingBlanks.resize(m_open.size());
    m_leadingBlanks[m_open.size() - 1].resize(0);
    return true;
}

void TSimpleXmlReader::EndElement()
{
    TSimpleXmlElem *elem = m_open.back();
    // Text that is all blanks stays only in an element without children.
    if (elem->ChildCount() == 0 && elem->Text().isEmpty())
        elem->SetText(m_leadingBlanks[m_open.size() - 1]);
    m_open.pop_back();
}

void TSimpleXmlReader::Characters(QStringView text)
{
    if (m_open.empty())
        return;
    TSimpleXmlElem *elem = m_open.back();
    QString &blanks = m_leadingBlanks[m_open.size() - 1];
    if (!elem->Text().isEmpty()) {
        elem->AppendText(text);
    } else if (std::all_of(text.begin(), text.end(), isXmlSpace)) {
        blanks += text;
    } else {
        elem->SetText(blanks);
        elem->AppendText(text);
    }
}

void TSimpleXmlReader::MoveInto(TSimpleXmlElem &root, std::unique_ptr<TSimpleXmlElem> parsed)
{
    root.m_name = std::move(parsed->m_name);
    root.m_text = std::move(parsed->m_text);
    root.m_attrs = std::move(parsed->m_attrs);
    root.m_children = std::move(parsed->m_children);
    for (auto &c : root.m_children)
        c->m_parent = &root;
}

namespace {

// Strict UTF-8 (or UTF-16) decoding: a bad sequence is an error, never a
// silent replacement character.
bool decodeStrict(QStringConverter::Encoding encoding, QByteArrayView bytes, QString *out)
{
    QStringDecoder decoder(encoding);
    *out = decoder.decode(bytes);
    return !decoder.hasError();
}

// Made and compiled before main() runs, so before any thread that reads
// documents: the threads that share it only read it.
const QRegularExpression kEncodingDeclaration = [] {
    QRegularExpression re(QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    re.optimize();
    return re;
}();

// The encoding named in the XML declaration, lower case; empty when none.
QString declaredEncoding(const QByteArray &data)
{
    if (!data.startsWith("<?xml"))
        return QString();
    const qsizetype end = data.indexOf("?>");
    if (end < 0)
        return QString();
    const auto m = kEncodingDeclaration.match(QString::fromLatin1(data.left(end)));
    return m.hasMatch() ? m.captured(2).toLower() : QString();
}

bool isWindows1252Alias(const QString &name)
{
    // Latin-1 and ASCII documents are read as windows-1252, of which they are
    // the common subset; 8-bit files labelled Latin-1 often hold code page text.
    static const QStringList names = {
        QStringLiteral("windows-1252"), QStringLiteral("cp1252"),    QStringLiteral("x-cp1252"),
        QStringLiteral("iso-8859-1"),   QStringLiteral("iso8859-1"), QStringLiteral("iso_8859-1"),
        QStringLiteral("latin1"),       QStringLiteral("latin-1"),   QStringLiteral("l1"),
        QStringLiteral("us-ascii"),     QStringLiteral("ascii"),
    };
    return names.contains(name);
}

bool startsWithEncodingSignature(const QByteArray &data)
{
    return data.startsWith("\xEF\xBB\xBF") || data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF") ||
           data.startsWith(QByteArray("<\0?\0", 4)) || data.startsWith(QByteArray("\0<\0?", 4));
}

QString decodeDocument(const QByteArray &data, TSimpleXmlEncoding *encoding)
{
    QString text;
    const auto bytes = [&](qsizetype skip) { return QByteArrayView(data).sliced(skip); };
    const auto fail = [](const QString &what) { throw EXmlError(TXmlErrorKind::Encoding, what); };

    *encoding = TSimpleXmlEncoding::Utf8;
    if (data.startsWith("\xEF\xBB\xBF")) {
        if (!decodeStrict(QStringConverter::Utf8, bytes(3), &text))
            fail(QStringLiteral("The XML document is not valid UTF-8."));
        return text;
    }
    if (data.startsWith("\xFF\xFE") || data.startsWith(QByteArray("<\0?\0", 4))) {
        if (!decodeStrict(QStringConverter::Utf16LE, bytes(data.startsWith("\xFF\xFE") ? 2 : 0), &text))
            fail(QStringLiteral("The XML document is not valid UTF-16."));
        return text;
    }
    if (data.startsWith("\xFE\xFF") || data.startsWith(QByteArray("\0<\0?", 4))) {
        if (!decodeStrict(QStringConverter::Utf16BE, bytes(data.startsWith("\xFE\xFF") ? 2 : 0), &text))
            fail(QStringLiteral("The XML document is not valid UTF-16."));
        return text;
    }

    const QString declared = declaredEncoding(data);
    if (declared.isEmpty()) {
        // Undeclared 8-bit text that is not UTF-8 was written in the code page.
        if (decodeStrict(QStringConverter::Utf8, data, &text))
            return text;
        *encoding = TSimpleXmlEncoding::Windows1252;
        return Windows1252ToString(data);
    }
    if (declared == u"utf-8" || declared == u"utf8") {
        if (!decodeStrict(QStringConverter::Utf8, data, &text))
            fail(QStringLiteral("The XML document is not valid UTF-8."));
        return text;
    }
    if (isWindows1252Alias(declared)) {
        *encoding = TSimpleXmlEncoding::Windows1252;
        return Windows1252ToString(data);
    }
    QStringDecoder decoder(declared.toLatin1().constData());
    if (!decoder.isValid())
        fail(QStringLiteral("The XML document uses the unsupported encoding \"%1\".").arg(declared));
    text = decoder.decode(data);
    if (decoder.hasError())
        fail(QStringLiteral("The XML document is not valid %1.").arg(declared));
    return text;
}

// Far deeper than any document of ours; the tree, its writer and its
// destructor all recurse, so a document nested without bound is refused.
constexpr size_t kMaxDepth = 1000;

// The reader checks each attribute name against every one before it, so a
// start tag with a hundred thousand attributes takes minutes. Our elements
// have a handful; far more than that is refused before the reader starts.
constexpr qsizetype kMaxAttributes = 256;

// The first `c` in [from, end), or end. Bytes are searched a word at a time.
template <typename Char>
const Char *findChar(const Char *from, const Char *end, Char c)
{
    if constexpr (sizeof(Char) == 1) {
        const void *at = std::memchr(from, c, size_t(end - from));
        return at ? static_cast<const Char *>(at) : end;
    } else {
        return std::find(from, end, c);
    }
}

// The first character at or after `from` that is not beyond '>', or end.
// Names run long between the few marks a tag holds: past the first, bytes
// are tested eight at a time, the first byte in the lowest bits.
template <typename Char>
const Char *skipNameCharacters(const Char *from, const Char *end)
{
    const auto beyond = [](Char c) { return std::make_unsigned_t<Char>(c) > Char('>'); };
    if (from == end || !beyond(*from))
        return from;
    if constexpr (sizeof(Char) == 1 && std::endian::native == std::endian::little) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
        constexpr std::uint64_t kHigh = 0x8080808080808080;
        // Added to a byte's low seven bits, sets its high bit exactly when
        // they are beyond '>'; no byte carries into the next.
        constexpr std::uint64_t kBeyond = 0x0101010101010101 * (0x7F - '>');
        for (++from; end - from >= 8; from += 8) {
            std::uint64_t word;
            std::memcpy(&word, from, sizeof word);
            // A byte with its high bit set belongs to a longer character.
            if (const std::uint64_t stops = ~(((word & kLow7) + kBeyond) | word) & kHigh)
                return from + std::countr_zero(stops) / 8;
        }
    }
    while (from < end && beyond(*from))
        ++from;
    return from;
}

// Counts the attributes of the start tag at `tag` (an equals sign outside
// quotes); returns where the tag ends, at its '>' or the end.
template <typename Char>
const Char *countAttributes(const Char *document, const Char *tag, const Char *end)
{
    qsizetype count = 0;
    for (const Char *at = tag + 1; at < end; ++at) {
        // Names are mostly letters, which lie beyond every character looked for.
        at = skipNameCharacters(at, end);
        if (at == end || *at == Char('>'))
            return at;
        Char c = *at;
        if (c == Char('=')) {
            if (++count > kMaxAttributes) {
                const qint64 tagLine = 1 + std::count(document, tag, Char('\n'));
                throw EXmlError(TXmlErrorKind::TooManyAttributes,
                                QStringLiteral("XML error in line %1: an element has more than %2 attributes, "
                                               "far more than any file of this program holds.")
                                    .arg(tagLine)
                                    .arg(kMaxAttributes),
                                tagLine);
            }
            // Its value mostly follows at once.
            if (at + 1 == end || (at[1] != Char('"') && at[1] != Char('\'')))
                continue;
            c = *++at;
        }
        if (c == Char('"') || c == Char('\'')) {
            at = findChar(at + 1, end, c);
            if (at == end)
                return at;
        }
    }
    return end;
}

// One pass over the markup counting the attributes of each start tag;
// comments, character data and processing instructions are passed over. A
// document type ends the pass: the reader refuses it before any element.
// Lines are counted only for the error.
template <typename Char>
void checkAttributeCounts(const Char *p, qsizetype n)
{
    const Char *const end = p + n;
    const Char *at = p;
    const auto startsWith = [&](const Char *from, const char *s) {
        for (qsizetype k = 0; s[k]; ++k)
            if (from + k >= end || from[k] != Char(s[k]))
                return false;
        return true;
    };
    // Moves past the first `close` at or after `at`; to the end when there is none.
    const auto skipPast = [&](const char *close) {
        for (;;) {
            at = findChar(at, end, Char(close[0]));
            if (at == end)
                return;
            if (startsWith(at, close)) {
                at += std::strlen(close);
                return;
            }
            ++at;
        }
    };
    while ((at = findChar(at, end, Char('<'))) != end) {
        // Nearly every mark opens or closes an element, which its second character tells.
        const Char second = at + 1 < end ? at[1] : Char(0);
        if (second != Char('!') && second != Char('?'))
            at = countAttributes(p, at, end);
        else if (startsWith(at, "<!--"))
            skipPast("-->");
        else if (startsWith(at, "<![CDATA["))
            skipPast("]]>");
        else if (second == Char('!'))
            return;
        else
            skipPast("?>");
    }
}

void checkAttributeCounts(const QByteArray &input)
{
    checkAttributeCounts(input.constData(), input.size());
}

void checkAttributeCounts(const QString &input)
{
    checkAttributeCounts(reinterpret_cast<const char16_t *>(input.utf16()), input.size());
}

// Hands the reader its input. Bytes go in pieces: given a whole document,
// the reader decodes all of it into one string first, which takes twice
// the file's size in fresh memory and about doubles the time of a pass.
// The reader keeps its place between pieces, so it reads the same tokens,
// lines and errors either way.
class TReaderFeed
{
public:
    explicit TReaderFeed(const QByteArray &bytes) : m_bytes(bytes) {}
    explicit TReaderFeed(const QString &text) : m_text(&text) {}

    // Gives the reader its first input.
    void Start(QXmlStreamReader &reader)
    {
        if (m_text)
            reader.addData(*m_text);
        else
            More(reader);
    }
    // Gives the reader its next piece, when it ran out of input and there is more.
    bool More(QXmlStreamReader &reader)
    {
        if (m_text || m_next >= m_bytes.size() ||
            (m_next > 0 && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError))
            return false;
        constexpr qsizetype kPiece = 64 * 1024;
        const qsizetype n = std::min(kPiece, m_bytes.size() - m_next);
        reader.addData(QByteArray(m_bytes.constData() + m_next, n));
        m_next += n;
        return true;
    }

private:
    QByteArray m_bytes;
    const QString *m_text = nullptr;
    qsizetype m_next = 0;
};

// `input` is characters, or UTF-8 bytes that were checked to be valid.
template <typename Input>
void streamDocument(const Input &input, TXmlStreamSink &sink)
{
    checkAttributeCounts(input);
    QXmlStreamReader reader;
    // Qualified names and xmlns attributes are kept as written.
    reader.setNamespaceProcessing(false);
    TReaderFeed feed(input);
    feed.Start(reader);

    size_t depth = 0;
    bool anyRoot = false;
    while (!reader.atEnd() || feed.More(reader)) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth >= kMaxDepth)
                throw EXmlError(TXmlErrorKind::TooDeep,
                                QStringLiteral("XML error in line %1: elements are nested more than %2 levels deep.")
                                    .arg(reader.lineNumber())
                                    .arg(kMaxDepth),
                                reader.lineNumber(), reader.columnNumber());
            ++depth;
            anyRoot = true;
            if (!sink.StartElement(reader.qualifiedName(), reader.attributes()))
                return;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            sink.EndElement();
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0)
                sink.Characters(reader.text());
            break;
        case QXmlStreamReader::DTD:
            // An external entity is named as such: it is never fetched.
            for (const QXmlStreamEntityDeclaration &d : reader.entityDeclarations()) {
                if (!d.systemId().isEmpty() || !d.publicId().isEmpty())
                    throw EXmlError(TXmlErrorKind::ExternalEntity,
                                    QStringLiteral("XML error in line %1: the external entity \"%2\" is not supported.")
                                        .arg(reader.lineNumber())
                                        .arg(d.name().toString()),
                                    reader.lineNumber(), reader.columnNumber());
            }
            // Entities just under the reader's limit for each, referred to
            // many times, would fill gigabytes; none of our documents
            // declares a type, so one that does is not read at all.
            throw EXmlError(TXmlErrorKind::DocumentType,
                            QStringLiteral("XML error in line %1: the document declares a document type "
                                           "(<!DOCTYPE>), which no file of this program holds; it is not read.")
                                .arg(reader.lineNumber()),
                            reader.lineNumber(), reader.columnNumber());
        case QXmlStreamReader::EntityReference:
            // Only an external entity stays unresolved, and those are never fetched.
            throw EXmlError(
                TXmlErrorKind::ExternalEntity,
                QStringLiteral("XML error in line %1, column %2: the external entity \"%3\" is not supported.")
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())
                    .arg(reader.name().toString()),
                reader.lineNumber(), reader.columnNumber());
        default:
            break;
        }
    }
    if (reader.hasError())
        throw EXmlError(TXmlErrorKind::Syntax,
                        QStringLiteral("XML error in line %1, column %2: %3")
                            .arg(reader.lineNumber())
                            .arg(reader.columnNumber())
                            .arg(reader.errorString()),
                        reader.lineNumber(), reader.columnNumber());
    if (!anyRoot)
        throw EXmlError(TXmlErrorKind::NoRoot, QStringLiteral("The XML document has no root element."));
}

template <typename Input>
std::unique_ptr<TSimpleXmlElem> parseDocument(const Input &input)
{
    TSimpleXmlReader builder;
    streamDocument(input, builder);
    return builder.TakeRoot();
}

// Our own files are UTF-8 and say so: the reader takes their bytes as they
// are, without a decoded copy of the whole document.
bool readsAsTheyAre(const QByteArray &data)
{
    if (startsWithEncodingSignature(data))
        return false;
    const QString declared = declaredEncoding(data);
    return (declared == u"utf-8" || (declared.isEmpty() && !data.startsWith("<?xml"))) &&
           QByteArrayView(data).isValidUtf8();
}

QString withoutByteOrderMark(const QString &text)
{
    return text.startsWith(QChar(0xFEFF)) ? text.sliced(1) : text;
}

} // namespace

TSimpleXmlEncoding StreamXmlBytes(const QByteArray &data, TXmlStreamSink &sink)
{
    if (readsAsTheyAre(data)) {
        streamDocument(data, sink);
        return TSimpleXmlEncoding::Utf8;
    }
    TSimpleXmlEncoding encoding;
    const QString text = decodeDocument(data, &encoding);
    streamDocument(withoutByteOrderMark(text), sink);
    return encoding;
}

namespace {

// Why a name that is no file cannot be read as one.
QString NotAFile(mode_t mode)
{
    const char *kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a named pipe"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : nullptr;
    return kind ? QStringLiteral("it is %1, not a regular file").arg(QLatin1String(kind))
                : QStringLiteral("it is not a regular file");
}

} // namespace

QByteArray ReadXmlFile(const QString &fileName)
{
    // Opened without waiting and looked at before anything is read: a named
    // pipe would block for ever, a device hand out bytes without end.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2.").arg(fileName, NotAFile(st.st_mode)));
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, f.errorString()));
    const auto tooLarge = [&fileName] {
        return EInOutError(QStringLiteral("The file \"%1\" is too large to be a document of this program "
                                          "(more than %2 MB).")
                               .arg(fileName)
                               .arg(MaxDocumentSize >> 20));
    };
    if (f.size() > MaxDocumentSize)
        throw tooLarge();
    // Read in pieces all the same: a file that grows states no size.
    QByteArray data;
    data.reserve(qsizetype(f.size()));
    char piece[64 * 1024];
    while (data.size() <= MaxDocumentSize) {
        const qint64 n = f.read(piece, sizeof piece);
        if (n <= 0)
            break;
        data.append(piece, qsizetype(n));
    }
    if (data.size() > MaxDocumentSize)
        throw tooLarge();
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, f.errorString()));
    return data;
}

namespace {

// ---------------------------------------------------------------------------
// Writing

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Calls f(code point) for each character; a lone surrogate comes through as is.
template <typename F>
void forEachCodePoint(const QString &s, F f)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s.at(i).unicode(), s.at(i + 1).unicode());
            ++i;
        }
        f(c);
    }
}

EXmlError notStorable(char32_t c, const TSimpleXmlElem &elem)
{
    return EXmlError(TXmlErrorKind::NotStorable,
                     QStringLiteral("The character U+%1 in element \"%2\" cannot be stored in an XML document.")
                         .arg(uint(c), 4, 16, QLatin1Char('0'))
                         .arg(elem.Name()));
}

bool isNameChar(char32_t c, bool first)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':')
        return true;
    if (c < 0x80)
        return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
    if (c == 0xB7)
        return !first;
    return c >= 0xC0 && isXmlChar(c) && c != 0xD7 && c != 0xF7 &&
           !(c >= 0x2000 && c <= 0x206F && c != 0x200C && c != 0x200D);
}

void checkName(const QString &name, TSimpleXmlEncoding encoding)
{
    bool ok = !name.isEmpty();
    bool first = true;
    forEachCodePoint(name, [&](char32_t c) {
        // A character reference cannot stand in for a name character.
        if (!isNameChar(c, first) || (encoding == TSimpleXmlEncoding::Windows1252 && CharToWindows1252Byte(c) < 0))
            ok = false;
        first = false;
    });
    if (!ok)
        throw EXmlError(TXmlErrorKind::NotStorable, QStringLiteral("\"%1\" cannot be used as an XML name.").arg(name));
}

// The markup of a document, written by hand straight into its bytes: the
// same characters a QXmlStreamWriter writes, without its per-call and
// per-string costs and without a document of characters to convert after.
class TXmlBytesOut
{
public:
    TXmlBytesOut(QByteArray &out, TSimpleXmlEncoding encoding) : m_out(out), m_encoding(encoding) {}

    void Ascii(char c) { m_out.append(c); }
    void Ascii(QLatin1StringView s) { m_out.append(s.data(), s.size()); }

    // Names and content were checked, so every character is a whole one.
    void Chars(QStringView s)
    {
        const char16_t *p = s.utf16();
        const char16_t *const end = p + s.size();
        while (p != end) {
            // Room for the rest as if it were all ASCII, given back after the run.
            const qsizetype at = m_out.size();
            m_out.resize(at + (end - p));
            char *const start = m_out.data() + at;
            char *d = start;
            while (p != end && *p < 0x80)
                *d++ = char(*p++);
            m_out.resize(at + (d - start));
            if (p == end)
                break;
            char32_t c = *p++;
            if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p))
                c = QChar::surrogateToUcs4(char16_t(c), *p++);
            Beyond(c);
        }
    }

    // Escapes as the stream writer does; in attribute values tab and line
    // breaks become references too, and a raw CR in text does (it would
    // come back as LF). Raises on a character XML cannot carry.
    void Escaped(const QString &s, bool attribute, const TSimpleXmlElem &elem)
    {
        const QChar *p = s.constData();
        const QChar *const end = p + s.size();
        const QChar *plain = p;
        for (; p != end; ++p) {
            const char16_t c = p->unicode();
            if (c > u'>' && c < 0xD800)
                continue;
            if (c >= 0xD800) {
                if (QChar::isHighSurrogate(c) && p + 1 != end && p[1].isLowSurrogate())
                    ++p;
                else if (c < 0xE000 || c > 0xFFFD)
                    throw notStorable(c, elem);
                continue;
            }
            if (c >= 0x20 && c != u'<' && c != u'>' && c != u'&' && c != u'"')
                continue;
            const char *ref = nullptr;
            switch (c) {
            case u'<':
                ref = "&lt;";
                break;
            case u'>':
                ref = "&gt;";
                break;
            case u'&':
                ref = "&amp;";
                break;
            case u'"':
                ref = "&quot;";
                break;
            case u'\r':
                ref = "&#13;";
                break;
            case u'\t':
                ref = attribute ? "&#9;" : nullptr;
                break;
            case u'\n':
                ref = attribute ? "&#10;" : nullptr;
                break;
            default: // the other controls
                throw notStorable(c, elem);
            }
            if (!ref)
                continue;
            Chars(QStringView(plain, p));
            Ascii(QLatin1StringView(ref));
            plain = p + 1;
        }
        Chars(QStringView(plain, end));
    }

    void Indent(int depth)
    {
        const qsizetype at = m_out.size();
        m_out.resize(at + 1 + qsizetype(2) * depth);
        char *d = m_out.data() + at;
        *d = '\n';
        std::fill(d + 1, m_out.data() + m_out.size(), ' ');
    }

private:
    // A character beyond ASCII in the document's encoding; in the code page
    // one it lacks becomes a character reference (names were checked to
    // have none, so this is content, where a reference is allowed).
    void Beyond(char32_t c)
    {
        if (m_encoding == TSimpleXmlEncoding::Windows1252) {
            const int b = CharToWindows1252Byte(c);
            if (b >= 0)
                m_out.append(char(b));
            else
                m_out.append("&#" + QByteArray::number(uint(c)) + ';');
            return;
        }
        char bytes[4];
        int n;
        if (c < 0x800) {
            bytes[0] = char(0xC0 | (c >> 6));
            n = 1;
        } else if (c < 0x10000) {
            bytes[0] = char(0xE0 | (c >> 12));
            bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
            n = 2;
        } else {
            bytes[0] = char(0xF0 | (c >> 18));
            bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
            n = 3;
        }
        bytes[n] = char(0x80 | (c & 0x3F));
        m_out.append(bytes, n + 1);
    }

    QByteArray &m_out;
    TSimpleXmlEncoding m_encoding;
};

// depth < 0: inside an element with text, where added layout would change the text.
void writeElem(TXmlBytesOut &w, const TSimpleXmlElem &e, int depth, TSimpleXmlEncoding encoding)
{
    checkName(e.Name(), encoding);
    w.Ascii('<');
    w.Chars(e.Name());
    for (int i = 0; i < e.AttributeCount(); ++i) {
        const QString &name = e.AttributeName(i);
        const QString &value = e.AttributeValue(i);
        checkName(name, encoding);
        w.Ascii(' ');
        w.Chars(name);
        w.Ascii(QLatin1StringView("=\""));
        w.Escaped(value, true, e);
        w.Ascii('"');
    }
    if (e.Text().isEmpty() && e.ChildCount() == 0) {
        w.Ascii(QLatin1StringView("/>"));
        return;
    }
    w.Ascii('>');
    if (!e.Text().isEmpty()) {
        w.Escaped(e.Text(), false, e);
        depth = -1;
    }
    for (int i = 0; i < e.ChildCount(); ++i) {
        if (depth >= 0)
            w.Indent(depth + 1);
        writeElem(w, *e.Child(i), depth < 0 ? -1 : depth + 1, encoding);
    }
    if (depth >= 0 && e.ChildCount() > 0)
        w.Indent(depth);
    w.Ascii(QLatin1StringView("</"));
    w.Chars(e.Name());
    w.Ascii('>');
}

// The document in `written` bytes, its declaration naming `declared`
// (names are checked against the declared encoding).
QByteArray serialise(const TSimpleXmlElem &root, TSimpleXmlEncoding declared, TSimpleXmlEncoding written)
{
    QByteArray bytes = declared == TSimpleXmlEncoding::Utf8
                           ? QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                           : QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n");
    TXmlBytesOut w(bytes, written);
    writeElem(w, root, 0, declared);
    w.Ascii('\n');
    return bytes;
}

} // namespace

// ---------------------------------------------------------------------------
// TSimpleXml

TSimpleXml::TSimpleXml() : m_root(std::make_unique<TSimpleXmlElem>())
{
}

TSimpleXml::~TSimpleXml() = default;

void TSimpleXml::LoadFromFile(const QString &fileName)
{
    LoadFromBytes(ReadXmlFile(fileName));
}

void TSimpleXml::LoadFromBytes(const QByteArray &data)
{
    TSimpleXmlReader builder;
    const TSimpleXmlEncoding encoding = StreamXmlBytes(data, builder);
    TSimpleXmlReader::MoveInto(*m_root, builder.TakeRoot());
    m_encoding = encoding;
}

void TSimpleXml::LoadFromString(const QString &text)
{
    TSimpleXmlReader::MoveInto(*m_root, parseDocument(withoutByteOrderMark(text)));
}

QByteArray TSimpleXml::SaveToBytes() const
{
    return serialise(*m_root, m_encoding, m_encoding);
}

QString TSimpleXml::SaveToString() const
{
    return QString::fromUtf8(serialise(*m_root, m_encoding, TSimpleXmlEncoding::Utf8));
}

void TSimpleXml::SaveToFile(const QString &fileName) const
{
    WriteWholeFileOrRaise(fileName, SaveToBytes());
}
