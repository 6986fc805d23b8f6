/*
 * Models a co-product row of a plant. Its type and use pick defaults for market value, credit and
 * energy content out of look-ups in the owner module's defaults version. The row turns yield,
 * credit, value and energy content into the terms the plant sums. Look-up numbers are kept per
 * thread in a pair-slot table and reused while the model's state is unchanged. A ten-column grid
 * described by kColumns lets the user edit the row, and choosing a type or use reaccepts the
 * dependent defaults.
 */
#include "uvykCoproduct.h"

#include "uConversionSupport.h"
#include "uModuleSupport.h"
#include "uHelpers.h"
#include "uKeptAnswers.h"

using namespace Qt::StringLiterals;

void TvykCoproduct::CreateProperties()
{
    // "%0": any value other than the default warns.
    CoproductCredit = AddFloatWithUnit({.name = u"CoproductCredit"_s,
                                        .caption = u"Credit or debit for coproduct use"_s,
                                        .tolerance = u"%0"_s,
                                        .unitSpec = u"2:(CO2e)?(coproduct)"_s,
                                        .unit = UnitOf<TVYKUnitMassPerMassForCoproducts2>});
    CoproductEnergyContent = AddFloatWithUnit({.name = u"CoproductEnergyContent"_s,
                                               .caption = u"Energy Content"_s,
                                               .unitSpec = u"1.1:?(coproduct)"_s,
                                               .unit = UnitOf<TVYKUnitEnergyPerMass>});
    CoproductMV = AddFloatWithUnit({.name = u"CoproductMV"_s,
                                    .caption = u"Coproduct Market Value"_s,
                                    .tolerance = u"%0"_s,
                                    .unitSpec = u"0:(coproduct)"_s,
                                    .unit = UnitOf<TVYKUnitMoneyPerMass>});
    CoproductType = AddList<TvykCoproductType>({.name = u"CoproductType"_s, .caption = u"Coproduct name"_s});
    CoproductUse = AddList<TvykCoproductUse>({.name = u"CoproductUse"_s, .caption = u"Coproduct use"_s});
    CoproductYield = AddFloatWithUnit({.name = u"CoproductYield"_s,
                                       .caption = u"Coproduct yield"_s,
                                       .tolerance = u"%30"_s,
                                       .unitSpec = u"1:(coproduct)?(output)"_s,
                                       .unit = UnitOf<TVYKUnitMassPerMassForCoproducts>});
    rowDesc = AddString({.name = u"rowDesc"_s, .caption = u"Description"_s});
}

void TvykCoproduct::AfterCreate()
{
    TArrayElement::AfterCreate();
    // Market value and credit are looked up by both type and use.
    CoproductMV->Handlers().OnGetDefault = [this](TVYKProperty *) -> QVariant {
        return double(LookupNumber(QStringLiteral("CoproductMV"), true));
    };
    CoproductCredit->Handlers().OnGetDefault = [this](TVYKProperty *) -> QVariant {
        return double(LookupNumber(QStringLiteral("CoproductCredit"), true));
    };
    // A co-product that earns a credit takes no share of the emissions by energy.
    CoproductEnergyContent->Handlers().OnGetDefault = [this](TVYKProperty *) -> QVariant {
        return CoproductCredit->AsFloat() == 0 ? double(LookupNumber(QStringLiteral("CoproductEnergyContent"), false))
                                               : 0.0;
    };
    // A change of type or use calls for all three defaults that the look-ups feed.
    for (TVYKProperty *key : {static_cast<TVYKProperty *>(CoproductUse), static_cast<TVYKProperty *>(CoproductType)}) {
        key->AddDependent(CoproductMV);
        key->AddDependent(CoproductCredit);
        key->AddDependent(CoproductEnergyContent);
    }
    // The energy content default reads the credit, so it depends on the credit as well.
    CoproductCredit->AddDependent(CoproductEnergyContent);
}

TRowFactory TvykCoproduct::CloneClass() const
{
    return &RowFactory<TvykCoproduct>;
}

namespace {

// A look-up's number for a co-product's items, kept in a reading for the
// model's state in force: a project's co-products name a handful of items,
// and finding the look-up by name and its line by them costs more than
// comparing their texts. Under one state the defaults database stays as it
// is, so the version and the name (known by where its text lies, the copy
// holding it there) name the look-up.
constexpr TKeptKind kCoproductNumbers{"a look-up's number for a co-product", TChanges::All(), TKeptKind::sInReading};

// One kept look-up result, stored with every key it was found under; Serial 0 never matches, so an
// empty slot is never taken as a hit.
struct TKeptNumber
{
    quint64 Serial = 0;
    const TDefVersion *Version = nullptr;
    QString Lookup;
    bool WithUse = false;
    QString Type;
    QString Use;
    TExtended Value = 0;

