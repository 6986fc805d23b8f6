#pragma once

// The element tree of a project. TVYKElement owns typed properties and
// tables and reads and writes itself as one XML element; TArrayElement is a
// row of a module's table; TElement adds identity, owned children, the links
// that join modules into supply chains, the chain arithmetic and the
// application of defaults.
//
// Ownership: an element with an owner belongs to that owner (deleting the
// owner deletes it); an element without owner belongs to whoever created it.
// Deleting an element at any time is safe: it unlinks itself from its
// neighbours, leaves its owner's children and tells its block and form.
// Construction is two-phase because properties are made by virtual
// operations: use CreateElement<T> / CreateRow<T>, never a bare `new`.
//
// The parts: uElementTree.cpp (owners and children), uElementLinks.cpp
// (links and the searches along them), uElementChainArithmetic.cpp,
// uElementXml.cpp (reading and writing), uElementDefaults.cpp (defaults
// and the answers kept while they are applied), uElementMemory.h/.cpp
// (the properties' memory), uElementTables.h/.cpp (a module's tables);
// uElement.cpp holds the properties by name, the editor form, the
// diagram block and the texts.

#include "uClassRegistry.h"
#include "uDefaults.h"
#include "uvykProperties.h"
#include "uElementMemory.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QVarLengthArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

class TSimpleXmlElem;
class TVYKArray;
class TVYKList;
class TElement;
class TArrayElement;
class IProjectFacts;

// The virtual constructors, defined below.
template <class T>
T *CreateRow(TVYKElement *owner);
template <class T>
T *CreateElement(TElement *owner, TDefaultsMode defaultsMode = dmNone);

// Factors, totals and results of the chain arithmetic.
using TExtended = long double;

// Old UID -> element, built while loading or pasting. The first entry of a
// UID wins, an empty UID is not entered; lookups ignore letter case. It refers to elements, it does not
// own them, and lives no longer than the load it serves.
class TUidMap
{
public:
    void Add(const QString &uid, TElement *element);
    TElement *Find(const QString &uid) const;
    int Count() const { return int(m_map.size()); }
    // Room for `count` UIDs in all, made at once.
    void Reserve(int count) { m_map.reserve(count); }
    void Clear() { m_map.clear(); }
    // Whether a UID was added again for another element since the map was made.
    bool HasDuplicates() const { return m_duplicates; }

private:
    QHash<QString, TElement *> m_map;
    bool m_duplicates = false;
};

// What a read could not take as the file has it: a value that is not a
// number, a link to an element that is no module. Each note names the
// element and the property or link. Notes are gathered on this thread while
// a TReadNotes lives (the innermost one); the element reading adds them
// whoever does the reading, and whoever opened the file tells the user.
class TReadNotes
{
public:
    TReadNotes();
    ~TReadNotes();
    TReadNotes(const TReadNotes &) = delete;
    TReadNotes &operator=(const TReadNotes &) = delete;

    // Adds to the gathering one, if any.
    static void Add(const QString &note);
    const QStringList &Notes() const { return m_notes; }

private:
    QStringList m_notes;
    TReadNotes *m_outer;
};

// How a note names an element: its type and caption, or its UID (`uid`
// while it has none yet); a table row by its type within its owner.
QString ElementNoteName(const TVYKElement *element, const QString &uid = QString());
// The note on an element written inside `owner`, which holds none (a
// module): named by its tag and its Caption or UID as the file has them,
// with the number of elements written inside it, which are not read either.
QString NestedElementNote(const TElement *owner, QStringView tag, QStringView caption, QStringView uid, int inside);

// ---------------------------------------------------------------------------
// Interfaces the ui layer implements

// An open editor form of an element. The ui layer makes it from the form
// class name the element gives and frees it when it closes, after calling
// the element's EditorClosed; an element deleted while its form is open
// deletes the form.
class IElementEditor
{
public:
    virtual ~IElementEditor() = default;
    virtual void BringToFront() = 0;
    // Shows the form modally; returns when it closed.
    virtual void ShowModal() = 0;
};

// Makes the editor form of the class name for the element; nullptr when
// the name is unknown. The ui layer installs it at start-up.
using TEditorFactory = IElementEditor *(*)(const QString &formClass, TElement *element);
void SetEditorFactory(TEditorFactory factory);

