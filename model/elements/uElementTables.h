#pragma once

// The tables of a module: the rows of one row class, made by their class's
// factory, and the table that holds them with the default table the
// defaults database supplied. uElement.h includes it.

#include "uElement.h"

#include <atomic>
#include <typeinfo>

// A row of a module's table.
class TArrayElement : public TVYKElement
{
public:
    // Clears the grid's columns and adds the row class's columns.
    virtual void SetupGridColumns(TGridColumns &grid) const;
    virtual TColumnEditorKind ColumnEditorKind(int column) const;
    // The property shown in the column; nullptr for a computed column.
    virtual TVYKProperty *ColumnProperty(int column) const;
    // What the in-place editor of the column must be; kind None = no editor.
    virtual TCellEditorSpec CellEditorSpec(int column) const;
    // Stores an edited value into the column's property (its accepted mark
    // cleared); false for a column without an editor.
    virtual bool ApplyCellEditor(const QVariant &value, int column);
    virtual QString CellText(int column) const;
    virtual void LoadDefaultRow(const TAString &columnNames, const TAString &cells, bool force,
                                const TAString &references, const TAString &details, const TAString &magnitudes);

protected:
    TArrayElement() = default;
};

// Makes a row of class T owned by `owner` (the module that holds the table).
template <class T>
T *CreateRow(TVYKElement *owner)
{
    std::unique_ptr<T> row(new T());
    static_cast<TVYKElement *>(row.get())->ConstructElement(owner);
    static_cast<TVYKElement *>(row.get())->NoteShape();
    return row.release();
}
// A row factory for the class registry and for tables.
template <class T>
TArrayElement *RowFactory(TVYKElement *owner)
{
    return CreateRow<T>(owner);
}

// The rows of a table, in order, at the cost of one pointer while there
// are none: most tables of a project hold no row. Their room is made with
// the first row; a row taken out leaves the list whole before it goes.
// Without rows the list points at one empty head that no list writes, so
// a walk over the rows costs no test of its own.
class TTableRows
{
public:
    using TRow = std::unique_ptr<TArrayElement>;

    TTableRows() = default;
    ~TTableRows();
    TTableRows(const TTableRows &) = delete;
    TTableRows &operator=(const TTableRows &) = delete;

    const TRow *begin() const { return m_items; }
    const TRow *end() const { return m_items + Head()->size; }
    size_t size() const { return Head()->size; }
    bool empty() const { return Head()->size == 0; }
    const TRow &operator[](size_t i) const { return m_items[i]; }
    // The three ways rows change, each telling the change notice.
    void push_back(TRow row);
    // The row at i, out of the list; the rows after it move up.
    TRow take(size_t i);
    // Frees every row; the room stays for the rows that come next.
    void clear();

private:
    struct THead
    {
        quint32 size = 0;
        quint32 capacity = 0;
    };
    // The rows lie right after the head; the list points at the first, as
    // a walk over them asks for nothing else.
    static_assert(sizeof(THead) % alignof(TRow) == 0);
    THead *Head() const { return reinterpret_cast<THead *>(m_items) - 1; }
    static TRow *ItemsOf(THead *head) { return reinterpret_cast<TRow *>(head + 1); }
    void Grow();
    static THead s_none;

    TRow *m_items = ItemsOf(&s_none);
};

// The rows of one table as their class T, in order.
template <class T>
class TRowRange
{
public:
    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T *;
        using difference_type = std::ptrdiff_t;
        using pointer = T **;
        using reference = T *;

        iterator() = default;
        explicit iterator(const TTableRows::TRow *at) : FAt(at) {}
        T *operator*() const { return static_cast<T *>(FAt->get()); }
        iterator &operator++()
        {
            ++FAt;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++FAt;
            return before;
        }
        bool operator==(const iterator &) const = default;

    private:
        const TTableRows::TRow *FAt = nullptr;
    };

    explicit TRowRange(const TTableRows &rows) : FRows(&rows) {}
    iterator begin() const { return iterator(FRows->begin()); }
    iterator end() const { return iterator(FRows->end()); }

private:
    const TTableRows *FRows;
};

// A table of one module: rows of one row class and the default table the
// defaults database supplied.
class TVYKArray : public IVYKPropertyTable
{
public:
    TVYKArray(TElement *owner, TRowFactory rowClass, const QString &caption);
    virtual ~TVYKArray();
    TVYKArray(const TVYKArray &) = delete;
    TVYKArray &operator=(const TVYKArray &) = delete;

    TElement *Owner() const { return FOwner; }
    TRowFactory RowClass() const { return FKind->rowClass; }
    // Type name of the rows (the XML tag of each row).
    QString RowType() const;
    const QString &Caption() const { return FKind->caption; }

    // Rows; the table owns them. Every row is of the table's row class.
    int Count() const { return int(FRows.size()); }
    TArrayElement *Row(int i) const;
    int IndexOf(const TArrayElement *row) const;
    TArrayElement *AddRow();
    // A new row as T; raises ETessaly, adding nothing, when the table's
    // rows are no T.
    template <class T>
    T *AddRow();
    TRowRange<TArrayElement> Rows() const { return TRowRange<TArrayElement>(FRows); }
    // The rows as T; raises ETessaly when the table's rows are no T.
    template <class T>
    TRowRange<T> Rows() const;
    // Frees the row at i; false when out of range. The rows after it keep
    // the default values they show as their own (see the definition).
    bool Delete(int i);
    void Clear();

