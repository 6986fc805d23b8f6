/*
 * Holds the model's elements: a property holder, tables of row elements, and the module tree with
 * its links, chain arithmetic and XML form. TVYKElement places its properties in its own arena,
 * sized from the most that earlier elements of the same dynamic class needed. Each element keeps a
 * parallel list of name keys to speed up lookups. TVYKArray owns the rows of one named table and
 * rebuilds them from split default texts. TElement adds ownership (each child is held by exactly
 * one owner), links in which every element has at most one upstream and no loops, and answers
 * cached per element that are checked against a global link generation and thread-local scopes.
 * Loading reads the content and children first and makes links afterwards in ResolveLinks, which
 * finds targets through the UID map that LoadFromXML filled.
 */
#include "uElement.h"

#include "SimpleXml.h"
#include "uHelpers.h"
#include "udmMarlo.h"
#include "uvykListProperties.h"

#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <utility>
#include <typeindex>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

// Removing a link (or an element) makes every remembered link answer stale
// at once. Adding one only hangs a tree below another: the answers of the
// tree that moved name their old top, which is how they are found stale.
std::atomic<quint64> g_linkGeneration{1};

// Cached link parents and link memos stamped with any other value are treated as stale and
// recomputed on their next use.
quint64 LinkGeneration()
{
    return g_linkGeneration.load(std::memory_order_relaxed);
}

// Innermost TCountryAnswers scope of this thread. Each scope keeps a pointer to the scope outside
// it, so the scopes of one thread form a stack.
thread_local TElement::TCountryAnswers *t_countryAnswers = nullptr;

// Bumping the counter makes every stamp stale at once, without visiting any element.
void ForgetLinkAnswers()
{
    g_linkGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Tag of the one child element that holds the saved tables, and that can also hold properties
// written as child text.
const QString kProp = QStringLiteral("prop");

// Null until SetEditorFactory is called. While it is null, ShowEditor opens nothing.
TEditorFactory g_editorFactory = nullptr;

// Cells i of a row of default cells; empty when the row is shorter.
QString CellAt(const TAString &cells, int i)
{
    return i >= 0 && i < cells.size() ? cells.at(i) : QString();
}

// Missing reference, detail or magnitude rows come back as an empty row, so every cell of such a
// row reads as an empty string.
TAString RowAt(const TAAString &rows, int i)
{
    return i >= 0 && i < rows.size() ? rows.at(i) : TAString();
}

// Item i of an owning list; nullptr outside the range.
template <class T>
T *ItemAt(const std::vector<std::unique_ptr<T>> &items, int i)
{
    return i >= 0 && size_t(i) < items.size() ? items[size_t(i)].get() : nullptr;
}

// Linear search by address. Returns -1 when the list does not hold the item.
template <class T>
int IndexIn(const std::vector<std::unique_ptr<T>> &items, const T *item)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item)
            return int(i);
    return -1;
}

} // namespace

// One factory serves every element of the process and stays until it is replaced.
void SetEditorFactory(TEditorFactory factory)
{
    g_editorFactory = factory;
}

// ---------------------------------------------------------------------------
// TUidMap

namespace {

// The key a UID is filed under. UIDs are mostly written in capitals already:
// those are taken as they are, without a copy.
QString UidKey(const QString &uid)
{
    // Any non-ASCII character or lowercase ASCII letter forces an uppercase copy. For example
    // "ab-12" becomes "AB-12", while "AB-12" is returned unchanged.
    for (const QChar c : uid)
        if (c.unicode() >= 128 || (c >= u'a' && c <= u'z'))
            return uid.toUpper();
    return uid;
}

} // namespace

void TUidMap::Add(const QString &uid, TElement *element)
{
    // Empty UIDs and null elements are never filed.
    if (uid.isEmpty() || !element)
        return;
    TElement *&slot = m_map[UidKey(uid)];
    // The first element filed under a key keeps it. A later element with the same UID, in any
    // letter case, is dropped.
    if (!slot)
        slot = element;
}

TElement *TUidMap::Find(const QString &uid) const
{
    // Folds case in the same way, so "ab" finds an element added as "AB". An unknown UID gives
    // nullptr.
    return m_map.value(UidKey(uid), nullptr);
}

// ---------------------------------------------------------------------------
// Grid columns

TGridColumn &AddGridColumn(TGridColumns &grid, const QString &caption, TColumnColour colour, int width,
                           TColumnAlignment alignment)
{
    grid.push_back(TGridColumn{caption, colour, width, alignment});
    // Returns the column just added so that the caller can set further fields on it.
    return grid.back();
}

// ---------------------------------------------------------------------------
// TVYKElement

namespace {

template <class S>
int IndexByKey(const std::vector<TVYKProperty *> &properties, const std::vector<quint32> &keys, const S &name)
{
    const quint32 key = PropertyNameKey(name);
    // A key of 0 on either side means "no key", and then the name alone decides. Otherwise the
    // keys must match before the case-insensitive name compare runs. The first match wins. This
    // relies on keys[i] belonging to properties[i].
    for (size_t i = 0; i < properties.size(); ++i)
        if ((key == 0 || keys[i] == 0 || keys[i] == key) && SameTextIgnoringCase(properties[i]->Name(), name))
            return int(i);
    return -1;
}

template <class S>
TVYKProperty *FindByKey(const std::vector<TVYKProperty *> &properties, const std::vector<quint32> &keys, const S &name)
{
    const int i = IndexByKey(properties, keys, name);
    return i >= 0 ? properties[size_t(i)] : nullptr;
}

// What the elements of one class needed for their properties: how many
// they listed and the bytes of their memory.
struct TPropertyShape
{
    // Listed properties of the largest element of the class seen so far.
    size_t count = 0;
    // Arena bytes used by the largest element of the class seen so far.
    size_t bytes = 0;
};

std::mutex &ShapeGuard()
{
    // Allocated once and never freed, so the mutex still exists while other static objects are
    // being destroyed.
    static std::mutex *guard = new std::mutex;
    return *guard;
}

std::unordered_map<std::type_index, TPropertyShape> &Shapes()
{
    // Keyed by the most derived class, and kept for the life of the process in the same way as the
    // mutex.
    static auto *shapes = new std::unordered_map<std::type_index, TPropertyShape>;
    return *shapes;
}

TPropertyShape KnownShape(const std::type_info &type)
{
    // A class never noted gives zero count and zero bytes. The first element of that class then
    // reserves nothing ahead and grows as it goes.
    const std::lock_guard<std::mutex> lock(ShapeGuard());
    const auto known = Shapes().find(std::type_index(type));
    return known == Shapes().end() ? TPropertyShape() : known->second;
}

} // namespace

// ---------------------------------------------------------------------------
// TPropertyArena

struct TPropertyArena::TBlock
{
    // The block opened before this one. Only the newest block, at the head, hands out memory.
    TBlock *next;
    // Usable bytes after the header.
    quint32 size;
    // Bytes handed out so far. Memory is never given back to a block.
    quint32 used;
    // Set by Seal. After that, AllocateBeside refuses to open a further block.
    bool sealed;

    // The payload starts after the header size as rounded by Rounded, so the first allocation has
    // the same alignment that Rounded gives every size.
    std::byte *Data() { return reinterpret_cast<std::byte *>(this) + Rounded(sizeof(TBlock)); }
};

namespace {

// The block made while a class's needs are still unknown.
constexpr size_t kFirstBlockBytes = 1024;

} // namespace

TPropertyArena::~TPropertyArena()
{
    // Only the raw blocks are freed here. Objects placed in them must already have been destroyed,
    // which the TVYKElement destructor does for its properties.
    while (FBlocks) {
        TBlock *next = FBlocks->next;
        ::operator delete(FBlocks);
        FBlocks = next;
    }
}

void TPropertyArena::Reserve(size_t bytes)
{
    bytes = Rounded(bytes);
    // Nothing is done when the newest block already has the room asked for.
    if (bytes == 0 || (FBlocks && FBlocks->size - FBlocks->used >= bytes))
        return;
    // The header stores sizes as quint32, so a larger request throws bad_alloc instead of being
    // cut short.
    if (bytes > std::numeric_limits<quint32>::max())
        throw std::bad_alloc();
    // The new block becomes the head. Space left in the older block is never used again, because
    // allocation only looks at the head.
    auto *block = static_cast<TBlock *>(::operator new(Rounded(sizeof(TBlock)) + bytes));
    *block = TBlock{FBlocks, quint32(bytes), 0, false};
    FBlocks = block;
}

void *TPropertyArena::Allocate(size_t bytes)
{
    bytes = Rounded(bytes);
    // Bump allocation from the newest block. When it lacks room, a small request opens a block of
    // kFirstBlockBytes, and a larger request opens a block of exactly its own rounded size.
    if (!FBlocks || FBlocks->size - FBlocks->used < bytes)
        Reserve(std::max(bytes, kFirstBlockBytes));
    void *at = FBlocks->Data() + FBlocks->used;
    FBlocks->used += bytes;
    return at;
}