// The block that shows an element in a month's diagram. The diagram owns
// it; it calls DetachBlock before it frees a block.
class IDiagramBlock
{
public:
    // The picture at the module image index, with the warning drawn over it.
    virtual void SetPicture(int moduleImageIndex, bool warning) = 0;
    // The element is being deleted; the block must forget it.
    virtual void ElementDestroyed(TElement *element) = 0;

protected:
    ~IDiagramBlock() = default;
};

// ---------------------------------------------------------------------------
// Grid columns of a table row, as plain specs the ui renders

// TotalGrey is RGB 231, 231, 231: the colour of a row's total column.
enum class TColumnColour { Window, TotalGrey };
enum class TColumnAlignment { Left = 0, Right = 1 };
enum class TColumnEditorKind { None = 0, Numeric = 1, ListCombo = 2, UnitCombo = 3, Text = 4 };

struct TGridColumn
{
    QString Caption;
    TColumnColour Colour = TColumnColour::Window;
    int Width = 0; // pixels
    TColumnAlignment Alignment = TColumnAlignment::Left;
};
using TGridColumns = std::vector<TGridColumn>;

TGridColumn &AddGridColumn(TGridColumns &grid, const QString &caption, TColumnColour colour, int width,
                           TColumnAlignment alignment);

// What an in-place editor of a cell needs: its kind, the property it edits
// and, for numbers, the range and decimals.
struct TCellEditorSpec
{
    TColumnEditorKind Kind = TColumnEditorKind::None;
    TVYKProperty *Property = nullptr;
    bool AnySign = false; // numbers: false = zero or more
    int Decimals = 2;
};

// ---------------------------------------------------------------------------

class TVYKElement : public IVYKPropertyOwner
{
public:
    virtual ~TVYKElement();
    TVYKElement(const TVYKElement &) = delete;
    TVYKElement &operator=(const TVYKElement &) = delete;

    // For a table row, the element whose table holds it; for a module its
    // month; nullptr at the top.
    TVYKElement *Owner() const { return FOwner; }
    // What an element reads of its project, when this element is one (uProjectFacts.h).
    virtual const IProjectFacts *ProjectFacts() const { return nullptr; }

