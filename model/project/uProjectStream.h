#pragma once

// Reading a project file straight from the reader into elements: no tree
// of the whole document is ever built. An element's start tag is read into
// it as it comes, and so are its "prop" child's tables and their rows; what
// is left of an element's own part (a value written as text, the children
// of a row, a start tag with names written twice, the project's own part)
// is gathered as a small tree, read as LoadFromXML reads it, and dropped at
// once. Child elements are made as their start tags come.

#include "XmlStream.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TArrayElement;
class TElement;
class TElemProject;
class TVYKArray;
class TVYKElement;

// The file version of a "vyk" root: 1 when it states none. Any number above
// the newest version, however long, is refused as newer; a version that is
// not a whole number is refused as damaged.
int ProjectFileVersion(const TSimpleXmlElem &root);

// While one lives on this thread, a project read from a file is left
// without its defaults applied: the one opening it reads the defaults of
// the file's own scheme next and applies them once, not twice.
class TDefaultsAppliedByOpener
{
public:
    TDefaultsAppliedByOpener();
    ~TDefaultsAppliedByOpener();
    TDefaultsAppliedByOpener(const TDefaultsAppliedByOpener &) = delete;
    TDefaultsAppliedByOpener &operator=(const TDefaultsAppliedByOpener &) = delete;

    static bool Active();

private:
    bool m_outer;
};

class TProjectStreamReader : public TXmlStreamSink
{
public:
    // `protectedRootStops`: a protected layer's root ends the reading (see Protected).
    TProjectStreamReader(TElemProject *project, bool protectedRootStops);
    ~TProjectStreamReader() override;

    bool StartElement(QStringView name, const QXmlStreamAttributes &attributes) override;
    void EndElement() override;
    void Characters(QStringView text) override;

    // The root was the protected layer's: nothing was read.
    bool Protected() const { return m_protected; }
    // The file version of the root; valid after a reading without Failure.
    int Version() const { return m_version; }
    // Raises what the document was found to be, after a reading the XML
    // reader took as well-formed: not a project file, a file version this
    // program cannot read, or what reading an element raised.
    void RaiseFailure() const;

private:
    // What a part gathered on its own is: a "prop" that came after a child
    // element (gathered under a stand-in for its element) or a
    // "GeneralInfo"; or, inside a "prop" read straight, a value (under a
    // stand-in "prop") or a whole row.
    enum class TLate { None, Prop, Info, Value, Row };
    // Prop: the "prop" of an element read straight, its values and tables
    // read as they come; Table: one of its tables; Row: a row of it.
    enum class TFrameKind { Root, Element, Prop, Table, Row };
    struct TFrame
    {
        TFrameKind Kind;
        TElement *Element = nullptr;
        bool Pending = false;  // its own part is still being gathered
        bool PropSeen = false; // its first "prop" child came
        bool InfoSeen = false; // its first "GeneralInfo" child came
        bool Straight = false; // its start tag was read without a tree
        TVYKArray *Table = nullptr;
        bool TakesRows = false; // a table: its rows are read
        bool Gathered = false;  // a row: its children are gathered under a stand-in
    };

    void Start(QStringView name, const QXmlStreamAttributes &attributes);
    void StartChildOf(TFrame &parent, QStringView name, const QXmlStreamAttributes &attributes);
    void StartInProp(const TFrame &prop, QStringView name, const QXmlStreamAttributes &attributes);
    void StartRow(const TFrame &table, QStringView name, const QXmlStreamAttributes &attributes);
    // Reads the start tag's attributes into `element` at once; false when
    // they are for the tree to read.
    bool ReadStartTag(TElement &element, const QXmlStreamAttributes &attributes);
    // The same for a row, whose names are not needed afterwards.
    bool ReadRowStartTag(TVYKElement &row, const QXmlStreamAttributes &attributes);
    // Ends a row read straight: its gathered children are read and it is added to its table.
    void EndRow(const TFrame &frame);
    // Reads a value or a whole row gathered inside a "prop" read straight.
    void EndStraightPart(TLate late);
    // Whether the start tag read straight named `name`, letter case ignored.
    bool StartTagNamed(QStringView name) const;
    // The UID of a start tag read straight, its characters shared with the link read just before.
    QString SharedUid(QStringView uid) const;
    // Reads the gathered part into the element of `frame`.
    void Flush(TFrame &frame);
    // Skips an element written inside one that holds none (a module), and
    // whatever lies inside it; the note on it is added once it ends.
    void SkipNested(TFrame &parent, QStringView name, const QXmlStreamAttributes &attributes);

    TElemProject *m_project;
    bool m_protectedRootStops;
    bool m_protected = false;
    bool m_wrongRoot = false;
    bool m_projectSeen = false;
    int m_version = 1;
    std::exception_ptr m_failure;
    std::vector<TFrame> m_frames;
    // Depth inside a subtree nobody reads, or one gathered into m_part.
    int m_skipDepth = 0;
    int m_gatherDepth = 0;
    // The gathered part of the one element pending, or a part that came
    // after a child element (see TLate).
    TSimpleXmlReader m_part;
    TLate m_late = TLate::None;
    // The start tag of the one element pending, when read without a tree:
    // its attribute names (where each lies in m_nameChars) and its UID.
    std::vector<char16_t> m_nameChars;
    std::vector<std::pair<qsizetype, qsizetype>> m_nameSpans;
    QString m_uid;
    // The links of the last element whose start tag was read straight.
    QString m_lastLink;
    // The one row being read straight, and the UID its start tag gives.
    std::unique_ptr<TArrayElement> m_row;
    QString m_rowUid;
    // The element being skipped by SkipNested: where it was written, its
    // tag, Caption and UID, and how many elements lie inside it.
    struct TNested
    {
        const TElement *Owner = nullptr;
        QString Tag, Caption, Uid;
        int Inside = 0;
    };
    std::optional<TNested> m_nested;
};