void *TPropertyArena::AllocateBeside(size_t bytes)
{
    // Once sealed, memory is handed out only while the current block still has room. The nullptr
    // tells the caller to get memory elsewhere. With no block, or an unsealed one, this works like
    // Allocate.
    if (FBlocks && FBlocks->sealed && FBlocks->size - FBlocks->used < Rounded(bytes))
        return nullptr;
    return Allocate(bytes);
}

void TPropertyArena::Seal()
{
    // Marks only the newest block. A block opened later by Reserve is unsealed again.
    if (FBlocks)
        FBlocks->sealed = true;
}

bool TPropertyArena::Holds(const void *at) const
{
    const auto *byte = static_cast<const std::byte *>(at);
    // Checks only the used part of each block, and walks every block.
    for (TBlock *block = FBlocks; block; block = block->next)
        if (byte >= block->Data() && byte < block->Data() + block->used)
            return true;
    return false;
}

size_t TPropertyArena::Used() const
{
    // Sums the bytes handed out, not the capacity. NoteShape records this sum as the class's need.
    size_t used = 0;
    for (const TBlock *block = FBlocks; block; block = block->next)
        used += block->used;
    return used;
}

// ---------------------------------------------------------------------------
// TVYKElement

TVYKElement::~TVYKElement()
{
    // Properties first, in the order they were made, then the tables with
    // their rows; the arena's memory goes last.
    for (TVYKProperty *p : FProperties)
        p->~TVYKProperty();
    // The properties live in the arena, so only their destructors were run above. The pointers are
    // dropped so that nothing can reach the dead objects.
    FProperties.clear();
    for (TVYKProperty *p : FUnlisted)
        p->~TVYKProperty();
    FUnlisted.clear();
    // The tables are held by unique_ptr and are destroyed by these clears, together with their
    // rows.
    FArrays.clear();
    FUnnamedArrays.clear();
}

void TVYKElement::ConstructElement(TVYKElement *owner)
{
    FOwner = owner;
    // typeid of *this names the most derived class. Lists and arena are sized from what earlier
    // elements of that class needed, so later elements usually fit in one block with no regrowth.
    const TPropertyShape shape = KnownShape(typeid(*this));
    FProperties.reserve(shape.count);
    FNameKeys.reserve(shape.count);
    FArena.Reserve(shape.bytes);
    CreateProperties();
    // Runs only after every class property exists.
    AfterCreate();
}

void TVYKElement::NoteShape()
{
    // Sealed so that later AllocateBeside calls do not open fresh blocks once the class's
    // properties are made.
    FArena.Seal();
    const std::lock_guard<std::mutex> lock(ShapeGuard());
    TPropertyShape &shape = Shapes()[std::type_index(typeid(*this))];
    // Elements of a class may declare more or fewer: size for the most.
    shape.count = std::max(shape.count, FProperties.size());
    shape.bytes = std::max(shape.bytes, FArena.Used());
}

void TVYKElement::ReserveListEntry(bool listed)
{
    // Past the class's known room the lists grow as usual, by doubling.
    std::vector<TVYKProperty *> &list = listed ? FProperties : FUnlisted;
    // Example: an empty list reserves 4, then 8 and 16 as it fills. A list reserved to a known
    // shape grows only once it passes that shape.
    if (list.size() == list.capacity())
        list.reserve(std::max<size_t>(4, 2 * list.size()));
    // The key list follows the listed properties' capacity, so the two parallel vectors always
    // have the same room.
    FNameKeys.reserve(FProperties.capacity());
}

void TVYKElement::ListProperty(TVYKProperty *property) noexcept
{
    // A property with an empty name goes to FUnlisted. It cannot be found by name, is not counted
    // by Property(i), and is not saved.
    if (property->Name().isEmpty())
        FUnlisted.push_back(property);
    else {
        // The key is pushed next to its property, so index i means the same property in both
        // lists.
        FNameKeys.push_back(property->Description().nameKey);
        FProperties.push_back(property);
    }
}

TVYKString *TVYKElement::AddString(const TStringSpec &spec)
{
    // The Add functions are thin typed wrappers over NewProperty.
    return NewProperty<TVYKString>(spec);
}

TVYKBoolean *TVYKElement::AddBoolean(const TBooleanSpec &spec)
{
    return NewProperty<TVYKBoolean>(spec);
}

TVYKfloat *TVYKElement::AddFloat(const TFloatSpec &spec)
{
    return NewProperty<TVYKfloat>(spec);
}

TVYKfloatWithUnit *TVYKElement::AddFloatWithUnit(const TFloatWithUnitSpec &spec)
{
    return NewProperty<TVYKfloatWithUnit>(spec);
}

void TVYKElement::AddArrayObject(const QString &name, std::unique_ptr<TVYKArray> table)
{
    // Unnamed tables are kept alive with the element but are not reached by Array, ArrayName,
    // FindArray, saving, loading or link resolution.
    if (name.isEmpty())
        FUnnamedArrays.push_back(std::move(table));
    else
        FArrays.emplace_back(name, std::move(table));
}

TVYKProperty *TVYKElement::FindProperty(const QString &name) const
{
    // Searches the listed properties only, by key and then by case-insensitive name.
    return FindByKey(FProperties, FNameKeys, name);
}

TVYKProperty *TVYKElement::FindProperty(QLatin1StringView name) const
{
    return FindByKey(FProperties, FNameKeys, name);
}

int TVYKElement::IndexOfProperty(const QString &name) const
{
    return IndexByKey(FProperties, FNameKeys, name);
}

TVYKProperty *TVYKElement::Property(int i) const
{
    return i >= 0 && size_t(i) < FProperties.size() ? FProperties[size_t(i)] : nullptr;
}

TVYKArray *TVYKElement::Array(int i) const
{
    // Indexes the named tables only, in the order they were added.
    return i >= 0 && i < ArrayCount() ? FArrays[size_t(i)].second.get() : nullptr;
}

QString TVYKElement::ArrayName(int i) const
{
    return i >= 0 && i < ArrayCount() ? FArrays[size_t(i)].first : QString();
}

TVYKArray *TVYKElement::FindArray(const QString &name) const
{
    // Linear, case-insensitive search. The first table with the name wins.
    for (const auto &a : FArrays)
        if (SameTextIgnoringCase(a.first, name))
            return a.second.get();
    return nullptr;
}

TVYKArray *TVYKElement::FindArray(QLatin1StringView name) const
{
    for (const auto &a : FArrays)
        if (SameTextIgnoringCase(a.first, name))
            return a.second.get();
    return nullptr;
}

bool TVYKElement::CheckElectricityFactor(const TVYKProperty *factor, QString &message) const
{
    // Reports a problem only when the factor exists, reads zero and has no default. A null factor
    // counts as fine. The message is cleared whenever no problem is found.
    if (factor && factor->AsFloat() == 0 && !factor->HasDefault()) {
        message = QStringLiteral("Please include the electricity emissions factor");
        return true;
    }
    message.clear();
    return false;
}

void TVYKElement::ClearModified()
{
    // The base element keeps no modified flag of its own and hands the change to its owner.
    // Without an owner, the call does nothing.
    if (FOwner)
        FOwner->ClearModified();
}

void TVYKElement::SetModified()
{
    if (FOwner)
        FOwner->SetModified();
}

double TVYKElement::ConversionFactor(TFactorKind kind, double aDefault) const
{
    // The base answer ignores the kind and returns aDefault as given.
    Q_UNUSED(kind);
    return aDefault;
}

IVYKOwnerElement *TVYKElement::OwnerElement()
{
    // Asks up the owner chain until some owner answers. An element with no owner gives nullptr.
    return FOwner ? FOwner->OwnerElement() : nullptr;
}

TSchemeType TVYKElement::SchemeType() const
{
    // Falls back to stUK when no data module exists.
    return dmMarlo() ? dmMarlo()->SchemeType() : stUK;
}

void *TVYKElement::PropertyMemory(const TVYKProperty *property, size_t bytes)
{
    // Only the element's own properties: their parts must not outlive its memory.
    return FArena.Holds(property) ? FArena.AllocateBeside(bytes) : nullptr;
}

void TVYKElement::CopyFrom(const TVYKElement &other)
{
    // Matches properties by name, not by position. Properties the other element lacks keep their
    // values, and tables are not copied here.
    for (const auto &p : other.FProperties)
        if (TVYKProperty *mine = FindProperty(p->Name()))
            mine->Assign(*p);
}