    virtual void CreateProperties() {}
    virtual void AfterCreate() {}
    virtual bool CheckElectricityFactor(const TVYKProperty *factor, QString &message) const;
    virtual void ClearModified();
    void SetModified() override;
    // Adds this element as a new child of `parent`; pairs "uid=uid" limit
    // the links written (nullptr = all).
    virtual TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent, const QStringList *pairs);
    virtual bool LoadContentFromXML(TSimpleXmlElem *elem, int version);
    virtual bool LoadFromXML(TSimpleXmlElem *elem, int version, TUidMap *map);
    // One attribute of the element's start tag, read as LoadContentFromXML
    // reads it; `uid` is the UID the start tag gives, for a note. `cursor`
    // as for FindPropertyFrom, 0 for the first attribute of a tag.
    void LoadXMLAttribute(QStringView name, QStringView value, QStringView uid, int &cursor);
    // The property FindProperty finds, looked for first from place `cursor`
    // on: a start tag names the properties in the order they are listed,
    // so the next name is most often a little further on. `cursor` is left
    // after the property found.
    TVYKProperty *FindPropertyFrom(QStringView name, int &cursor) const;
    // The values and tables a "prop" part holds.
    void LoadPropFromXML(TSimpleXmlElem *prop, int version, QStringView uid);
    // A table read straight from a file, row by row, as LoadPropFromXML
    // reads it from a tree: its start tag empties it and sets its flags;
    // false when it takes no rows at all.
    bool BeginTableFromXML(TVYKArray *table, bool calcDefault);
    // The row a child of the table named `tag` is read into; nullptr when
    // it is no row of the table's class and is skipped.
    std::unique_ptr<TArrayElement> NewRowFromXML(TVYKArray *table, QStringView tag);
    // Adds a row once it is read.
    void AppendRowFromXML(TVYKArray *table, std::unique_ptr<TArrayElement> row);
    virtual void ResolveLinks(TUidMap *map);
    virtual void AfterLoad(TUidMap *map);
    virtual QString ElementType() const { return QStringLiteral("unknown"); }
    // The row class a copy is made of; nullptr for a class that is no row.
    virtual TRowFactory CloneClass() const { return nullptr; }
    virtual QString ModuleTitle() const { return QString(); }
    virtual void CopyFrom(const TVYKElement &other);
    double ConversionFactor(TFactorKind kind, double aDefault) const override;
    // The value of a named field as text; empty for an unknown name.
    virtual QString FieldText(const QString &name, bool display);

    // IVYKPropertyOwner
    IVYKOwnerElement *OwnerElement() override;
    TSchemeType SchemeType() const override;
    void *PropertyMemory(const TVYKProperty *property, size_t bytes) override;
    const TPropertyHome *HomeOf(const TVYKProperty *property) const override;

    // Properties, in registration order; the element owns them and answers
    // the new one. A property without a name is kept but not listed.
    TVYKString *AddString(const TStringSpec &spec);
    // Also the classes of coded answers, e.g. AddInteger<TvykYesNoUnkNA>.
    template <class P = TVYKInteger>
    P *AddInteger(const TIntegerSpec &spec)
    {
        return NewProperty<P>(spec);
    }
    TVYKBoolean *AddBoolean(const TBooleanSpec &spec);
    TVYKfloat *AddFloat(const TFloatSpec &spec);
    TVYKfloatWithUnit *AddFloatWithUnit(const TFloatWithUnitSpec &spec);
    // A choice from the value list of class L, e.g. AddList<TvykCountry>.
    template <class L>
    L *AddList(const TListSpec &spec)
    {
        return NewProperty<L>(spec);
    }
    // Names compare without case.
    TVYKProperty *FindProperty(const QString &name) const;
    TVYKProperty *FindProperty(QLatin1StringView name) const;
    TVYKProperty *FindProperty(QStringView name) const;
    // The position FindProperty finds the property at; -1 when none.
    int IndexOfProperty(const QString &name) const;
    int PropertyCount() const { return int(FListedCount); }
    TVYKProperty *Property(int i) const;

    // Tables by name, in creation order; the element owns them.
    int ArrayCount() const { return int(FTables.size()); }
    TVYKArray *Array(int i) const;
    IVYKPropertyTable *OwnedTable(int index) const override;
    int OwnedTableIndex(const IVYKPropertyTable *table) const override;
    QString ArrayName(int i) const;
    TVYKArray *FindArray(const QString &name) const;
    TVYKArray *FindArray(QLatin1StringView name) const;

    // Where an element's properties lie in its memory, shared by the
    // elements of a class (uElement_p.h).
    struct TPropertyList;

protected:
    TVYKElement() = default;
    // Owner, then CreateProperties and AfterCreate.
    void ConstructElement(TVYKElement *owner);
    // Tells the element's class what this element needed for its
    // properties, once they are all made; parts made later go into its
    // memory only while there is room left.
    void NoteShape();
    // Makes a property of class P in the element's memory and lists it.
    template <class P, class Spec>
    P *NewProperty(const Spec &spec)
    {
        static_assert(alignof(P) <= TPropertyArena::kAlign);
        ExpectNextDescription();
        P *property = new (FArena.Allocate(sizeof(P), this)) P(this, spec);
        TPropertyDescription::Expect(TPropertyDescription::kNoneExpected);
        try {
            ListProperty(property);
        } catch (...) {
            property->~P();
            throw;
        }
        return property;
    }
    // Makes a table for TElement::AddArray.
    TVYKArray *AddArrayObject(const QString &name, TElement *owner, TRowFactory rowClass, const QString &caption);

    TVYKElement *FOwner = nullptr;

