/*
 * Stores and finds the properties and tables of model elements, and builds element behaviour on
 * that storage. TVYKElement keeps its listed properties as byte offsets from a base address, with
 * a name key for each place, and finds them by case-insensitive name. It keeps its tables in
 * TTableList, a chain of raw blocks whose entries never move once made. TElement adds the editor
 * form and diagram block it shows in, HTML hints, report rows of non-default data and deep
 * copying, and it uses the global class registry for pictures and child factories. No editor opens
 * until SetEditorFactory sets the file-level factory.
 */
#include "uElement.h"

#include "uElement_p.h"
#include "uvykProperties_p.h"

#include "uHelpers.h"
#include "uProjectFacts.h"
#include "uvykListProperties.h"
#include "uvykPlainProperties.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Stays nullptr until SetEditorFactory is called; until then ShowEditor opens no form.
TEditorFactory g_editorFactory = nullptr;

} // namespace

void SetEditorFactory(TEditorFactory factory)
{
    g_editorFactory = factory;
}

// ---------------------------------------------------------------------------
// Grid columns

TGridColumn &AddGridColumn(TGridColumns &grid, const QString &caption, TColumnColour colour, int width,
                           TColumnAlignment alignment)
{
    // Returns the column just appended so that the caller can set more of it.
    grid.push_back(TGridColumn{caption, colour, width, alignment});
    return grid.back();
}

// ---------------------------------------------------------------------------
// TVYKElement

namespace {

template <class S>
int IndexByKey(const std::vector<uintptr_t> &places, const std::vector<quint32> &keys, size_t count, uintptr_t base,
               const S &name)
{
    // A key of 0, on the sought name or on a listed place, acts as a wildcard that forces a full
    // name comparison; non-zero keys that differ skip the place without reading its property. Only
    // the first count places are searched, each is a byte offset from base, the first match wins,
    // and -1 means none.
    const quint32 key = PropertyNameKey(name);
    for (size_t i = 0; i < count; ++i)
        if ((key == 0 || keys[i] == 0 || keys[i] == key) &&
            SameTextIgnoringCase(
                TVYKProperty::TLayout::Description(*reinterpret_cast<const TVYKProperty *>(base + places[i])).name,
                name))
            return int(i);
    return -1;
}

} // namespace

