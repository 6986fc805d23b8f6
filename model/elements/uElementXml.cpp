// Reading and writing elements as element XML: the UID map of a load,
// properties and tables, children and links.

#include "uElement.h"

#include "uElementInternal.h"
#include "SimpleXml.h"
#include "uHelpers.h"
#include "uModelHost.h"

#include <QSet>

#include <cmath>
#include <vector>

using namespace elementinternal;

namespace {

const QString kProp = QStringLiteral("prop");

// How many elements of a known class are written anywhere inside `elem`.
int ElementsInside(const TSimpleXmlElem &elem)
{
    int count = 0;
    std::vector<const TSimpleXmlElem *> open{&elem};
    while (!open.empty()) {
        const TSimpleXmlElem *e = open.back();
        open.pop_back();
        for (int i = 0; i < e->ChildCount(); ++i) {
            const TSimpleXmlElem *child = e->Child(i);
            count += IsElementTag(child->Name()) ? 1 : 0;
            open.push_back(child);
        }
    }
    return count;
}

} // namespace

bool elementinternal::IsElementTag(QStringView tag)
{
    const TElementClass *cls = TClassRegistry::Global().ElementClassByTag(QString::fromRawData(tag.data(), tag.size()));
    return cls && cls->CreateElement;
}

// ---------------------------------------------------------------------------
// TUidMap

namespace {

// The key a UID is filed under. UIDs are mostly written in capitals already:
// those are taken as they are, without a copy.
QString UidKey(const QString &uid)
{
    for (const QChar c : uid)
        if (c.unicode() >= 128 || (c >= u'a' && c <= u'z'))
            return uid.toUpper();
    return uid;
}

} // namespace

void TUidMap::Add(const QString &uid, TElement *element)
{
    if (uid.isEmpty() || !element)
        return;
    TElement *&slot = m_map[UidKey(uid)];
    if (!slot)
        slot = element;
    else if (slot != element)
        m_duplicates = true;
}

TElement *TUidMap::Find(const QString &uid) const
{
    return m_map.value(UidKey(uid), nullptr);
}

// ---------------------------------------------------------------------------
// TReadNotes

namespace {

thread_local TReadNotes *t_readNotes = nullptr;

// A value as a note shows it: a few hundred digits are no help.
QString NoteValue(QStringView text)
{
    constexpr qsizetype kShown = 40;
    return text.size() <= kShown ? text.toString() : text.first(kShown).toString() + QStringLiteral("...");
}

} // namespace

TReadNotes::TReadNotes() : m_outer(t_readNotes)
{
    t_readNotes = this;
}

TReadNotes::~TReadNotes()
{
    t_readNotes = m_outer;
}

void TReadNotes::Add(const QString &note)
{
    if (t_readNotes)
        t_readNotes->m_notes.append(note);
}

QString ElementNoteName(const TVYKElement *element, const QString &uid)
{
    if (!element)
        return QString();
    if (const auto *e = dynamic_cast<const TElement *>(element)) {
        const QString caption = e->CaptionProp() ? e->CaptionProp()->AsText() : QString();
        return caption.isEmpty()
                   ? QStringLiteral("%1 (UID \"%2\")").arg(e->ElementType(), e->UID().isEmpty() ? uid : e->UID())
                   : QStringLiteral("%1 \"%2\"").arg(e->ElementType(), caption);
    }
    return QStringLiteral("a %1 row of %2").arg(element->ElementType(), ElementNoteName(element->Owner()));
}

QString NestedElementNote(const TElement *owner, QStringView tag, QStringView caption, QStringView uid, int inside)
{
    const QString shownCaption = UnescapeText(caption, u'\\');
    const QString name = shownCaption.isEmpty() ? QStringLiteral("%1 (UID \"%2\")").arg(tag, NoteValue(uid))
                                                : QStringLiteral("%1 \"%2\"").arg(tag, NoteValue(shownCaption));
    QString note = QStringLiteral("%1: %2 was written inside it and was not read").arg(ElementNoteName(owner), name);
    if (inside == 1)
        note += QStringLiteral(", with the element inside that");
    else if (inside > 1)
        note += QStringLiteral(", with the %1 elements inside that").arg(inside);
    return note + QStringLiteral("; only the project, a year and a month hold elements.");
}

