#pragma once

// Typed properties: every value a user sees or enters on an element. A
// property shows its default until the user enters a value, remembers where
// the default came from, refreshes its dependents (one level deep) and writes
// itself into the element's XML.
//
// The families: uvykPlainProperties.h (text, whole numbers, yes/no answers,
// booleans) and uvykFloatProperties.h (numbers, with a tolerance or a unit),
// both included below; uvykListProperties.h (choices from a value list).

#include "uChangeNotice.h"
#include "uDefaults.h"
#include "uKeptPlaces.h"
#include "uSharedText.h"
#include "uUnits.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

class TSimpleXmlElem;
class TVYKProperty;
class IVYKPropertyOwner;
class IVYKPropertyTable;

// The head of a piece of memory an owner makes its properties in. A
// property made there finds its owner here, a short way back from its own
// place, rather than holding a pointer of its own.
struct TPropertyHome
{
    IVYKPropertyOwner *owner = nullptr;
};

// The module element a property belongs to, as far as defaults go. The
// element class implements it; a property reaches it through its owner.
class IVYKOwnerElement
{
public:
    // The defaults version in force for the element; nullptr when none.
    virtual TDefVersion *DefaultsVersion() = 0;
    // The element's value set in `version` (its own version when nullptr).
    virtual TDefValues *ModuleDefaultValues(TDefVersion *version) = 0;
    // The five GUIDs that choose the element's defaults.
    virtual void GetFilterGuid(TFilterGUID &filter) = 0;

protected:
    ~IVYKOwnerElement() = default;
};

// What a property needs of the element or table row that owns it.
class IVYKPropertyOwner
{
public:
    // Marks the owner modified; a table row passes it on to its element.
    virtual void SetModified() = 0;
    // Density, heating value and the like for unit conversions; `aDefault` when the owner has none.
    virtual double ConversionFactor(TFactorKind kind, double aDefault) const = 0;
    // The owner itself when it is a module element, the row's element for a
    // table row, nullptr otherwise.
    virtual IVYKOwnerElement *OwnerElement() = 0;
    // The reporting scheme in force (the data module's); units depend on it.
    virtual TSchemeType SchemeType() const = 0;
    // Room for `bytes` of the parts of `property` (one of the owner's own)
    // that is freed after the owner's properties; nullptr when the owner has
    // none to give, and the part goes on the heap.
    virtual void *PropertyMemory(const TVYKProperty *property, size_t bytes)
    {
        Q_UNUSED(property);
        Q_UNUSED(bytes);
        return nullptr;
    }
    // The head of the owner's memory that holds `property` (one being made
    // there), or nullptr when the owner made it elsewhere.
    virtual const TPropertyHome *HomeOf(const TVYKProperty *property) const
    {
        Q_UNUSED(property);
        return nullptr;
    }
    // The owner's tables by their place among them (the same in every
    // element of a class), so that properties name them alike.
    virtual IVYKPropertyTable *OwnedTable(int index) const
    {
        Q_UNUSED(index);
        return nullptr;
    }
    // -1 for a table the owner does not hold.
    virtual int OwnedTableIndex(const IVYKPropertyTable *table) const
    {
        Q_UNUSED(table);
        return -1;
    }

protected:
    ~IVYKPropertyOwner() = default;
};

// A table of the owner's rows, as a property relates to it.
class IVYKPropertyTable
{
public:
    virtual IVYKPropertyOwner *TableOwner() const = 0;
    // False once the user or a file supplied the rows.
    virtual bool TableIsDefault() const = 0;
    // Registers (caption -> property) in the table's related items, once.
    virtual void AddRelatedProperty(const QString &caption, TVYKProperty *property) = 0;

protected:
    ~IVYKPropertyTable() = default;
};

// Numbers of the hint parts passed to OnFormatHint.
enum THintPart { hpDefaultValue = 0, hpMagnitude = 1, hpRange = 2, hpReference = 3, hpDetail = 4, hpWhole = 5 };

// A handler an element hangs on one of its properties. The function object
// is kept apart, so that an unset handler costs a pointer and not a whole
// function object.
template <class Signature>
class TPropertyHandler
{
public:
    TPropertyHandler() = default;
    // An empty callable leaves no function: whether there is one is then
    // known without reading it, which every read of a default asks.
    template <class F>
    TPropertyHandler &operator=(F &&f)
    {
        std::function<Signature> function(std::forward<F>(f));
        if (function)
            m_function = std::make_unique<std::function<Signature>>(std::move(function));
        else
            m_function.reset();
        return *this;
    }
    explicit operator bool() const { return m_function != nullptr; }
    template <class... A>
    decltype(auto) operator()(A &&...args) const
    {
        return (*m_function)(std::forward<A>(args)...);
    }
    // The function itself, for callers that take one; empty while unset.
    const std::function<Signature> &Function() const
    {
        static const std::function<Signature> none;
        return m_function ? *m_function : none;
    }

private:
    std::unique_ptr<std::function<Signature>> m_function;
};

