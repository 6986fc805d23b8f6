#include "uProjectStream.h"

#include "uElemProject.h"
#include "uElementInternal.h"
#include "uHelpers.h"

#include <QRegularExpression>

using namespace elementinternal;

namespace {

const QString ProjectTag = QStringLiteral("Project");
const QString PlainRoot = QStringLiteral("vyk");
const QString ProtectedRoot = QStringLiteral("vykcrypt");
const QString PropTag = QStringLiteral("prop");
const QString InfoTag = QStringLiteral("GeneralInfo");

bool Named(QStringView name, const QString &tag)
{
    // Mostly spelt as the tag is: told by comparing memory first.
    return SameTextIgnoringCase(name, tag);
}

// Two names of a start tag, letter case ignored. Most differ in length or
// in their first letter, which is looked at before the whole names.
bool SameAttributeName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    if (!a.isEmpty()) {
        const char16_t x = a.front().unicode();
        const char16_t y = b.front().unicode();
        if (x < 128 && y < 128 && (x | 0x20) != (y | 0x20))
            return false;
    }
    return SameTextIgnoringCase(a, b);
}

} // namespace

namespace {
thread_local bool t_defaultsByOpener = false;
} // namespace

TDefaultsAppliedByOpener::TDefaultsAppliedByOpener() : m_outer(std::exchange(t_defaultsByOpener, true))
{
}

TDefaultsAppliedByOpener::~TDefaultsAppliedByOpener()
{
    t_defaultsByOpener = m_outer;
}

bool TDefaultsAppliedByOpener::Active()
{
    return t_defaultsByOpener;
}

int ProjectFileVersion(const TSimpleXmlElem &root)
{
    const QString name = QStringLiteral("xmlversion");
    if (!root.HasAttribute(name))
        return 1;
    const QString text = root.Attribute(name).trimmed();
    bool whole = false;
    const int version = text.toInt(&whole);
    static const QRegularExpression tooLongForAnInt(QStringLiteral("^\\+?[0-9]+$"));
    double number = 0;
    const bool newer = whole ? version > TElemProject::FileVersion
                             : tooLongForAnInt.match(text).hasMatch() ||
                                   (TryStrToFloatInv(text, number) && number > TElemProject::FileVersion);
    if (newer)
        throw ETessaly(QString::fromLatin1(SNewerFileVersion).arg(text).arg(TElemProject::FileVersion));
    if (!whole)
        throw ETessaly(QString::fromLatin1(SInvalidFileVersion).arg(text));
    return version;
}

TProjectStreamReader::TProjectStreamReader(TElemProject *project, bool protectedRootStops)
    : m_project(project), m_protectedRootStops(protectedRootStops)
{
}

TProjectStreamReader::~TProjectStreamReader() = default;

bool TProjectStreamReader::StartElement(QStringView name, const QXmlStreamAttributes &attributes)
{
    if (m_gatherDepth > 0) {
        ++m_gatherDepth;
        return m_part.StartElement(name, attributes);
    }
    // After a failure the rest is only checked to be well-formed: an XML
    // error is told before what reading the elements found.
    if (m_skipDepth > 0 || m_failure) {
        ++m_skipDepth;
        if (m_nested && IsElementTag(name))
            ++m_nested->Inside;
        return true;
    }
    if (m_frames.empty() && m_protectedRootStops && Named(name, ProtectedRoot)) {
        m_protected = true;
        return false;
    }
    try {
        Start(name, attributes);
    } catch (...) {
        m_failure = std::current_exception();
        ++m_skipDepth;
        m_row.reset();
    }
    return true;
}

void TProjectStreamReader::Start(QStringView name, const QXmlStreamAttributes &attributes)
{
    if (!m_frames.empty()) {
        StartChildOf(m_frames.back(), name, attributes);
        return;
    }
    if (!Named(name, PlainRoot)) {
        m_wrongRoot = true;
        ++m_skipDepth;
        return;
    }
    // What a newer format holds beyond ours would be dropped without a word
    // by the next save: such a file is not read at all.
    m_part.Clear();
    m_part.StartElement(name, attributes);
    m_part.EndElement();
    m_version = ProjectFileVersion(*m_part.Root());
    m_part.Clear();
    m_frames.push_back({TFrameKind::Root});
}