private:
    void ReadTable(TVYKArray *table, TSimpleXmlElem *elem, int version);
    void LoadXMLValue(TVYKProperty *p, QStringView text, QStringView uid);
    void ListProperty(TVYKProperty *property);
    // Tells the description the shared list names for the next property made.
    void ExpectNextDescription() const;
    // Where the element's properties are listed, and what a place there is
    // added to for the property's address.
    const TPropertyList &List() const;
    uintptr_t ListBase() const;
    TVYKProperty *ListedAt(size_t i) const;
    // Gives up the shared list for one of the element's own.
    void OwnList();

    // The properties live in FArena; the element destroys them.
    TPropertyArena FArena;
    // The elements of a class make the same properties in the same places
    // of their memory: they share one list of those places and of the keys
    // of the names. An element that differs lists its own.
    const TPropertyList *FShared = nullptr;
    // Ends a list of the element's own where its layout is known.
    struct TListDeleter
    {
        void operator()(TPropertyList *list) const;
    };
    std::unique_ptr<TPropertyList, TListDeleter> FOwn;
    // How many of the list's properties the element has made so far.
    quint32 FListedCount = 0;
    quint32 FUnlistedCount = 0;
    // The tables, at the cost of one pointer while there are none (rows
    // and most modules have none). They are made in place, after the
    // block's head, and never move: the block is made once, for as many as
    // the element's class made before, and an element that makes more has
    // them in a further block. The named ones are listed, in the order
    // made; names are shared, as every element of a class has the same
    // tables.
    class TTableList
    {
    public:
        TTableList() = default;
        ~TTableList() { clear(); }
        TTableList(const TTableList &) = delete;
        TTableList &operator=(const TTableList &) = delete;

        // The named tables, i < size().
        size_t size() const { return m_head ? m_head->named : 0; }
        TVYKArray *Table(size_t i) const;
        const QString &Name(size_t i) const;
        // Room for `count` tables in all, made while there is none.
        void Reserve(size_t count);
        // Named or not, and how many in all.
        size_t AllCount() const { return m_head ? m_head->all : 0; }
        // A table without name is owned, not listed.
        TVYKArray *Add(const QString &name, TElement *owner, TRowFactory rowClass, const QString &caption);
        // Frees every table, the named ones first, each in the order made.
        void clear();

    private:
        struct TEntry;
        struct THead
        {
            quint32 size = 0; // made in this block
            quint32 capacity = 0;
            // Of every block, kept in the first.
            quint32 all = 0;
            quint32 named = 0;
            THead *next = nullptr;
        };
        static THead *NewBlock(quint32 capacity);
        static TEntry *ItemsOf(THead *head);
        TEntry &Named(size_t i) const;

        THead *m_head = nullptr;
    };
    TTableList FTables;

    template <class T>
    friend T *CreateRow(TVYKElement *owner);
};

// One line of the listing of data that is not default (multi-project report).
struct TNonDefaultDataRow
{
    int YearCode = 0;
    QString Batch;
    int ModuleOrder = 0;
    int PeriodType = 0;
    int PeriodNumber = 0;
    QString ModuleTitle;
    QString ModuleCaption;
    QString ModuleDescription;
    QString TableName;  // empty for a property of the module itself
    int RowNumber = -1; // -1 module property, 0 empty table, from 1 table rows
    bool EmptyTable = false;
    QString FieldName; // the property's caption
    QString Value;
    QString Unit;
};
using TNonDefaultData = std::vector<TNonDefaultDataRow>;

// The elements linked on one side of an element, in the order linked: a
// view of the element's own links, good until they change.
class TLinkView
{
public:
    using value_type = TElement *;
    using const_iterator = TElement *const *;
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    TLinkView() = default;
    TLinkView(const_iterator first, const_iterator last) : m_first(first), m_last(last) {}

    const_iterator begin() const { return m_first; }
    const_iterator end() const { return m_last; }
    const_iterator cbegin() const { return m_first; }
    const_iterator cend() const { return m_last; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(m_last); }
    const_reverse_iterator rend() const { return const_reverse_iterator(m_first); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }
    qsizetype size() const { return m_last - m_first; }
    bool isEmpty() const { return m_first == m_last; }
    bool empty() const { return isEmpty(); }
    TElement *first() const
    {
        Q_ASSERT(!isEmpty());
        return *m_first;
    }
    TElement *operator[](qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < size());
        return m_first[i];
    }
    TElement *at(qsizetype i) const { return (*this)[i]; }
    // nullptr outside the list.
    TElement *value(qsizetype i) const { return i >= 0 && i < size() ? m_first[i] : nullptr; }
    bool contains(const TElement *element) const { return std::find(m_first, m_last, element) != m_last; }
    friend bool operator==(const TLinkView &a, const QList<TElement *> &b)
    {
        return std::equal(a.m_first, a.m_last, b.cbegin(), b.cend());
    }

private:
    const_iterator m_first = nullptr;
    const_iterator m_last = nullptr;
};

class TElement : public TVYKElement, public IVYKOwnerElement
{
public:
    ~TElement() override;