QString TVYKElement::FieldText(const QString &name, bool display)
{
    // The two pseudo-fields are checked before the properties, so a property with either name is
    // never reached through this call. An unknown name gives an empty string.
    if (name.compare(QStringLiteral("ElementType"), Qt::CaseInsensitive) == 0)
        return ElementType();
    if (name.compare(QStringLiteral("ModuleTitle"), Qt::CaseInsensitive) == 0)
        return ModuleTitle();
    if (const TVYKProperty *p = FindProperty(name))
        return p->DisplayText(display);
    return QString();
}

TSimpleXmlElem *TVYKElement::SaveToXML(TSimpleXmlElem *parent, const QStringList *pairs)
{
    Q_UNUSED(pairs);
    // Without a parent, nothing is written.
    if (!parent)
        return nullptr;
    TSimpleXmlElem *elem = parent->AddChild(ElementType());
    // Room for every property, the UID and the defaults version an element adds.
    elem->ReserveAttributes(int(FProperties.size()) + 2);
    for (const auto &p : FProperties)
        p->SaveToXML(elem);
    for (const auto &[name, table] : FArrays) {
        // Tables still at their defaults are skipped, unless they are calculated defaults. A table
        // that is both default and calculated default is written.
        if (!table || (table->IsDefault() && !table->IsCalcDefault()))
            continue;
        // All tables share one "prop" child, which is reused when it already exists.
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
    // Cached default readings may depend on the values about to be read in, so they are dropped
    // first.
    TDefaultsReading::ForgetAll();
    // Attributes are matched to properties by name. An attribute with no property of that name,
    // such as the UID, is ignored here.
    for (int i = 0; i < elem->AttributeCount(); ++i)
        if (TVYKProperty *p = FindProperty(elem->AttributeName(i)))
            p->LoadXMLText(elem->AttributeValue(i));
    TSimpleXmlElem *prop = elem->FindChild(kProp);
    // An element with no "prop" child has no tables or child-text properties, and loading it still
    // succeeds.
    if (!prop)
        return true;
    for (int i = 0; i < prop->ChildCount(); ++i) {
        TSimpleXmlElem *child = prop->Child(i);
        // When a property and a table share a name, the property takes the text.
        if (TVYKProperty *p = FindProperty(child->Name()))
            p->LoadXMLText(child->Text());
        else if (TVYKArray *table = FindArray(child->Name()))
            ReadTable(table, child, version);
    }
    return true;
}

void TVYKElement::ReadTable(TVYKArray *table, TSimpleXmlElem *elem, int version)
{
    // Reading always makes the table a user table, so it keeps the rows read from the file.
    table->Clear();
    table->FIsDefault = false;
    table->FIsCalcDefault = elem->IntAttribute(QStringLiteral("isCalcDefault"), 0) != 0;
    // Without a row factory the table stays empty, non-default and calculated default only as the
    // attribute says.
    if (!table->FRowClass)
        return;
    // Only rows of the table's own class: anything else in a damaged file is
    // skipped rather than adopted. The first row made names the class, so
    // that no sample row is made for every table read.
    const auto ofRowClass = [table](const TSimpleXmlElem *child) {
        return SameTextIgnoringCase(child->Name(), table->FRowType);
    };
    for (int i = 0; i < elem->ChildCount(); ++i) {
        TSimpleXmlElem *child = elem->Child(i);
        // Once the row type is known, children with other tags are skipped without making a row.
        if (!table->FRowType.isEmpty() && !ofRowClass(child))
            continue;
        // A row is made with this element as owner. If the factory gives null, the child is
        // skipped.
        std::unique_ptr<TArrayElement> row(table->FRowClass(this));
        if (!row)
            continue;
        if (table->FRowType.isEmpty())
            table->FRowType = row->ElementType();
        // When the very first child is of another class, its row is dropped, but the type it named
        // now filters every later child.
        if (!ofRowClass(child))
            continue;
        // Rows are loaded without a UID map, so their UIDs are not filed for link resolution.
        row->LoadFromXML(child, version, nullptr);
        table->Append(row.release());
    }
}

bool TVYKElement::LoadFromXML(TSimpleXmlElem *elem, int version, TUidMap *map)
{
    // The base element keeps no UIDs, so the map plays no part here.
    Q_UNUSED(map);
    return LoadContentFromXML(elem, version);
}

void TVYKElement::ResolveLinks(TUidMap *map)
{
    // Only rows of named tables are visited. Unnamed tables are left out.
    for (const auto &a : FArrays)
        for (const auto &row : a.second->FRows)
            row->ResolveLinks(map);
}

void TVYKElement::AfterLoad(TUidMap *map)
{
    // Same walk as ResolveLinks: rows of the named tables, in table and row order.
    for (const auto &a : FArrays)
        for (const auto &row : a.second->FRows)
            row->AfterLoad(map);
}

// ---------------------------------------------------------------------------
// TArrayElement

void TArrayElement::SetupGridColumns(TGridColumns &grid) const
{
    // A base row offers no grid columns.
    grid.clear();
}

TColumnEditorKind TArrayElement::ColumnEditorKind(int column) const
{
    Q_UNUSED(column);
    return TColumnEditorKind::None;
}

TVYKProperty *TArrayElement::ColumnProperty(int column) const
{
    Q_UNUSED(column);
    return nullptr;
}

TCellEditorSpec TArrayElement::CellEditorSpec(int column) const
{
    Q_UNUSED(column);
    return TCellEditorSpec{};
}

bool TArrayElement::ApplyCellEditor(const QVariant &value, int column)
{
    Q_UNUSED(value);
    Q_UNUSED(column);
    // The base row takes no edited value. A false result says nothing changed.
    return false;
}

QString TArrayElement::CellText(int column) const
{
    Q_UNUSED(column);
    return QString();
}

void TArrayElement::LoadDefaultRow(const TAString &columnNames, const TAString &cells, bool force,
                                   const TAString &references, const TAString &details, const TAString &magnitudes)
{
    for (int p = 0; p < PropertyCount(); ++p) {
        TVYKProperty *property = Property(p);
        // Each property looks up its column by exact name. Properties with no column in the
        // default table keep their current values.
        const int i = int(columnNames.indexOf(property->Name()));
        if (i < 0)
            continue;
        bool ok = false;
        // A reference cell is read as an integer after trimming. For example " 7 " gives 7, and a
        // blank or non-numeric cell gives -1.
        int reference = CellAt(references, i).trimmed().toInt(&ok);
        if (!ok)
            reference = -1;
        // Cells past the end of a shorter row read as empty strings.
        property->SetDefaultFromTable(CellAt(cells, i), force, reference, CellAt(details, i), CellAt(magnitudes, i));
    }
}

// ---------------------------------------------------------------------------
// TVYKArray

TVYKArray::TVYKArray(TElement *owner, TRowFactory rowClass, const QString &caption)
    : FOwner(owner), FRowClass(rowClass), FCaption(caption)
{
}

TVYKArray::~TVYKArray() = default;

const TVYKArray::TDefaultTable &TVYKArray::Defaults() const
{
    // With no defaults stored, callers get a shared empty table, so the returned reference is
    // always valid.
    static const TDefaultTable none;
    return FDefaults ? *FDefaults : none;
}

QString TVYKArray::RowType() const
{
    // Computed lazily. A sample row with no owner is made once and its type is cached. If there is
    // no factory, or the factory gives null, the type stays empty and is tried again on every
    // call.
    if (FRowType.isEmpty() && FRowClass) {
        std::unique_ptr<TArrayElement> sample(FRowClass(nullptr));
        if (sample)
            FRowType = sample->ElementType();
    }
    return FRowType;
}

TArrayElement *TVYKArray::Row(int i) const
{
    return ItemAt(FRows, i);
}

int TVYKArray::IndexOf(const TArrayElement *row) const
{
    return IndexIn(FRows, row);
}

// The table takes ownership of the row. Cached default readings are dropped because the set of
// rows changed.
void TVYKArray::Append(TArrayElement *row)
{
    TDefaultsReading::ForgetAll();
    FRows.emplace_back(row);
}

TArrayElement *TVYKArray::NewRow() const
{
    // The row is made with the table's owner but is not appended. The caller owns it.
    return FRowClass ? FRowClass(FOwner) : nullptr;
}

TArrayElement *TVYKArray::AddRow()
{
    TArrayElement *row = NewRow();
    if (row)
        Append(row);
    return row;
}

bool TVYKArray::TakesRowsOf(const TArrayElement &row) const
{
    // False while the row type is unknown, so such a table takes no copied rows.
    const QString rowType = RowType();
    return !rowType.isEmpty() && SameTextIgnoringCase(row.ElementType(), rowType);
}

void TVYKArray::RaiseOtherRowClass() const
{
    throw ETessaly(QStringLiteral("The table \"%1\" holds rows of another class").arg(RowType()));
}

bool TVYKArray::Delete(int i)
{
    // An index outside the rows is refused with false, and nothing changes.
    if (i < 0 || i >= Count())
        return false;
    // New defaults reach rows by position: a row moving up would take the
    // default cells of the row above it, and show another fertiliser or rate
    // than the one the user kept. The default cells it shows become its own.
    TAString columns;
    // Only the column names are needed to know which properties come from the default table.
    SplitTableDefault(DefaultValues(), &columns);
    // Only the rows after the deleted one move up, so only they adopt their defaults. For example,
    // deleting row 0 of three makes rows 1 and 2 adopt their shown default cells before they
    // become rows 0 and 1.
    for (size_t r = size_t(i) + 1; r < FRows.size(); ++r) {
        TArrayElement *row = FRows[r].get();
        for (int p = 0; p < row->PropertyCount(); ++p) {
            TVYKProperty *property = row->Property(p);
            if (property->IsDefault() && columns.contains(property->Name()))
                property->AdoptDefault();
        }
    }
    // Cached readings are forgotten before the row is destroyed by the erase.
    TDefaultsReading::ForgetAll();
    FRows.erase(FRows.begin() + i);
    return true;
}

void TVYKArray::Clear()
{
    TDefaultsReading::ForgetAll();
    FRows.clear();
}

void TVYKArray::LoadDefaultRows(bool force, bool appendMissing)
{
    TAString columns;
    // Columns and cells come from the stored default values. Magnitudes and references use ';'
    // between rows and ',' between cells. Details use '|' and the broken bar U+00A6.
    const TAAString rows = SplitTableDefault(DefaultValues(), &columns);
    const TAAString magnitudes = SplitMatrix(DefaultMagnitudes(), QLatin1Char(';'), QLatin1Char(','));
    const TAAString details = SplitMatrix(DefaultDetails(), QLatin1Char('|'), QChar(0x00A6));
    const TAAString references = SplitMatrix(DefaultReferences(), QLatin1Char(';'), QLatin1Char(','));
    // Existing rows are matched to default rows by position.
    for (int i = 0; i < rows.size(); ++i) {
        TArrayElement *row = Row(i);
        if (!row) {
            // Without appendMissing, default rows past the existing rows are skipped. For example,
            // 5 default rows and 3 table rows fill only the first 3.
            if (!appendMissing)
                continue;
            row = AddRow();
            // If the factory cannot make a row, loading stops there.
            if (!row)
                return;
        }
        row->LoadDefaultRow(columns, rows.at(i), force, RowAt(references, i), RowAt(details, i), RowAt(magnitudes, i));
    }
}

bool TVYKArray::ResetToDefaults()
{
    // Returns true only when the table held user data before. Only then is the owner marked
    // modified.
    const bool wasNotDefault = !FIsDefault;
    FIsDefault = true;
    FIsCalcDefault = false;
    // Rows are rebuilt from nothing, and every default row is written with force.
    Clear();
    LoadDefaultRows(true, true);
    if (wasNotDefault && FOwner)
        FOwner->SetModified();
    NotifyDependents();
    return wasNotDefault;
}

bool TVYKArray::SetDefaults(const QString &values, bool force, const QString &magnitudes, const QString &details,
                            const QString &references)
{
    const bool wasDefault = FIsDefault;
    // A stored table is first made only when some text is non-empty. Once it exists, it is
    // overwritten even with all-empty texts.
    if (FDefaults || !values.isEmpty() || !magnitudes.isEmpty() || !details.isEmpty() || !references.isEmpty()) {
        if (!FDefaults)
            FDefaults = std::make_unique<TDefaultTable>();
        *FDefaults = {values, magnitudes, details, references};
    }
    // A user table that is not forced keeps its rows. LoadDefaultRows then fills only the existing
    // rows, without force, and appends none.
    if (force || FIsDefault)
        Clear();
    LoadDefaultRows(force, force || FIsDefault);
    if (force) {
        FIsDefault = true;
        FIsCalcDefault = false;
    }
    NotifyDependents();
    // Reports whether the table was a user table before the call.
    return !wasDefault;
}

void TVYKArray::AddDependent(TVYKProperty *property)
{
    // Null or duplicate dependents are ignored.
    if (!property || FDependents.contains(property))
        return;
    // Only properties owned by the table's own element are kept. Others are silently ignored.
    if (property->Owner() != static_cast<IVYKPropertyOwner *>(FOwner))
        return;
    FDependents.append(property);
}

void TVYKArray::NotifyDependents()
{
    // Cached readings are dropped first, so each RefreshDefault reads the new defaults.
    TDefaultsReading::ForgetAll();
    for (TVYKProperty *p : FDependents)
        p->RefreshDefault();
}

bool TVYKArray::HasActualData() const
{
    // A table with no related properties never reports actual data.
    if (FRelated.isEmpty())
        return false;
    if (!FIsDefault)
        return true;
    // For a default table, actual data exists when any related property holds a non-default value.
    for (const auto &r : FRelated)
        if (r.second && !r.second->IsDefault())
            return true;
    return false;
}

bool TVYKArray::IsIncomplete() const
{
    if (FRelated.isEmpty())
        return false;
    // A user table holds actual data itself; only a default table can be
    // missing data that a related item asks for.
    if (!FIsDefault)
        return false;
    // The hook, when set, decides in place of the related-property check below.
    if (OnIsIncomplete)
        return OnIsIncomplete(this);
    return HasActualData();
}

QString TVYKArray::IncompleteMessage() const
{
    if (FRelated.isEmpty())
        return QString();
    QStringList captions;
    for (const auto &r : FRelated)
        captions.append(r.first);
    // Example: related captions "A" and "B" give: please also provide actual data for "A, B".
    return QStringLiteral("please also provide actual data for \"") + captions.join(QStringLiteral(", ")) +
           QLatin1Char('"');
}

QString TVYKArray::CellText(int row, const QString &fieldName, bool display) const
{
    TArrayElement *r = Row(row);
    return r ? r->FieldText(fieldName, display) : QString();
}

IVYKPropertyOwner *TVYKArray::TableOwner() const
{
    return FOwner;
}

void TVYKArray::AddRelatedProperty(const QString &caption, TVYKProperty *property)
{
    // A property already related is not added twice, and its first caption stays.
    for (const auto &r : FRelated)
        if (r.second == property)
            return;
    FRelated.append({caption, property});
}

// ---------------------------------------------------------------------------
// TElement: life

namespace {
// Set just before a load makes an element whose UID the file gives; the
// element takes it at once, so that nothing it makes in turn sees it.
thread_local bool t_uidFromFile = false;
} // namespace

void TElement::ConstructElement(TElement *owner, TDefaultsMode defaultsMode)
{
    // A UID made here would only be replaced by the file's.
    const bool uidFromFile = std::exchange(t_uidFromFile, false);
    // The base makes the class's properties first. The five shared ones below are added after
    // them.
    TVYKElement::ConstructElement(owner);
    FCaptionProp = AddString({.name = u"Caption"_s, .caption = u"Caption"_s});
    FDescriptionProp = AddString({.name = u"Description"_s, .caption = u"Description"_s});
    FXPosProp = AddInteger({.name = u"xPos"_s, .caption = u"X position"_s, .defaultValue = -1});
    FYPosProp = AddInteger({.name = u"yPos"_s, .caption = u"Y position"_s, .defaultValue = -1});
    FLinkedToProp = AddString({.name = u"linkedto"_s});
    // Noted after the shared properties, so the class's recorded shape covers them too. The arena
    // is sealed from here on.
    NoteShape();
    // The five shared properties are left out of the non-default data list.
    for (TVYKProperty *p : {static_cast<TVYKProperty *>(FCaptionProp), static_cast<TVYKProperty *>(FDescriptionProp),
                            static_cast<TVYKProperty *>(FXPosProp), static_cast<TVYKProperty *>(FYPosProp),
                            static_cast<TVYKProperty *>(FLinkedToProp)})
        p->SetReportable(false);

    // Cleared before AddChild, which itself sets the owner and files this element among the
    // owner's children.
    FOwner = nullptr;
    FModified = false;
    if (owner) {
        owner->AddChild(this);
        owner->FModified = true;
    }
    // An element loaded with the file's UID gets none here. LoadFromXML sets the UID.
    if (!uidFromFile)
        FUID = NewGuidText();
    AfterInit();
    // dmForce overwrites with defaults and dmKeepUser fills without overwriting. Any other mode,
    // such as the dmNone used for loading, applies no defaults here.
    if (defaultsMode == dmForce)
        ApplyDefaults(true);
    else if (defaultsMode == dmKeepUser)
        ApplyDefaults(false);
    AfterConstruct();
}

TElement::~TElement()
{
    // Children first: each one unlinks and detaches itself.
    while (!FChildren.empty()) {
        // The child is taken out of the list and its owner is cleared first. Its own destructor
        // then finds no owner and does not search this list while it is being emptied.
        std::unique_ptr<TElement> child = std::move(FChildren.back());
        FChildren.pop_back();
        child->FOwner = nullptr;
        child.reset();
    }
    // Each linked element drops its reference to this one, so no dangling pointer stays in a link
    // list.
    for (TElement *up : FUpstream)
        up->FDownstream.removeAll(this);
    for (TElement *down : FDownstream)
        down->FUpstream.removeAll(this);
    // The link generation is bumped only when links existed.
    if (!FUpstream.isEmpty() || !FDownstream.isEmpty())
        ForgetLinkAnswers();
    TCountryAnswers::ForgetAll(); // its address may come back as another element
    TDefaultsReading::ForgetAll();
    FUpstream.clear();
    FDownstream.clear();
    // The pointer is cleared before the form is deleted, so FEditorForm is already null while the
    // form is destroyed.
    IElementEditor *form = FEditorForm;
    FEditorForm = nullptr;
    delete form;
    if (FBlock) {
        FBlock->ElementDestroyed(this);
        FBlock = nullptr;
    }
    // Detaches without freeing, since this element is already being destroyed.
    if (Owner())
        Owner()->RemoveChild(this, false);
}

void TElement::RemoveChild(TElement *child, bool free)
{
    for (auto it = FChildren.begin(); it != FChildren.end(); ++it) {
        if (it->get() != child)
            continue;
        // Released before the erase, so erasing the entry does not delete the child. With free
        // false, the caller owns it afterwards.
        TElement *taken = it->release();
        FChildren.erase(it);
        taken->FOwner = nullptr;
        TDefaultsReading::ForgetAll(); // its month, and so its defaults, changed
        if (free)
            delete taken;
        return;
    }
}

void TElement::AddChild(TElement *element)
{
    // Null, or already a child here: nothing to do.
    if (!element || element->Owner() == this)
        return;
    // An element cannot own one of its own owners.
    for (const TElement *e = this; e; e = e->Owner())
        if (e == element)
            return;
    // Moved from its old owner without being deleted.
    if (element->Owner())
        element->Owner()->RemoveChild(element, false);
    element->FOwner = this;
    // This element takes ownership of the added child.
    FChildren.emplace_back(element);
    TDefaultsReading::ForgetAll();
}

std::unique_ptr<TElement> TElement::Detach()
{
    // An element with no owner is not wrapped again, because its caller must already own it.
    if (!Owner())
        return nullptr; // already the caller's
    Owner()->RemoveChild(this, false);
    return std::unique_ptr<TElement>(this);
}

TElement *TElement::ChildElement(int i) const
{
    return ItemAt(FChildren, i);
}

int TElement::IndexOfChild(const TElement *element) const
{
    return IndexIn(FChildren, element);
}

TElement *TElement::Root()
{
    TElement *e = this;
    while (e->Owner())
        e = e->Owner();
    return e;
}

TVYKArray *TElement::AddArray(const QString &name, const QString &caption, TRowFactory rowClass)
{
    // The table's owner is this element. The returned pointer stays owned by the element.
    auto table = std::make_unique<TVYKArray>(this, rowClass, caption);
    TVYKArray *result = table.get();
    AddArrayObject(name, std::move(table));
    return result;
}

void TElement::SortChildren()
{
    // Positions are sorted rather than the children, because CompareChildren takes indexes into
    // FChildren, which must stay in place during the sort. stable_sort keeps equal children in
    // their order, so the base comparison, which always answers 0, leaves the order unchanged.
    if (FChildren.size() < 2)
        return;
    // Sort positions by CompareChildren, then put the children in that order.
    std::vector<int> order(FChildren.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return CompareChildren(a, b) < 0; });
    std::vector<std::unique_ptr<TElement>> sorted;
    sorted.reserve(FChildren.size());
    for (int i : order)
        sorted.push_back(std::move(FChildren[size_t(i)]));
    FChildren = std::move(sorted);
    TDefaultsReading::ForgetAll();
}