void TProjectStreamReader::StartChildOf(TFrame &parent, QStringView name, const QXmlStreamAttributes &attributes)
{
    switch (parent.Kind) {
    case TFrameKind::Prop:
        StartInProp(parent, name, attributes);
        return;
    case TFrameKind::Table:
        StartRow(parent, name, attributes);
        return;
    case TFrameKind::Row:
        // A row's own children are read as a tree, under a stand-in for the row.
        if (!parent.Gathered) {
            parent.Gathered = true;
            m_part.Clear();
            m_part.StartElement(QStringView(), QXmlStreamAttributes());
        }
        ++m_gatherDepth;
        m_part.StartElement(name, attributes);
        return;
    default:
        break;
    }
    if (parent.Kind == TFrameKind::Root) {
        // The first "Project" is the project; anything else beside it is not read.
        if (m_projectSeen || !Named(name, ProjectTag)) {
            ++m_skipDepth;
            return;
        }
        m_projectSeen = true;
        m_part.Clear();
        m_part.StartElement(name, attributes);
        m_frames.push_back({TFrameKind::Element, m_project, true});
        return;
    }
    // An element's own values: only its first "prop" counts. It is
    // gathered with the start tag, or read on its own when it comes after
    // a child element.
    if (Named(name, PropTag)) {
        if (parent.PropSeen) {
            ++m_skipDepth;
            return;
        }
        parent.PropSeen = true;
        if (parent.Pending && parent.Straight) {
            m_frames.push_back({TFrameKind::Prop, parent.Element});
            return;
        }
        if (!parent.Pending) {
            m_part.Clear();
            m_part.StartElement(parent.Element->ElementType(), QXmlStreamAttributes());
            m_late = TLate::Prop;
        }
        ++m_gatherDepth;
        m_part.StartElement(name, attributes);
        return;
    }
    // A version 1 file keeps the project's own values in its first "GeneralInfo".
    if (parent.Element == m_project && m_version == 1 && !parent.InfoSeen && Named(name, InfoTag)) {
        parent.InfoSeen = true;
        if (!parent.Pending) {
            m_part.Clear();
            m_late = TLate::Info;
        }
        ++m_gatherDepth;
        m_part.StartElement(name, attributes);
        return;
    }
    const TElementClass *cls =
        TClassRegistry::Global().ElementClassByTag(QString::fromRawData(name.data(), name.size()));
    if (!cls || !cls->CreateElement) {
        ++m_skipDepth;
        return;
    }
    // Only the project, a year and a month hold elements: a module written
    // inside a module would be outside any diagram, its UID filed again.
    if (!parent.Element->IsContainer()) {
        SkipNested(parent, name, attributes);
        return;
    }
    if (parent.Pending)
        Flush(parent);
    TElement *owner = parent.Element;
    // The element takes the UID the file gives it.
    t_uidFromFile = true;
    TElement *element = nullptr;
    try {
        element = cls->CreateElement(owner, dmNone);
    } catch (...) {
        t_uidFromFile = false;
        throw;
    }
    m_part.Clear();
    const bool straight = ReadStartTag(*element, attributes);
    // Else the start tag is gathered for the tree, and the rest of its own
    // part under it.
    if (!straight)
        m_part.StartElement(name, attributes);
    m_frames.push_back({TFrameKind::Element, element, true});
    m_frames.back().Straight = straight;
}

void TProjectStreamReader::SkipNested(TFrame &parent, QStringView name, const QXmlStreamAttributes &attributes)
{
    // The owner's own part first, so that the note names it as read.
    if (parent.Pending)
        Flush(parent);
    TNested nested;
    nested.Owner = parent.Element;
    nested.Tag = name.toString();
    // A name written twice gives its last value, as in the tree.
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.isDefault())
            continue;
        if (SameTextIgnoringCase(a.qualifiedName(), u"Caption"))
            nested.Caption = a.value().toString();
        else if (SameTextIgnoringCase(a.qualifiedName(), u"UID"))
            nested.Uid = a.value().toString();
    }
    m_nested = std::move(nested);
    ++m_skipDepth;
}