namespace {

// Why a link read from a file between two modules was not made.
QString RefusedLinkNote(TElement *from, TElement *to)
{
    const auto name = [](const TElement *e) { return ElementNoteName(e); };
    return QStringLiteral("%1: the link to %2 was dropped; %3")
        .arg(ElementNoteName(from), ElementNoteName(to), from->LinkRefusal(to, name));
}

} // namespace

// ---------------------------------------------------------------------------
// TVYKElement

TSimpleXmlElem *TVYKElement::SaveToXML(TSimpleXmlElem *parent, const QStringList *pairs)
{
    Q_UNUSED(pairs);
    if (!parent)
        return nullptr;
    TSimpleXmlElem *elem = parent->AddChild(ElementType());
    // Room for every property, the UID and the defaults version an element adds.
    elem->ReserveAttributes(PropertyCount() + 2);
    for (int i = 0; i < PropertyCount(); ++i)
        Property(i)->SaveToXML(elem);
    for (size_t i = 0; i < FTables.size(); ++i) {
        const QString &name = FTables.Name(i);
        const TVYKArray *table = FTables.Table(i);
        if (table->IsDefault() && !table->IsCalcDefault())
            continue;
        TSimpleXmlElem *prop = elem->FindChild(kProp);
        if (!prop)
            prop = elem->AddChild(kProp);
        TSimpleXmlElem *tableElem = prop->AddChild(name);
        tableElem->SetAttribute(QStringLiteral("isCalcDefault"),
                                table->IsCalcDefault() ? QStringLiteral("1") : QStringLiteral("0"));
        for (const auto &row : table->FRows)
            row->SaveToXML(tableElem, nullptr);
    }
    return elem;
}

bool TVYKElement::LoadContentFromXML(TSimpleXmlElem *elem, int version)
{
    if (!elem)
        return false;
    // The UID is the element's only once its content is read.
    const QString uid = elem->Attribute(QStringLiteral("UID"));
    int cursor = 0;
    for (int i = 0; i < elem->AttributeCount(); ++i)
        if (TVYKProperty *p = FindPropertyFrom(elem->AttributeName(i), cursor))
            LoadXMLValue(p, elem->AttributeValue(i), uid);
    LoadPropFromXML(elem->FindChild(kProp), version, uid);
    return true;
}

void TVYKElement::LoadXMLAttribute(QStringView name, QStringView value, QStringView uid, int &cursor)
{
    if (TVYKProperty *p = FindPropertyFrom(name, cursor))
        LoadXMLValue(p, value, uid);
}

void TVYKElement::LoadXMLValue(TVYKProperty *p, QStringView text, QStringView uid)
{
    // A value that is no number takes the default's; the reader is told.
    if (!p->LoadXMLText(text))
        TReadNotes::Add(QStringLiteral("%1, \"%2\": \"%3\" is not a number; the default's value was taken.")
                            .arg(ElementNoteName(this, uid.toString()), p->Name(), NoteValue(text)));
}

void TVYKElement::LoadPropFromXML(TSimpleXmlElem *prop, int version, QStringView uid)
{
    if (!prop)
        return;
    for (int i = 0; i < prop->ChildCount(); ++i) {
        TSimpleXmlElem *child = prop->Child(i);
        if (TVYKProperty *p = FindProperty(child->Name()))
            LoadXMLValue(p, child->Text(), uid);
        else if (TVYKArray *table = FindArray(child->Name()))
            ReadTable(table, child, version);
    }
}