    // --- tree ---
    TElement *Owner() const { return static_cast<TElement *>(FOwner); }
    // Takes the element from its owner (or, without owner, from the caller).
    void AddChild(TElement *element);
    // Leaves the owner without being freed; the caller owns the result.
    // An element without owner answers nullptr: it is the caller's already.
    std::unique_ptr<TElement> Detach();
    int ChildCount() const { return int(FChildren.size()); }
    TElement *ChildElement(int i) const;
    int IndexOfChild(const TElement *element) const;
    TElement *Root();
    TVYKArray *AddArray(const QString &name, const QString &caption, TRowFactory rowClass);
    void SortChildren();
    void CollectUids(TUidMap &map);
    // After CollectUids of a file's tree: an element whose UID an element
    // before it holds gets a new one, and the links among its siblings that
    // name that UID follow it, so that a month copied outside the program
    // keeps its own chains. Each owner whose children were renewed is noted.
    void RenewDuplicateUids(TUidMap &map);
    bool IsModified() const { return FModified; }
    bool IsModifiedDeep() const;
    void SetModified() override;
    void ClearModified() override;

    const QString &UID() const { return FUID; }
    // nullptr until the element has made them, after its class's own.
    TVYKString *CaptionProp() const { return CommonProperty<TVYKString>(0); }
    TVYKString *DescriptionProp() const { return CommonProperty<TVYKString>(1); }
    TVYKInteger *XPosProp() const { return CommonProperty<TVYKInteger>(2); }
    TVYKInteger *YPosProp() const { return CommonProperty<TVYKInteger>(3); }
    TVYKString *LinkedToProp() const { return CommonProperty<TVYKString>(4); }

    // --- links and searches ---
    // Links form trees: an element has at most one element upstream and
    // never reaches itself. Every walk over them is a loop, and the upward
    // answers (fuel chain, occurrences, fuel type) are remembered until the
    // links change, so a chain of any length costs time in proportion to it.
    TLinkView Upstream() const { return FUpstream.View(); }
    TLinkView Downstream() const { return FDownstream.View(); }
    TElement *FirstUpstream() const { return FUpstream.First(); }
    TElement *FirstDownstream() const { return FDownstream.First(); }
    bool LinkTo(TElement *target);
    void UnlinkFrom(TElement *target);
    bool Reaches(const TElement *target) const;
    TElement *FindUpstream(TKindSet kinds, bool includeSelf);
    TElement *FuelChain();
    TElement *FindKind(TKind kind, bool downstream, bool includeSelf, bool upstream);
    // Appends what lies below in depth-first order, skipping what the list
    // holds already.
    void CollectDownstream(QList<TElement *> &list, bool clear);
    void CollectChain(QList<TElement *> &list, bool clear);
    // The element at the top of this element's link tree (itself when
    // nothing is linked to it).
    TElement *LinkTop() const;

    // --- chain arithmetic ---
    static TExtended MulPresent(TExtended a, TExtended b);
    TExtended DownstreamAllocation();
    TExtended DownstreamInputShare();
    TExtended DownstreamYield();
    TExtended Contribution();
    TExtended ChainTotal();
    TExtended ContributionShare();
    TExtended CumulativeTotal();

    // --- editor and diagram block ---
    void ShowEditor();
    void EditorClosed();
    IElementEditor *EditorForm() const { return FShown ? FShown->EditorForm : nullptr; }
    bool UpdateBlockIcon(IDiagramBlock *block, bool useCurrent);
    void DetachBlock()
    {
        if (FShown)
            FShown->Block = nullptr;
    }
    IDiagramBlock *Block() const { return FShown ? FShown->Block : nullptr; }

    // --- XML, text and reports ---
    // Without a parent: a clipboard document holding this element, as text.
    QString SaveToXMLText(TSimpleXmlElem *parent, const QStringList *pairs);
    void LinkedUids(const QStringList *pairs, QString &all, QString &kept) const;
    QString MapCellText(const QString &listName, const QString &itemText, const QString &columnName);
    void ListNonDefaultData(TNonDefaultData &rows, int yearCode, const QString &batch, int moduleOrder, int periodType,
                            int periodNumber);