void TProjectStreamReader::StartInProp(const TFrame &prop, QStringView name, const QXmlStreamAttributes &attributes)
{
    TElement *element = prop.Element;
    // A value written as text is read as the tree gives it, under a stand-in "prop".
    if (element->FindProperty(name)) {
        m_part.Clear();
        m_part.StartElement(PropTag, QXmlStreamAttributes());
        ++m_gatherDepth;
        m_part.StartElement(name, attributes);
        m_late = TLate::Value;
        return;
    }
    TVYKArray *table = element->FindArray(QString::fromRawData(name.data(), name.size()));
    if (!table) {
        ++m_skipDepth;
        return;
    }
    // The flag as the tree reads it: a name written twice takes its last
    // value. Many attributes go through the tree itself.
    const QString calcName = QStringLiteral("isCalcDefault");
    int calcDefault = 0;
    constexpr qsizetype kFew = 64;
    if (attributes.size() > kFew) {
        m_part.Clear();
        m_part.StartElement(name, attributes);
        calcDefault = m_part.Root()->IntAttribute(calcName, 0);
        m_part.Clear();
    } else {
        QStringView value;
        bool found = false;
        for (const QXmlStreamAttribute &a : attributes)
            if (!a.isDefault() && SameTextIgnoringCase(a.qualifiedName(), calcName)) {
                value = a.value();
                found = true;
            }
        // Files write "0" or "1": a single digit is its own value.
        if (found && value.size() == 1 && value.front() >= u'0' && value.front() <= u'9') {
            calcDefault = value.front().unicode() - u'0';
        } else if (found) {
            bool ok = false;
            const int v = value.trimmed().toInt(&ok, 10);
            calcDefault = ok ? v : 0;
        }
    }
    const bool takesRows = element->BeginTableFromXML(table, calcDefault != 0);
    TFrame frame{TFrameKind::Table, element};
    frame.Table = table;
    frame.TakesRows = takesRows;
    m_frames.push_back(frame);
}

void TProjectStreamReader::StartRow(const TFrame &table, QStringView name, const QXmlStreamAttributes &attributes)
{
    std::unique_ptr<TArrayElement> row = table.TakesRows ? table.Element->NewRowFromXML(table.Table, name) : nullptr;
    if (!row) {
        ++m_skipDepth;
        return;
    }
    if (ReadRowStartTag(*row, attributes)) {
        m_row = std::move(row);
        TFrame frame{TFrameKind::Row, table.Element};
        frame.Table = table.Table;
        m_frames.push_back(frame);
        return;
    }
    // The whole row is read as a tree.
    m_row = std::move(row);
    m_part.Clear();
    ++m_gatherDepth;
    m_part.StartElement(name, attributes);
    m_late = TLate::Row;
}

bool TProjectStreamReader::ReadRowStartTag(TVYKElement &row, const QXmlStreamAttributes &attributes)
{
    constexpr qsizetype kFew = 64;
    if (attributes.size() > kFew)
        return false;
    QStringView uid;
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const QXmlStreamAttribute &a = attributes[i];
        if (a.isDefault())
            continue;
        const QStringView name = a.qualifiedName();
        for (qsizetype j = 0; j < i; ++j)
            if (!attributes[j].isDefault() && SameAttributeName(attributes[j].qualifiedName(), name))
                return false;
        if (SameTextIgnoringCase(name, u"UID"))
            uid = a.value();
    }
    m_rowUid = uid.toString();
    int cursor = 0;
    for (const QXmlStreamAttribute &a : attributes)
        if (!a.isDefault())
            row.LoadXMLAttribute(a.qualifiedName(), a.value(), uid, cursor);
    return true;
}

void TProjectStreamReader::EndRow(const TFrame &frame)
{
    std::unique_ptr<TArrayElement> row = std::move(m_row);
    if (frame.Gathered)
        m_part.EndElement();
    if (!m_failure && row) {
        try {
            if (frame.Gathered)
                row->LoadPropFromXML(m_part.Root()->FindChild(PropTag), m_version, m_rowUid);
            frame.Element->AppendRowFromXML(frame.Table, std::move(row));
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
    if (frame.Gathered)
        m_part.Clear();
}

bool TProjectStreamReader::ReadStartTag(TElement &element, const QXmlStreamAttributes &attributes)
{
    // Names written twice (a later one takes the value, the first keeps
    // its place) and start tags with many attributes go through the tree,
    // which knows those rules.
    constexpr qsizetype kFew = 64;
    if (attributes.size() > kFew)
        return false;
    // The names are kept one after another, in room kept from the tag before.
    m_nameChars.clear();
    m_nameSpans.clear();
    QStringView uid;
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.isDefault())
            continue;
        const QStringView name = a.qualifiedName();
        if (StartTagNamed(name))
            return false;
        m_nameSpans.emplace_back(qsizetype(m_nameChars.size()), name.size());
        m_nameChars.insert(m_nameChars.end(), name.utf16(), name.utf16() + name.size());
        if (SameTextIgnoringCase(name, u"UID"))
            uid = a.value();
    }
    m_uid = SharedUid(uid);
    int cursor = 0;
    for (const QXmlStreamAttribute &a : attributes)
        if (!a.isDefault())
            element.LoadXMLAttribute(a.qualifiedName(), a.value(), uid, cursor);
    m_lastLink = element.LinkedToProp() ? element.LinkedToProp()->AsText() : QString();
    return true;
}