// What every property of one declaration shares: its name, caption and the
// number settings of its spec. Each distinct description is made once and
// kept for the life of the program, so that a property holds one pointer to
// it instead of its own copies.
struct TPropertyDescription
{
    QString name;
    QString caption;
    int digits = 3;
    bool hasTolerance = false;
    double tolerance = 0; // a share of the default: 0.3 for "%30"
    // PropertyNameKey(name), worked out once when the description is kept.
    quint32 nameKey = 0;
    // Its number among the kept descriptions (see At).
    quint32 index = 0;

    bool operator==(const TPropertyDescription &other) const
    {
        return name == other.name && caption == other.caption && digits == other.digits &&
               hasTolerance == other.hasTolerance && tolerance == other.tolerance;
    }

    // The one kept description equal to `description`.
    static const TPropertyDescription *Shared(const TPropertyDescription &description);
    // The kept description the next Shared on this thread most likely asks
    // for, compared first; it answers only if it is equal.
    static void Expect(quint32 index) { s_expected = index; }
    static constexpr quint32 kNoneExpected = ~0u;
    // The kept description numbered `index`. A property holds the number:
    // three bytes beside its flags rather than a pointer of its own.
    static const TPropertyDescription &At(quint32 index);

    static constexpr quint32 kIndexBits = 24;
    static constexpr quint32 kChunkBits = 10;
    // The kept descriptions in chunks, which never move once made.
    static const TPropertyDescription **s_chunks[1u << (kIndexBits - kChunkBits)];
    static inline constinit thread_local quint32 s_expected = kNoneExpected;
};

inline const TPropertyDescription &TPropertyDescription::At(quint32 index)
{
    return *s_chunks[index >> kChunkBits][index & ((1u << kChunkBits) - 1)];
}

// A hash of an ASCII name with its letters folded; 0 for any other name, which
// is then compared in full. Two names that compare equal ignoring case have
// the same key.
template <class S>
quint32 PropertyNameKey(const S &name)
{
    quint32 key = 2166136261u;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = name.at(i).unicode();
        if (c >= 128)
            return 0;
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c + ('a' - 'A'));
        key = (key ^ c) * 16777619u;
    }
    return key | 1u;
}

// The handlers an element may hang on a property, by what they are called with.
using TGetDefaultEvent = QVariant(TVYKProperty *property);
using TIsIncompleteEvent = bool(TVYKProperty *property);
// True = the value is incomplete; the message becomes the warning.
using TValidateEvent = bool(TVYKProperty *property, QString &message);
using TFormatHintEvent = void(TVYKProperty *property, int part, QString &text);

// How a handler of type D for an event is called from the word it is held
// in: the callable itself when it fits a word and is copied and ended as
// plain bytes (as a lambda that remembers its element is), else a pointer
// to it.
template <class Event>
struct THandlerCall;

template <class R, class... A>
struct THandlerCall<R(A...)>
{
    using TCall = R (*)(quintptr word, A... args);
    template <class D>
    static constexpr bool kInWord =
        sizeof(D) <= sizeof(quintptr) &&
        alignof(D) <= alignof(quintptr) && std::is_trivially_copyable_v<D> &&std::is_trivially_destructible_v<D>;

    template <class D>
    static R InWord(quintptr word, A... args)
    {
        alignas(quintptr) std::byte storage[sizeof(quintptr)];
        std::memcpy(storage, &word, sizeof word);
        return (*std::launder(reinterpret_cast<const D *>(storage)))(std::forward<A>(args)...);
    }
    template <class D>
    static R Held(quintptr word, A... args)
    {
        return (*reinterpret_cast<D *>(word))(std::forward<A>(args)...);
    }
    template <class D>
    static void EndHeld(quintptr word)
    {
        delete reinterpret_cast<D *>(word);
    }
};

// The handlers hung on properties, each kind kept once for the program. A
// handler mostly remembers one word, its element: held as its distance from
// the property's owner (or from the property, when it is another property
// of the element), the same handler of every element of a class is one
// kind, and a property holds two bytes for it rather than a callable.
class THandlerKinds
{
public:
    // What the remembered word is measured from.
    enum TBase : quint8 { bAbsolute, bOwner, bProperty };
    struct TKind
    {
        // The handler's call: R (*)(quintptr word, A... args).
        void (*call)();
        intptr_t distance;
        TBase base;
    };
    static constexpr quint16 kNone = 0;
    // Held whole apart from the kinds: it remembers more than a word, or
    // every number is taken.
    static constexpr quint16 kApart = 0xffff;