    // --- overrides of TVYKElement ---
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent, const QStringList *pairs) override;
    bool LoadFromXML(TSimpleXmlElem *elem, int version, TUidMap *map) override;
    // Reading straight from a file, with no tree of the element's start tag
    // (the project's reader): LoadXMLAttribute for each attribute in turn,
    // their names differing in more than letter case, then this with the
    // rest of the element's own part (its "prop" under a stand-in, or
    // nullptr). `named` answers whether the start tag held an attribute of
    // that name. Reads what LoadFromXML reads from the part as one tree,
    // children aside.
    void FinishFromXML(TSimpleXmlElem *rest, int version, const QString &uid,
                       const std::function<bool(QStringView)> &named);
    void ResolveLinks(TUidMap *map) override;
    void AfterLoad(TUidMap *map) override;
    void CopyFrom(const TVYKElement &other) override;
    QString FieldText(const QString &name, bool display) override;
    IVYKOwnerElement *OwnerElement() override { return this; }

    // --- virtual operations ---
    TDefVersion *DefaultsVersion() override;
    virtual void AfterInit() {}
    virtual QString CaptionText() const;
    // Type name of the editor form (the ui keeps the registry of forms).
    virtual QString EditorFormClass() const { return QStringLiteral("TfmSimpleModule"); }
    // The class children are copied with; by default the registered class of ElementType.
    virtual TElementFactory ElementClass() const;
    virtual bool ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter);
    virtual bool ApplyFinalDefaults(TDefVersion *version, bool force, const TFilterGUID &filter);
    virtual int CompareChildren(int i, int j) const;
    virtual int AccuracyLevel() { return 0; }
    virtual void AfterConstruct() {}
    virtual TKind Kind() const { return TKind::Element; }
    int ModuleImageIndex() const;
    int TreeImageIndex() const;
    virtual bool ShowsWarning() { return WarnIfAllDefault(); }
    virtual bool WarnIfAllDefault();
    void GetFilterGuid(TFilterGUID &filter) override;
    // Reads the children of `elem`; answers the last child's result.
    virtual bool LoadChildren(TSimpleXmlElem *elem, int version, TUidMap *map);
    // The general rules (no loop, one module upstream, modules only), then
    // the class's own (FollowRule).
    virtual bool CanLinkTo(TElement *target);
    // The class's rule on what may follow this module, as it bears on
    // `target`: empty when the target may follow, else the rule in words for
    // the person whose link it refuses ("a filling station ends a chain").
    // Any module may follow unless a class says otherwise.
    virtual QString FollowRule(TElement *target);
    // Why the link from this module to `target` is refused, in words for the
    // person who asked for it or read it from a file, naming modules with
    // `nameOf`. Asked only of a link that CanLinkTo refuses.
    QString LinkRefusal(TElement *target, const std::function<QString(const TElement *)> &nameOf);
    // The project, a year or a month: what holds modules and never links.
    bool IsContainer() const { return Kind() == TKind::Project || Kind() == TKind::Year || Kind() == TKind::Month; }
    // The country of the chain at this element: the first element upstream
    // (this one included) that answers on its own gives it, and each element
    // below makes its own answer from the one above it.
    QString CountryGuid();
    // While one lives on a thread, each element there works out its country
    // once (a kept answer, see uElementDefaults.cpp). Only for passes that
    // change no value a user entered and no country of the project: a
    // month's defaults applied without force.
    class TCountryAnswers
    {
    public:
        TCountryAnswers();
        ~TCountryAnswers();
        TCountryAnswers(const TCountryAnswers &) = delete;
        TCountryAnswers &operator=(const TCountryAnswers &) = delete;

        // The answers kept while none of what they follow changed;
        // nullptr when they may not be kept.
        QHash<const TElement *, QString> *Kept();

    private:
        friend class TElement;
        QHash<const TElement *, QString> m_answers;
        quint64 m_keptAt;
        TCountryAnswers *m_outer;
    };
    virtual bool OwnCountryGuid(QString &guid);
    virtual QString CountryFromUpstream(const QString &upstreamGuid) { return upstreamGuid; }
    // The fuel type property of the nearest element upstream (this one
    // included) that holds one.
    TVYKList *FuelTypeProducedProperty();
    virtual TVYKList *OwnFuelTypeProducedProperty() { return nullptr; }
    // As the head of a chain: the GUIDs its modules' defaults are filtered by.
    virtual void ChainFilterGuids(TFilterGUID &filter);
    virtual QString Path() const;
    virtual QString HintHeader() const;
    virtual QString ResultsHint();
    virtual TExtended CombinedFactor();
    virtual TExtended AllocationFactor() { return 1.0L; }
    virtual TExtended InputShare() { return 1.0L; }
    virtual TExtended Yield() { return 1.0L; }
    virtual TExtended ModuleTotal() { return 0.0L; }
    virtual bool KeyDataDefault() { return true; }
    virtual bool AllDefault() { return KeyDataDefault(); }
    // Whether the value enters a figure of the element as it stands: one that
    // enters none (a text, a value shown in a hint only) lacks no figure.
    virtual bool EntersFigures(const TVYKProperty *property);
    // A value the element counts with although the item it comes from
    // publishes no figure for it (a transport mode without an energy
    // intensity); `source` names that item. Null when there is none.
    virtual const TVYKProperty *DefaultWithoutFigure(QString &source)
    {
        Q_UNUSED(source);
        return nullptr;
    }
    virtual bool ApplyDefaults(bool force);

    // --- defaults application ---
    int OccurrenceNumber(TKindSet kinds, bool includeSelf);
    TDefValues *ModuleDefaultValues(TDefVersion *version) override;
    bool ApplyModuleDefaults(TDefVersion *version, bool force);
    bool ApplyDefaultValues(TDefValues *set, TDefVersion *version, const TFilterIndices &indices, bool force);
    // A text naming everything the OnFilter of one of this element's lists
    // reads besides the list itself, so that its first item is worked out
    // once per key; empty (the default) when the answer is not to be kept.
    virtual QString PickFilterKey(const TVYKList *list);
    bool ApplyChainDefaults(bool force, TElement *except);
    // The month's order: every fuel chain followed by what lies below it,
    // then every unlinked child followed by what lies below it.
    void CollectDefaultsOrder(QList<TElement *> &list);
    // A month's own defaults (never forced), then its children in that order.
    bool ApplyMonthDefaults(bool force);