int TElement::CompareChildren(int i, int j) const
{
    Q_UNUSED(i);
    Q_UNUSED(j);
    return 0;
}

void TElement::CollectUids(TUidMap &map)
{
    // Depth first, owner before children. A UID seen twice stays with the first element filed.
    map.Add(FUID, this);
    for (const auto &c : FChildren)
        c->CollectUids(map);
}

bool TElement::IsModifiedDeep() const
{
    // True when this element or any element below it in the ownership tree is marked modified.
    if (FModified)
        return true;
    for (const auto &c : FChildren)
        if (c->IsModifiedDeep())
            return true;
    return false;
}

void TElement::SetModified()
{
    FModified = true;
}

void TElement::ClearModified()
{
    // Clearing goes down the whole tree, while SetModified marks only this element.
    FModified = false;
    for (const auto &c : FChildren)
        c->ClearModified();
}

// ---------------------------------------------------------------------------
// Links and searches

bool TElement::CanLinkTo(TElement *target)
{
    // Refuses null, self, an existing link, and a target that already has an upstream element. A
    // target that already reaches this element would close a loop.
    if (!target || target == this || FDownstream.contains(target))
        return false;
    if (!target->FUpstream.isEmpty())
        return false;
    return !target->Reaches(this);
}

bool TElement::CanLinkToKinds(TElement *target, TKindSet kinds)
{
    // Calls the base CanLinkTo explicitly, not an override, and then checks the kind.
    return TElement::CanLinkTo(target) && kinds.Contains(target->Kind());
}

