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
#include "uSharedText.h"
#include "uUnits.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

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

// The head of a piece of memory an owner makes its properties in
// (uvykProperties_p.h).
struct TPropertyHome;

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

private:
    std::unique_ptr<std::function<Signature>> m_function;
};

// What every property of one declaration shares: its name, caption and the
// number settings of its spec. Each distinct description is made once and
// kept for the life of the program, so that a property holds its number
// instead of its own copies.
struct TPropertyDescription
{
    QString name;
    QString caption;
    int digits = 3;
    bool hasTolerance = false;
    double tolerance = 0; // a share of the default: 0.3 for "%30"
    // PropertyNameKey(name), worked out once when the description is kept.
    quint32 nameKey = 0;
    // Its number among the kept descriptions, which a property holds.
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
    static void Expect(quint32 index);
    static constexpr quint32 kNoneExpected = ~0u;
};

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
// to it. Here, not in the private layout: only where a handler is hung is
// its type known.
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
    IVYKPropertyOwner *Owner() const;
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
    bool DefaultAccepted() const { return FDefaultAccepted; }
    // The binding engine clears it when the user edits the control.
    void SetDefaultAccepted(bool value)
    {
        if (FDefaultAccepted == value)
            return;
        FDefaultAccepted = value;
        NoteChange();
    }
    const QString &Name() const;
    const QString &Caption() const;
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
    int ReferenceIndex() const;
    // In the order they were added, as NotifyDependents tells them.
    QList<TVYKProperty *> Dependents() const;
    QList<IVYKPropertyTable *> DependentArrays() const;
    QList<QPair<QString, IVYKPropertyTable *>> Related() const;
    const TPropertyDescription &Description() const;

    // The element's handlers of this property, made when the first is set:
    //   p->Handlers().OnGetDefault = [this](TVYKProperty *) { ... };
    // Most properties have none and pay one pointer; the others a small
    // part. Asking for them forgets the default the handler last worked out.
    TPropertyHandlers Handlers();
    bool HasDefaultHandler() const;

    // How the property's bytes are laid out and read: the model's own
    // units only (uvykProperties_p.h).
    struct TLayout;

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

private:
    template <class Event, TPropertyHandlers::TWhich Which>
    friend class TPropertyHandlers::TSlot;
    // Hangs `f` as the handler `which`; an empty callable hangs none.
    template <class Event, class F>
    void Hang(TPropertyHandlers::TWhich which, F &&f);
    // Hangs a handler held in `word`, as one of the kinds the model keeps
    // once for every element of a class.
    void HangInWord(TPropertyHandlers::TWhich which, void (*call)(), quintptr word, bool remembersWord);
    // Hangs a handler held on the heap at `word`, ended by `end`.
    void HangHeld(TPropertyHandlers::TWhich which, void (*call)(), quintptr word, void (*end)(quintptr word));
    void HangNone(TPropertyHandlers::TWhich which);

    // With the pointer to the class's table of calls, three words in all;
    // TLayout says what they hold.
    static constexpr quint32 kDescriptionIndexBits = 24;
    void *FMore = nullptr;
    quint32 FDescriptionIndex : kDescriptionIndexBits;
    bool FIsDefault : 1 = true;
    bool FHasDefault : 1 = false;
    bool FDefaultAccepted : 1 = false;
    bool FReportable : 1 = true;
    bool FKeepsLastDefaultText : 1 = false;
    bool FHasHandlers : 1 = false;
    bool FHasSeldom : 1 = false;
    bool FMoreInOwner : 1 = false;
    quint16 FHomeDistance = 0;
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
// Equal numbers share a place, which goes back once none holds it.
class TKeptDefault
{
public:
    TKeptDefault() = default;
    TKeptDefault(double value);
    TKeptDefault(const TKeptDefault &other);
    TKeptDefault(TKeptDefault &&other) noexcept : FPlace(std::exchange(other.FPlace, 0)) {}
    ~TKeptDefault();
    TKeptDefault &operator=(const TKeptDefault &other);
    TKeptDefault &operator=(TKeptDefault &&other) noexcept
    {
        std::swap(FPlace, other.FPlace);
        return *this;
    }
    TKeptDefault &operator=(double value);
    operator double() const;

    // Places held now besides +0.0; for tests.
    static quint32 HeldCount();

    // Where the numbers are kept (uvykProperties_p.h).
    struct TStore;

private:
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