TVYKString *TVYKElement::AddString(const TStringSpec &spec)
{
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

TVYKArray *TVYKElement::AddArrayObject(const QString &name, TElement *owner, TRowFactory rowClass,
                                       const QString &caption)
{
    return FTables.Add(name, owner, rowClass, caption);
}

struct TVYKElement::TTableList::TEntry
{
    TSharedText name;
    TVYKArray table;
};

TVYKElement::TTableList::THead *TVYKElement::TTableList::NewBlock(quint32 capacity)
{
    static_assert(sizeof(THead) % alignof(TEntry) == 0);
    // A single allocation holds the head followed by room for capacity entries; the static_assert
    // keeps the first entry, which starts right after the head, properly aligned. Entries are
    // constructed only as they are added.
    return new (::operator new(sizeof(THead) + capacity * sizeof(TEntry))) THead{0, capacity};
}

TVYKElement::TTableList::TEntry *TVYKElement::TTableList::ItemsOf(THead *head)
{
    return reinterpret_cast<TEntry *>(head + 1);
}

TVYKElement::TTableList::TEntry &TVYKElement::TTableList::Named(size_t i) const
{
    // Index i counts named tables only. When every table is named, the blocks are walked by their
    // sizes alone; otherwise unnamed entries are passed over one by one, so with the entries A, an
    // unnamed one and B, index 1 is B. i must be below the named count, because the loop relies on
    // that to stop.
    const bool allNamed = m_head->named == m_head->all;
    for (THead *head = m_head;; head = head->next) {
        Q_ASSERT(head);
        TEntry *items = ItemsOf(head);
        if (allNamed) {
            if (i < head->size)
                return items[i];
            i -= head->size;
            continue;
        }
        for (quint32 k = 0; k < head->size; ++k)
            if (!items[k].name.isEmpty() && i-- == 0)
                return items[k];
    }
}

TVYKArray *TVYKElement::TTableList::Table(size_t i) const
{
    return &Named(i).table;
}

const QString &TVYKElement::TTableList::Name(size_t i) const
{
    return Named(i).name.Text();
}

void TVYKElement::TTableList::Reserve(size_t count)
{
    // Only sizes the first block; once a block exists, the call does nothing.
    if (!m_head && count > 0)
        m_head = NewBlock(quint32(count));
}

TVYKArray *TVYKElement::TTableList::Add(const QString &name, TElement *owner, TRowFactory rowClass,
                                        const QString &caption)
{
    if (!m_head)
        m_head = NewBlock(1);
    THead *last = m_head;
    while (last->next)
        last = last->next;
    if (last->size == last->capacity) {
        // The tables made stay where they are: more go to a further block.
        last->next = NewBlock(std::max<quint32>(m_head->all, 2));
        last = last->next;
    }
    // Placement new into the next free slot. An unnamed table keeps an empty name, which Named and
    // clear test to tell it apart.
    TEntry *entry = new (ItemsOf(last) + last->size)
        TEntry{name.isEmpty() ? TSharedText() : TSharedText(name), TVYKArray(owner, rowClass, caption)};
    ++last->size;
    // The totals live only in the first head; every other head keeps just its own size.
    ++m_head->all;
    if (!name.isEmpty())
        ++m_head->named;
    // The pointer stays valid until clear(), because blocks are never moved or reallocated.
    return &entry->table;
}

void TVYKElement::TTableList::clear()
{
    // The list is empty before the first table goes.
    THead *first = std::exchange(m_head, nullptr);
    // The names tell the named ones apart until every table is gone.
    for (const bool named : {true, false})
        for (THead *head = first; head; head = head->next)
            for (quint32 i = 0; i < head->size; ++i)
                if (TEntry &entry = ItemsOf(head)[i]; entry.name.isEmpty() != named)
                    entry.table.~TVYKArray();
    // Names are destroyed only after every table, and then the blocks are freed with the global
    // operator delete that matches NewBlock.
    for (THead *head = first; head; head = head->next)
        for (quint32 i = 0; i < head->size; ++i)
            ItemsOf(head)[i].name.~TSharedText();
    while (first)
        ::operator delete(std::exchange(first, first->next));
}

TVYKProperty *TVYKElement::FindProperty(const QString &name) const
{
    // The three overloads differ only in the string type of the name. Each one scans every listed
    // place and returns nullptr when the name is not found, because Property rejects -1.
    return Property(IndexByKey(List().listed, List().keys, FListedCount, ListBase(), name));
}

TVYKProperty *TVYKElement::FindProperty(QLatin1StringView name) const
{
    return Property(IndexByKey(List().listed, List().keys, FListedCount, ListBase(), name));
}

TVYKProperty *TVYKElement::FindProperty(QStringView name) const
{
    return Property(IndexByKey(List().listed, List().keys, FListedCount, ListBase(), name));
}

TVYKProperty *TVYKElement::FindPropertyFrom(QStringView name, int &cursor) const
{
    const TPropertyList &list = List();
    const uintptr_t base = ListBase();
    // The cursor is clamped to the range 0 to FListedCount, so a negative or stale cursor starts
    // the search at the front or at the end.
    const size_t start = std::min(size_t(std::max(cursor, 0)), size_t(FListedCount));
    // The first of the name lies before `start` when none lies after it.
    size_t before = start;
    quint32 wanted = 0;
    // Example: with the cursor at 4 and the name at place 4, the first pass finds it; if no
    // earlier place shares its key, it is returned and the cursor becomes 5, ready for the
    // following name.
    for (size_t i = start; i < FListedCount; ++i) {
        const quint32 key = list.keys[i];
        // Most often the name at the cursor is the one. Past it, the keys
        // pass over most places without reading their properties: names
        // alike have the same key unless one of them is not ASCII.
        if (i == start + 1)
            wanted = PropertyNameKey(name);
        // The place at the cursor is always compared by name, whatever its key, and its key is
        // computed only once that place has failed.
        if (i > start && wanted != 0 && key != 0 && key != wanted)
            continue;
        auto *property = reinterpret_cast<TVYKProperty *>(base + list.listed[i]);
        const QString &own = TVYKProperty::TLayout::Description(*property).name;
        if (own.size() != name.size() || !SameTextIgnoringCase(own, name))
            continue;
        // Found only if no property before it has a name that could be the
        // same: a name listed twice is found at its first place.
        bool first = key != 0;
        // A zero key, whether on this place or an earlier one, means earlier names cannot be ruled
        // out by key; when namesDiffer is set, the test is skipped altogether.
        for (size_t j = 0; first && !list.namesDiffer && j < i; ++j)
            first = list.keys[j] != key && list.keys[j] != 0;
        if (first) {
            cursor = int(i) + 1;
            return property;
        }
        // An earlier place may hold the same name, so the scan below covers places up to and
        // including i and returns the first match among them.
        before = i + 1;
        break;
    }
    // With no match after the cursor, before is still start, so only the places ahead of the
    // cursor are searched; a miss there leaves the cursor as it was and returns nullptr.
    const int at = IndexByKey(list.listed, list.keys, before, base, name);
    if (at >= 0)
        cursor = at + 1;
    return Property(at);
}

int TVYKElement::IndexOfProperty(const QString &name) const
{
    return IndexByKey(List().listed, List().keys, FListedCount, ListBase(), name);
}

TVYKProperty *TVYKElement::Property(int i) const
{
    // Out-of-range indices, -1 from a failed search included, give nullptr.
    return i >= 0 && quint32(i) < FListedCount ? ListedAt(size_t(i)) : nullptr;
}

TVYKArray *TVYKElement::Array(int i) const
{
    return i >= 0 && i < ArrayCount() ? FTables.Table(size_t(i)) : nullptr;
}

IVYKPropertyTable *TVYKElement::OwnedTable(int index) const
{
    return Array(index);
}

int TVYKElement::OwnedTableIndex(const IVYKPropertyTable *table) const
{
    // Tables are compared as the IVYKPropertyTable pointers that OwnedTable hands out, so such a
    // pointer maps back to its index.
    for (int i = 0; i < ArrayCount(); ++i)
        if (static_cast<const IVYKPropertyTable *>(FTables.Table(size_t(i))) == table)
            return i;
    return -1;
}

QString TVYKElement::ArrayName(int i) const
{
    return i >= 0 && i < ArrayCount() ? FTables.Name(size_t(i)) : QString();
}

TVYKArray *TVYKElement::FindArray(const QString &name) const
{
    // Tables are matched by name with case ignored, and the first match wins.
    for (size_t i = 0; i < FTables.size(); ++i)
        if (SameTextIgnoringCase(FTables.Name(i), name))
            return FTables.Table(i);
    return nullptr;
}

TVYKArray *TVYKElement::FindArray(QLatin1StringView name) const
{
    for (size_t i = 0; i < FTables.size(); ++i)
        if (SameTextIgnoringCase(FTables.Name(i), name))
            return FTables.Table(i);
    return nullptr;
}

bool TVYKElement::CheckElectricityFactor(const TVYKProperty *factor, QString &message) const
{
    // Returns true with a prompt only when the factor is present, zero and not a default value; in
    // every other case the message is cleared and the result is false.
    if (factor && factor->AsFloat() == 0 && !factor->HasDefault()) {
        message = QStringLiteral("Please include the electricity emissions factor");
        return true;
    }
    message.clear();
    return false;
}

void TVYKElement::ClearModified()
{
    // The owner keeps the modified state; an element without an owner has nothing to change.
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
    // The kind is ignored here, and the caller's default comes back unchanged.
    Q_UNUSED(kind);
    return aDefault;
}

IVYKOwnerElement *TVYKElement::OwnerElement()
{
    return FOwner ? FOwner->OwnerElement() : nullptr;
}

TSchemeType TVYKElement::SchemeType() const
{
    return SchemeOf(this);
}

void TVYKElement::CopyFrom(const TVYKElement &other)
{
    // Properties are matched by name. Those the other element has but this one lacks are passed
    // over, and those only this one has keep their values.
    for (int i = 0; i < other.PropertyCount(); ++i) {
        const TVYKProperty *p = other.Property(i);
        if (TVYKProperty *mine = FindProperty(p->Name()))
            mine->Assign(*p);
    }
}

QString TVYKElement::FieldText(const QString &name, bool display)
{
    // These pseudo-fields are checked before the properties, so a property with either name is
    // never reached here; an unknown name gives an empty text.
    if (name.compare(QStringLiteral("ElementType"), Qt::CaseInsensitive) == 0)
        return ElementType();
    if (name.compare(QStringLiteral("ModuleTitle"), Qt::CaseInsensitive) == 0)
        return ModuleTitle();
    if (const TVYKProperty *p = FindProperty(name))
        return p->DisplayText(display);
    return QString();
}

// ---------------------------------------------------------------------------
// Editor and diagram block

TElement::TShown &TElement::Shown()
{
    // Created on first need. While FShown is null, no editor form or block is on record.
    if (!FShown)
        FShown = std::make_unique<TShown>();
    return *FShown;
}

void TElement::ShowEditor()
{
    // An editor that is already open is only raised; no second one is made.
    if (IElementEditor *form = EditorForm()) {
        form->BringToFront();
        return;
    }
    if (!g_editorFactory)
        return;
    IElementEditor *form = g_editorFactory(EditorFormClass(), this);
    // A form that fails to open does not allocate the shown state; if that state already exists,
    // its editor slot is reset to null.
    if (form || FShown)
        Shown().EditorForm = form;
    if (form)
        form->ShowModal();
}

void TElement::EditorClosed()
{
    // Clears the slot so that the next ShowEditor opens a new form.
    if (FShown)
        FShown->EditorForm = nullptr;
}

bool TElement::EntersFigures(const TVYKProperty *property)
{
    // Every property except a text property counts as entering figures.
    return !dynamic_cast<const TVYKString *>(property);
}

bool TElement::WarnIfAllDefault()
{
    const TVYKProperty *p = FindProperty(QStringLiteral("WarnIfAllDefault"));
    // Warns only when the element has a WarnIfAllDefault property set to non-zero and all of its
    // values are still default.
    return p && p->AsInteger() != 0 && AllDefault();
}

int TElement::ModuleImageIndex() const
{
    return TClassRegistry::Global().ModuleImageIndex(Kind());
}

int TElement::TreeImageIndex() const
{
    return TClassRegistry::Global().TreeImageIndex(Kind());
}

bool TElement::UpdateBlockIcon(IDiagramBlock *block, bool useCurrent)
{
    const bool warning = ShowsWarning();
    // With useCurrent, a null block means keep the current block; without it, a null block
    // detaches the element from its block.
    if (useCurrent && !block)
        block = Block();
    // Returns false when neither the block nor the warning state has changed.
    if (block == Block() && warning == (FShown && FShown->BlockWarning))
        return false;
    TShown &shown = Shown();
    shown.Block = block;
    shown.BlockWarning = warning;
    // The new state is recorded before the picture is set, so even when setting the picture fails,
    // the block and warning stay on record and the call returns true.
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
    return CaptionProp() ? CaptionProp()->AsText() : QString();
}

QString TElement::Path() const
{
    const QString caption = CaptionProp() ? CaptionProp()->AsText() : QString();
    // Captions are joined with backslashes from the root owner down, for example Project\Year
    // 1\Crop; an element without a caption adds an empty part.
    return Owner() ? Owner()->Path() + QLatin1Char('\\') + caption : caption;
}

QString TElement::HintHeader() const
{
    // The hint is HTML: the module title in bold, then the caption, then the description in
    // italics, separated by line breaks.
    return QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + CaptionProp()->AsText() +
           QStringLiteral("<br><br>") + QStringLiteral("<i>") + DescriptionProp()->AsText() +
           QStringLiteral("</i><br>");
}

QString TElement::ResultsHint()
{
    const QString none = QStringLiteral("---");
    // Each figure is formatted to 3 significant digits, with "---" passed to FormatSignificant as
    // the other text. The share is a fraction, so it is multiplied by 100 and passed with 0
    // decimals.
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
    if (name.compare(QStringLiteral("metodology"), Qt::CaseInsensitive) == 0) {
        TDefVersion *version = DefaultsVersion();
        // Without a defaults version, the methodology reads as 0; the field name is matched
        // exactly as spelled here.
        return QString::number(version ? version->Methodology() : 0);
    }
    if (name.compare(QStringLiteral("TotalModule"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), ModuleTotal());
    if (name.compare(QStringLiteral("TotalContribution"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), Contribution());
    // Masking keeps the low seven bits, so values below 128 show unchanged.
    if (name.compare(QStringLiteral("CompanyType"), Qt::CaseInsensitive) == 0) {
        // "None" is 255 and shows as 127.
        return QString::number(CompanyTypeOf(this) & 0x7F);
    }
    // Any other name is passed on to the property lookup of TVYKElement.
    return TVYKElement::FieldText(name, display);
}

QString TElement::MapCellText(const QString &listName, const QString &itemText, const QString &columnName)
{
    TDefVersion *version = DefaultsVersion();
    if (!version)
        return QString();
    TDefMap *map = version->Maps->MapByIdent(listName);
    const int index = map ? map->IndexOfItemText(itemText) : -1;
    // The text is empty when there is no defaults version, no map with that ident, or no item with
    // that text.
    return index >= 0 ? map->ItemColumnText(index, columnName) : QString();
}

void TElement::ListNonDefaultData(TNonDefaultData &rows, int yearCode, const QString &batch, int moduleOrder,
                                  int periodType, int periodNumber)
{
    // These fields are shared by every row this element reports; each row copies them and then
    // adds its own field, value and table.
    TNonDefaultDataRow base;
    base.YearCode = yearCode;
    base.Batch = batch;
    base.ModuleOrder = moduleOrder;
    base.PeriodType = periodType;
    base.PeriodNumber = periodNumber;
    base.ModuleTitle = ModuleTitle();
    base.ModuleCaption = CaptionText();
    base.ModuleDescription = DescriptionProp()->AsText();

    // The row is taken by value, so each call fills its own copy. A list reports the chosen item's
    // text, a float with a unit reports its display value and the current unit name, and any other
    // property reports its plain text.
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
        // Element properties are reported only when they are reportable and no longer hold their
        // default.
        if (p->Reportable() && !p->IsDefault())
            addProperty(base, p);
    }
    for (int t = 0; t < ArrayCount(); ++t) {
        TVYKArray *table = Array(t);
        if (table->IsDefault())
            continue;
        TNonDefaultDataRow tableRow = base;
        // A row made without an owner, only to read the table's title; it is destroyed when this
        // table's pass ends.
        std::unique_ptr<TArrayElement> sample(table->RowClass() ? table->RowClass()(nullptr) : nullptr);
        tableRow.TableName = sample ? sample->ModuleTitle() : QString();
        // A non-default table without rows still gets one report row, numbered 0 and marked empty,
        // so the table appears in the report.
        if (table->Count() == 0) {
            tableRow.RowNumber = 0;
            tableRow.EmptyTable = true;
            rows.push_back(tableRow);
            continue;
        }
        for (int r = 0; r < table->Count(); ++r) {
            TArrayElement *row = table->Row(r);
            tableRow.RowNumber = r + 1;
            // Inside a non-default table, every property of every row is reported, default or not,
            // and rows are numbered from 1.
            for (int i = 0; i < row->PropertyCount(); ++i)
                addProperty(tableRow, row->Property(i));
        }
    }
}

TElementFactory TElement::ElementClass() const
{
    const TElementClass *cls = TClassRegistry::Global().ElementClassByTag(ElementType());
    // Null when the element's type name has no registered class.
    return cls ? cls->CreateElement : nullptr;
}

void TElement::CopyFrom(const TVYKElement &other)
{
    // Copying onto itself would clear each table before its rows were read, so the call returns at
    // once.
    if (&other == this)
        return;
    TVYKElement::CopyFrom(other);
    // The element is marked modified even when nothing differed.
    FModified = true;
    const auto *source = dynamic_cast<const TElement *>(&other);
    if (!source)
        return;
    // Tables are paired by name; a source table with no counterpart here is skipped.
    for (int t = 0; t < source->ArrayCount(); ++t) {
        TVYKArray *from = source->Array(t);
        TVYKArray *to = FindArray(source->ArrayName(t));
        if (!from || !to)
            continue;
        // The copy replaces the rows and takes the source's table state, so
        // that the defaults applied after a copy keep the copied rows.
        to->Clear();
        to->SetIsDefault(from->FIsDefault);
        to->SetIsCalcDefault(from->FIsCalcDefault);
        for (TArrayElement *sourceRow : from->Rows()) {
            // Only rows of the table's own class, as loading takes them.
            if (!sourceRow->CloneClass() || !to->TakesRowsOf(*sourceRow))
                continue;
            // The row is held by unique_ptr until Append takes it, so it is freed if CopyFrom
            // throws.
            std::unique_ptr<TArrayElement> row(to->NewRow());
            row->CopyFrom(*sourceRow);
            to->Append(row.release());
        }
    }
    // Children are copied only between elements of the same dynamic type.
    if (typeid(*source) != typeid(*this))
        return;
    for (const auto &child : source->FChildren) {
        TElementFactory cls = child->ElementClass();
        // Children whose class has no registered factory are skipped.
        if (!cls)
            continue;
        // Each child is made under this element with dmNone, so creating it applies no defaults;
        // ApplyDefaults(false) runs only after its values are copied.
        TElement *copy = cls(this, dmNone);
        copy->CopyFrom(*child);
        copy->ApplyDefaults(false);
    }
}
