#pragma once

// The defaults database ("background data"): versions of value lists,
// lookup tables, module defaults and chain templates, read from one XML file
// per scheme. Queries by a missing name add an empty entry in memory, which
// is never saved; missing data reads as empty text, 0, -1 or nothing.
//
// The parts: uDefaultsXml.cpp (reading and writing the file),
// uDefaultsValueLists.cpp, uDefaultsLookups.cpp, uDefaultsModules.cpp
// (module defaults), uDefaultsChains.cpp (chain templates); uDefaults.cpp
// holds the versions and the root.

#include "uBaseProject.h"
#include "uHelpers.h"
#include "uMethodology.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <span>

class TDefMap;
class TDefMaps;
class TDefLookups;
class TDefModules;
class TDefValues;
class TDefChains;
class TDefVersions;

// One entry of a pick list or filter list: a shown text and the item index
// it stands for (-1 for "any item").
struct TPickItem
{
    QString Text;
    int Index = -1;
    bool operator==(const TPickItem &) const = default;
};
using TPickItems = QList<TPickItem>;

// Decides whether item `index` of `map` (shown as `text`) enters a pick list.
using TPickFilter = std::function<bool(TDefMap *map, int index, const QString &text)>;

// The five GUID texts that choose module defaults; empty = not given.
struct TFilterGUID
{
    QString Country;
    QString FuelTypeProduced;
    QString FeedstockType;
    QString ConvProduct;
    QString ProcessType;
};

// Item indices of the five filter GUIDs, in the order of TFilterGUID; -1 = any.
using TFilterIndices = std::array<int, 5>;

// One matching chain template.
struct TChainInfo
{
    int LineIndex = -1;
    QString Modules; // module type names joined with ","
    bool RED09 = false;
    std::array<int, 4> Key{-1, -1, -1, -1}; // fuel type, country, feedstock, process; -1 = any
};
using TAChainInfo = QList<TChainInfo>;

// A decoded default cell.
struct TDefCell
{
    QString Value;
    QString Magnitude;
    int Reference = -1;
    QString Detail;
};

// A default as texts, as DefaultFor gives it.
struct TDefaultTexts
{
    QString Value;
    QString Magnitude;
    QString Reference;
    QString Detail;
};

// What a class reads out of its text lines, parsed once and kept until the
// lines change. The lines are public and may be edited in place: the cache
// keeps a shared copy of the list it was built from, and any edit of a
// shared list makes it a list of its own, so comparing the data pointers
// tells whether the cache still holds.
template <class T>
class TParsedLines
{
public:
    // The parsed form of `lines` (with `columns`, which the parse also reads).
    // A caller that may change the lines while it reads keeps a copy.
    template <class Parse>
    const std::shared_ptr<T> &Get(const TAString &lines, const TAString &columns, Parse parse) const
    {
        // Asked on every read of a list: the check stays in the caller, the parse apart.
        if (!Holds(lines, columns)) [[unlikely]]
            Reparse(lines, columns, parse);
        return m_parsed;
    }
    // Whether the parsed form is that of `lines` and `columns`, and so Parsed() holds.
    bool Holds(const TAString &lines, const TAString &columns) const
    {
        return m_parsed && SamePlace(m_lines, lines) && SamePlace(m_columns, columns);
    }
    const std::shared_ptr<T> &Parsed() const { return m_parsed; }
    void Clear()
    {
        m_parsed.reset();
        m_lines.clear();
        m_columns.clear();
    }

private:
    template <class Parse>
    [[gnu::noinline]] void Reparse(const TAString &lines, const TAString &columns, Parse parse) const
    {
        m_lines = lines;
        m_columns = columns;
        m_parsed = std::make_shared<T>(parse(lines, columns));
    }

    mutable TAString m_lines;
    mutable TAString m_columns;
    mutable std::shared_ptr<T> m_parsed;
};

// The answers of a search for children by name, kept while the list's
// children stay the same (the same check as above on the public list).
class TChildNames
{
public:
    // The index found for `name` before, -1 when none is known.
    int Find(const TABaseElem &children, const QString &name) const
    {
        Sync(children);
        return m_index.value(name, -1);
    }
    void Remember(const TABaseElem &children, const QString &name, int index) const
    {
        Sync(children);
        m_index.insert(name, index);
    }

private:
    void Sync(const TABaseElem &children) const
    {
        if (m_children.constData() != children.constData() || m_children.size() != children.size()) {
            m_children = children;
            m_index.clear();
        }
    }
    mutable TABaseElem m_children;
    mutable QHash<QString, int> m_index;
};