    // The number of the kind; kApart once every number is taken.
    static quint16 Number(void (*call)(), TBase base, intptr_t distance);
    static const TKind &At(quint16 number) { return s_kinds[number]; }
    // How many kinds there are: few, whatever the number of elements.
    static size_t Count();

private:
    // Never moved: read without a lock. Only the pages of the kinds made are touched.
    static TKind s_kinds[1u << 16];
};

// Whether `value` holds a T, asked without a call: a type's interface is
// one for the program, and another one only sends the caller the long way.
template <class T>
bool HoldsExactly(const QVariant &value)
{
    return value.data_ptr().typeInterface() == QMetaType::fromType<T>().iface();
}

// What Handlers() answers: a handler set through it is made on the property.
//   p->Handlers().OnGetDefault = [this](TVYKProperty *) { ... };
class TPropertyHandlers
{
public:
    enum TWhich { wGetDefault, wIsIncomplete, wValidate, wFormatHint, kWhichCount };
    template <class Event, TWhich Which>
    class TSlot
    {
    public:
        explicit TSlot(TVYKProperty *property) : m_property(property) {}
        TSlot(const TSlot &) = delete;
        template <class F>
        TSlot &operator=(F &&f);

    private:
        TVYKProperty *m_property;
    };

    explicit TPropertyHandlers(TVYKProperty *property)
        : OnGetDefault(property), OnIsIncomplete(property), OnValidate(property), OnFormatHint(property)
    {
    }

    TSlot<TGetDefaultEvent, wGetDefault> OnGetDefault;
    TSlot<TIsIncompleteEvent, wIsIncomplete> OnIsIncomplete;
    TSlot<TValidateEvent, wValidate> OnValidate;
    TSlot<TFormatHintEvent, wFormatHint> OnFormatHint;
};

// The handlers hung on a property, by the numbers of their kinds, and what
// the default handler last answered with the state of the model that answer
// holds for (0: none). Most answer a number, held in a word; another answer
// in a variant of its own, made once and kept.
class THandlersPart
{
public:
    THandlersPart() = default;
    ~THandlersPart() { DropOther(); }
    THandlersPart(const THandlersPart &) = delete;
    THandlersPart &operator=(const THandlersPart &) = delete;
    THandlersPart(THandlersPart &&other) noexcept { Take(other); }
    THandlersPart &operator=(THandlersPart &&other) noexcept
    {
        if (this != &other) {
            DropOther();
            Take(other);
        }
        return *this;
    }

    // Kept answers hold for states below this; a later one is not kept.
    static constexpr quint64 kKeptAtEnd = quint64(1) << 56;

    quint16 Handler(int which) const { return m_handlers[which]; }
    void SetHandler(int which, quint16 number) { m_handlers[which] = number; }
    bool HasApart() const;

    // State 0 names none (nothing may be kept), which nothing is kept for.
    bool KeptFor(quint64 state) const { return state != 0 && m_keptAt == state; }
    // The kept number, when the answer was a double and holds for `state`.
    bool KeptDouble(quint64 state, double &value) const
    {
        if (!KeptFor(state) || m_kind != kDouble)
            return false;
        value = m_kept.d;
        return true;
    }
    bool KeptInt(quint64 state, int &value) const
    {
        if (!KeptFor(state) || m_kind != kInt)
            return false;
        value = m_kept.i;
        return true;
    }
    // The kept answer, in `spare` when it is held in a word.
    const QVariant &Kept(QVariant &spare) const;
    // Keeps `answer` for `state`, and answers it where it is held now: in
    // `answer` still, or in a variant of its own (`answer` is then left
    // with any value).
    const QVariant &Keep(quint64 state, QVariant &answer)
    {
        // What most handlers answer, kept without a call.
        if (m_kind != kOther && HoldsExactly<double>(answer)) {
            m_keptAt = state;
            m_kind = kDouble;
            m_kept.d = answer.data_ptr().get<double>();
            return answer;
        }
        return KeepAnyOther(state, answer);
    }

private:
    enum TKind : quint8 { kInvalid, kDouble, kInt, kBool, kOther };
    const QVariant &KeepAnyOther(quint64 state, QVariant &answer);
    void DropOther()
    {
        if (m_kind == kOther)
            delete m_kept.other;
        m_kind = kInvalid;
    }
    void Take(THandlersPart &other)
    {
        std::memcpy(m_handlers, other.m_handlers, sizeof m_handlers);
        m_keptAt = other.m_keptAt;
        m_kind = other.m_kind;
        m_kept = other.m_kept;
        other.m_kind = kInvalid;
        other.m_keptAt = 0;
    }

    // Four numbers, the state and the kind, and the answer: three words.
    quint16 m_handlers[TPropertyHandlers::kWhichCount] = {};
    quint64 m_keptAt : 56 = 0;
    quint64 m_kind : 8 = kInvalid;
    union
    {
        double d;
        int i;
        bool b;
        QVariant *other;
    } m_kept{};
};

