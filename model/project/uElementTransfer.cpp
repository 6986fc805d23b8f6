/*
 * Turns clipboard text into a parsed document, but only when its root, its clip type and its first
 * child agree. It writes module copies whose links stay inside the copy, and loads copied years,
 * months or modules into new elements. Each load fills one UID map and resolves links and
 * AfterLoad only after every element of the copy is read, so copied identifiers lead to the new
 * elements. Pasted modules are then moved by clamped offsets, either below the month's block or by
 * the grid-based paste offset.
 */
#include "uElementTransfer.h"

#include "SimpleXml.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uHelpers.h"
#include "uModelHost.h"

#include <algorithm>
#include <cmath>

namespace {

const QString ClipboardRoot = QStringLiteral("vykclipboard");

constexpr int GridStep = 15;
constexpr int ModulePictureWidth = 75;

bool Named(const TSimpleXmlElem *elem, const char *name)
{
    return elem && SameTextIgnoringCase(elem->Name(), name);
}

TClipboardKind KindOf(const TSimpleXmlElem *root)
{
    // Case is ignored throughout. The "modules" clip type does not check its first child's tag,
    // while "Year" and "Month" also need the first child to carry that tag.
    if (!Named(root, "vykclipboard") || root->ChildCount() == 0)
        return TClipboardKind::None;
    const QString clipType = root->Attribute(QStringLiteral("cliptype"));
    const TSimpleXmlElem *first = root->Child(0);
    if (SameTextIgnoringCase(clipType, "modules"))
        return TClipboardKind::Modules;
    if (SameTextIgnoringCase(clipType, "Year") && Named(first, "Year"))
        return TClipboardKind::Year;
    if (SameTextIgnoringCase(clipType, "Month") && Named(first, "Month"))
        return TClipboardKind::Month;
    return TClipboardKind::None;
}

// Links and what follows a load: the identifiers are the copy's own, so
// the map turns them into the new elements.
void FinishLoad(TElement *element, TUidMap &map)
{
    element->ResolveLinks(&map);
    element->AfterLoad(&map);
}

} // namespace

TClipboardContent::TClipboardContent() = default;
TClipboardContent::~TClipboardContent() = default;
TClipboardContent::TClipboardContent(TClipboardContent &&) noexcept = default;
TClipboardContent &TClipboardContent::operator=(TClipboardContent &&) noexcept = default;

int TClipboardContent::Version() const
{
    return Document ? Document->Root()->IntAttribute(QStringLiteral("xmlversion"), 1) : 1;
}

TSimpleXmlElem *TClipboardContent::Root() const
{
    return Document ? Document->Root() : nullptr;
}

TClipboardContent ParseClipboardText(const QString &text)
{
    TClipboardContent content;
    // Text that does not start exactly with "<?xml", leading spaces included, is never parsed. A
    // parse that throws a std::exception also gives kind None.
    if (!text.startsWith(QLatin1String("<?xml")))
        return content;
    auto document = std::make_unique<TSimpleXml>();
    try {
        document->LoadFromString(text);
    } catch (const std::exception &) {
        return content;
    }
    content.Kind = KindOf(document->Root());
    // The document is kept only for a known kind, so Document is null exactly when Kind is None.
    if (content.Kind != TClipboardKind::None)
        content.Document = std::move(document);
    return content;
}

bool IsDiagramModuleClass(const TElementClass *c)
{
    return c && c->CreateElement && c->ModuleImageIndex >= 0 &&
           !TKindSet{TKind::Project, TKind::Year, TKind::Month}.Contains(c->Kind);
}

QStringList LinkPairsAmong(const QList<TElement *> &modules)
{
    QStringList pairs;
    // Only links whose start and end are both among the modules are kept, in the direction from
    // upstream to downstream.
    for (const TElement *from : modules)
        for (const TElement *to : from->Downstream())
            if (modules.contains(to))
                pairs << from->UID() + u'=' + to->UID();
    return pairs;
}

QString ModulesClipboardText(const QList<TElement *> &modules, const QStringList &pairs)
{
    if (modules.isEmpty() || !ModelHost())
        return {};
    const std::unique_ptr<TSimpleXml> document = ModelHost()->NewClipboardDocument(QString());
    for (TElement *module : modules)
        module->SaveToXMLText(document->Root(), &pairs);
    return document->SaveToString();
}