bool TElement::LinkTo(TElement *target)
{
    // Checked here as well as in CanLinkTo, which classes override: every
    // walk relies on one element upstream at most and on no loop.
    if (!target || target == this || FDownstream.contains(target) || !target->FUpstream.isEmpty() ||
        target->Reaches(this) || !CanLinkTo(target))
        return false;
    // The first downstream link is the one that ModulesBelow and the chain arithmetic follow.
    FDownstream.append(target);
    target->FUpstream.append(this);
    // The new parent is stamped with the current generation, so LinkTop trusts it without a
    // generation bump.
    target->FLinkParent = this;
    target->FLinkParentGeneration = LinkGeneration();
    TCountryAnswers::ForgetAll();
    TDefaultsReading::ForgetAll();
    return true;
}

void TElement::UnlinkFrom(TElement *target)
{
    if (!target)
        return;
    // The generation is bumped even if no link existed.
    FDownstream.removeAll(target);
    target->FUpstream.removeAll(this);
    ForgetLinkAnswers();
    TCountryAnswers::ForgetAll();
    TDefaultsReading::ForgetAll();
}

TElement *TElement::LinkTop() const
{
    const quint64 generation = LinkGeneration();
    auto parentOf = [generation](const TElement *e) {
        // A stale cached parent is replaced by the real first upstream element and stamped.
        if (e->FLinkParentGeneration != generation) {
            e->FLinkParent = e->FirstUpstream();
            e->FLinkParentGeneration = generation;
        }
        return e->FLinkParent;
    };
    const TElement *top = this;
    while (TElement *parent = parentOf(top))
        top = parent;
    // Every element passed on the way points at the top from now on.
    for (const TElement *e = this; e != top;) {
        const TElement *next = e->FLinkParent;
        e->FLinkParent = const_cast<TElement *>(top);
        e = next;
    }
    return const_cast<TElement *>(top);
}

const TElement::TLinkMemo &TElement::LinkMemo()
{
    const quint64 generation = LinkGeneration();
    const TElement *top = LinkTop();
    auto current = [generation, top](const TElement *e) {
        return e->FLinkMemo && e->FLinkMemo->Generation == generation && e->FLinkMemo->Top == top;
    };
    // Up to the first element whose answers still hold, then down again.
    std::vector<TElement *> stale;
    // Walks up while memos are missing or stale. The first current memo, or the top, ends the
    // walk.
    for (TElement *e = this; e && !current(e); e = e->FirstUpstream())
        stale.push_back(e);
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
        TElement *e = *it;
        const TElement *up = e->FirstUpstream();
        // The upstream memo is current here: either it ended the walk, or it was rebuilt just
        // before in this loop. For example, with A above B above C, asking C rebuilds A, then B
        // from A's memo, then C from B's.
        TLinkMemo memo = up ? *up->FLinkMemo : TLinkMemo();
        memo.Generation = generation;
        memo.Top = top;
        const int kind = int(e->Kind());
        // A memo counts the kinds of this element and of every element above it. Kinds outside the
        // count array are not counted.
        if (kind >= 0 && kind < int(memo.KindCounts.size()))
            ++memo.KindCounts[size_t(kind)];
        // The lowest fuel chain on the way down overwrites higher ones, so the memo names the
        // nearest one at or above.
        if (ksFuelChains.Contains(e->Kind()))
            memo.FuelChain = e;
        if (e->OwnFuelTypeProducedProperty())
            memo.FuelTypeSource = e;
        if (!e->FLinkMemo)
            e->FLinkMemo = std::make_unique<TLinkMemo>();
        *e->FLinkMemo = memo;
    }
    return *FLinkMemo;
}