    bool Holds(quint64 serial, const TDefVersion *version, const QString &lookup, bool withUse, const QString &type,
               const QString &use) const
    {
        return serial && Serial == serial && Version == version && SamePlace(Lookup, lookup) && WithUse == withUse &&
               SameCharacters(Type, type) && SameCharacters(Use, use);
    }
};

using TKeptNumbers = TKeptPairs<TKeptNumber, 64>;
// Each thread keeps its own table, so readings on different threads never share entries.
thread_local TKeptNumbers t_keptNumbers;

// The version and where the texts lie pick a pair of slots.
size_t KeptNumberPair(const TDefVersion *version, const QString &lookup, const QString &type, const QString &use)
{
    quint64 h = TKeptNumbers::Mix(quint64(quintptr(version)), lookup.constData());
    h = TKeptNumbers::Mix(TKeptNumbers::Mix(h, type.constData()), use.constData());
    return TKeptNumbers::PairOf(h);
}

} // namespace

TExtended TvykCoproduct::LookupNumber(const QString &lookup, bool withUse) const
{
    // Rows belong to modules: the owner's element is the module itself, found
    // without a cast across the class tree.
    TVYKElement *owner = Owner();
    // The module is reached through the owner's OwnerElement; a missing owner, module or version
    // each gives 0.
    IVYKOwnerElement *module = owner ? owner->OwnerElement() : nullptr;
    TDefVersion *version = module ? module->DefaultsVersion() : nullptr;
    if (!version)
        return 0;
    // Without withUse the second key stays empty, and WithUse is compared too, so a type-only
    // entry never answers a type-and-use question.
    QString guids[2] = {CoproductType->AsText()};
    if (withUse)
        guids[1] = CoproductUse->AsText();
    // The serial of the state in force; an entry kept under an earlier state no longer holds.
    const quint64 serial = kCoproductNumbers.Now();
    const size_t pair = KeptNumberPair(version, lookup, guids[0], guids[1]);
    if (const TKeptNumber *kept = t_keptNumbers.Find(pair, [&](const TKeptNumber &entry) {
            return entry.Holds(serial, version, lookup, withUse, guids[0], guids[1]);
        }))
        return kept->Value;
    // A look-up that the version lacks gives 0 and is not kept, so each such call asks the version
    // again.
    TDefLookup *table = version->Lookups->LookupByIdent(lookup);
    if (!table)
        return 0;
    // Built once; the first name pairs with guids[0], the second with guids[1].
    static const TAString typeOnly{QStringLiteral("CoproductType")};
    static const TAString typeAndUse{QStringLiteral("CoproductType"), QStringLiteral("CoproductUse")};
    const TAString &names = withUse ? typeAndUse : typeOnly;
    double value = 0;
    // A line that TryFloatByGuids cannot find gives 0, and that 0 is kept like any other number.
    const TExtended number =
        table->TryFloatByGuids(version->Maps, names, std::span<const QString>(guids, withUse ? 2 : 1), value)
            ? TExtended(value)
            : 0.0L;
    // Finding an item may parse a list anew, which counts as a change of the lists.
    if (kCoproductNumbers.MayKeep(serial))
        t_keptNumbers.Keep(pair, {serial, version, lookup, withUse, std::move(guids[0]), std::move(guids[1]), number});
    return number;
}

TExtended TvykCoproduct::CreditTerm() const
{
    // Yield times credit: a yield of 0.3 with a credit of -200 gives -60.
    return TExtended(CoproductYield->AsFloat()) * TExtended(CoproductCredit->AsFloat());
}

TExtended TvykCoproduct::MarketValueTerm() const
{
    return TExtended(CoproductMV->AsFloat()) * TExtended(CoproductYield->AsFloat());
}

TExtended TvykCoproduct::EnergyTerm() const
{
    // Credit and energy content are alternatives: a co-product with any nonzero credit, a debit
    // included, gives no energy term.
    if (CoproductCredit->AsFloat() != 0)
        return 0;
    // Otherwise yield times energy content: 0.2 and 10 give 2.
    return TExtended(CoproductYield->AsFloat()) * TExtended(CoproductEnergyContent->AsFloat());
}

QString TvykCoproduct::FieldText(const QString &name, bool display)
{
    // Gives the same text as the grid's total column.
    if (SameTextIgnoringCase(name, "Credit"))
        return FormatSignificant(2, QStringLiteral("0"), CreditTerm());
    // Shows the market value field, or the energy content field when the market value is exactly
    // 0.
    if (SameTextIgnoringCase(name, "CoproductValue"))
        return TArrayElement::FieldText(CoproductMV->AsFloat() != 0 ? QStringLiteral("CoproductMV")
                                                                    : QStringLiteral("CoproductEnergyContent"),
                                        display);
    // Another name for the energy content field.
    if (SameTextIgnoringCase(name, "CoproductEC"))
        return TArrayElement::FieldText(QStringLiteral("CoproductEnergyContent"), display);
    return TArrayElement::FieldText(name, display);
}

// ---------------------------------------------------------------------------
// Grid