QString TProjectStreamReader::SharedUid(QStringView uid) const
{
    // A chain is mostly written in its order: the module just before this
    // one links to it, and its link holds this UID already. The UID shares
    // those characters rather than a copy of its own.
    if (!uid.isEmpty() && uid == m_lastLink)
        return m_lastLink;
    return uid.toString();
}

bool TProjectStreamReader::StartTagNamed(QStringView name) const
{
    for (const auto &[at, size] : m_nameSpans)
        if (SameAttributeName(QStringView(m_nameChars.data() + at, size), name))
            return true;
    return false;
}

void TProjectStreamReader::Flush(TFrame &frame)
{
    frame.Pending = false;
    if (frame.Straight) {
        // Its "prop", if any, is read already.
        const auto named = [this](QStringView name) { return StartTagNamed(name); };
        frame.Element->FinishFromXML(nullptr, m_version, m_uid, named);
        return;
    }
    m_part.EndElement();
    TSimpleXmlElem *part = m_part.Root();
    if (frame.Element == m_project)
        m_project->SetScheme(TSchemeType(part->IntAttribute(QStringLiteral("scheme"), stUK)));
    frame.Element->LoadFromXML(part, m_version, nullptr);
    m_part.Clear();
}

void TProjectStreamReader::EndElement()
{
    if (m_gatherDepth > 0) {
        m_part.EndElement();
        if (--m_gatherDepth > 0 || m_late == TLate::None)
            return;
        // A part that came late is read at once, into the element it belongs to.
        const TLate late = std::exchange(m_late, TLate::None);
        if (late == TLate::Value || late == TLate::Row) {
            EndStraightPart(late);
            return;
        }
        if (late == TLate::Prop)
            m_part.EndElement();
        if (!m_failure) {
            try {
                m_frames.back().Element->LoadContentFromXML(m_part.Root(), m_version);
            } catch (...) {
                m_failure = std::current_exception();
            }
        }
        m_part.Clear();
        return;
    }
    if (m_skipDepth > 0) {
        if (--m_skipDepth == 0 && m_nested) {
            const TNested nested = *std::exchange(m_nested, std::nullopt);
            TReadNotes::Add(NestedElementNote(nested.Owner, nested.Tag, nested.Caption, nested.Uid, nested.Inside));
        }
        return;
    }
    TFrame frame = m_frames.back();
    m_frames.pop_back();
    if (frame.Kind == TFrameKind::Row) {
        EndRow(frame);
        return;
    }
    if (frame.Pending && !m_failure) {
        try {
            Flush(frame);
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
}

void TProjectStreamReader::EndStraightPart(TLate late)
{
    std::unique_ptr<TArrayElement> row = std::move(m_row);
    if (late == TLate::Value)
        m_part.EndElement();
    if (!m_failure) {
        try {
            const TFrame &frame = m_frames.back();
            if (late == TLate::Value) {
                frame.Element->LoadPropFromXML(m_part.Root(), m_version, m_uid);
            } else if (row) {
                row->LoadFromXML(m_part.Root(), m_version, nullptr);
                frame.Element->AppendRowFromXML(frame.Table, std::move(row));
            }
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
    m_part.Clear();
}

void TProjectStreamReader::Characters(QStringView text)
{
    if (m_gatherDepth > 0)
        m_part.Characters(text);
}

void TProjectStreamReader::RaiseFailure() const
{
    if (m_wrongRoot)
        throw ETessaly(QString::fromLatin1(SInvalidFileContent));
    if (m_failure)
        std::rethrow_exception(m_failure);
    if (!m_projectSeen)
        throw ETessaly(QString::fromLatin1(SInvalidFileContent));
}