int TElement::KindCount(const TLinkMemo &memo, TKindSet kinds)
{
    // Sums the memo's counts over the kinds in the set.
    int count = 0;
    for (size_t k = 0; k < memo.KindCounts.size(); ++k)
        if (kinds.Contains(TKind(k)))
            count += memo.KindCounts[k];
    return count;
}

bool TElement::Reaches(const TElement *target) const
{
    if (!target)
        return false;
    // With one element upstream at most, the way down from here to the
    // target is the way up from the target.
    if (FUpstream.isEmpty())
        return target->LinkTop() == this;
    // Different tops mean no path, which saves the walk.
    if (target->LinkTop() != LinkTop())
        return false;
    for (const TElement *e = target; e; e = e->FirstUpstream())
        if (e == this)
            return true;
    return false;
}

TElement *TElement::FindUpstream(TKindSet kinds, bool includeSelf)
{
    TElement *start = includeSelf ? this : FirstUpstream();
    if (!start)
        return nullptr;
    const TLinkMemo &memo = start->LinkMemo();
    // For exactly the fuel-chain set, the memo already names the nearest one.
    if (kinds == ksFuelChains)
        return memo.FuelChain;
    // A zero count in the memo, taken from start upward, proves no match, so the walk is skipped.
    if (KindCount(memo, kinds) == 0)
        return nullptr;
    for (TElement *e = start; e; e = e->FirstUpstream())
        if (kinds.Contains(e->Kind()))
            return e;
    return nullptr;
}

TElement *TElement::FuelChain()
{
    // Starts above this element, so a fuel chain never finds itself.
    return FindUpstream(ksFuelChains, false);
}

TElement *TElement::FindKind(TKind kind, bool downstream, bool includeSelf, bool upstream)
{
    // Depth first, elements below before those above, each looked at once.
    QSet<const TElement *> visited;
    // The start is marked visited even when it is not itself a candidate. Reaching it again
    // through a link therefore never matches it.
    std::vector<std::pair<TElement *, bool>> pending{{this, includeSelf}};
    while (!pending.empty()) {
        const auto [e, self] = pending.back();
        pending.pop_back();
        if (visited.contains(e))
            continue;
        visited.insert(e);
        if (self && e->Kind() == kind)
            return e;
        // Links are pushed in reverse, so the first link is popped and searched first. Downstream
        // is pushed last, so elements below are searched before those above.
        if (upstream)
            for (auto it = e->FUpstream.crbegin(); it != e->FUpstream.crend(); ++it)
                pending.emplace_back(*it, true);
        if (downstream)
            for (auto it = e->FDownstream.crbegin(); it != e->FDownstream.crend(); ++it)
                pending.emplace_back(*it, true);
    }
    return nullptr;
}

template <class IsNew>
void TElement::WalkDownstream(QList<TElement *> &list, IsNew isNew)
{
    // Pushed in reverse, so the first links are visited first, depth first. The start element
    // itself is never added to the list.
    QVarLengthArray<TElement *, 32> pending(FDownstream.crbegin(), FDownstream.crend());
    while (!pending.isEmpty()) {
        TElement *e = pending.last();
        pending.removeLast();
        if (!isNew(e))
            continue;
        list.append(e);
        for (auto it = e->FDownstream.crbegin(); it != e->FDownstream.crend(); ++it)
            pending.append(*it);
    }
}

void TElement::CollectDownstream(QList<TElement *> &list, bool clear)
{
    if (clear)
        list.clear();
    // A chain has a handful of modules: the list itself tells what was seen
    // until it grows long, then a set does, so any graph is walked linearly.
    constexpr qsizetype kListLimit = 32;
    QSet<const TElement *> seen;
    bool bySet = false;
    WalkDownstream(list, [&](const TElement *e) {
        // The switch happens once, and the set is seeded from the whole list, including entries
        // that were there before the call when clear is false.
        if (!bySet && list.size() > kListLimit) {
            seen = QSet<const TElement *>(list.cbegin(), list.cend());
            bySet = true;
        }
        if (!bySet)
            return !list.contains(e);
        if (seen.contains(e))
            return false;
        seen.insert(e);
        return true;
    });
}

void TElement::CollectDownstream(QList<TElement *> &list, QSet<const TElement *> &seen)
{
    // The caller's set carries over between calls. Entries already in the list but missing from
    // the set are not checked.
    WalkDownstream(list, [&seen](const TElement *e) {
        if (seen.contains(e))
            return false;
        seen.insert(e);
        return true;
    });
}

void TElement::CollectChain(QList<TElement *> &list, bool clear)
{
    if (clear)
        list.clear();
    // The head is the nearest fuel chain at or above this element. Without one, this element is
    // the head.
    TElement *head = FindUpstream(ksFuelChains, true);
    if (!head)
        head = this;
    if (!list.contains(head))
        list.append(head);
    head->CollectDownstream(list, false);
}

TElement::TCountryAnswers::TCountryAnswers() : m_outer(t_countryAnswers)
{
    // The scope is pushed on construction and popped in the destructor, so scopes must end in the
    // reverse order of their start.
    t_countryAnswers = this;
}

TElement::TCountryAnswers::~TCountryAnswers()
{
    t_countryAnswers = m_outer;
}

void TElement::TCountryAnswers::ForgetAll()
{
    // Clears every scope of the calling thread only. Caches of other threads are left as they are.
    for (TCountryAnswers *a = t_countryAnswers; a; a = a->m_outer)
        a->m_answers.clear();
}

QString TElement::CountryGuid()
{
    QHash<const TElement *, QString> *known = t_countryAnswers ? &t_countryAnswers->m_answers : nullptr;
    std::vector<TElement *> asking;
    QString guid;
    // Walks up until an element with a cached answer, or one that knows its own country.
    for (TElement *e = this; e; e = e->FirstUpstream()) {
        if (known && known->contains(e)) {
            guid = known->value(e);
            break;
        }
        QString own;
        if (e->OwnCountryGuid(own)) {
            guid = own;
            if (known)
                known->insert(e, guid);
            break;
        }
        asking.push_back(e);
    }
    // The elements passed are answered from the top down, each from the answer above it. For
    // example, with A knowing "X" above B above C, asking C gives B = CountryFromUpstream("X"),
    // then C from B's answer. With no source anywhere, the topmost gets an empty string. Without a
    // scope, nothing is cached.
    for (auto it = asking.rbegin(); it != asking.rend(); ++it) {
        guid = (*it)->CountryFromUpstream(guid);
        if (known)
            known->insert(*it, guid);
    }
    return guid;
}

bool TElement::OwnCountryGuid(QString &guid)
{
    // A base element knows no country of its own.
    Q_UNUSED(guid);
    return false;
}

TVYKList *TElement::FuelTypeProducedProperty()
{
    // Taken from the nearest element at or above this one that owns such a property.
    TElement *source = LinkMemo().FuelTypeSource;
    return source ? source->OwnFuelTypeProducedProperty() : nullptr;
}

// ---------------------------------------------------------------------------
// Chain arithmetic

TExtended TElement::MulPresent(TExtended a, TExtended b)
{
    // A zero counts as absent rather than as a factor. For example (2,0) gives 2, (0,3) gives 3,
    // (2,3) gives 6 and (0,0) gives 0.
    if (b == 0)
        return a;
    if (a == 0)
        return b;
    return a * b;
}

// Each module below along the first links, nearest first.
QVarLengthArray<TElement *, 16> TElement::ModulesBelow() const
{
    QVarLengthArray<TElement *, 16> below;
    // Only the first downstream link is followed. Other branches are ignored.
    for (TElement *e = FirstDownstream(); e; e = e->FirstDownstream())
        below.push_back(e);
    return below;
}

// The factors of the modules below, multiplied from the last one up.
TExtended TElement::DownstreamProduct(TExtended (TElement::*factor)())
{
    const auto below = ModulesBelow();
    // Starting at 1, zero factors are skipped. For example, below factors 0.5, 0 and 2 give 1*2=2,
    // then 0 is skipped, then 2*0.5=1.
    TExtended product = 1.0L;
    for (auto it = below.rbegin(); it != below.rend(); ++it)
        product = MulPresent(product, ((*it)->*factor)());
    return product;
}

TExtended TElement::DownstreamAllocation()
{
    return DownstreamProduct(&TElement::AllocationFactor);
}

TExtended TElement::DownstreamInputShare()
{
    return DownstreamProduct(&TElement::InputShare);
}

TExtended TElement::DownstreamYield()
{
    return DownstreamProduct(&TElement::Yield);
}