void TVYKElement::ReadTable(TVYKArray *table, TSimpleXmlElem *elem, int version)
{
    if (!BeginTableFromXML(table, elem->IntAttribute(QStringLiteral("isCalcDefault"), 0) != 0))
        return;
    for (int i = 0; i < elem->ChildCount(); ++i) {
        TSimpleXmlElem *child = elem->Child(i);
        std::unique_ptr<TArrayElement> row = NewRowFromXML(table, child->Name());
        if (!row)
            continue;
        row->LoadFromXML(child, version, nullptr);
        AppendRowFromXML(table, std::move(row));
    }
}

bool TVYKElement::BeginTableFromXML(TVYKArray *table, bool calcDefault)
{
    table->Clear();
    table->SetIsDefault(false);
    table->SetIsCalcDefault(calcDefault);
    return table->RowClass() != nullptr;
}

std::unique_ptr<TArrayElement> TVYKElement::NewRowFromXML(TVYKArray *table, QStringView tag)
{
    // Only rows of the table's own class: anything else in a damaged file is
    // skipped rather than adopted. The first row made names the class, so
    // that no sample row is made for every table read.
    const TVYKArray::TKind *kind = table->FKind;
    if (!kind->rowClass)
        return nullptr;
    const QString *rowType = kind->KnownRowType();
    if (rowType && !SameTextIgnoringCase(tag, *rowType))
        return nullptr;
    std::unique_ptr<TArrayElement> row(kind->rowClass(this));
    if (!row)
        return nullptr;
    if (!rowType) {
        kind->NoteRowType(row->ElementType());
        rowType = kind->KnownRowType();
    }
    if (!rowType || !SameTextIgnoringCase(tag, *rowType))
        return nullptr;
    return row;
}

void TVYKElement::AppendRowFromXML(TVYKArray *table, std::unique_ptr<TArrayElement> row)
{
    table->Append(row.release());
}

bool TVYKElement::LoadFromXML(TSimpleXmlElem *elem, int version, TUidMap *map)
{
    Q_UNUSED(map);
    return LoadContentFromXML(elem, version);
}

void TVYKElement::ResolveLinks(TUidMap *map)
{
    for (size_t i = 0; i < FTables.size(); ++i)
        for (const auto &row : FTables.Table(i)->FRows)
            row->ResolveLinks(map);
}

void TVYKElement::AfterLoad(TUidMap *map)
{
    for (size_t i = 0; i < FTables.size(); ++i)
        for (const auto &row : FTables.Table(i)->FRows)
            row->AfterLoad(map);
}

// ---------------------------------------------------------------------------
// XML

void TElement::LinkedUids(const QStringList *pairs, QString &all, QString &kept) const
{
    all.clear();
    kept.clear();
    bool anyKept = false;
    const TLinkView below = Downstream();
    for (qsizetype i = 0; i < below.size(); ++i) {
        const TElement *d = below[i];
        if (i > 0)
            all += QLatin1Char(',');
        all += d->FUID;
        if (pairs && pairs->contains(FUID + QLatin1Char('=') + d->FUID, Qt::CaseInsensitive)) {
            if (anyKept)
                kept += QLatin1Char(',');
            kept += d->FUID;
            anyKept = true;
        }
    }
    // Without pairs every link is kept.
    if (!pairs)
        kept = all;
}

TSimpleXmlElem *TElement::SaveToXML(TSimpleXmlElem *parent, const QStringList *pairs)
{
    if (!parent)
        return nullptr;
    QString all;
    QString kept;
    LinkedUids(pairs, all, kept);
    // Setting the links tells every dependent: they are set only when the
    // text to write differs from the one held.
    const auto holdLinks = [this](const QString &text) {
        if (LinkedToProp()->IsDefault() || LinkedToProp()->AsText() != text)
            LinkedToProp()->SetAsText(text);
    };
    holdLinks(kept);
    TSimpleXmlElem *elem = TVYKElement::SaveToXML(parent, pairs);
    holdLinks(all);
    elem->InsertAttributeFirst(QStringLiteral("UID"), FUID);
    TDefVersion *version = DefaultsVersion();
    elem->SetAttribute(QStringLiteral("defaultversion"), version ? version->Ident : QString());
    for (const auto &c : FChildren)
        c->SaveToXML(elem, nullptr);
    return elem;
}

