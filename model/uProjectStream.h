#pragma once

// Reading a project file straight from the reader into elements: no tree
// of the whole document is ever built. Each element's own part (its start
// tag, its "prop" child and, in a version 1 file, the project's
// "GeneralInfo") is gathered as a small tree, read by the element's own
// LoadFromXML as before, and dropped at once; child elements are made as
// their start tags come.

#include "XmlStream.h"

#include <exception>
#include <vector>

class TElement;
class TElemProject;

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
    enum class TFrameKind { Root, Element, Skipped };
    struct TFrame
    {
        TFrameKind Kind;
        TElement *Element = nullptr;
        bool Pending = false;  // its own part is still being gathered
        bool PropSeen = false; // its first "prop" child came
        bool InfoSeen = false; // its first "GeneralInfo" child came
        bool Straight = false; // its start tag was read without a tree
    };

    void Start(QStringView name, const QXmlStreamAttributes &attributes);
    void StartChildOf(TFrame &parent, QStringView name, const QXmlStreamAttributes &attributes);
    // Reads the start tag's attributes into `element` at once; false when
    // they are for the tree to read.
    bool ReadStartTag(TElement &element, const QXmlStreamAttributes &attributes);
    // Whether one of the first `among` names of that start tag is `name`, letter case ignored.
    bool StartTagNamed(QStringView name, qsizetype among) const;
    // Reads the gathered part into the element of `frame`.
    void Flush(TFrame &frame);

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
    // after a child element: a "prop" (gathered under a stand-in for its
    // element) or a "GeneralInfo".
    enum class TLate { None, Prop, Info };
    TSimpleXmlReader m_part;
    TLate m_late = TLate::None;
    // The start tag of the one element pending, when read without a tree:
    // its attribute names (the first m_nameCount) and its UID.
    std::vector<QString> m_names;
    qsizetype m_nameCount = 0;
    QString m_uid;
};