TExtended TElement::RoundForMethodology(TExtended value)
{
    TDefVersion *version = DefaultsVersion();
    // From methodology 2 on, values stay unrounded. Without a version, they are rounded.
    if (version && version->Methodology() >= 2)
        return value;
    // The default rounding mode rounds ties to the even neighbour.
    return std::nearbyint(value);
}

TExtended TElement::Contribution()
{
    // One reading scope for the whole calculation.
    const TDefaultsReading reading;
    // The module's total scaled by the factors of the modules below, then rounded by this
    // element's methodology.
    return RoundForMethodology(ModuleTotal() * DownstreamAllocation() * DownstreamInputShare() / DownstreamYield());
}

// One pass from the last module up: each module's contribution takes the
// factors of the modules below it, gathered on the way.
TExtended TElement::ChainTotal()
{
    const TDefaultsReading reading;
    const auto below = ModulesBelow();
    // This element's own module total is never part of the result, only the modules below.
    if (below.empty())
        return RoundForMethodology(0.0L);
    TExtended allocation = 1.0L;
    TExtended inputShare = 1.0L;
    TExtended yield = 1.0L;
    TExtended total = below.back()->RoundForMethodology(0.0L);
    // Example: with B above C below this element, C's total 10, B's total 20 and C's allocation
    // 0.5, the first pass gives total 10, and the second adds B's 20*0.5=10 for 20. Each partial
    // total is rounded by the module above it.
    for (qsizetype i = below.size(); i-- > 0;) {
        TElement *next = below[i];
        const TExtended contribution = next->RoundForMethodology(next->ModuleTotal() * allocation * inputShare / yield);
        TElement *above = i > 0 ? below[i - 1] : this;
        total = above->RoundForMethodology(contribution + total);
        allocation = MulPresent(allocation, next->AllocationFactor());
        inputShare = MulPresent(inputShare, next->InputShare());
        yield = MulPresent(yield, next->Yield());
    }
    return total;
}

TExtended TElement::ContributionShare()
{
    const TDefaultsReading reading;
    // The chain is looked up including this element, so a fuel chain uses its own total.
    TElement *chain = FindUpstream(ksFuelChains, true);
    if (!chain)
        return 0.0L;
    const TExtended total = chain->ChainTotal();
    // A zero or negative chain total gives a share of 0.
    return total > 0 ? Contribution() / total : 0.0L;
}

// From the top of the chain down to this module.
TExtended TElement::CumulativeTotal()
{
    const TDefaultsReading reading;
    std::vector<TElement *> path;
    // Only first upstream links are followed, up to the top.
    for (TElement *e = this; e; e = e->FirstUpstream())
        path.push_back(e);
    TExtended total = 0.0L;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        TElement *e = *it;
        TExtended upstream = 0.0L;
        if (it != path.rbegin()) {
            // Below the top, the running total is divided through SafeDivide by this module's
            // yield and then scaled by its combined factor. A zero quotient stays zero.
            upstream = SafeDivide(total, e->Yield(), total, 1e-12L);
            if (upstream != 0)
                upstream = MulPresent(upstream, e->CombinedFactor());
        }
        total = e->RoundForMethodology(e->ModuleTotal() + upstream);
    }
    return total;
}

TExtended TElement::CombinedFactor()
{
    // Starting at 1, zero factors drop out. For example, allocation 0 and share 0.8 give 0.8, and
    // both 0 give 1.
    return MulPresent(MulPresent(1.0L, AllocationFactor()), InputShare());
}

// ---------------------------------------------------------------------------
// Editor and diagram block

void TElement::ShowEditor()
{
    // An open form is brought forward instead of opening a second one.
    if (FEditorForm) {
        FEditorForm->BringToFront();
        return;
    }
    if (!g_editorFactory)
        return;
    // The form pointer is kept until EditorClosed or the destructor clears it.
    FEditorForm = g_editorFactory(EditorFormClass(), this);
    if (FEditorForm)
        FEditorForm->ShowModal();
}

void TElement::EditorClosed()
{
    // The pointer is dropped without deleting the form.
    FEditorForm = nullptr;
}

void TElement::RefreshEditor()
{
    if (FEditorForm)
        FEditorForm->ReloadControls();
}

void TElement::RefreshEditorCaption()
{
    if (FEditorForm)
        FEditorForm->RefreshCaption();
}

bool TElement::WarnIfAllDefault()
{
    // Only elements that have this property, set non-zero, warn.
    const TVYKProperty *p = FindProperty(QStringLiteral("WarnIfAllDefault"));
    return p && p->AsInteger() != 0 && AllDefault();
}

int TElement::ModuleImageIndex() const
{
    return TdmMarlo::ModuleImageIndex(Kind());
}

int TElement::TreeImageIndex() const
{
    return TdmMarlo::TreeImageIndex(Kind());
}

