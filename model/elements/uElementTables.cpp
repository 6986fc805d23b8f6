// A module's tables: rows of one row class, the default table and the
// properties that depend on the table.

#include "uElement.h"

#include "uElementInternal.h"
#include "uHelpers.h"
#include "uKeptAnswers.h"

#include <mutex>
#include <vector>

using namespace elementinternal;

namespace {

// Cells i of a row of default cells; empty when the row is shorter.
QString CellAt(const TAString &cells, int i)
{
    // A negative index gives an empty text as well, so LoadDefaultRow can read cell i of a
    // references, details or magnitudes row that has fewer cells than the value row.
    return i >= 0 && i < cells.size() ? cells.at(i) : QString();
}

// A default table whose magnitudes, details or references have fewer rows than its values gives
// the later rows an empty row, and every CellAt on that row then yields an empty text.
TAString RowAt(const TAAString &rows, int i)
{
    return i >= 0 && i < rows.size() ? rows.at(i) : TAString();
}

// A default table's texts split into rows of cells.
struct TSplitDefaults
{
    QString values, magnitudes, details, references;
    TAString columns;
    TAAString rows, magnitudeRows, detailRows, referenceRows;
};

// A defaults pass gives the same few tables' texts to table after table:
// the last splits are kept with the texts they were made from. Only texts
// that own their characters are kept: no one changes those under a copy.
TSplitDefaults SplitDefaults(const QString &values, const QString &magnitudes, const QString &details,
                             const QString &references)
{
    // Empty texts count as owned, so a table without magnitudes, details or references can still
    // have its split kept.
    const auto owned = [](const QString &text) { return text.isEmpty() || text.capacity() > 0; };
    // The kept splits are per thread, so no lock guards them; the 16 slots are reused in turn, and
    // next names the slot written next, so the seventeenth kept split overwrites slot 0.
    thread_local std::array<TSplitDefaults, 16> kept;
    thread_local size_t next = 0;
    // A slot never filled has empty values and never matches, because a match also needs non-empty
    // values; the split is returned as a copy of the slot.
    for (const TSplitDefaults &k : kept)
        if (!k.values.isEmpty() && k.values == values && k.magnitudes == magnitudes && k.details == details &&
            k.references == references)
            return k;
    // The four texts go into the split so that a later call can compare against them.
    TSplitDefaults split{values, magnitudes, details, references, {}, {}, {}, {}, {}};
    split.rows = SplitTableDefault(values, &split.columns);
    split.magnitudeRows = SplitMatrix(magnitudes, QLatin1Char(';'), QLatin1Char(','));
    split.detailRows = SplitMatrix(details, QLatin1Char('|'), QChar(0x00A6));
    split.referenceRows = SplitMatrix(references, QLatin1Char(';'), QLatin1Char(','));
    // Only a split made from non-empty values is kept, which matches the lookup's test, and next
    // moves on only when a slot is written.
    if (kKeepAnswers && !values.isEmpty() && owned(values) && owned(magnitudes) && owned(details) &&
        owned(references)) {
        kept[next] = split;
        next = (next + 1) % kept.size();
    }
    return split;
}

} // namespace

// ---------------------------------------------------------------------------
// TArrayElement

void TArrayElement::SetupGridColumns(TGridColumns &grid) const
{
    // The base row has no columns of its own, so the grid is only emptied.
    grid.clear();
}

TColumnEditorKind TArrayElement::ColumnEditorKind(int column) const
{
    Q_UNUSED(column);
    // These defaults describe a row with no editable or shown columns: no editor, no property, an
    // empty text and no stored value.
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
    // Each property is matched to a default column by its name; a property whose name no column
    // carries keeps its value.
    for (int p = 0; p < PropertyCount(); ++p) {
        TVYKProperty *property = Property(p);
        const int i = int(columnNames.indexOf(property->Name()));
        if (i < 0)
            continue;
        bool ok = false;
        // The reference cell is trimmed before parsing, so " 3 " gives 3; an empty or non-numeric
        // cell gives -1.
        int reference = CellAt(references, i).trimmed().toInt(&ok);
        if (!ok)
            reference = -1;
        property->SetDefaultFromTable(CellAt(cells, i), force, reference, CellAt(details, i), CellAt(magnitudes, i));
    }
}