TElemYear *LoadYearCopy(TElemProject *project, TSimpleXmlElem *copy, int version, int yearCode)
{
    auto *year = CreateElement<TElemYear>(project, dmForce);
    TUidMap map;
    year->LoadFromXML(copy, version, &map);
    // Links are resolved before the year code changes, so they are made while the copy still has
    // its copied dates.
    FinishLoad(year, map);
    // The year computes with the defaults of its new dates.
    year->SetYearCode(yearCode);
    year->ApplyDefaults(false);
    // The project is sorted last, so the new year takes its place by its new Caption.
    project->SortChildren();
    return year;
}

TElemMonth *LoadMonthCopy(TElemYear *year, TSimpleXmlElem *copy, int version, int number)
{
    auto *month = CreateElement<TElemMonth>(year, dmForce);
    TUidMap map;
    month->LoadFromXML(copy, version, &map);
    FinishLoad(month, map);
    // The number is set after the load, replacing whatever number the copied month had.
    month->CaptionProp()->SetAsText(QString::number(number));
    month->ApplyDefaults(false);
    year->SortChildren();
    return month;
}

QList<TElement *> LoadModuleCopies(TElemMonth *month, TSimpleXmlElem *parent, int version)
{
    QList<TElement *> loaded;
    if (!parent)
        return loaded;
    TUidMap map;
    // Two passes: every module is read into the shared map first, so a link to a module later in
    // the document can still resolve in FinishLoad.
    for (int i = 0; i < parent->ChildCount(); ++i) {
        TSimpleXmlElem *child = parent->Child(i);
        const TElementClass *c = TClassRegistry::Global().ElementClassByTag(child->Name());
        if (!IsDiagramModuleClass(c))
            continue;
        TElement *element = c->CreateElement(month, dmNone);
        element->LoadFromXML(child, version, &map);
        loaded << element;
    }
    for (TElement *element : loaded)
        FinishLoad(element, map);
    return loaded;
}

TSimpleXmlElem *ModulesOfClipboard(const TClipboardContent &content)
{
    TSimpleXmlElem *root = content.Root();
    if (content.Kind == TClipboardKind::Modules)
        return root;
    // KindOf already required Child(0) to be a "Month", so for that kind this normally returns the
    // first child.
    if (content.Kind == TClipboardKind::Month)
        for (int i = 0; i < root->ChildCount(); ++i)
            if (Named(root->Child(i), "Month"))
                return root->Child(i);
    return nullptr;
}

void PlaceBelowTheMonth(TElemMonth *month, const QList<TElement *> &added, int gap)
{
    if (added.isEmpty())
        return;
    int X = 0, Y = 0;
    // Example: an extent of X=10, Y=200, new modules whose smallest corner is (50, 30), and a gap
    // of 15 give a move of dx=-40 and dy=185.
    month->BlockExtent(X, Y);
    int x = added.first()->XPosProp()->AsInteger();
    int y = added.first()->YPosProp()->AsInteger();
    for (const TElement *e : added) {
        x = std::min(x, e->XPosProp()->AsInteger());
        y = std::min(y, e->YPosProp()->AsInteger());
    }
    // Positions come from files: far apart, their distance leaves an int.
    MoveElements(added, qint64(X) - x, qint64(Y) - y + gap);
}

void MoveElements(const QList<TElement *> &elements, qint64 dx, qint64 dy)
{
    // A position at the edge of an int stays there rather than wrapping
    // round to the other side of the diagram.
    for (TElement *e : elements) {
        // The sum is formed in qint64 before clamping, so an int position plus a large offset
        // cannot overflow.
        e->XPosProp()->SetAsInteger(ClampToInt(e->XPosProp()->AsInteger() + dx));
        e->YPosProp()->SetAsInteger(ClampToInt(e->YPosProp()->AsInteger() + dy));
    }
}

int PasteOffset()
{
    // Halves round to even: 2.5 grid steps give 2.
    return GridStep * int(std::nearbyint(ModulePictureWidth * 0.5 / GridStep));
}