bool TElement::UpdateBlockIcon(IDiagramBlock *block, bool useCurrent)
{
    const bool warning = ShowsWarning();
    // With useCurrent and no block given, the current block is refreshed.
    if (useCurrent && !block)
        block = FBlock;
    // Returns false when block and warning are both unchanged. A null block without useCurrent
    // detaches the current one.
    if (block == FBlock && warning == FBlockWarning)
        return false;
    FBlock = block;
    FBlockWarning = warning;
    if (block) {
        try {
            block->SetPicture(ModuleImageIndex(), warning);
        } catch (...) {
            // A picture that cannot be set leaves the old one; the model is unaffected.
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Texts

QString TElement::CaptionText() const
{
    // Empty before the caption property exists.
    return FCaptionProp ? FCaptionProp->AsText() : QString();
}

QString TElement::Path() const
{
    const QString caption = FCaptionProp ? FCaptionProp->AsText() : QString();
    // Captions joined by backslashes from the root down.
    return Owner() ? Owner()->Path() + QLatin1Char('\\') + caption : caption;
}

QString TElement::HintHeader() const
{
    return QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + FCaptionProp->AsText() +
           QStringLiteral("<br><br>") + QStringLiteral("<i>") + FDescriptionProp->AsText() + QStringLiteral("</i><br>");
}

QString TElement::ResultsHint()
{
    // Shown as the fallback text by FormatSignificant. The share is printed as a whole percentage.
    const QString none = QStringLiteral("---");
    return QStringLiteral("Total for this module: <b>") + FormatSignificant(3, none, ModuleTotal()) +
           QStringLiteral("</b> kg(CO2e)/t(crop) <br>") +
           QStringLiteral("Contribution of this module to fuel chain: <b>") +
           FormatSignificant(3, none, Contribution()) + QStringLiteral("</b> kg(CO2e)/t(biofuel) <br>") +
           QStringLiteral("Percentage contribution to chain: <b>") + RoundedFloatToStr(ContributionShare() * 100, 0) +
           QStringLiteral("</b> % <br>") + QStringLiteral("Total emissions up to this module: <b>") +
           FormatSignificant(3, none, CumulativeTotal()) + QStringLiteral("</b> kg(CO2e)/t(output) <br>");
}

QString TElement::FieldText(const QString &name, bool display)
{
    // Matched as spelled here, with case ignored.
    if (name.compare(QStringLiteral("metodology"), Qt::CaseInsensitive) == 0) {
        TDefVersion *version = DefaultsVersion();
        // Without a defaults version, methodology 0 is shown.
        return QString::number(version ? version->Methodology() : 0);
    }
    if (name.compare(QStringLiteral("TotalModule"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), ModuleTotal());
    if (name.compare(QStringLiteral("TotalContribution"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), Contribution());
    if (name.compare(QStringLiteral("CompanyType"), Qt::CaseInsensitive) == 0) {
        // "None" is 255 and shows as 127.
        const TCompanyType companyType = dmMarlo() ? dmMarlo()->CompanyType() : ctRenewableSupplier;
        // The mask keeps the low 7 bits.
        return QString::number(companyType & 0x7F);
    }
    return TVYKElement::FieldText(name, display);
}

QString TElement::MapCellText(const QString &listName, const QString &itemText, const QString &columnName)
{
    // Empty when there is no version, no map of that ident, or no matching item.
    TDefVersion *version = DefaultsVersion();
    if (!version)
        return QString();
    TDefMap *map = version->Maps->MapByIdent(listName);
    const int index = map ? map->IndexOfItemText(itemText) : -1;
    return index >= 0 ? map->ItemColumnText(index, columnName) : QString();
}

void TElement::ListNonDefaultData(TNonDefaultData &rows, int yearCode, const QString &batch, int moduleOrder,
                                  int periodType, int periodNumber)
{
    TNonDefaultDataRow base;
    base.YearCode = yearCode;
    base.Batch = batch;
    base.ModuleOrder = moduleOrder;
    base.PeriodType = periodType;
    base.PeriodNumber = periodNumber;
    base.ModuleTitle = ModuleTitle();
    base.ModuleCaption = CaptionText();
    base.ModuleDescription = FDescriptionProp->AsText();

    // The row is taken by value, so each property gets its own copy of the shared fields.
    auto addProperty = [&rows](TNonDefaultDataRow row, TVYKProperty *p) {
        row.FieldName = p->Caption();
        if (auto *list = dynamic_cast<TVYKList *>(p)) {
            row.Value = list->ItemText();
        } else if (auto *withUnit = dynamic_cast<TVYKfloatWithUnit *>(p)) {
            row.Value = FloatToStr(withUnit->GetDisplayValue().toDouble());
            row.Unit = withUnit->Unit() ? withUnit->Unit()->CurrentUnitName() : QString();
        } else {
            row.Value = p->AsText();
        }
        rows.push_back(row);
    };

    for (int i = 0; i < PropertyCount(); ++i) {
        TVYKProperty *p = Property(i);
        // Only reportable plain properties that are not at their defaults are listed, so the five
        // shared properties never appear.
        if (p->Reportable() && !p->IsDefault())
            addProperty(base, p);
    }
    for (int t = 0; t < ArrayCount(); ++t) {
        TVYKArray *table = Array(t);
        if (table->IsDefault())
            continue;
        TNonDefaultDataRow tableRow = base;
        // A sample row is made only to get the table's title.
        std::unique_ptr<TArrayElement> sample(table->RowClass() ? table->RowClass()(nullptr) : nullptr);
        tableRow.TableName = sample ? sample->ModuleTitle() : QString();
        // An empty user table is listed as one marker row with row number 0.
        if (table->Count() == 0) {
            tableRow.RowNumber = 0;
            tableRow.EmptyTable = true;
            rows.push_back(tableRow);
            continue;
        }
        for (int r = 0; r < table->Count(); ++r) {
            TArrayElement *row = table->Row(r);
            // Rows are numbered from 1, and every property of each row is listed whatever its
            // state.
            tableRow.RowNumber = r + 1;
            for (int i = 0; i < row->PropertyCount(); ++i)
                addProperty(tableRow, row->Property(i));
        }
    }
}

// ---------------------------------------------------------------------------
// XML

void TElement::LinkedUids(const QStringList *pairs, QString &all, QString &kept) const
{
    // all lists every downstream UID in link order. kept lists those whose "own=target" pair is
    // given, compared case-insensitively. For example, own "A" with links "B" and "C" and pairs
    // ["a=b"] gives all "B,C" and kept "B".
    all.clear();
    kept.clear();
    bool anyKept = false;
    for (qsizetype i = 0; i < FDownstream.size(); ++i) {
        const TElement *d = FDownstream[i];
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
        if (FLinkedToProp->IsDefault() || FLinkedToProp->AsText() != text)
            FLinkedToProp->SetAsText(text);
    };
    // The saved linkedto text holds only the kept links. The full list is restored right after
    // writing.
    holdLinks(kept);
    TSimpleXmlElem *elem = TVYKElement::SaveToXML(parent, pairs);
    holdLinks(all);
    // The UID comes first. The defaults version ident is written empty when there is none.
    elem->InsertAttributeFirst(QStringLiteral("UID"), FUID);
    TDefVersion *version = DefaultsVersion();
    elem->SetAttribute(QStringLiteral("defaultversion"), version ? version->Ident : QString());
    // Children are saved with no pairs, so all of their links are kept.
    for (const auto &c : FChildren)
        c->SaveToXML(elem, nullptr);
    return elem;
}

QString TElement::SaveToXMLText(TSimpleXmlElem *parent, const QStringList *pairs)
{
    // With a parent, the XML is written into it and an empty string is returned.
    if (parent) {
        SaveToXML(parent, pairs);
        return QString();
    }
    if (!dmMarlo())
        return QString();
    // Without a parent, a clipboard document is built and its text returned. It is empty when
    // there is no data module or no document.
    std::unique_ptr<TSimpleXml> doc = dmMarlo()->NewClipboardDocument(ElementType());
    if (!doc)
        return QString();
    SaveToXML(doc->Root(), pairs);
    return doc->SaveToString();
}

bool TElement::LoadFromXML(TSimpleXmlElem *elem, int version, TUidMap *map)
{
    if (!TVYKElement::LoadFromXML(elem, version, map))
        return false;
    // Ties the XML node to this element.
    elem->SetData(this);
    const QString fileUid = elem->Attribute(QStringLiteral("UID"));
    // With a map, the element keeps its fresh UID and the file's UID only finds it in
    // ResolveLinks. Without one, the element takes the file's UID.
    if (map)
        map->Add(fileUid, this);
    else
        FUID = fileUid;
    return LoadChildren(elem, version, map);
}

bool TElement::LoadChildren(TSimpleXmlElem *elem, int version, TUidMap *map)
{
    bool result = true;
    for (int i = 0; i < elem->ChildCount(); ++i) {
        TSimpleXmlElem *child = elem->Child(i);
        // The "prop" child holds tables, not elements.
        if (SameTextIgnoringCase(child->Name(), kProp))
            continue;
        const TElementClass *cls = TdmMarlo::ElementClassByTag(child->Name());
        // Tags with no registered element class are skipped.
        if (!cls || !cls->CreateElement)
            continue;
        // Without a map the element takes the UID the file gives it.
        t_uidFromFile = !map;
        TElement *element = nullptr;
        try {
            // dmNone: no defaults are applied before the stored values are read.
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
        const QStringList uids = FLinkedToProp->AsText().split(QLatin1Char(','));
        for (const QString &text : uids) {
            const QString uid = TrimBlanks(text);
            if (uid.isEmpty())
                continue;
            TElement *target = map->Find(uid);
            if (!target)
                continue;
            if (CanLinkTo(target))
                LinkTo(target);
            // A target without a y-position takes this element's y.
            if (target->FYPosProp->AsInteger() == -1 && FYPosProp->AsInteger() != -1)
                target->FYPosProp->SetAsInteger(FYPosProp->AsInteger());
            if (target->FXPosProp->AsInteger() == -1) {
                // Example: with an image width of 30, 30*0.5/15 rounds to 1, giving 15+30=45 to
                // the right of this element.
                const int offset = int(std::nearbyint(kModuleImageWidth * 0.5 / 15)) * 15 + kModuleImageWidth;
                target->FXPosProp->SetAsInteger(ClampToInt(qint64(FXPosProp->AsInteger()) + offset));
            }
        }
    }
    // linkedto is rewritten from the links actually made, so unresolved UIDs are dropped. This
    // also happens without a map.
    QString all;
    QString kept;
    LinkedUids(nullptr, all, kept);
    FLinkedToProp->SetAsText(all);
    for (const auto &c : FChildren)
        c->ResolveLinks(map);
}

void TElement::AfterLoad(TUidMap *map)
{
    TVYKElement::AfterLoad(map);
    for (const auto &c : FChildren)
        c->AfterLoad(map);
}

TElementFactory TElement::ElementClass() const
{
    // The factory registered for this element's tag, or null when there is none.
    const TElementClass *cls = TdmMarlo::ElementClassByTag(ElementType());
    return cls ? cls->CreateElement : nullptr;
}

void TElement::CopyFrom(const TVYKElement &other)
{
    // Copying onto itself changes nothing.
    if (&other == this)
        return;
    TVYKElement::CopyFrom(other);
    FModified = true;
    const auto *source = dynamic_cast<const TElement *>(&other);
    if (!source)
        return;
    for (int t = 0; t < source->ArrayCount(); ++t) {
        TVYKArray *from = source->Array(t);
        // Tables are matched by name. Tables the source lacks keep their rows.
        TVYKArray *to = FindArray(source->ArrayName(t));
        if (!from || !to)
            continue;
        // The copy replaces the rows and takes the source's table state, so
        // that the defaults applied after a copy keep the copied rows.
        to->Clear();
        to->FIsDefault = from->FIsDefault;
        to->FIsCalcDefault = from->FIsCalcDefault;
        for (TArrayElement *sourceRow : from->Rows()) {
            // Only rows of the table's own class, as loading takes them.
            if (!sourceRow->CloneClass() || !to->TakesRowsOf(*sourceRow))
                continue;
            std::unique_ptr<TArrayElement> row(to->NewRow());
            row->CopyFrom(*sourceRow);
            to->Append(row.release());
        }
    }
    // Children are copied only between elements of the same dynamic class. They are added next to
    // any children already held.
    if (typeid(*source) != typeid(*this))
        return;
    for (const auto &child : source->FChildren) {
        TElementFactory cls = child->ElementClass();
        if (!cls)
            continue;
        // Made without defaults, copied, and then filled with defaults that keep the copied
        // values.
        TElement *copy = cls(this, dmNone);
        copy->CopyFrom(*child);
        copy->ApplyDefaults(false);
    }
}