protected:
    TElement() = default;
    // The steps of the virtual constructor after the object exists.
    void ConstructElement(TElement *owner, TDefaultsMode defaultsMode);

    // Once the element's own values are read from a file or a copy, before
    // its children: `named` answers whether its start tag held an attribute
    // of that name (letter case ignored).
    virtual void AfterValuesRead(const std::function<bool(QStringView)> &named) { Q_UNUSED(named); }
    // Rounds to a whole number (ties to even) before the 2011 methodology.
    TExtended RoundForMethodology(TExtended value);
    // While defaults are applied on this thread, in a pass that keeps what
    // it reads over and over (see uElementDefaults.cpp): the number of the
    // model's state the pass started in. 0 outside one.
    static quint64 DefaultsPassStart();
    // For FollowRule: empty when the target is of the kinds given, else the
    // rule that names them.
    static QString FollowedOnlyBy(const TElement *target, TKindSet kinds, const QString &rule);

    bool FModified = false;

private:
    void RemoveChild(TElement *child, bool free);
    // The properties every element makes, listed one after another from
    // FCommonAt - 1 on, in the order of the accessors above.
    template <class P>
    P *CommonProperty(int i) const
    {
        return FCommonAt ? static_cast<P *>(Property(FCommonAt - 1 + i)) : nullptr;
    }

    // The children. Most elements (the modules) have none, so the list is
    // made with the first child and kept from then on.
    class TChildList
    {
    public:
        using TList = std::vector<std::unique_ptr<TElement>>;
        const std::unique_ptr<TElement> *begin() const { return m_list ? m_list->data() : nullptr; }
        const std::unique_ptr<TElement> *end() const { return m_list ? m_list->data() + m_list->size() : nullptr; }
        size_t size() const { return m_list ? m_list->size() : 0; }
        bool empty() const { return size() == 0; }
        // The list to read; nullptr while no child was ever added.
        const TList *List() const { return m_list.get(); }
        // The list to change (a child added, taken, freed or moved within
        // it), and the one place the tree tells the change notice: an
        // element's month, and so its defaults, may be another, and a freed
        // element's address may come back as another. nullptr while no child
        // was ever added.
        TList *Changing()
        {
            TChangeNotice::Raise(TChange::Element);
            return m_list.get();
        }
        TList &Made()
        {
            if (!m_list)
                m_list = std::make_unique<TList>();
            return *Changing();
        }

    private:
        std::unique_ptr<TList> m_list;
    };

    // An element's links on one side. Most elements have one each way: it is
    // held in place; a second one moves them all to a block of their own,
    // and the last but one moves back.
    class TLinks
    {
    public:
        TLinks() = default;
        ~TLinks() { Clear(); }
        TLinks(const TLinks &) = delete;
        TLinks &operator=(const TLinks &) = delete;

        TLinkView View() const
        {
            if (!IsBlock()) [[likely]]
                return TLinkView(&m_one, &m_one + (m_one != nullptr));
            const THead *head = Head();
            return TLinkView(ItemsOf(head), ItemsOf(head) + head->size);
        }
        TElement *First() const { return IsBlock() ? ItemsOf(Head())[0] : m_one; }
        bool IsEmpty() const { return m_one == nullptr; }
        void Append(TElement *element);
        // Every place of `element`; the others keep their order.
        void Remove(const TElement *element);
        void Clear();

    private:
        struct THead
        {
            quint32 size;
            quint32 capacity;
        };
        static_assert(sizeof(THead) % alignof(TElement *) == 0);
        bool IsBlock() const { return reinterpret_cast<uintptr_t>(m_one) & 1; }
        THead *Head() const { return reinterpret_cast<THead *>(reinterpret_cast<uintptr_t>(m_one) & ~uintptr_t(1)); }
        static TElement **ItemsOf(const THead *head)
        {
            return reinterpret_cast<TElement **>(const_cast<THead *>(head) + 1);
        }

        // The one element linked, nullptr for none, or a block of two or
        // more (its address with the lowest bit set).
        TElement *m_one = nullptr;
    };

    // The editor form and the diagram block of an element that was shown;
    // made the first time either is set.
    struct TShown
    {
        IElementEditor *EditorForm = nullptr;
        IDiagramBlock *Block = nullptr;
        bool BlockWarning = false;
    };
    TShown &Shown();

    // Makes the upward answers (FLinkStamp and the three after it) hold
    // for the current links, if they do not yet.
    void KeepLinkAnswers();
    void WorkOutLinkAnswers(quint64 stamp);
    // Elements of the kinds given from the top down to this one.
    int KindCountFromTop(TKindSet kinds);
    void CollectDownstream(QList<TElement *> &list, QSet<const TElement *> &seen);
    // Appends what lies below in depth-first order, each element that
    // `isNew(element)` lets through, and walks on below it.
    template <class IsNew>
    void WalkDownstream(QList<TElement *> &list, IsNew isNew);
    QVarLengthArray<TElement *, 16> ModulesBelow() const;
    // The three products of the modules below, from one walk down the chain.
    struct TDownstreamFactors
    {
        TExtended Allocation = 1.0L;
        TExtended InputShare = 1.0L;
        TExtended Yield = 1.0L;
    };
    TDownstreamFactors DownstreamFactors();

    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);

    // What the chain walks read comes first, together: the links, the
    // union-find over them and the upward answers. The answers hold while
    // the links are in the state FLinkStamp names (0: never worked out, or
    // nothing is kept).
    // FCommonAt first, in the room FModified leaves.
    quint16 FCommonAt = 0;
    int FLinkOccurrence = 0; // elements of this one's kind from the top down to it
    quint64 FLinkStamp = 0;
    TElement *FLinkFuelChain = nullptr;      // the nearest of ksFuelChains, this element included
    TElement *FLinkFuelTypeSource = nullptr; // the nearest with a fuel type property of its own
    TLinks FUpstream;
    TLinks FDownstream;
    // The link trees as a union-find over the elements; a parent is trusted
    // only while no link ended since it was set (kept answers, see
    // uElementLinks.cpp).
    mutable TElement *FLinkParent = nullptr;
    mutable quint64 FLinkParentGeneration = 0;
    TChildList FChildren;
    std::unique_ptr<TShown> FShown;
    QString FUID;
};

// The virtual constructor: an element of class T under `owner` (which then
// owns it; without owner the caller does).
template <class T>
T *CreateElement(TElement *owner, TDefaultsMode defaultsMode)
{
    T *element = new T();
    try {
        static_cast<TElement *>(element)->ConstructElement(owner, defaultsMode);
    } catch (...) {
        delete element;
        throw;
    }
    return element;
}
// An element factory for the class registry.
template <class T>
TElement *ElementFactory(TElement *owner, TDefaultsMode defaultsMode)
{
    return CreateElement<T>(owner, defaultsMode);
}

// Width of the module pictures of diagram blocks; new positions follow it.
constexpr int kModuleImageWidth = 75;

// A module's tables and their rows.
#include "uElementTables.h"