class TVYKProperty
{
public:
    TVYKProperty(IVYKPropertyOwner *owner, const QString &caption, const QString &name);
    TVYKProperty(IVYKPropertyOwner *owner, const TPropertyDescription *description);
    virtual ~TVYKProperty();
    TVYKProperty(const TVYKProperty &) = delete;
    TVYKProperty &operator=(const TVYKProperty &) = delete;

    virtual QString DefaultAsText() const = 0;
    virtual void SetDefaultValueAsString(const QString &text) = 0;
    virtual QString AsText() const = 0;
    virtual int AsInteger() const = 0;
    virtual double AsFloat() const = 0;
    virtual QVariant GetValue() const = 0;
    virtual QVariant GetDisplayValue() const { return GetValue(); }
    virtual void SetAsText(const QString &text) = 0;
    virtual void SetAsInteger(int value) = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual void SetValue(const QVariant &value) = 0;
    virtual void SetDisplayValue(const QVariant &value) { SetValue(value); }
    virtual void SetDefaultValue(const QVariant &value) = 0;
    virtual QString XMLText() const { return AsText(); }
    // False when the text is not a value of the property's kind (a number
    // that is no number): the property then takes its default's value.
    virtual bool SetFromXMLText(QStringView text);
    virtual QString Hint() const;
    virtual void Assign(const TVYKProperty &other);
    // Answers whether the property held a user value.
    virtual bool ResetToDefault();
    virtual void AdoptDefault() = 0;
    virtual bool ApplyNewDefaultFromString(const QString &text, bool force, int referenceIndex, const QString &detail,
                                           const QString &magnitude, bool found);
    virtual void RefreshDefault() = 0;
    virtual QVariant GetStoredDefault() const = 0;
    virtual QVariant DefaultFromDatabaseValue(bool &found) = 0;
    // `version` matters only to list properties (the owner's version when nullptr).
    virtual void SetDefaultFromTable(const QString &text, bool force, int referenceIndex, const QString &detail,
                                     const QString &magnitude, TDefVersion *version = nullptr);
    // False as SetFromXMLText is.
    virtual bool LoadXMLText(QStringView text);
    virtual bool IsIncomplete() const;
    virtual QString Warning() const;
    // Written to XML even while the property shows its default.
    virtual bool AlwaysStore() const { return false; }
    virtual bool ShowsWarning() const { return IsIncomplete(); }
    // The value as reports and grids show it; `storedName` matters only for values with units.
    virtual QString DisplayText(bool storedName = false) const;

    QVariant GetDefaultValue() const;
    // The same, read where it is kept: `spare` holds it when it is not.
    // The answer holds until the next read of a default.
    const QVariant &DefaultValueRef(QVariant &spare) const;
    IVYKPropertyOwner *Owner() const
    {
        if (FHomeDistance == 0)
            return OwnerApart();
        return reinterpret_cast<const TPropertyHome *>(reinterpret_cast<uintptr_t>(this) -
                                                       uintptr_t(FHomeDistance) * kHomeStep)
            ->owner;
    }
    IVYKOwnerElement *OwnerElement() const;
    void NotifyOwnerModified();
    TDefVersion *OwnerDefaultsVersion() const;
    TDefValues *OwnerModuleDefaults() const;
    TDefProperty *DefaultsEntry() const;
    // This property's cell for the owner's filter; false with an empty text when there is none.
    bool DefaultFromDatabase(QString &text) const;

    void AddDependent(TVYKProperty *property);
    void AddDependentArray(IVYKPropertyTable *table);
    void AddRelatedArray(IVYKPropertyTable *table, const QString &message);
    void NotifyDependents();
    double OwnerConversionFactor(TFactorKind kind, double aDefault) const;

    bool HasActualData() const;
    bool NeedsActualData() const;
    bool Validate(QString &message) const;
    QString MagnitudeText() const;
    QString FormatHintPart(int part, const QString &text) const;
    void AcceptDefault();

    // Writes the value into the owner's XML element; false without a node.
    bool SaveToXML(TSimpleXmlElem *node) const;