    // The table's flags and its default table change only through these
    // and SetDefaults, which tell the change notice, as its rows do.
    bool IsDefault() const { return FIsDefault; }
    void SetIsDefault(bool value)
    {
        FIsDefault = value;
        TChangeNotice::Raise(TChange::Row);
    }
    bool IsCalcDefault() const { return FIsCalcDefault; }
    void SetIsCalcDefault(bool value)
    {
        FIsCalcDefault = value;
        TChangeNotice::Raise(TChange::Row);
    }
    const QString &DefaultValues() const { return Defaults().values; }
    const QString &DefaultMagnitudes() const { return Defaults().magnitudes; }
    const QString &DefaultDetails() const { return Defaults().details; }
    const QString &DefaultReferences() const { return Defaults().references; }

    // Both answer whether the table was not default before.
    bool ResetToDefaults();
    bool SetDefaults(const QString &values, bool force, const QString &magnitudes, const QString &details,
                     const QString &references);

    void AddDependent(TVYKProperty *property);
    void NotifyDependents();
    const QList<TVYKProperty *> &Dependents() const;

    bool HasActualData() const;
    bool IsIncomplete() const;
    QString IncompleteMessage() const;
    virtual QString CellText(int row, const QString &fieldName, bool display) const;

    // Optional rule that replaces the default incompleteness test; a
    // pointer while unset, as few tables have one.
    TPropertyHandler<bool(const TVYKArray *table)> OnIsIncomplete;

    // IVYKPropertyTable
    IVYKPropertyOwner *TableOwner() const override;
    bool TableIsDefault() const override { return FIsDefault; }
    void AddRelatedProperty(const QString &caption, TVYKProperty *property) override;
    const QList<QPair<QString, TVYKProperty *>> &Related() const;

private:
    friend class TVYKElement;
    friend class TElement;
    TArrayElement *NewRow() const;
    void Append(TArrayElement *row);
    // Whether a row of that type name belongs in this table.
    bool TakesRowsOf(const TArrayElement &row) const;
    [[noreturn]] void RaiseOtherRowClass() const;
    // Loads the default rows i into existing or new rows.
    void LoadDefaultRows(bool force, bool appendMissing);

    // What the tables of one row class and caption share, kept once for
    // the program's life: every element of a class makes the same tables.
    struct TKind
    {
        TRowFactory rowClass = nullptr;
        QString caption;
        // The rows' type name, from the first row made or asked for that
        // had one; null until then.
        const QString *KnownRowType() const { return typed.load(std::memory_order_acquire) ? &rowType : nullptr; }
        void NoteRowType(const QString &type) const;

    private:
        mutable std::atomic<bool> typed{false};
        mutable QString rowType;
    };
    static const TKind *KindOf(TRowFactory rowClass, const QString &caption);

    TElement *FOwner;
    const TKind *FKind;
    TTableRows FRows;
    bool FIsDefault = true;
    bool FIsCalcDefault = false;
    // The default table as the database gave it; few tables have one.
    struct TDefaultTable
    {
        QString values;
        QString magnitudes;
        QString details;
        QString references;
    };
    const TDefaultTable &Defaults() const;
    // What few tables have, behind one pointer: the properties worked out
    // from the table and those that relate to it (a quarter of the tables),
    // and the default table (one in thirty), apart again as it is larger.
    struct TSeldom
    {
        QList<TVYKProperty *> dependents;
        QList<QPair<QString, TVYKProperty *>> related;
        std::unique_ptr<TDefaultTable> defaults;
    };
    std::unique_ptr<TSeldom> FSeldom;
    // Made when the first part is added.
    TSeldom &Seldom();
};

template <class T>
T *TVYKArray::AddRow()
{
    std::unique_ptr<TArrayElement> row(NewRow());
    T *typed = dynamic_cast<T *>(row.get());
    if (!typed)
        RaiseOtherRowClass();
    Append(row.release());
    return typed;
}

template <class T>
TRowRange<T> TVYKArray::Rows() const
{
    // The rows are all of one class: the first one answers for the others.
    // Most tables hold rows of T itself, which the class's name tells at once.
    // Rows read as a base of their class are cast once per class: a class
    // that was one T always is, and comparing type names costs a strcmp.
    if (FRows.empty())
        return TRowRange<T>(FRows);
    const auto &first = *FRows[0];
    const std::type_info &rowClass = typeid(first);
    static constinit std::atomic<const std::type_info *> castBefore{nullptr};
    if (&rowClass != &typeid(T) && &rowClass != castBefore.load(std::memory_order_relaxed)) {
        if (rowClass != typeid(T) && !dynamic_cast<T *>(FRows[0].get()))
            RaiseOtherRowClass();
        castBefore.store(&rowClass, std::memory_order_relaxed);
    }
    return TRowRange<T>(FRows);
}