// Children found by name, remembered by where the name's text lies: callers
// name them by the same few texts, which then are neither hashed nor
// compared ignoring case. The copies keep both texts where they lie: a child
// renamed since holds another text.
class TPlacedChildren
{
public:
    // The child remembered for `name`, when it is still the list's child at
    // the same place under the same name; nullptr otherwise.
    TBaseElem *Find(const TBaseElemList *list, const QString &name) const;
    void Remember(const TBaseElemList *list, const QString &name, TBaseElem *child);

private:
    struct TPlaced
    {
        QString name;
        QString ident;
        int index = -1;
        TBaseElem *child = nullptr;
    };
    static size_t SlotOf(const QString &name);
    std::array<TPlaced, 32> m_placed;
    size_t m_nextVictim = 0; // of the slots in reach of a name, the one given up next
};

// What a value list's cell reads as in the arithmetic, parsed once.
struct TItemNumber
{
    double Value = 0;      // the text trimmed of white space, 0 when it is no number
    double BlankValue = 0; // trimmed of blanks and tabs only, 0 when it is no number
    int Integer = 0;       // a decimal integer after trimming blanks and tabs
    bool IsInteger = false;
    int IntegerOr(int def) const { return IsInteger ? Integer : def; }
};

// ---------------------------------------------------------------------------
// Value lists

