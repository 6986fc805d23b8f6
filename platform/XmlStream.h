#pragma once

// Reading a document without keeping it: the reader tells what it holds,
// element by element, to whoever wants only part of it or builds something
// else from it. TSimpleXml reads through the same path.

#include "SimpleXml.h"

#include <QHash>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <memory>
#include <vector>

// What reading a document tells, element by element, in document order.
// Names, attributes and text are views of the reader's buffer, valid only
// during the call.
class TXmlStreamSink
{
public:
    virtual ~TXmlStreamSink() = default;
    // False ends the reading there, without a word.
    virtual bool StartElement(QStringView name, const QXmlStreamAttributes &attributes) = 0;
    virtual void EndElement() = 0;
    // Character data inside an element, in one or more pieces.
    virtual void Characters(QStringView text) = 0;
};

// Reads a document as TSimpleXml::LoadFromBytes does (the same encodings and
// the same refusals), telling `sink` what it holds instead of building a
// tree; raises as that does. Answers the encoding a load would keep.
TSimpleXmlEncoding StreamXmlBytes(const QByteArray &data, TXmlStreamSink &sink);
// The bytes of a file as TSimpleXml::LoadFromFile reads them (EInOutError
// when unreadable or larger than MaxDocumentSize).
QByteArray ReadXmlFile(const QString &fileName);

// Builds elements from what a reading tells: the tree TSimpleXml holds, or
// a part of a document. Element and attribute names repeat in every
// element: each is kept once and shared.
class TSimpleXmlReader : public TXmlStreamSink
{
public:
    bool StartElement(QStringView name, const QXmlStreamAttributes &attributes) override;
    void EndElement() override;
    void Characters(QStringView text) override;

    // The element read so far (its root); nullptr before any.
    TSimpleXmlElem *Root() const { return m_root.get(); }
    std::unique_ptr<TSimpleXmlElem> TakeRoot();
    // Forgets what was built (the names stay known).
    void Clear();
    // Moves the content of `parsed` into `root`, so that pointers to the root stay valid.
    static void MoveInto(TSimpleXmlElem &root, std::unique_ptr<TSimpleXmlElem> parsed);

private:
    const QString &Name(QStringView name);
    void SetAttributes(TSimpleXmlElem *elem, const QXmlStreamAttributes &attrs);

    QHash<QStringView, QString> m_names;
    std::unique_ptr<TSimpleXmlElem> m_root;
    std::vector<TSimpleXmlElem *> m_open;
    // Blanks that open an element are held apart, one reused buffer per
    // level: between child elements they are layout and dropped, so they
    // need not become the element's text first.
    std::vector<QString> m_leadingBlanks;
};