// ---------------------------------------------------------------------------
// TTableRows

TTableRows::THead TTableRows::s_none;

// clear destroys the rows first, raising the change notice only when there were rows; the head is
// freed only when it was allocated, never the shared empty head.
TTableRows::~TTableRows()
{
    clear();
    if (Head() != &s_none)
        ::operator delete(Head());
}

void TTableRows::Grow()
{
    THead *head = Head();
    // Capacity doubles from one, 0 to 1, 2, 4 and so on; the empty head has capacity 0, so the
    // first push always lands here.
    const quint32 capacity = head->capacity ? 2 * head->capacity : 1;
    auto *grown = static_cast<THead *>(::operator new(sizeof(THead) + capacity * sizeof(TRow)));
    grown->size = head->size;
    grown->capacity = capacity;
    TRow *to = ItemsOf(grown);
    for (quint32 i = 0; i < head->size; ++i) {
        new (to + i) TRow(std::move(m_items[i]));
        m_items[i].~TRow();
    }
    // The shared empty head is never freed; m_items is set last, and Head() is derived from it.
    if (head != &s_none)
        ::operator delete(head);
    m_items = to;
}

void TTableRows::push_back(TRow row)
{
    // The notice is raised before the list changes.
    TChangeNotice::Raise(TChange::Row);
    if (Head()->size == Head()->capacity)
        Grow();
    // The row is built in the slot at the current size, and only then does the size count it.
    new (m_items + Head()->size) TRow(std::move(row));
    ++Head()->size;
}

TTableRows::TRow TTableRows::take(size_t i)
{
    TChangeNotice::Raise(TChange::Row);
    THead *head = Head();
    // Later rows move down one slot by move assignment, and the last slot, now moved from, is
    // destroyed: with four rows, take(1) moves rows 2 and 3 to slots 1 and 2 and destroys slot 3.
    TRow row = std::move(m_items[i]);
    std::move(m_items + i + 1, m_items + head->size, m_items + i);
    --head->size;
    m_items[head->size].~TRow();
    return row;
}

void TTableRows::clear()
{
    THead *head = Head();
    if (head->size == 0)
        return;
    // Clearing an empty list raises no notice.
    TChangeNotice::Raise(TChange::Row);
    // The list is empty before the first row goes.
    const quint32 size = head->size;
    head->size = 0;
    for (quint32 i = 0; i < size; ++i)
        m_items[i].~TRow();
}

// ---------------------------------------------------------------------------
// TVYKArray

namespace {

std::mutex &KindGuard()
{
    static auto *guard = new std::mutex;
    return *guard;
}

} // namespace

// The search runs under the lock. Null and empty captions are told apart by the isNull test, since
// QString's == treats them as equal.
const TVYKArray::TKind *TVYKArray::KindOf(TRowFactory rowClass, const QString &caption)
{
    // Never freed: tables may outlive every static. A program knows a few
    // dozen at most.
    static auto *kinds = new std::vector<const TKind *>;
    const std::lock_guard<std::mutex> lock(KindGuard());
    for (const TKind *kind : *kinds)
        if (kind->rowClass == rowClass && kind->caption == caption && kind->caption.isNull() == caption.isNull())
            return kind;
    auto *kind = new TKind;
    kind->rowClass = rowClass;
    kind->caption = caption;
    kinds->push_back(kind);
    return kind;
}

void TVYKArray::TKind::NoteRowType(const QString &type) const
{
    // An empty type is ignored and the first non-empty one wins; the release store pairs with the
    // acquire load in KnownRowType, so a reader that sees typed also sees rowType.
    if (type.isEmpty())
        return;
    const std::lock_guard<std::mutex> lock(KindGuard());
    if (typed.load(std::memory_order_relaxed))
        return;
    rowType = type;
    typed.store(true, std::memory_order_release);
}