    // Flags and provenance.
    bool IsDefault() const { return FIsDefault; }
    bool HasDefault() const { return FHasDefault; }
    void SetHasDefault(bool value) { SetDefaultFound(value); }
    bool DefaultAccepted() const { return FDefaultAccepted; }
    // The binding engine clears it when the user edits the control.
    void SetDefaultAccepted(bool value)
    {
        if (FDefaultAccepted == value)
            return;
        FDefaultAccepted = value;
        NoteChange();
    }
    const QString &Name() const { return Description().name; }
    const QString &Caption() const { return Description().caption; }
    // The text of the last default from the database, as it came; empty
    // unless the property keeps it (see KeepLastDefaultText).
    const QString &LastDefaultText() const;
    // Keeps the text of each new default for LastDefaultText. Only the few
    // properties whose element reads it back ask for it: the others would
    // pay for a copy per property.
    void KeepLastDefaultText() { FKeepsLastDefaultText = true; }
    bool Reportable() const { return FReportable; }
    void SetReportable(bool value)
    {
        FReportable = value;
        NoteChange();
    }
    const QString &Magnitude() const;
    const QString &DefaultDetail() const;
    int ReferenceIndex() const { return FReferenceIndex != kReferenceApart ? FReferenceIndex : ReferenceApart(); }
    // In the order they were added, as NotifyDependents tells them.
    QList<TVYKProperty *> Dependents() const;
    QList<IVYKPropertyTable *> DependentArrays() const;
    QList<QPair<QString, IVYKPropertyTable *>> Related() const;
    const TPropertyDescription &Description() const { return TPropertyDescription::At(FDescriptionIndex); }

    // The element's handlers of this property, made when the first is set:
    //   p->Handlers().OnGetDefault = [this](TVYKProperty *) { ... };
    // Most properties have none and pay one pointer; the others a small
    // part (see THandlersPart). Asking for them forgets the default the
    // handler last worked out.
    TPropertyHandlers Handlers();
    bool HasDefaultHandler() const
    {
        return FHasHandlers && HandlersPart()->Handler(TPropertyHandlers::wGetDefault) != THandlerKinds::kNone;
    }