QString TElement::SaveToXMLText(TSimpleXmlElem *parent, const QStringList *pairs)
{
    if (parent) {
        SaveToXML(parent, pairs);
        return QString();
    }
    if (!ModelHost())
        return QString();
    std::unique_ptr<TSimpleXml> doc = ModelHost()->NewClipboardDocument(ElementType());
    if (!doc)
        return QString();
    SaveToXML(doc->Root(), pairs);
    return doc->SaveToString();
}

bool TElement::LoadFromXML(TSimpleXmlElem *elem, int version, TUidMap *map)
{
    if (!TVYKElement::LoadFromXML(elem, version, map))
        return false;
    elem->SetData(this);
    const QString fileUid = elem->Attribute(QStringLiteral("UID"));
    if (map)
        map->Add(fileUid, this);
    else
        FUID = fileUid;
    AfterValuesRead([elem](QStringView name) {
        for (int i = 0; i < elem->AttributeCount(); ++i)
            if (SameTextIgnoringCase(elem->AttributeName(i), name))
                return true;
        return false;
    });
    return LoadChildren(elem, version, map);
}

void TElement::FinishFromXML(TSimpleXmlElem *rest, int version, const QString &uid,
                             const std::function<bool(QStringView)> &named)
{
    if (rest)
        LoadPropFromXML(rest->FindChild(kProp), version, uid);
    FUID = uid;
    AfterValuesRead(named);
}

bool TElement::LoadChildren(TSimpleXmlElem *elem, int version, TUidMap *map)
{
    bool result = true;
    for (int i = 0; i < elem->ChildCount(); ++i) {
        TSimpleXmlElem *child = elem->Child(i);
        if (SameTextIgnoringCase(child->Name(), kProp))
            continue;
        const TElementClass *cls = TClassRegistry::Global().ElementClassByTag(child->Name());
        if (!cls || !cls->CreateElement)
            continue;
        // Only the project, a year and a month hold elements: one written
        // inside a module (a damaged or forged document) would be a module
        // outside any diagram, and a copy's UID filed again would take the
        // links meant for the module of the month.
        if (!IsContainer()) {
            TReadNotes::Add(NestedElementNote(this, child->Name(), child->Attribute(QStringLiteral("Caption")),
                                              child->Attribute(QStringLiteral("UID")), ElementsInside(*child)));
            continue;
        }
        // Without a map the element takes the UID the file gives it.
        t_uidFromFile = !map;
        TElement *element = nullptr;
        try {
            element = cls->CreateElement(this, dmNone);
        } catch (...) {
            t_uidFromFile = false;
            throw;
        }
        result = element->LoadFromXML(child, version, map);
    }
    return result;
}