TVYKArray::TVYKArray(TElement *owner, TRowFactory rowClass, const QString &caption)
    : FOwner(owner), FKind(KindOf(rowClass, caption))
{
}

TVYKArray::~TVYKArray() = default;

const TVYKArray::TDefaultTable &TVYKArray::Defaults() const
{
    static const TDefaultTable none;
    return FSeldom && FSeldom->defaults ? *FSeldom->defaults : none;
}

QString TVYKArray::RowType() const
{
    // Once per kind, a sample row with no owner is made only to read its type. A factory that
    // returns null leaves the type unknown, so the next call tries again.
    if (!FKind->KnownRowType() && FKind->rowClass) {
        std::unique_ptr<TArrayElement> sample(FKind->rowClass(nullptr));
        if (sample)
            FKind->NoteRowType(sample->ElementType());
    }
    const QString *known = FKind->KnownRowType();
    return known ? *known : QString();
}

TArrayElement *TVYKArray::Row(int i) const
{
    return ItemAt(FRows, i);
}

int TVYKArray::IndexOf(const TArrayElement *row) const
{
    return IndexIn(FRows, row);
}

void TVYKArray::Append(TArrayElement *row)
{
    FRows.push_back(std::unique_ptr<TArrayElement>(row));
}

TArrayElement *TVYKArray::NewRow() const
{
    // Without a factory no row is made, and AddRow then appends nothing.
    return FKind->rowClass ? FKind->rowClass(FOwner) : nullptr;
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
    const QString rowType = RowType();
    // The comparison ignores case; while the row type is unknown or empty, the table takes no row.
    return !rowType.isEmpty() && SameTextIgnoringCase(row.ElementType(), rowType);
}

void TVYKArray::RaiseOtherRowClass() const
{
    throw ETessaly(QStringLiteral("The table \"%1\" holds rows of another class").arg(RowType()));
}

bool TVYKArray::Delete(int i)
{
    if (i < 0 || i >= Count())
        return false;
    // New defaults reach rows by position: a row moving up would take the
    // default cells of the row above it, and show another fertiliser or rate
    // than the one the user kept. The default cells it shows become its own.
    TAString columns;
    // Only the column names are needed here: a default property named by a column is adopted, and
    // other properties stay default.
    SplitTableDefault(DefaultValues(), &columns);
    for (size_t r = size_t(i) + 1; r < FRows.size(); ++r) {
        TArrayElement *row = FRows[r].get();
        for (int p = 0; p < row->PropertyCount(); ++p) {
            TVYKProperty *property = row->Property(p);
            if (property->IsDefault() && columns.contains(property->Name()))
                property->AdoptDefault();
        }
    }
    // The row taken out is discarded at once, which destroys it.
    FRows.take(size_t(i));
    return true;
}

void TVYKArray::Clear()
{
    FRows.clear();
}

void TVYKArray::LoadDefaultRows(bool force, bool appendMissing)
{
    // Nothing to load, nor to split: no row to fill and none to add, or
    // defaults that name their columns and no row.
    if (!appendMissing && FRows.empty())
        return;
    const QString &values = DefaultValues();
    const qsizetype bar = values.indexOf(QLatin1Char('|'));
    if (bar < 0 || bar + 1 == values.size())
        return;
    // A copy: loading a row may load other tables' defaults.
    const TSplitDefaults split = SplitDefaults(values, DefaultMagnitudes(), DefaultDetails(), DefaultReferences());
    const TAString &columns = split.columns;
    const TAAString &rows = split.rows;
    const TAAString &magnitudes = split.magnitudeRows;
    const TAAString &details = split.detailRows;
    const TAAString &references = split.referenceRows;
    // Existing rows beyond the default rows are left as they are. Without appendMissing, missing
    // rows are skipped; when a row cannot be made, loading stops.
    for (int i = 0; i < rows.size(); ++i) {
        TArrayElement *row = Row(i);
        if (!row) {
            if (!appendMissing)
                continue;
            row = AddRow();
            if (!row)
                return;
        }
        row->LoadDefaultRow(columns, rows.at(i), force, RowAt(references, i), RowAt(details, i), RowAt(magnitudes, i));
    }
}