    // The dependents as their distances from the property, in a list held
    // once for every property with dependents at the same distances: the
    // same property of each element of a class. Only the source knows it.
    struct TDependentsNode;
    // The tables a property relates to, named by their places among the
    // owner's tables: held once for the same property of every element of
    // a class.
    struct TTablesNode;
    // What fewer properties have: where the default came from, the tables
    // they relate to and the kept default text. It comes from a few texts of
    // the defaults database and the class's tables, so it is one of few: held
    // once for every property alike, and goes when none holds it.
    struct TRareNode;

protected:
    // The base reset with the class's way of emptying its held value.
    bool ResetWith(const std::function<void()> &clearHeld);
    // Hint with the range part in between (float properties supply it).
    QString BuildHint(const QString &rangePart) const;
    QString BaseWarning() const;
    // Where the default came from; kept apart only when there is something to keep.
    void SetProvenance(int referenceIndex, const QString &detail, const QString &magnitude);
    void SetLastDefaultText(const QString &text);
    // The one way the property's state changes tells the change notice:
    // the value, the default and its flags and provenance are private to
    // the property and its value store (TVYKValueProperty), and each of
    // their writers calls it.
    static void NoteChange() { TChangeNotice::Raise(TChange::Value); }
    // A flag set as it was changes nothing.
    void SetIsDefault(bool value)
    {
        if (FIsDefault == value)
            return;
        FIsDefault = value;
        NoteChange();
    }
    // Whether the defaults database had a default for the property.
    void SetDefaultFound(bool found)
    {
        if (FHasDefault == found)
            return;
        FHasDefault = found;
        NoteChange();
    }
    // The default handler's answer as a number, read without a variant
    // when it is one (what the float properties' handlers answer).
    double DefaultHandlerNumber() const;
    // What the default handler answered, read without a variant: false
    // unless it answered a whole number that still holds.
    bool KeptDefaultInt(int &value) const
    {
        return FHasHandlers && HandlersPart()->KeptInt(TChangeNotice::State(), value);
    }

private:
    // Let go of a hold on a list of dependents or a rare part.
    static void ReleaseNode(const TDependentsNode *node);
    static void ReleaseNode(const TRareNode *node);
    // A hold on a list of dependents (see TDependentsNode) or a rare part
    // (see TRareNode), both kept in a store of their own.
    template <class N>
    class THeld
    {
    public:
        THeld() = default;
        ~THeld() { ReleaseNode(m_node); }
        THeld(const THeld &) = delete;
        THeld &operator=(const THeld &) = delete;
        THeld(THeld &&other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
        THeld &operator=(THeld &&other) noexcept
        {
            if (this != &other) {
                ReleaseNode(m_node);
                m_node = std::exchange(other.m_node, nullptr);
            }
            return *this;
        }
        const N *Node() const { return m_node; }
        // Holds `node`, a hold the caller passes on, in place of the one
        // held so far, which the caller has already let go.
        void Hold(const N *node) { m_node = node; }

    private:
        const N *m_node = nullptr;
    };
    using TDependentsRef = THeld<TDependentsNode>;
    using TRareRef = THeld<TRareNode>;
    // What few properties have: kept apart, so that the others pay one
    // pointer. Most of these have dependents or a rare part and nothing
    // else, and hold it in FMore without a part.
    struct TSeldomUsed
    {
        TDependentsRef dependents;
        TRareRef rare;
    };
    // A property with handlers and seldom used parts holds both in one block.
    struct THandlersWithSeldom
    {
        THandlersPart handlers;
        TSeldomUsed seldom;
    };
    // What FMore holds: the handlers, the seldom used parts or both.
    struct TPartsShape
    {
        bool handlers;
        bool seldom;
    };
    TPartsShape PartsShape() const { return {FHasHandlers, FHasSeldom}; }
    // FMore of a property without parts holds a rare part alone with this bit set.
    static constexpr quintptr kRareAlone = 1;
    bool HoldsRareAlone() const { return !FHasHandlers && !FHasSeldom && (quintptr(FMore) & kRareAlone) != 0; }
    // The dependents' list, wherever it is held; nullptr for none.
    const TDependentsNode *DependentsNode() const
    {
        if (!FHasHandlers && !FHasSeldom)
            return quintptr(FMore) & kRareAlone ? nullptr : static_cast<const TDependentsNode *>(FMore);
        return FHasSeldom ? SeldomPart()->dependents.Node() : nullptr;
    }
    // The rare part, wherever it is held; nullptr for none.
    const TRareNode *Rare() const
    {
        if (FHasSeldom)
            return SeldomPart()->rare.Node();
        return HoldsRareAlone() ? reinterpret_cast<const TRareNode *>(quintptr(FMore) & ~kRareAlone) : nullptr;
    }
    // The parts within `parts`, a block of `shape`; nullptr for a part it lacks.
    static THandlersPart *HandlersPartIn(void *parts, TPartsShape shape)
    {
        if (!shape.handlers)
            return nullptr;
        return shape.seldom ? &static_cast<THandlersWithSeldom *>(parts)->handlers
                            : static_cast<THandlersPart *>(parts);
    }
    static TSeldomUsed *SeldomPartIn(void *parts, TPartsShape shape)
    {
        if (!shape.seldom)
            return nullptr;
        return shape.handlers ? &static_cast<THandlersWithSeldom *>(parts)->seldom : static_cast<TSeldomUsed *>(parts);
    }
    THandlersPart *HandlersPart() const { return HandlersPartIn(FMore, PartsShape()); }
    TSeldomUsed *SeldomPart() const { return SeldomPartIn(FMore, PartsShape()); }
    // Calls the handler `which`, hung on the property (see THandlerKinds).
    template <class Event, class... A>
    auto CallHandler(TPropertyHandlers::TWhich which, A &&...args) const
    {
        quintptr word = 0;
        const auto call = reinterpret_cast<typename THandlerCall<Event>::TCall>(HandlerCall(which, word));
        return call(word, std::forward<A>(args)...);
    }
    bool HasHandler(TPropertyHandlers::TWhich which) const
    {
        return FHasHandlers && HandlersPart()->Handler(which) != THandlerKinds::kNone;
    }
    // Gives the property the parts of `shape`, keeping those it has.
    void Reshape(TPartsShape shape);
    // Ends the parts the property has.
    void EndParts();
    // Calls f with a null pointer of the type of the parts of `shape`; not
    // at all for a shape of no parts.
    template <class F>
    static void WithPartsType(TPartsShape shape, F &&f);
    TSeldomUsed &SeldomUsed();
    const TTablesNode *TablesNode() const;
    // Holds the kept rare part equal to `changed` in place of the one held,
    // none when `changed` holds nothing.
    void ChangeRare(const TRareNode &changed);
    // Runs `change` on a copy of the property's tables and holds the copy in
    // their place, unless `change` answers false (the table was there).
    void AddTables(const std::function<bool(TTablesNode &)> &change);

    // Where the default came from, as ReferenceIndex answers it.
    void SetReferenceIndex(int referenceIndex);