void TElement::ResolveLinks(TUidMap *map)
{
    TVYKElement::ResolveLinks(map);
    if (map) {
        // Links are made in their stored order: the first stored link is the
        // one the chain arithmetic follows, before and after a reopen.
        const QString text = LinkedToProp()->AsText();
        for (qsizetype from = 0; from <= text.size();) {
            qsizetype comma = text.indexOf(QLatin1Char(','), from);
            if (comma < 0)
                comma = text.size();
            QStringView uid = QStringView(text).sliced(from, comma - from);
            from = comma + 1;
            while (!uid.isEmpty() && (uid.front() == u' ' || uid.front() == u'\t'))
                uid = uid.sliced(1);
            while (!uid.isEmpty() && (uid.back() == u' ' || uid.back() == u'\t'))
                uid.chop(1);
            if (uid.isEmpty())
                continue;
            TElement *target = map->Find(uid.toString());
            if (!target)
                continue;
            // Only modules link: a link to the project, a year or a month
            // (the module's own month would be its own upstream) is dropped.
            if (IsContainer() || target->IsContainer()) {
                TReadNotes::Add(QStringLiteral("%1: the link to %2 was dropped; only modules are linked.")
                                    .arg(ElementNoteName(this), ElementNoteName(target)));
                continue;
            }
            if (CanLinkTo(target))
                LinkTo(target);
            else if (!Downstream().contains(target)) // a UID listed twice loses nothing
                TReadNotes::Add(RefusedLinkNote(this, target));
            if (target->YPosProp()->AsInteger() == -1 && YPosProp()->AsInteger() != -1)
                target->YPosProp()->SetAsInteger(YPosProp()->AsInteger());
            if (target->XPosProp()->AsInteger() == -1) {
                const int offset = int(std::nearbyint(kModuleImageWidth * 0.5 / 15)) * 15 + kModuleImageWidth;
                target->XPosProp()->SetAsInteger(ClampToInt(qint64(XPosProp()->AsInteger()) + offset));
            }
        }
    }
    QString all;
    QString kept;
    LinkedUids(nullptr, all, kept);
    // Most files hold the links as they are made: nothing to tell then. A
    // single link's text is then held in the characters of the UID it names.
    if (LinkedToProp()->IsDefault() || LinkedToProp()->AsText() != all)
        LinkedToProp()->SetAsText(all);
    else
        LinkedToProp()->HoldSameText(all);
    for (const auto &c : FChildren)
        c->ResolveLinks(map);
}

namespace {

// The links text with each UID that `follow` names (by its key) replaced.
QString FollowRenewedUids(const QString &links, const QHash<QString, QString> &follow)
{
    QStringList uids = links.split(QLatin1Char(','));
    for (QString &uid : uids)
        uid = follow.value(UidKey(TrimBlanks(uid)), uid);
    return uids.join(QLatin1Char(','));
}

} // namespace

void TElement::RenewDuplicateUids(TUidMap &map)
{
    if (!map.HasDuplicates())
        return;
    // The old UID's key -> the new UID of the first child here that held it.
    QHash<QString, QString> follow;
    QSet<QString> heldHere;
    int renewed = 0;
    for (const auto &child : FChildren) {
        const QString key = UidKey(child->FUID);
        if (!key.isEmpty() && map.Find(key) != child.get()) {
            child->FUID = NewGuidText();
            map.Add(child->FUID, child.get());
            ++renewed;
            // A UID held twice among the children themselves: links went
            // to the first of them, and still do.
            if (!heldHere.contains(key))
                follow.insert(key, child->FUID);
        }
        heldHere.insert(key);
    }
    if (!follow.isEmpty())
        for (const auto &child : FChildren)
            if (!child->LinkedToProp()->AsText().isEmpty())
                child->LinkedToProp()->SetAsText(FollowRenewedUids(child->LinkedToProp()->AsText(), follow));
    if (renewed == 1)
        TReadNotes::Add(QStringLiteral("%1: an element had a UID used earlier in the file and was given a new one; "
                                       "its links within it are kept.")
                            .arg(ElementNoteName(this)));
    else if (renewed > 1)
        TReadNotes::Add(QStringLiteral("%1: %2 elements had UIDs used earlier in the file and were given new ones; "
                                       "their links within it are kept.")
                            .arg(ElementNoteName(this))
                            .arg(renewed));
    for (const auto &child : FChildren)
        child->RenewDuplicateUids(map);
}

void TElement::AfterLoad(TUidMap *map)
{
    TVYKElement::AfterLoad(map);
    for (const auto &c : FChildren)
        c->AfterLoad(map);
}