bool TVYKArray::ResetToDefaults()
{
    const bool wasNotDefault = !FIsDefault;
    // The flags are set first, then every row is rebuilt from the defaults with force and append;
    // the owner is marked modified only when the table was not default.
    SetIsDefault(true);
    SetIsCalcDefault(false);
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
    const bool hasDefaults = FSeldom && FSeldom->defaults;
    // Defaults are replaced when any text is non-empty, or when there were defaults already, so
    // empty texts then blank the old ones. A table that has none and gets only empty texts
    // allocates nothing.
    if (hasDefaults || !values.isEmpty() || !magnitudes.isEmpty() || !details.isEmpty() || !references.isEmpty()) {
        std::unique_ptr<TDefaultTable> &defaults = Seldom().defaults;
        if (!defaults)
            defaults = std::make_unique<TDefaultTable>();
        *defaults = {values, magnitudes, details, references};
        TChangeNotice::Raise(TChange::Row);
    }
    // A forced or default table is rebuilt; a user table that is not forced keeps its rows and
    // gets defaults only in the rows it has, with force off.
    if (force || FIsDefault)
        Clear();
    LoadDefaultRows(force, force || FIsDefault);
    if (force) {
        SetIsDefault(true);
        SetIsCalcDefault(false);
    }
    NotifyDependents();
    return !wasDefault;
}

void TVYKArray::AddDependent(TVYKProperty *property)
{
    // Null properties, properties already listed and properties of another owner are ignored.
    if (!property || Dependents().contains(property))
        return;
    if (property->Owner() != static_cast<IVYKPropertyOwner *>(FOwner))
        return;
    Seldom().dependents.append(property);
}

TVYKArray::TSeldom &TVYKArray::Seldom()
{
    // Only writers allocate the rare part; readers get static empty values instead.
    if (!FSeldom)
        FSeldom = std::make_unique<TSeldom>();
    return *FSeldom;
}

const QList<TVYKProperty *> &TVYKArray::Dependents() const
{
    static const QList<TVYKProperty *> none;
    return FSeldom ? FSeldom->dependents : none;
}

const QList<QPair<QString, TVYKProperty *>> &TVYKArray::Related() const
{
    static const QList<QPair<QString, TVYKProperty *>> none;
    return FSeldom ? FSeldom->related : none;
}

void TVYKArray::NotifyDependents()
{
    for (TVYKProperty *p : Dependents())
        p->RefreshDefault();
}

// No related property means no actual data; a user table has actual data; a default table has it
// when any related property is no longer default.
bool TVYKArray::HasActualData() const
{
    if (Related().isEmpty())
        return false;
    if (!FIsDefault)
        return true;
    for (const auto &r : Related())
        if (r.second && !r.second->IsDefault())
            return true;
    return false;
}

bool TVYKArray::IsIncomplete() const
{
    if (Related().isEmpty())
        return false;
    // A user table holds actual data itself; only a default table can be
    // missing data that a related item asks for.
    if (!FIsDefault)
        return false;
    // The rule, when set, decides in place of HasActualData, but only for default tables with
    // related properties.
    if (OnIsIncomplete)
        return OnIsIncomplete(this);
    return HasActualData();
}

QString TVYKArray::IncompleteMessage() const
{
    if (Related().isEmpty())
        return QString();
    QStringList captions;
    for (const auto &r : Related())
        captions.append(r.first);
    // For related captions "Crop" and "Soil" the message reads: please also provide actual data
    // for "Crop, Soil".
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
    // A property is listed once, by pointer; a second caption for it is dropped.
    for (const auto &r : Related())
        if (r.second == property)
            return;
    Seldom().related.append({caption, property});
}