    // The handlers, the seldom used parts or both (see THandlersWithSeldom), in the
    // owner's memory when it had room (see PropertyMemory), else on the heap.
    // With neither: the dependents' list (a TDependentsNode), the rare part
    // (see kRareAlone) or nullptr.
    void *FMore = nullptr;
    // The description's number and the flags share one word.
    quint32 FDescriptionIndex : TPropertyDescription::kIndexBits;
    bool FIsDefault : 1 = true;
    bool FHasDefault : 1 = false;
    bool FDefaultAccepted : 1 = false;
    bool FReportable : 1 = true;
    bool FKeepsLastDefaultText : 1 = false;
    bool FHasHandlers : 1 = false;
    bool FHasSeldom : 1 = false;
    bool FMoreInOwner : 1 = false;

private:
    template <class Event, TPropertyHandlers::TWhich Which>
    friend class TPropertyHandlers::TSlot;
    // Hangs `f` as the handler `which`; an empty callable hangs none.
    template <class Event, class F>
    void Hang(TPropertyHandlers::TWhich which, F &&f);
    // Hangs a handler held in `word`, as one of the kinds (see THandlerKinds).
    void HangInWord(TPropertyHandlers::TWhich which, void (*call)(), quintptr word, bool remembersWord);
    // Hangs a handler held on the heap at `word`, ended by `end`: apart.
    void HangHeld(TPropertyHandlers::TWhich which, void (*call)(), quintptr word, void (*end)(quintptr word));
    void HangNone(TPropertyHandlers::TWhich which);
    THandlersPart &MadeHandlersPart();
    // The call of the handler `which` and the word it is called with.
    void (*HandlerCall(TPropertyHandlers::TWhich which, quintptr &word) const)()
    {
        const quint16 number = HandlersPart()->Handler(which);
        if (number == THandlerKinds::kApart)
            return ApartHandlerCall(which, word);
        const THandlerKinds::TKind &kind = THandlerKinds::At(number);
        word = quintptr(kind.distance);
        if (kind.base == THandlerKinds::bOwner)
            word += quintptr(static_cast<void *>(Owner()));
        else if (kind.base == THandlerKinds::bProperty)
            word += quintptr(static_cast<const void *>(this));
        return kind.call;
    }
    void (*ApartHandlerCall(TPropertyHandlers::TWhich which, quintptr &word) const)();

    // The owner of a property made outside its owner's memory, kept apart.
    IVYKPropertyOwner *OwnerApart() const;
    int ReferenceApart() const;

    // A property is made at most this many steps of 8 bytes after its home
    // (see TPropertyHome); 0 when it has none and its owner is kept apart.
    static constexpr uintptr_t kHomeStep = 8;
    quint16 FHomeDistance = 0;
    // The reference numbers of a defaults database are few: a larger one
    // is kept apart.
    static constexpr qint16 kReferenceApart = 0x7fff;
    qint16 FReferenceIndex = -1;
};

template <class Event, class F>
void TVYKProperty::Hang(TPropertyHandlers::TWhich which, F &&f)
{
    using D = std::decay_t<F>;
    using TCalls = THandlerCall<Event>;
    // An empty callable (an empty std::function, a null function pointer) hangs none.
    if constexpr (std::is_constructible_v<bool, const D &>) {
        if (!static_cast<bool>(f)) {
            HangNone(which);
            return;
        }
    }
    if constexpr (TCalls::template kInWord<D>) {
        quintptr word = 0;
        if constexpr (!std::is_empty_v<D>)
            std::memcpy(&word, &f, sizeof(D));
        HangInWord(which, reinterpret_cast<void (*)()>(&TCalls::template InWord<D>), word, !std::is_empty_v<D>);
    } else {
        auto held = std::make_unique<D>(std::forward<F>(f));
        HangHeld(which, reinterpret_cast<void (*)()>(&TCalls::template Held<D>), reinterpret_cast<quintptr>(held.get()),
                 &TCalls::template EndHeld<D>);
        held.release();
    }
}

template <class Event, TPropertyHandlers::TWhich Which>
template <class F>
TPropertyHandlers::TSlot<Event, Which> &TPropertyHandlers::TSlot<Event, Which>::operator=(F &&f)
{
    m_property->template Hang<Event>(Which, std::forward<F>(f));
    return *this;
}

// What a new property is, by named fields, so that a declaration reads like
// a row of a table:
//   AddFloat({.name = u"CropYield"_s, .caption = u"Crop yield"_s, .tolerance = u"%30"_s})
// A property without a name is kept by its element but not listed. Every
// field has an initialiser, so that a declaration names only what it sets.
struct TStringSpec
{
    QString name{};
    QString caption{};
    QString defaultText{};
};

struct TIntegerSpec
{
    QString name{};
    QString caption{};
    int defaultValue = 0;
};

struct TBooleanSpec
{
    QString name{};
    QString caption{};
    bool defaultValue = false;
};

struct TFloatSpec
{
    QString name{};
    QString caption{};
    int digits = 3;      // significant digits shown
    QString tolerance{}; // "%" and a percentage ("%30"); anything else means none
};

struct TFloatWithUnitSpec
{
    QString name{};
    QString caption{};
    int digits = 3;
    QString tolerance{};
    QString unitSpec{}; // the unit shown first and the words around it: "1:(output)?(input)"
    TVYKUnitMaker unit = nullptr;
};

struct TListSpec
{
    QString name{};
    QString caption{};
};

// How a value of type V is held. A text is held shared: most are a value
// list's GUID, held by thousands of properties, or none at all.
template <class V>
struct TValueStore
{
    using type = V;
};
template <>
struct TValueStore<QString>
{
    using type = TSharedText;
};

// A number's default, held as its place among the distinct defaults held
// now: they are few, and the 4 bytes a float then leaves over hold its unit.
// Place 0 is +0.0 and is never given back; any other is counted by its
// holders and reused once none is left. A held place keeps its number, so
// reading one takes no lock.
class TKeptDefault
{
public:
    TKeptDefault() = default;
    TKeptDefault(double value) : FPlace(PlaceOf(value)) {}
    TKeptDefault(const TKeptDefault &other) : FPlace(other.FPlace) { Hold(FPlace); }
    TKeptDefault(TKeptDefault &&other) noexcept : FPlace(std::exchange(other.FPlace, 0)) {}
    ~TKeptDefault() { LetGo(FPlace); }
    TKeptDefault &operator=(const TKeptDefault &other)
    {
        Hold(other.FPlace);
        LetGo(std::exchange(FPlace, other.FPlace));
        return *this;
    }
    TKeptDefault &operator=(TKeptDefault &&other) noexcept
    {
        std::swap(FPlace, other.FPlace);
        return *this;
    }
    // A default worked out again is mostly the one held: then no lock.
    TKeptDefault &operator=(double value)
    {
        if (std::bit_cast<quint64>(value) != std::bit_cast<quint64>(double(*this)))
            *this = TKeptDefault(value);
        return *this;
    }
    operator double() const { return s_rooms[FPlace].value; }