class TDefMap : public TBaseElem
{
public:
    explicit TDefMap(TBaseElem *owner = nullptr);
    ~TDefMap() override;
    static QString ClassTagName() { return QStringLiteral("map"); }
    QString GetTagName() const override { return ClassTagName(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override;
    void Clear() override;

    int Count() const { return Lines.size(); }
    // Column -1 is the GUID, 0 the "Item" text, k the k-th sub-column.
    QString ItemText(int index, int column) const;
    QString ItemGuid(int index) const;
    QString ItemColumnText(int index, const QString &columnName) const;
    QString ItemColumnTextByGuid(const QString &guid, const QString &columnName, const QString &def) const;
    int IndexOfGuid(const QString &guid) const;
    // Whether the item at `index` has `guid`, spelt the same, as its GUID.
    bool HasGuidAt(int index, const QString &guid) const;
    // Whether the list goes by `name`. A list property asks by the same text
    // after every change: the name and the Ident last found alike are kept,
    // so that asking so again compares places. The copies hold both texts
    // where they lie, and an Ident edited in place no longer shares them.
    bool IsNamed(const QString &name) const
    {
        return (SamePlace(m_namedAs, name) && SamePlace(m_namedIdent, Ident)) || IsNamedAfterAll(name);
    }
    // The number of an item's column (as ItemColumnTextByGuid finds the
    // text), parsed when the column is first asked for; all 0 when none.
    TItemNumber ItemColumnNumberByGuid(const QString &guid, const QString &columnName) const;
    TItemNumber ItemColumnNumber(int index, const QString &columnName) const;
    int IndexOfItemText(const QString &text) const;
    int IndexOfColumnText(const QString &columnName, const QString &text) const;
    // "GUID" -1, "Item" 0, sub-column k -> k, anything else -2.
    int ColumnIndex(const QString &name) const;

    // A small number naming the list while it lives, given when first asked
    // for and free again once the list goes, so that a list property keeps
    // where its item lies in one word; 0 when every number is taken. Only
    // the thread that reads the model asks.
    static constexpr quint32 kNumbers = 4096;
    quint32 Number() const { return m_number ? m_number : TakeNumber(); }
    // The list of a number given (nullptr for 0 and a number free now).
    static TDefMap *ByNumber(quint32 number) { return s_byNumber[number].load(std::memory_order_relaxed); }

    // The items' texts of a column as a pick list: sorted on a fixed locale,
    // "Other" last and the unknown entry first, without those the filter refuses.
    int FillPickList(int column, const TPickFilter &filter, TPickItems *target);
    // The index of the first item of that pick list; -1 when it is empty.
    // With a filter key (a text naming everything the filter reads besides
    // this list), the answer is kept per key until the list changes.
    int FirstPickIndex(int column, const TPickFilter &filter, const QString &filterKey = QString());

    TAString SubCols;
    TAString Lines;

    struct TTable;

private:
    // Asked on every read of a cell: the check inline, the parse apart.
    const std::shared_ptr<TTable> &Table() const { return m_table.Holds(Lines, SubCols) ? m_table.Parsed() : Parse(); }
    // The table parsed anew from the lines and columns.
    const std::shared_ptr<TTable> &Parse() const;
    TParsedLines<TTable> m_table;
    bool IsNamedAfterAll(const QString &name) const;
    mutable QString m_namedAs;
    mutable QString m_namedIdent;
    quint32 TakeNumber() const;
    mutable quint32 m_number = 0;
    static inline std::atomic<TDefMap *> s_byNumber[kNumbers]{};
};

class TDefMaps : public TBaseElemList
{
public:
    explicit TDefMaps(TBaseElem *owner = nullptr) : TBaseElemList(owner) {}
    static QString ClassTagName() { return QStringLiteral("maps"); }
    QString GetTagName() const override { return ClassTagName(); }
    const TBaseElemClass &ChildClass() const override { return ClassOf<TDefMap>(); }
    QString GetItemKey(int index) const override;

    TDefMap *Map(int i) const;
    // Never nothing: a missing name adds an empty list of that name.
    TDefMap *MapByIdent(const QString &name);
    int MapIndexOfGuid(const QString &name, const QString &guid);

private:
    TPlacedChildren m_placed;
    TChildNames m_names;
};

// Pick-list helpers shared with the list properties and the forms.
bool IsUnknownItemText(const QString &text);
void ReplaceUnknownItem(TPickItems *list, const QString &text);

// ---------------------------------------------------------------------------
// Lookup tables

class TDefLookup : public TBaseElem
{
public:
    explicit TDefLookup(TBaseElem *owner = nullptr);
    static QString ClassTagName() { return QStringLiteral("lookup"); }
    QString GetTagName() const override { return ClassTagName(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override;
    void Clear() override;

    int LineCount() const { return Lines.size(); }
    QString LineKey(int i) const;
    // Result text, reference number and detail of line i.
    TDefCell LineValue(int i) const;
    int IndexOfValue(const QString &text) const;
    QString LineIndexText(int i, const QString &filterList) const;

    // Exact match of the items' indices; empty when none.
    QString ValueByGuids(TDefMaps *maps, const TAString &names, const TAString &guids) const;
    bool TryFloatByGuids(TDefMaps *maps, const TAString &names, const TAString &guids, double &value) const;
    bool TryFloatByGuids(TDefMaps *maps, const TAString &names, std::span<const QString> guids, double &value) const;

    // Table queries; -1 in a wanted index or a table cell matches any item.
    // The index table is built once per (result list, query names).
    int Find(TDefMaps *maps, const QString &resultList, const TAString &queryNames, const TAInteger &wanted,
             int &resultIndex) const;
    int FindRow(TDefMaps *maps, const QString &resultList, const TAString &queryNames, int resultIndex,
                const TAInteger &wanted) const;
    void MatchingResults(TDefMaps *maps, const QString &resultList, const TAString &queryNames, const TAInteger &wanted,
                         TAInteger &results) const;

    TAString FilterLists;
    TAString Lines;

    struct TParsed;

private:
    std::shared_ptr<TParsed> Parsed() const;
    TParsedLines<TParsed> m_parsed;

    // The first line whose key has the alternative the GUIDs name; -1 when none.
    int LineOfGuids(TDefMaps *maps, const TAString &names, std::span<const QString> guids) const;
    const TAAInteger &TableFor(TDefMaps *maps, const QString &resultList, const TAString &queryNames) const;
    TAAInteger BuildTable(TDefMaps *maps, const QString &resultList, const TAString &queryNames) const;

    // Index tables, one per (result list, query names), built on first use:
    // two callers that ask with different names never share a wrong table.
    mutable QHash<QString, TAAInteger> m_tables;
    mutable quint64 m_tablesAt = 0;
};

class TDefLookups : public TBaseElemList
{
public:
    explicit TDefLookups(TBaseElem *owner = nullptr) : TBaseElemList(owner) {}
    static QString ClassTagName() { return QStringLiteral("lookups"); }
    QString GetTagName() const override { return ClassTagName(); }
    const TBaseElemClass &ChildClass() const override { return ClassOf<TDefLookup>(); }
    QString GetItemKey(int index) const override;

    TDefLookup *Lookup(int i) const;
    TDefLookup *LookupByIdent(const QString &name);

private:
    TPlacedChildren m_placed;
    TChildNames m_names;
};

// ---------------------------------------------------------------------------
// Module defaults

class TDefProperty : public TBaseElem
{
public:
    explicit TDefProperty(TBaseElem *owner = nullptr);
    static QString ClassTagName() { return QStringLiteral("prop"); }
    QString GetTagName() const override { return ClassTagName(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override;
    void Clear() override;

    int LineCount() const { return Lines.size(); }
    QString LineKey(int i) const;
    // A table property gives the raw value in Value; a single-value property the decoded cell.
    TDefCell LineCells(int i) const;
    // Row >= 0: one cell; row < 0: the whole table (callers pass no column name).
    TDefaultTexts DefaultFor(const QString &columnName, const TFilterIndices &indices, int row) const;
    // The first line with an alternative that matches the wanted key, -1 for none.
    int FindLine(const TFilterIndices &indices) const;

    TAString Cols;
    TAString Lines;

    struct TParsed;

private:
    std::shared_ptr<TParsed> Parsed() const;
    // The default of a line's value (one cell, or the whole table for row < 0).
    TDefaultTexts DecodeDefault(const QString &value, int row, int column) const;
    TParsedLines<TParsed> m_parsed;
};

class TDefValues : public TBaseElemList
{
public:
    explicit TDefValues(TBaseElem *owner = nullptr) : TBaseElemList(owner) {}
    static QString ClassTagName() { return QStringLiteral("values"); }
    QString GetTagName() const override { return ClassTagName(); }
    const TBaseElemClass &ChildClass() const override { return ClassOf<TDefProperty>(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override;

    TDefProperty *Prop(int i) const;
    TDefProperty *PropByName(const QString &name);

private:
    TChildNames m_names;
};

class TDefModule : public TBaseElemList
{
public:
    explicit TDefModule(TBaseElem *owner = nullptr) : TBaseElemList(owner) {}
    static QString ClassTagName() { return QStringLiteral("module"); }
    QString GetTagName() const override { return ClassTagName(); }
    const TBaseElemClass &ChildClass() const override { return ClassOf<TDefValues>(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override;

    TDefValues *Values(int i) const;
    TDefValues *ValuesByNumber(int number, bool create);
};

class TDefModules : public TBaseElemList
{
public:
    explicit TDefModules(TBaseElem *owner = nullptr) : TBaseElemList(owner) {}
    static QString ClassTagName() { return QStringLiteral("modules"); }
    QString GetTagName() const override { return ClassTagName(); }
    const TBaseElemClass &ChildClass() const override { return ClassOf<TDefModule>(); }

    TDefModule *Module(int i) const;
    TDefModule *ModuleByName(const QString &name);
    // The value set of a module type and occurrence, as TDefVersion::ModuleValues.
    TDefValues *ValuesOf(const QString &moduleName, int occurrence, int fallback);

private:
    // A value set found before, known again while its module stands at the
    // place it was found, under the same name, and every set of the module
    // is the one it was, under the same name: each element of a chain asks
    // on every change. The copies of the names hold their texts, so a name
    // at the same place is the same name.
    static constexpr int kKeptSets = 4;
    struct TKeptValues
    {
        QString name; // the module name asked for, known by where its text lies
        int occurrence = 0;
        int fallback = 0;
        int moduleAt = -1;
        int setCount = 0;
        QString moduleIdent;
        TDefModule *module = nullptr; // nullptr: the slot is free
        TDefValues *values = nullptr; // the answer, which may be no set
        std::array<const TBaseElem *, kKeptSets> sets{};
        std::array<QString, kKeptSets> setIdents;
        // The model's state in a reading under which the sets were last
        // found the same: every change of the defaults database moves it
        // on, so they are not walked again before then.
        mutable quint64 checkedAt = 0;
    };
    // `known` tells a kept answer, which may be no set, from none kept.
    TDefValues *KeptValues(const QString &moduleName, int occurrence, int fallback, size_t &slot, bool &known) const;

    TPlacedChildren m_placed;
    TChildNames m_names;
    std::array<TKeptValues, 32> m_keptValues;
    size_t m_nextKept = 0;
};

TDefCell DecodeCell(const QString &cell);
// Splits "cols|values" into the column names (appended to `columns` when given)
// and rows of exactly as many cells as there are columns.
TAAString SplitTableDefault(const QString &text, TAString *columns = nullptr);
TAAString SplitMatrix(const QString &text, QChar rowDelimiter, QChar cellDelimiter);

// ---------------------------------------------------------------------------
// Chain templates

class TDefChains : public TBaseElem
{
public:
    explicit TDefChains(TBaseElem *owner = nullptr);
    static QString ClassTagName() { return QStringLiteral("chains"); }
    QString GetTagName() const override { return ClassTagName(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override;
    void Clear() override;

    // Columns of the template key: 0 fuel type produced, 1 country, 2 feedstock, 3 process.
    int FillFilterItems(int column, const std::array<int, 4> &wanted, bool red09Only, TDefMap *valueList,
                        TPickItems *target, TPickItems *moduleTarget = nullptr) const;
    int FillFilterItemsForModules(int column, const std::array<int, 4> &wanted, TDefMap *valueList,
                                  const QString &modules, TPickItems *target) const;
    int ChainInfos(const std::array<int, 4> &wanted, TAChainInfo &infos) const;
    // Key fields read without trimming; all empty or 0 for an index out of range.
    QString ChainTemplate(int lineIndex, const QString &separator, std::array<int, 4> &key, bool &red09) const;

    TAString Modules;
    TAString Lines;
};

// ---------------------------------------------------------------------------
// Versions and the root

class TDefVersion : public TBaseElem
{
public:
    explicit TDefVersion(TBaseElem *owner = nullptr);
    ~TDefVersion() override;
    static QString ClassTagName() { return QStringLiteral("version"); }
    QString GetTagName() const override { return ClassTagName(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override;
    void Clear() override;

    // Days since 1899-12-30 (time as fraction) of the stamp; 0 when malformed.
    double VersionDate() const;
    double ListLastModification() const;
    // The methodology index (TMethodology) of the version's date or a year code.
    int Methodology() const;
    static int MethodologyOfCode(int code);
    QString ReferenceText(int index) const;

    // Value-list shortcuts (the list is found, or created empty, by name).
    int FillPickList(const QString &mapName, int column, const TPickFilter &filter, TPickItems *target);
    int FillPickListByIndices(const QString &mapName, int column, const TAInteger &indices, TPickItems *target);
    QString FirstPickItemGuid(const QString &mapName, int column, const TPickFilter &filter,
                              const QString &filterKey = QString());
    QString ItemGuidByIndex(const QString &mapName, int index);
    int ItemIndexOfGuid(const QString &mapName, const QString &guid);
    QString ItemTextByGuid(const QString &mapName, const QString &guid, int column);

    // Module defaults: value set `occurrence` when the module has that many, else `fallback`.
    TDefValues *ModuleValues(const QString &moduleName, int occurrence, int fallback);
    bool FilterIndices(const TFilterGUID &filter, TFilterIndices &indices);

    int MinAppVersionMajor = 1;
    int MinAppVersionMinor = 0;
    TAString References;
    TDefMaps *const Maps;
    TDefLookups *const Lookups;
    TDefModules *const Modules;
    TDefChains *const Chains;

private:
    // The methodology of the name it was worked out from.
    mutable QString m_methodologyOf;
    mutable int m_methodology = 0;
};

class TDefVersions : public TBaseElemList
{
public:
    explicit TDefVersions(TBaseElem *owner = nullptr) : TBaseElemList(owner) {}
    static QString ClassTagName() { return QStringLiteral("versions"); }
    QString GetTagName() const override { return ClassTagName(); }
    const TBaseElemClass &ChildClass() const override { return ClassOf<TDefVersion>(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override;
    void Clear() override;
    // Newest first.
    int CompareItems(int i, int j) const override;

    TDefVersion *Version(int i) const;
    TDefVersion *FindByIdent(const QString &ident) const;
    // `date` in days since 1899-12-30.
    TDefVersion *FindByDate(double date) const;
    double LastModificationDate() const;

    QString Lastmodification;
    QString DefaultsURL;
    QString UpgradeURL;
};

class TDefDefaults : public TBaseProject
{
public:
    explicit TDefDefaults(const QString &fileName = QString());
    ~TDefDefaults() override;
    static QString ClassTagName() { return QStringLiteral("VYK"); }
    QString GetTagName() const override { return ClassTagName(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override;
    void Clear() override;

    bool NeedsNewerProgram(int major, int minor) const;
    bool IsNewerThan(const TDefDefaults *other) const;

    TDefVersions *const Versions;
};

// The version of a database in force at a date (days since 1899-12-30; 0 or
// less: the newest), or at the start of a day; nullptr without a database.
TDefVersion *DefaultsVersionAt(const TDefDefaults *defaults, double date);
TDefVersion *DefaultsVersionAt(const TDefDefaults *defaults, QDate date);

// A stamp "yyyymmddhhnnss" as days since 1899-12-30; 0 when malformed.
double StampToDate(const QString &stamp);
