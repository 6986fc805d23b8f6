#pragma once

// The program's one XML document class: a small tree of elements with
// attributes kept in document order and element text kept exactly as read.
// Reading goes through QXmlStreamReader, writing through QXmlStreamWriter.
// Our documents never declare a document type: one that does is refused,
// so that no entity is ever fetched or expanded.

#include "TessalyError.h"
#include "Windows1252.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

// What was wrong with a document or a tree, beside the message for the person.
enum class TXmlErrorKind {
    Syntax,            // not well-formed XML
    Encoding,          // not valid in its encoding, or an encoding that cannot be read
    NoRoot,            // no root element
    TooDeep,           // elements nested beyond any document of ours
    ExternalEntity,    // an external entity, which is never fetched
    NotStorable,       // a name or a character that XML cannot hold
    WrongRoot,         // well-formed, but its root is not the one the reader expects
    DocumentType,      // a document type declaration (<!DOCTYPE ...>), which no document of ours holds
    TooManyAttributes, // an element with far more attributes than any document of ours
};

// A document that cannot be parsed or a tree that cannot be written as XML.
// Line and column count from 1; 0 where the error has no place.
class EXmlError : public ETessaly
{
public:
    EXmlError(TXmlErrorKind kind, const QString &message, qint64 line = 0, qint64 column = 0)
        : ETessaly(message), m_kind(kind), m_line(line), m_column(column)
    {
    }
    TXmlErrorKind Kind() const { return m_kind; }
    qint64 Line() const { return m_line; }
    qint64 Column() const { return m_column; }

private:
    TXmlErrorKind m_kind;
    qint64 m_line;
    qint64 m_column;
};

// The largest document the program reads, far above any real project or
// defaults file: a larger one is refused before it fills the memory.
inline constexpr qint64 MaxDocumentSize = qint64(256) << 20;

// Character encoding of a saved document.
enum class TSimpleXmlEncoding {
    Windows1252, // the program's 8-bit code page; other characters become character references
    Utf8,
};

class TSimpleXmlElem
{
public:
    explicit TSimpleXmlElem(const QString &name = QString());
    ~TSimpleXmlElem();
    TSimpleXmlElem(const TSimpleXmlElem &) = delete;
    TSimpleXmlElem &operator=(const TSimpleXmlElem &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // The character data directly inside the element, exactly as parsed (CDATA
    // included). Whitespace between child elements is layout and not kept.
    const QString &Text() const { return m_text; }
    void SetText(const QString &text) { m_text = text; }
    void AppendText(QStringView text) { m_text += text; }

    TSimpleXmlElem *Parent() const { return m_parent; }

    // A slot for the caller; the element never looks at it or frees it.
    void *Data() const { return m_data; }
    void SetData(void *data) { m_data = data; }

    // Attributes in document order. Names are compared ignoring letter case.
    int AttributeCount() const { return int(m_attrs.size()); }
    const QString &AttributeName(int index) const;   // empty outside the range
    const QString &AttributeValue(int index) const;  // empty outside the range
    int IndexOfAttribute(const QString &name) const; // -1 when absent
    bool HasAttribute(const QString &name) const { return IndexOfAttribute(name) >= 0; }
    QString Attribute(const QString &name, const QString &defaultValue = QString()) const;
    // The attribute as a decimal integer (blanks around it allowed); the default
    // when absent or not an integer.
    int IntAttribute(const QString &name, int defaultValue = 0) const;
    // Replaces the value in place when the attribute exists, else appends it.
    void SetAttribute(const QString &name, const QString &value);
    void SetIntAttribute(const QString &name, int value);
    // Puts the attribute first (moving it there when it exists).
    void InsertAttributeFirst(const QString &name, const QString &value);
    bool RemoveAttribute(const QString &name);
    void ClearAttributes() { m_attrs.clear(); }
    // Room for `count` attributes, so that adding them one by one never grows the list.
    void ReserveAttributes(int count) { m_attrs.reserve(count); }

    // Child elements in document order.
    int ChildCount() const { return int(m_children.size()); }
    TSimpleXmlElem *Child(int index) const; // nullptr outside the range
    TSimpleXmlElem *AddChild(const QString &name);
    // Inserts a new child before `index` (appends when index is out of range).
    TSimpleXmlElem *InsertChild(int index, const QString &name);
    // Adopts an element made elsewhere (for example taken from another tree).
    TSimpleXmlElem *InsertChild(int index, std::unique_ptr<TSimpleXmlElem> child);
    // Takes a child out without freeing it; nullptr outside the range.
    std::unique_ptr<TSimpleXmlElem> TakeChild(int index);
    // The first child of that name, ignoring letter case; nullptr when none.
    TSimpleXmlElem *FindChild(const QString &name) const;
    int IndexOfChild(const TSimpleXmlElem *child) const; // -1 when not a child
    bool RemoveChild(TSimpleXmlElem *child);             // frees it; false when not a child
    void ClearChildren();

    // Removes attributes, children and text; keeps name and data slot.
    void Clear();

private:
    friend class TSimpleXml;
    friend class TSimpleXmlReader;

    QString m_name;
    QString m_text;
    QList<QPair<QString, QString>> m_attrs;
    std::vector<std::unique_ptr<TSimpleXmlElem>> m_children;
    TSimpleXmlElem *m_parent = nullptr;
    void *m_data = nullptr;
};

class TSimpleXml
{
public:
    TSimpleXml();
    ~TSimpleXml();
    TSimpleXml(const TSimpleXml &) = delete;
    TSimpleXml &operator=(const TSimpleXml &) = delete;

    // The root element always exists (unnamed in a new document). The pointer
    // stays valid for the life of the document, across loads.
    TSimpleXmlElem *Root() const { return m_root.get(); }

    // Loading replaces the whole tree. The encoding comes from a byte-order mark
    // (UTF-8, UTF-16) or the declaration (UTF-8, windows-1252, ISO-8859-1 and
    // other code pages Qt knows); without either, UTF-8, or windows-1252 when the
    // bytes are not UTF-8. On failure the tree is left as it was.
    // Raises EInOutError when the file cannot be read or is larger than
    // MaxDocumentSize, EXmlError on bad XML (elements nested more than 1000
    // levels deep included).
    void LoadFromFile(const QString &fileName);
    void LoadFromBytes(const QByteArray &data);
    // Text that is already characters: an encoding in its declaration is ignored.
    void LoadFromString(const QString &text);

    // Encoding used by the save operations (windows-1252 in a new document).
    // Loading a file or bytes sets it to windows-1252 or UTF-8, whichever is
    // closer to what was read; LoadFromString leaves it.
    TSimpleXmlEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TSimpleXmlEncoding encoding) { m_encoding = encoding; }

    // The document with its declaration, e.g. <?xml version="1.0" encoding="windows-1252"?>.
    // Raises EXmlError when a name is not an XML name or a text holds a
    // character XML cannot carry.
    QByteArray SaveToBytes() const;
    // The same document as characters (the declaration names the encoding).
    QString SaveToString() const;
    // Writes through a temporary file that replaces the target only when complete.
    void SaveToFile(const QString &fileName) const;

private:
    std::unique_ptr<TSimpleXmlElem> m_root;
    TSimpleXmlEncoding m_encoding = TSimpleXmlEncoding::Windows1252;
};