    // Places held now besides +0.0; for tests.
    static quint32 HeldCount();

    struct TRoom
    {
        double value;
        std::atomic<quint32> holders;
    };
    static constexpr quint32 kChunkSize = 4096;
    static constexpr quint32 kChunks = 1024;
    using TRooms = TKeptRooms<TRoom, kChunkSize, kChunks>;

private:
    static quint32 PlaceOf(double value);
    static void Hold(quint32 place)
    {
        if (place)
            s_rooms[place].holders.fetch_add(1, std::memory_order_relaxed);
    }
    static void LetGo(quint32 place)
    {
        if (place && s_rooms[place].holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            GiveBack(place);
    }
    static void GiveBack(quint32 place);

    static TRooms s_rooms;
    quint32 FPlace = 0;
};

template <class V>
struct TDefaultStore
{
    using type = typename TValueStore<V>::type;
};
template <>
struct TDefaultStore<double>
{
    using type = TKeptDefault;
};

// What every property holding one value of type V does alike: the held
// value, the stored default, adopting, refreshing and resetting them.
template <class V>
class TVYKValueProperty : public TVYKProperty
{
public:
    void SetDefaultValue(const QVariant &value) override;
    bool ResetToDefault() override;
    void AdoptDefault() override;
    void RefreshDefault() override;
    QVariant GetStoredDefault() const override;

protected:
    TVYKValueProperty(IVYKPropertyOwner *owner, const QString &caption, const QString &name, V defaultValue);
    TVYKValueProperty(IVYKPropertyOwner *owner, const TPropertyDescription *description, V defaultValue);
    // The steps of ApplyNewDefaultFromString once the text is read.
    bool ApplyNewValueDefault(V value, bool force, int referenceIndex, const QString &detail, const QString &magnitude,
                              bool found);

    using THeldStore = typename TValueStore<V>::type;
    using TStoredDefault = typename TDefaultStore<V>::type;
    // The value the user entered (or adopted) and the default stored, read
    // in place; written only through the two setters, which tell the change
    // notice.
    const THeldStore &Held() const { return FValue; }
    const TStoredDefault &StoredDefault() const { return FDefault; }
    template <class T>
    void SetHeld(T &&value)
    {
        FValue = std::forward<T>(value);
        NoteChange();
    }
    template <class T>
    void SetStoredDefault(T &&value)
    {
        FDefault = std::forward<T>(value);
        NoteChange();
    }

private:
    THeldStore FValue{};
    TStoredDefault FDefault;
};

// Integers and booleans: whole numbers as text and as floats.
template <class V>
class TVYKWholeNumberProperty : public TVYKValueProperty<V>
{
public:
    QString AsText() const override;
    double AsFloat() const override;
    void SetAsText(const QString &text) override;
    void SetAsFloat(double value) override;

protected:
    using TVYKValueProperty<V>::TVYKValueProperty;
};

extern template class TVYKValueProperty<QString>;
extern template class TVYKValueProperty<int>;
extern template class TVYKValueProperty<bool>;
extern template class TVYKValueProperty<double>;
extern template class TVYKWholeNumberProperty<int>;
extern template class TVYKWholeNumberProperty<bool>;

// Conversions of the tagged values that pass between properties and controls.
// Texts are read in the user's locale notation; a text that is no number
// raises EConvertError. An empty value reads as 0, empty text or false.
int VariantToInteger(const QVariant &value);
double VariantToFloat(const QVariant &value);
bool VariantToBoolean(const QVariant &value);

// Reads a number in the user's notation (the default locale, no group separators).
bool TryLocaleTextToFloat(const QString &text, double &value);

// The property families.
#include "uvykPlainProperties.h"
#include "uvykFloatProperties.h"