namespace {

// Column indices of the grid, in the order of kColumns; ccCount sizes that table.
enum TCoproductColumn {
    ccName = 0,
    ccUse,
    ccDescription,
    ccYield,
    ccYieldUnit,
    ccCredit,
    ccCreditUnit,
    ccEnergy,
    ccEnergyUnit,
    ccTotal,
    ccCount
};

struct TCoproductColumnSpec
{
    const char *Caption;
    int Width;
    TColumnAlignment Alignment;
    TColumnEditorKind Editor;
    int Decimals;
    // Whether the editor accepts negative numbers; only the credit column sets it.
    bool AnySign;
};

constexpr TCoproductColumnSpec kColumns[ccCount] = {
    {"Name", 75, TColumnAlignment::Left, TColumnEditorKind::ListCombo, 0, false},
    {"Use", 75, TColumnAlignment::Left, TColumnEditorKind::ListCombo, 0, false},
    {"Description", 65, TColumnAlignment::Left, TColumnEditorKind::Text, 0, false},
    {"Yield", 65, TColumnAlignment::Right, TColumnEditorKind::Numeric, 3, false},
    {"Unit", 75, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0, false},
    // A debit is a negative credit.
    {"Coproduct Credit", 75, TColumnAlignment::Right, TColumnEditorKind::Numeric, 2, true},
    {"Unit", 75, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0, false},
    {"Energy Content", 75, TColumnAlignment::Right, TColumnEditorKind::Numeric, 3, false},
    {"Unit", 75, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0, false},
    {"Total credit", 75, TColumnAlignment::Right, TColumnEditorKind::None, 0, false},
};

} // namespace

void TvykCoproduct::SetupGridColumns(TGridColumns &grid) const
{
    grid.clear();
    for (const TCoproductColumnSpec &column : kColumns)
        AddGridColumn(grid, QString::fromLatin1(column.Caption), TColumnColour::Window, column.Width, column.Alignment);
    grid.back().Colour = TColumnColour::TotalGrey; // the total credit
}

TColumnEditorKind TvykCoproduct::ColumnEditorKind(int column) const
{
    // Columns out of range count as uneditable, which keeps the kColumns reads in CellEditorSpec
    // within its bounds.
    return column >= 0 && column < ccCount ? kColumns[column].Editor : TColumnEditorKind::None;
}

TVYKProperty *TvykCoproduct::ColumnProperty(int column) const
{
    // Each unit column edits the same property as the number column before it; description and
    // total have no property here.
    switch (column) {
    case ccName:
        return CoproductType;
    case ccUse:
        return CoproductUse;
    case ccYield:
    case ccYieldUnit:
        return CoproductYield;
    case ccCredit:
    case ccCreditUnit:
        return CoproductCredit;
    case ccEnergy:
    case ccEnergyUnit:
        return CoproductEnergyContent;
    default:
        return nullptr;
    }
}

TCellEditorSpec TvykCoproduct::CellEditorSpec(int column) const
{
    TCellEditorSpec spec;
    spec.Kind = ColumnEditorKind(column);
    if (spec.Kind == TColumnEditorKind::None)
        return spec;
    // Description has no column property, so its string is given here directly.
    spec.Property = column == ccDescription ? rowDesc : ColumnProperty(column);
    spec.AnySign = kColumns[column].AnySign;
    spec.Decimals = kColumns[column].Decimals;
    return spec;
}

bool TvykCoproduct::ApplyCellEditor(const QVariant &value, int column)
{
    if (ColumnEditorKind(column) == TColumnEditorKind::None)
        return false;
    // Null for the description column, so only the other columns have their accepted flag cleared.
    TVYKProperty *property = ColumnProperty(column);
    if (property)
        property->SetDefaultAccepted(false);
    switch (column) {
    // Picking a name or a use resets yield, credit and market value to the defaults of the new
    // items.
    case ccName:
    case ccUse:
        // Both list columns map to a list property, so the cast follows from ColumnProperty.
        static_cast<TVYKList *>(property)->SelectItemIndex(VariantToInteger(value));
        // The energy content follows the credit rather than being accepted.
        CoproductYield->AcceptDefault();
        CoproductCredit->AcceptDefault();
        CoproductMV->AcceptDefault();
        break;
    case ccDescription:
        rowDesc->SetAsText(value.toString());
        break;
    case ccYield:
    case ccCredit:
    case ccEnergy:
        property->SetDisplayValue(value);
        break;
    // Only the three unit columns reach this point: every other editable column is handled above.
    default:
        static_cast<TVYKfloatWithUnit *>(property)->SetDisplayUnit(VariantToInteger(value));
        break;
    }
    return true;
}

QString TvykCoproduct::CellText(int column) const
{
    switch (column) {
    case ccName:
        return CoproductType->ItemText();
    case ccUse:
        return CoproductUse->ItemText();
    case ccDescription:
        return rowDesc->AsText();
    case ccYield:
    case ccCredit:
    case ccEnergy:
        // Numbers show their display value, in the unit the user chose.
        return FloatToStr(VariantToFloat(ColumnProperty(column)->GetDisplayValue()));
    case ccYieldUnit:
    case ccCreditUnit:
    case ccEnergyUnit:
        return static_cast<TVYKfloatWithUnit *>(ColumnProperty(column))->Unit()->CurrentUnitName();
    case ccTotal:
        // Gives the same text as the Credit field.
        return FormatSignificant(2, QStringLiteral("0"), CreditTerm());
    default:
        return QString();
    }
}
