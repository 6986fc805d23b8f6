/*
 * Tests the unit helpers of uUnits.h against two fakes. FakeOwner supplies the owner name, scheme
 * and conversion factors that fuel-dependent units read, and FakeCombo records the combo box calls
 * the helpers make. A table of every family, each with its factory and its in-place maker, drives
 * the checks on unit names and on units built inside a TVYKUnitSpace. A parameterised suite checks
 * each conversion both ways and around two different bases. The remaining tests cover zero or
 * missing factors, the Irish Nm³ unit, spec parsing, shared unit texts, stored suffixes, current
 * indexes outside the family, and combo selection.
 */
#include "uUnits.h"

#include <gtest/gtest.h>

#include <QMap>

#include <cctype>
#include <cmath>
#include <memory>
#include <ostream>

namespace {

// Stands in for the float property that owns a unit.
struct FakeOwner : IVYKUnitOwner
{
    // Returned by UnitOwnerName; the Nm³ and gas cases set it to names such as "FuelQuantity" or
    // "plantYIELD".
    QString name;
    // Defaults to stUK, so a mass unit gets no Nm³ entry unless a case sets stIrish.
    TSchemeType scheme = stUK;
    QMap<TFactorKind, double> factors; // missing kinds answer the default

    QString UnitOwnerName() const override { return name; }
    // Answers from the map, else the caller's default. An owner with an entry of 0 therefore
    // differs from a null owner, which leaves the unit to its own fallbacks.
    double OwnerConversionFactor(TFactorKind kind, double aDefault) const override
    {
        return factors.value(kind, aDefault);
    }
    TSchemeType UnitOwnerSchemeType() const override { return scheme; }
};

// The calls of a combo box that the unit helpers make.
struct FakeCombo
{
    // Parallel to data: row i shows texts[i] and carries data[i]. Several tests overwrite both
    // lists directly, bypassing addItem.
    QStringList texts;
    QList<QVariant> data;
    // -1 means no row is selected, as after clear().
    int current = -1;
    bool enabled = true;

    void clear()
    {
        texts.clear();
        data.clear();
        current = -1;
    }
    void addItem(const QString &text, const QVariant &value)
    {
        texts.append(text);
        data.append(value);
    }
    int count() const { return int(texts.size()); }
    // QList::value gives an invalid QVariant for a row outside the list, so out-of-range rows read
    // as no unit rather than failing.
    QVariant itemData(int row) const { return data.value(row); }
    void setCurrentIndex(int row) { current = row; }
    int currentIndex() const { return current; }
    // Recorded so tests can check that SelectInCombo disables a combo with one item or none and
    // never enables one.
    void setEnabled(bool on) { enabled = on; }
};

// The tolerance is relative above 1 and absolute below it. For expected 3600000 it is 3.6e-6; for
// 0.25 it is 1e-12.
void expectClose(double expected, double actual, const std::string &what)
{
    EXPECT_NEAR(expected, actual, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// One row per unit family, giving both ways of making its unit and the name templates it must
// report.
struct FamilyNames
{
    const char *family;
    // Factory taking an owner and a spec, used to build a unit on its own.
    TVYKUnitClass unitClass;
    // Builds the unit inside a TVYKUnitSpace and returns a pointer into it. The unit must be ended
    // with TVYKUnit::Destroy.
    TVYKUnitMaker inPlace;
    QStringList names; // unit name templates in index order
};

// The templates keep their "?" marks because UnitNames and FillUnitNames return them unfilled. The
// mass row lists three units because a null or unnamed owner gets no Nm³.
const FamilyNames AllFamilies[] = {
    {"Distance", &MakeUnit<TVYKUnitDistance>, UnitOf<TVYKUnitDistance>, {"km", "mile", "nautical mile"}},
    {"Mass", &MakeUnit<TVYKUnitMass>, UnitOf<TVYKUnitMass>, {"kg", "Tonnes", "grams"}},
    {"MassPerArea",
     &MakeUnit<TVYKUnitMassPerArea>,
     UnitOf<TVYKUnitMassPerArea>,
     {"kg?/ha?", "Tonnes?/ha?", "grams?/ha?"}},
    {"MassPerMass",
     &MakeUnit<TVYKUnitMassPerMass>,
     UnitOf<TVYKUnitMassPerMass>,
     {"kg?/kg?", "Tonnes?/Tonnes?", "kg?/Tonnes?", "kg?/grams?", "g?/Tonnes?"}},
    {"MassPerMassForCoproducts",
     &MakeUnit<TVYKUnitMassPerMassForCoproducts>,
     UnitOf<TVYKUnitMassPerMassForCoproducts>,
     {"kg?/kg?", "Tonnes?/Tonnes?", "kg?/Tonnes?", "kg?/grams?", "MJ?/kg?"}},
    {"MassPerMassForCoproducts2",
     &MakeUnit<TVYKUnitMassPerMassForCoproducts2>,
     UnitOf<TVYKUnitMassPerMassForCoproducts2>,
     {"kg?/kg?", "Tonnes?/Tonnes?", "kg?/Tonnes?", "kg?/grams?", "kg?/MJ?"}},
    {"GazMassPerMass",
     &MakeUnit<TVYKUnitGazMassPerMass>,
     UnitOf<TVYKUnitGazMassPerMass>,
     {"Tonnes?/Tonnes?", "MJ?/Tonnes?", "kg?/Tonnes?"}},
    {"EnergyPerDistance",
     &MakeUnit<TVYKUnitEnergyPerDistance>,
     UnitOf<TVYKUnitEnergyPerDistance>,
     {"MJ?/?km", "MJ?/?mile", "MJ?/?nautical mile"}},
    {"FuelPerArea", &MakeUnit<TVYKUnitFuelPerArea>, UnitOf<TVYKUnitFuelPerArea>, {"MJ?/ha?", "kJ?/ha?", "l?/ha?"}},
    {"EnergyPerEnergy", &MakeUnit<TVYKUnitEnergyPerEnergy>, UnitOf<TVYKUnitEnergyPerEnergy>, {"MJ?/MJ?", "kJ?/MJ?"}},
    {"EnergyPerMass",
     &MakeUnit<TVYKUnitEnergyPerMass>,
     UnitOf<TVYKUnitEnergyPerMass>,
     {"MJ?/Tonnes?", "MJ?/kg?", "kWh?/Tonnes?", "MWh?/Tonnes?", "kWh?/kg?", "MWh?/kg?"}},
    {"EnergyPerVolume",
     &MakeUnit<TVYKUnitEnergyPerVolume>,
     UnitOf<TVYKUnitEnergyPerVolume>,
     {"MJ?/m³?", "kWh?/m³?", "MWh?/m³?"}},
    {"MassPerVolume",
     &MakeUnit<TVYKUnitMassPerVolume>,
     UnitOf<TVYKUnitMassPerVolume>,
     {"kg?/m³?", "Tonnes?/m³?", "kg?/liter?", "g?/liter?"}},
    {"MassPerEnergy",
     &MakeUnit<TVYKUnitMassPerEnergy>,
     UnitOf<TVYKUnitMassPerEnergy>,
     {"kg?/MJ?", "grams?/MJ?", "Tonnes?/MJ?"}},
    {"MassPerBiofuel",
     &MakeUnit<TVYKUnitMassPerBiofuel>,
     UnitOf<TVYKUnitMassPerBiofuel>,
     {"kg?/Tonnes(biofuel)", "Tonnes?/Tonnes(biofuel)", "kg?/kg(biofuel)"}},
    {"EnergyPerBiofuel",
     &MakeUnit<TVYKUnitEnergyPerBiofuel>,
     UnitOf<TVYKUnitEnergyPerBiofuel>,
     {"MJ?/Tonnes(output)", "kJ?/Tonnes(output)"}},
    {"VolumeOfFuelProduced",
     &MakeUnit<TVYKUnitVolumeOfFuelProduced>,
     UnitOf<TVYKUnitVolumeOfFuelProduced>,
     {"m³", "l", "Tonnes"}},
    {"MoneyPerMass",
     &MakeUnit<TVYKUnitMoneyPerMass>,
     UnitOf<TVYKUnitMoneyPerMass>,
     {"value/kg?", "value/g?", "value/t?"}},
};

TEST(Units, EveryFamilyHasItsUnitNamesInIndexOrder)
{
    // Pins the row count at 18, so a row dropped from the table fails here instead of silently
    // going untested.
    ASSERT_EQ(std::size(AllFamilies), 18u);
    for (const FamilyNames &f : AllFamilies) {
        // Built with no owner and an empty spec, which gives the base list without Nm³.
        const auto unit = f.unitClass(nullptr, QString());
        EXPECT_EQ(unit->UnitNames(), f.names) << f.family;
        // Starts with an item so the check below shows that FillUnitNames appends to the list
        // rather than replacing it.
        QStringList appended{QStringLiteral("first")};
        unit->FillUnitNames(appended);
        EXPECT_EQ(appended, QStringList{QStringLiteral("first")} + f.names) << f.family << ": FillUnitNames appends";
    }
}

// A float property makes its unit in place, and ends it so: made there, a
// unit of every family converts as one made alone and, ended, leaves no
// owner behind for the next unit made in the same place.
TEST(Units, EveryFamilyMadeInPlaceConvertsAndEndsAsItsFamily)
{
    // Far from the place: the unit keeps its owner apart, and must drop it.
    const auto far = std::make_unique<FakeOwner>();
    FakeOwner &owner = *far;
    // Non-default factors make the fuel-dependent families convert differently from their
    // fallbacks, so a unit built in place that ignored its owner would show up in the comparisons
    // below.
    owner.factors = {{TFactorKind::Density, 0.7},
                     {TFactorKind::EnergyPerMass, 50},
                     {TFactorKind::EnergyPerLitre, 36},
                     {TFactorKind::PlantYieldEnergyPerMass, 20}};
    for (const FamilyNames &f : AllFamilies) {
        // Same owner and spec "1:" (base unit 1) as the in-place unit, so the two should agree
        // exactly.
        const auto alone = f.unitClass(&owner, QStringLiteral("1:"));
        TVYKUnitSpace space;
        TVYKUnit *unit = f.inPlace(space, &owner, QStringLiteral("1:"));
        // The in-place unit must start at the first byte of the space.
        ASSERT_EQ(static_cast<void *>(unit), static_cast<void *>(space.bytes)) << f.family;
        EXPECT_EQ(unit->Owner(), &owner) << f.family;
        EXPECT_EQ(unit->UnitNames(), alone->UnitNames()) << f.family;
        QStringList filled;
        unit->FillUnitNames(filled);
        EXPECT_EQ(filled, f.names) << f.family;
        // UnitCount is used rather than the table length, although the owner here has no name, so
        // mass keeps three units either way.
        for (int i = 0; i < unit->UnitCount(); ++i) {
            // Exact equality, because both units do the same arithmetic on the same factors.
            EXPECT_EQ(unit->ToBase(i, 7.25), alone->ToBase(i, 7.25)) << f.family << " unit " << i;
            EXPECT_EQ(unit->FromBase(i, 7.25), alone->FromBase(i, 7.25)) << f.family << " unit " << i;
        }
        TVYKUnit::Destroy(unit);
        // Rebuilt in the same bytes with no owner. Finding a null Owner shows the destroyed unit
        // left nothing behind.
        TVYKUnit *again = f.inPlace(space, nullptr, QString());
        EXPECT_EQ(again->Owner(), nullptr) << f.family;
        TVYKUnit::Destroy(again);
    }
}

// ------------------------------------------------------------------ conversions, one table for all families

struct ConversionCase
{
    const char *what;
    TVYKUnitClass unitClass;
    // The unit under test; the conversion runs between it and unit 0.
    int index;
    double inUnit;  // a value given in unit `index`
    double inPivot; // the same value in unit 0
    // Copied into the FakeOwner; empty means the owner answers every factor with the caller's
    // default.
    QMap<TFactorKind, double> factors = {};
    // Set only where the family picks its units or factors by owner name, as Nm³ and the gas units
    // do.
    QString ownerName = {};
    TSchemeType scheme = stUK;
};

class UnitConversion : public ::testing::TestWithParam<ConversionCase>
{
};

// gtest calls this to print a parameter in failure messages; only the case's label is printed.
void PrintTo(const ConversionCase &c, std::ostream *os)
{
    *os << c.what;
}

// gtest test names allow only letters, digits and underscores, so anything else becomes '_'. For
// example, "kg/Tonnes" becomes "kg_Tonnes" and "Nm3 with density" becomes "Nm3_with_density".
std::string caseName(const ::testing::TestParamInfo<ConversionCase> &info)
{
    std::string name;
    for (const char *p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Each case is checked both ways and along both routes: with unit 0 as the
// base and with the case's own unit as the base.
TEST_P(UnitConversion, ThereAndBack)
{
    const ConversionCase &c = GetParam();
    FakeOwner owner;
    owner.name = c.ownerName;
    owner.scheme = c.scheme;
    owner.factors = c.factors;

    // Spec "0:" makes unit 0 the base, so ToBase of the case's unit gives the value in unit 0.
    const auto pivotBased = c.unitClass(&owner, QStringLiteral("0:"));
    // Guards the conversions below: for example, mass index 3 exists only for the Irish
    // "FuelQuantity" owner.
    ASSERT_LT(c.index, pivotBased->UnitCount()) << c.what;
    expectClose(c.inPivot, pivotBased->ToBase(c.index, c.inUnit), std::string(c.what) + " ToBase");
    expectClose(c.inUnit, pivotBased->FromBase(c.index, c.inPivot), std::string(c.what) + " FromBase");

    // Makes the case's own unit the base, so unit 0 is now converted into it. For the mile case,
    // ToBase(0, 3.218688) must give 2.
    const auto unitBased = c.unitClass(&owner, QString::number(c.index) + QLatin1Char(':'));
    expectClose(c.inUnit, unitBased->ToBase(0, c.inPivot), std::string(c.what) + " ToBase into unit base");
    expectClose(c.inPivot, unitBased->FromBase(0, c.inUnit), std::string(c.what) + " FromBase from unit base");
}

// Each row gives the label, factory, index, the value in that unit, and the same value in unit 0.
// For example: 2 Nm³ at density 0.7 is 1400 kg, and 10 l/ha at 36 MJ per litre is 360 MJ/ha. Also,
// 100000 MJ/Tonnes at 50 gives 2, but with the owner named plantYIELD the factor 20 is used
// instead and gives 5. Finally, 4 Tonnes at density 0.8 is 5 m³.
INSTANTIATE_TEST_SUITE_P(
    AllFamilies, UnitConversion,
    ::testing::Values(
        ConversionCase{"mile", &MakeUnit<TVYKUnitDistance>, 1, 2, 3.218688},
        ConversionCase{"nautical mile", &MakeUnit<TVYKUnitDistance>, 2, 10, 18.52},
        ConversionCase{"Tonnes", &MakeUnit<TVYKUnitMass>, 1, 2.5, 2500},
        ConversionCase{"grams", &MakeUnit<TVYKUnitMass>, 2, 500, 0.5},
        // clang-format off
        ConversionCase{"Nm3 with density", &MakeUnit<TVYKUnitMass>, 3, 2, 1400, {{TFactorKind::Density, 0.7}},
                       "FuelQuantity", stIrish},
        // clang-format on
        ConversionCase{"Tonnes/ha", &MakeUnit<TVYKUnitMassPerArea>, 1, 3, 3000},
        ConversionCase{"grams/ha", &MakeUnit<TVYKUnitMassPerArea>, 2, 250, 0.25},
        ConversionCase{"Tonnes/Tonnes", &MakeUnit<TVYKUnitMassPerMass>, 1, 0.5, 0.5},
        ConversionCase{"kg/Tonnes", &MakeUnit<TVYKUnitMassPerMass>, 2, 250, 0.25},
        ConversionCase{"kg/grams", &MakeUnit<TVYKUnitMassPerMass>, 3, 0.002, 2},
        ConversionCase{"g/Tonnes", &MakeUnit<TVYKUnitMassPerMass>, 4, 5e6, 5},
        ConversionCase{"coproduct kg/grams", &MakeUnit<TVYKUnitMassPerMassForCoproducts>, 3, 0.5, 500},
        ConversionCase{"coproduct MJ/kg", &MakeUnit<TVYKUnitMassPerMassForCoproducts>, 4, 7, 7},
        ConversionCase{"coproduct2 kg/Tonnes", &MakeUnit<TVYKUnitMassPerMassForCoproducts2>, 2, 40, 0.04},
        ConversionCase{"coproduct2 kg/MJ", &MakeUnit<TVYKUnitMassPerMassForCoproducts2>, 4, 7, 7},
        ConversionCase{"gas kg/Tonnes", &MakeUnit<TVYKUnitGazMassPerMass>, 2, 500, 0.5},
        // clang-format off
        ConversionCase{"gas MJ/Tonnes", &MakeUnit<TVYKUnitGazMassPerMass>, 1, 100000, 2,
                       {{TFactorKind::EnergyPerMass, 50}}, "Yield"},
        ConversionCase{"gas MJ/Tonnes of a plant yield", &MakeUnit<TVYKUnitGazMassPerMass>, 1, 100000, 5,
                       {{TFactorKind::EnergyPerMass, 50}, {TFactorKind::PlantYieldEnergyPerMass, 20}}, "plantYIELD"},
        ConversionCase{"MJ/mile", &MakeUnit<TVYKUnitEnergyPerDistance>, 1, 1.609344, 1},
        ConversionCase{"MJ/nautical mile", &MakeUnit<TVYKUnitEnergyPerDistance>, 2, 3.704, 2},
        ConversionCase{"kJ/ha", &MakeUnit<TVYKUnitFuelPerArea>, 1, 5000, 5},
        ConversionCase{"l/ha", &MakeUnit<TVYKUnitFuelPerArea>, 2, 10, 360, {{TFactorKind::EnergyPerLitre, 36}}},
        ConversionCase{"kJ/MJ", &MakeUnit<TVYKUnitEnergyPerEnergy>, 1, 250, 0.25},
        ConversionCase{"MJ/kg", &MakeUnit<TVYKUnitEnergyPerMass>, 1, 2, 2000},
        ConversionCase{"kWh/Tonnes", &MakeUnit<TVYKUnitEnergyPerMass>, 2, 2, 7.2},
        ConversionCase{"MWh/Tonnes", &MakeUnit<TVYKUnitEnergyPerMass>, 3, 2, 7200},
        ConversionCase{"kWh/kg", &MakeUnit<TVYKUnitEnergyPerMass>, 4, 1, 3600},
        ConversionCase{"MWh/kg", &MakeUnit<TVYKUnitEnergyPerMass>, 5, 1, 3600000},
        ConversionCase{"kWh/m3", &MakeUnit<TVYKUnitEnergyPerVolume>, 1, 10, 36},
        ConversionCase{"MWh/m3", &MakeUnit<TVYKUnitEnergyPerVolume>, 2, 0.5, 1800},
        ConversionCase{"Tonnes/m3", &MakeUnit<TVYKUnitMassPerVolume>, 1, 0.8, 800},
        ConversionCase{"kg/liter", &MakeUnit<TVYKUnitMassPerVolume>, 2, 0.8, 800},
        ConversionCase{"g/liter", &MakeUnit<TVYKUnitMassPerVolume>, 3, 800, 800},
        ConversionCase{"grams/MJ", &MakeUnit<TVYKUnitMassPerEnergy>, 1, 20, 0.02},
        ConversionCase{"Tonnes/MJ", &MakeUnit<TVYKUnitMassPerEnergy>, 2, 0.003, 3},
        ConversionCase{"Tonnes/Tonnes(biofuel)", &MakeUnit<TVYKUnitMassPerBiofuel>, 1, 0.2, 200},
        ConversionCase{"kg/kg(biofuel)", &MakeUnit<TVYKUnitMassPerBiofuel>, 2, 0.2, 200},
        ConversionCase{"kJ/Tonnes(output)", &MakeUnit<TVYKUnitEnergyPerBiofuel>, 1, 5000, 5},
        ConversionCase{"l of fuel", &MakeUnit<TVYKUnitVolumeOfFuelProduced>, 1, 1500, 1.5},
        ConversionCase{"Tonnes of fuel", &MakeUnit<TVYKUnitVolumeOfFuelProduced>, 2, 4, 5,
                       {{TFactorKind::Density, 0.8}}},
        ConversionCase{"value/g", &MakeUnit<TVYKUnitMoneyPerMass>, 1, 0.002, 2},
        ConversionCase{"value/t", &MakeUnit<TVYKUnitMoneyPerMass>, 2, 3000, 3}),
    caseName);

// Fuel factors of 0 or a missing owner must never give inf or nan.
TEST(Units, FuelDependentUnitsWithoutUsableFactor)
{
    struct Case
    {
        const char *what;
        TVYKUnitClass unitClass;
        int index;
        QMap<TFactorKind, double> factors;
        bool withOwner;
        // The input, the expected ToPivot result, and the expected FromPivot result for the same
        // input.
        double value, toPivot, fromPivot;
        // clang-format on
    };
    // Traced for the gas unit with no owner: ToPivot(1, 3000) gives 3 and FromPivot gives 3000000,
    // the same as with an energy factor of 1. Volume at density 0 keeps 6 towards the pivot but
    // gives 0 back.
    const Case cases[] = {
        // no owner: density 1, energy factor 1, energy per litre 0
        {"volume, no owner", &MakeUnit<TVYKUnitVolumeOfFuelProduced>, 2, {}, false, 6, 6, 6},
        {"gas, no owner", &MakeUnit<TVYKUnitGazMassPerMass>, 1, {}, false, 3000, 3, 3000000},
        {"litres, no owner", &MakeUnit<TVYKUnitFuelPerArea>, 2, {}, false, 10, 0, 0},
        // factors of 0: the value is kept, except litres, which answer 0
        {"volume, density 0", &MakeUnit<TVYKUnitVolumeOfFuelProduced>, 2, {{TFactorKind::Density, 0}}, true, 6, 6, 0},
        {"gas, energy 0", &MakeUnit<TVYKUnitGazMassPerMass>, 1, {{TFactorKind::EnergyPerMass, 0}}, true, 3000, 3000, 0},
        {"litres, energy 0", &MakeUnit<TVYKUnitFuelPerArea>, 2, {{TFactorKind::EnergyPerLitre, 0}}, true, 10, 0, 0},
    };
    for (const Case &c : cases) {
        FakeOwner owner;
        owner.factors = c.factors;
        // A null owner goes down the unit's fallback path; the other rows pass a real owner whose
        // factor is 0.
        const auto unit = c.unitClass(c.withOwner ? &owner : nullptr, QString());
        expectClose(c.toPivot, unit->ToPivot(c.index, c.value), c.what);
        expectClose(c.fromPivot, unit->FromPivot(c.index, c.value), c.what);
    }

    FakeOwner irish;
    irish.name = QStringLiteral("FuelQuantity");
    irish.scheme = stIrish;
    irish.factors = {{TFactorKind::Density, 0.0}};
    const auto mass = MakeUnit<TVYKUnitMass>(&irish, QString());
    // Asserted first so that index 3 below names the Nm³ unit.
    ASSERT_EQ(mass->UnitCount(), 4);
    // Exact comparisons: with density 0, Nm³ passes values out of the base unchanged but answers 0
    // into it.
    EXPECT_EQ(mass->FromBase(3, 1234.0), 1234.0) << "Nm³ with density 0 keeps the value";
    EXPECT_EQ(mass->ToBase(3, 1234.0), 0.0);
}

// ------------------------------------------------------------------ the "Nm³" unit

TEST(Units, NormalCubicMetresOnlyForIrishFuelQuantities)
{
    struct Case
    {
        const char *name;
        TSchemeType scheme;
        bool withOwner;
        bool hasNm3;
    };
    // Only an owner named "FuelQuantity" or "FuelQuantityOutput", in any letter case, under
    // stIrish gets Nm³. "FuelQuantity2" shows that a name merely starting with those letters does
    // not, and a null owner never does.
    const Case cases[] = {
        {"FuelQuantity", stIrish, true, true}, {"fuelquantityOUTPUT", stIrish, true, true},
        {"FuelQuantity", stUK, true, false},   {"FuelQuantityOutput", stUK, true, false},
        {"Quantity", stIrish, true, false},    {"FuelQuantity2", stIrish, true, false},
        {"", stIrish, false, false},
    };
    for (const Case &c : cases) {
        FakeOwner owner;
        owner.name = QString::fromLatin1(c.name);
        owner.scheme = c.scheme;
        owner.factors = {{TFactorKind::Density, 0.5}};
        // Spec "1:" makes Tonnes the base, so FromBase(3, 1.0) converts one tonne.
        const auto unit = MakeUnit<TVYKUnitMass>(c.withOwner ? &owner : nullptr, QStringLiteral("1:"));
        const std::string what = std::string(c.name) + " scheme " + std::to_string(c.scheme);
        if (c.hasNm3) {
            ASSERT_EQ(unit->UnitCount(), 4) << what;
            EXPECT_EQ(unit->UnitName(3), QStringLiteral("Nm³")) << what;
            // 1 Tonne at density 0.5 is 2 Nm³.
            expectClose(2.0, unit->FromBase(3, 1.0), what);
        } else {
            EXPECT_EQ(unit->UnitCount(), 3) << what;
            EXPECT_EQ(unit->UnitName(3), QStringLiteral("???")) << what;
            // Converting with a unit the family lacks returns the input as it was.
            EXPECT_EQ(unit->ToPivot(3, 7.0), 7.0) << what << ": no unit 3, nothing converted";
        }
    }

    // The choice is made at creation; a later scheme change does not add or remove it.
    FakeOwner owner;
    owner.name = QStringLiteral("FuelQuantity");
    owner.scheme = stIrish;
    // Built while the scheme is Irish; the scheme is switched to UK only afterwards.
    const auto unit = MakeUnit<TVYKUnitMass>(&owner, QString());
    owner.scheme = stUK;
    EXPECT_EQ(unit->UnitCount(), 4);
    // The stored text still selects Nm³ (index 3), and its lower-case spelling shows that names
    // match regardless of case.
    EXPECT_EQ(unit->SetFromStored(QStringLiteral("5|nm³")), QStringLiteral("5"));
    EXPECT_EQ(unit->CurrentIndex(), 3);
}

// ------------------------------------------------------------------ unit spec

TEST(Units, SpecGivesBaseInitialAndQualifiers)
{
    struct Case
    {
        const char *spec;
        int base, initial;
        QStringList qualifiers;
    };
    // A spec reads "base[.initial]:q1?q2...". Traced: "1.1:?(coproduct)" gives base 1, initial 1,
    // and qualifiers "" and "(coproduct)". "0.1:" gives no qualifiers at all rather than one empty
    // one. "12:x" gives base 12 although this family has only five units, so parsing does not
    // check the range.
    const Case cases[] = {
        {"", 0, 0, {}},
        {"1.1:?(coproduct)", 1, 1, {"", "(coproduct)"}},
        {"0.1:", 0, 1, {}},
        {"0:(Fuel)?t-", 0, 0, {"(Fuel)", "t-"}},
        {"2:(CO2e)?(residue)", 2, 2, {"(CO2e)", "(residue)"}},
        {"0.2:(fuel)", 0, 2, {"(fuel)"}},
        {"(CO2e)", 0, 0, {"(CO2e)"}},
        {"a??b?", 0, 0, {"a", "", "b"}},
        {"12:x", 12, 12, {"x"}},
        // a prefix that is no index belongs to the qualifiers
        {"x:y", 0, 0, {"x:y"}},
        {"1.:y", 0, 0, {"1.:y"}},
        {"-1:y", 0, 0, {"-1:y"}},
    };
    for (const Case &c : cases) {
        // Every spec is read by the same family, so the indexes below depend only on the spec
        // text.
        const TVYKUnitMassPerMass unit(nullptr, QString::fromUtf8(c.spec));
        EXPECT_EQ(unit.BaseIndex(), c.base) << c.spec;
        EXPECT_EQ(unit.InitialIndex(), c.initial) << c.spec;
        // The current unit starts at the initial index.
        EXPECT_EQ(unit.CurrentIndex(), c.initial) << c.spec;
        EXPECT_EQ(unit.Qualifiers(), c.qualifiers) << c.spec;
    }
}

// A unit text is kept while a unit holds it: far more distinct texts than a
// unit can number pass through one after another (as a reader of outside
// input makes them), each read as itself, and none is left once its units
// have gone. Equal texts share one, and a text still held outlives the rest.
TEST(Units, UnitTextsAreKeptOnlyWhileAUnitHoldsThem)
{
    // Counted first because other units alive in the process may already hold texts.
    const qsizetype before = TVYKUnit::KeptTextCount();
    // The base cycles through 0..2 while the first qualifier differs for every i, so each
    // iteration's text is new.
    const auto specOf = [](int i) { return QStringLiteral("%1:(in %2)?(out)").arg(i % 3).arg(i); };
    {
        // Keeps spec 7's text alive through the whole loop.
        const TVYKUnitMassPerArea held(nullptr, specOf(7));
        for (int i = 0; i < 70000; ++i) {
            const auto unit = std::make_unique<TVYKUnitMassPerArea>(nullptr, specOf(i));
            const QStringList qualifiers{QStringLiteral("(in %1)").arg(i), QStringLiteral("(out)")};
            ASSERT_EQ(unit->BaseIndex(), i % 3) << i;
            ASSERT_EQ(unit->Qualifiers(), qualifiers) << i;
            // Each loop unit is destroyed at the end of its iteration. While it lives, the count
            // is before + 2 (held's text plus its own). At i == 7 its text equals held's and
            // shares the one entry, so the count is before + 1.
            ASSERT_EQ(TVYKUnit::KeptTextCount(), before + (i == 7 ? 1 : 2)) << i;
        }
        // Held still reads its own text after 70000 others came and went.
        EXPECT_EQ(held.UnitName(0), QStringLiteral("kg(in 7)/ha(out)"));

        // Assembled from pieces rather than written as a literal, so sharing follows the content
        // of the text.
        const TVYKUnitMassPerArea same(nullptr,
                                       QStringLiteral("1:(in ") + QString::number(7) + QStringLiteral(")?(out)"));
        EXPECT_EQ(TVYKUnit::KeptTextCount(), before + 1);
        EXPECT_EQ(same.BaseIndex(), 1);
    }
    // With the last unit gone, its text is gone too.
    EXPECT_EQ(TVYKUnit::KeptTextCount(), before);
}

TEST(Units, DisplayAndStoredNamesFillTheQualifiers)
{
    // Templates "kg?/MJ?" and the like take "(CO2e)" and "(electricity)" in place of their two "?"
    // marks.
    const TVYKUnitMassPerEnergy electricity(nullptr, QStringLiteral("0:(CO2e)?(electricity)"));
    const QStringList shown{"kg(CO2e)/MJ(electricity)", "grams(CO2e)/MJ(electricity)", "Tonnes(CO2e)/MJ(electricity)"};
    const QStringList stored{"kg/MJ", "grams/MJ", "Tonnes/MJ"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(electricity.UnitName(i), shown[i]);
        // With true, UnitName drops both the qualifiers and the "?" marks, giving the stored form.
        EXPECT_EQ(electricity.UnitName(i, true), stored[i]);
    }

    // The template "MJ?/?km" takes "(Fuel)" in the first "?" and "t-" in the second.
    EXPECT_EQ(TVYKUnitEnergyPerDistance(nullptr, QStringLiteral("0:(Fuel)?t-")).BaseUnitName(),
              QStringLiteral("MJ(Fuel)/t-km"));
    // A "?" without a qualifier disappears; surplus qualifiers are ignored.
    EXPECT_EQ(TVYKUnitMassPerMass(nullptr, QStringLiteral("2:(CO2e)")).BaseUnitName(),
              QStringLiteral("kg(CO2e)/Tonnes"));
    // Distance templates have no "?", so both qualifiers go unused; base 1 is mile.
    EXPECT_EQ(TVYKUnitDistance(nullptr, QStringLiteral("1:(a)?(b)")).BaseUnitName(), QStringLiteral("mile"));
    // The base unit's name, not the current one's.
    TVYKUnitMassPerMass coproduct(nullptr, QStringLiteral("1.2:(c)?(p)"));
    EXPECT_EQ(coproduct.BaseUnitName(), QStringLiteral("Tonnes(c)/Tonnes(p)"));
    EXPECT_EQ(coproduct.CurrentUnitName(), QStringLiteral("kg(c)/Tonnes(p)"));
    EXPECT_EQ(coproduct.CurrentUnitName(true), QStringLiteral("kg/Tonnes"));

    // 5 equals this family's unit count, so it is the first index past the end.
    for (int outside : {-2, 5, 99}) {
        coproduct.SetCurrentIndex(outside);
        EXPECT_EQ(coproduct.CurrentUnitName(), QStringLiteral("???")) << outside;
        EXPECT_EQ(coproduct.UnitName(outside, true), QStringLiteral("???")) << outside;
    }
}

// ------------------------------------------------------------------ conversions around a base other than unit 0

TEST(Units, ConversionsGoThroughThePivot)
{
    // Base Tonnes/Tonnes. A conversion goes from one unit into unit 0 and then into the other
    // unit. FromBase(3, 0.5) takes 0.5 through 0.5 kg/kg to 0.0005 kg/grams.
    TVYKUnitMassPerMass unit(nullptr, QStringLiteral("1:"));
    expectClose(0.0005, unit.FromBase(3, 0.5), "Tonnes/Tonnes -> kg/grams");
    expectClose(0.25, unit.ToBase(2, 250), "kg/Tonnes -> Tonnes/Tonnes");
    // Converting the base into itself returns the value exactly.
    EXPECT_EQ(unit.ToBase(1, 42.0), 42.0);

    // -1 stands for the current unit.
    unit.SetCurrentIndex(2);
    expectClose(0.25, unit.ToBase(-1, 250), "current kg/Tonnes");
    expectClose(250, unit.FromBase(-1, 0.25), "current kg/Tonnes");

    // A unit outside the family converts nothing in its step.
    expectClose(0.5, unit.ToBase(17, 0.5), "unknown unit, base via pivot");

    // Empty spec: the base is unit 0, MJ/Tonnes, so 1 MWh/kg is 3600000.
    const TVYKUnitEnergyPerMass energy(nullptr, QString());
    expectClose(3600000, energy.ToBase(5, 1), "MWh/kg");
    expectClose(7.2, energy.ToBase(2, 2), "kWh/Tonnes");
    const TVYKUnitEnergyPerBiofuel output(nullptr, QString());
    expectClose(5, output.ToBase(1, 5000), "kJ/Tonnes(output)");
}

// ------------------------------------------------------------------ stored suffix

TEST(Units, StoredSuffixAndSetFromStored)
{
    TVYKUnitMassPerEnergy unit(nullptr, QStringLiteral("0:(CO2e)?(biofuel)"));
    // Empty while the base is current, so a value stored with no suffix is read in the base unit.
    EXPECT_EQ(unit.StoredSuffix(), QString()) << "base unit shown";
    unit.SetCurrentIndex(1);
    // "|" followed by the stored name, without qualifiers.
    EXPECT_EQ(unit.StoredSuffix(), QStringLiteral("|grams/MJ"));

    struct Case
    {
        const char *stored;
        int currentBefore;
        const char *value;
        int currentAfter;
    };
    // The value is the text before the first "|", and the rest must match a stored name, in any
    // case, to change the current unit. "furlongs", a missing "|", and "grams/MJ|x" leave the
    // current unit alone. "3|kg/MJ" selects the base unit even though the base stores no suffix.
    const Case cases[] = {
        {"12.5|Tonnes/MJ", 0, "12.5", 2}, {"12.5|TONNES/mj", 0, "12.5", 2},
        {"|grams/MJ", 0, "", 1},          {"3|kg/MJ", 2, "3", 0},
        {"3|furlongs", 1, "3", 1},        {"3", 1, "3", 1},
        {"3|grams/MJ|x", 0, "3", 0},      {"", 2, "", 2},
    };
    for (const Case &c : cases) {
        unit.SetCurrentIndex(c.currentBefore);
        EXPECT_EQ(unit.SetFromStored(QString::fromUtf8(c.stored)), QString::fromUtf8(c.value)) << c.stored;
        EXPECT_EQ(unit.CurrentIndex(), c.currentAfter) << c.stored;
    }

    // What is stored reads back to the same unit.
    for (int i = 0; i < unit.UnitCount(); ++i) {
        unit.SetCurrentIndex(i);
        const QString stored = QStringLiteral("1") + unit.StoredSuffix();
        // Reset to the base before reading, so the current index can only reach i through the
        // stored text. When i is the base, the suffix is empty and the base stays.
        unit.SetCurrentIndex(unit.BaseIndex());
        EXPECT_EQ(unit.SetFromStored(stored), QStringLiteral("1"));
        EXPECT_EQ(unit.CurrentIndex(), i) << stored.toStdString();
    }
}

TEST(Units, CurrentIndexNoFamilyHasStaysNone)
{
    // 257 and 1025 must not come back as unit 1, nor -255 as unit 1.
    TVYKUnitMassPerEnergy unit(nullptr, QStringLiteral("0:(CO2e)?(biofuel)"));
    struct Case
    {
        int index;
        bool kept; // reads back as given
    };
    // The first four indexes must read back as given. The last three need not, but they must not
    // land inside the family.
    const Case cases[] = {{-1, true}, {2, true}, {127, true}, {-128, true}, {257, false}, {1025, false}, {-255, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        unit.SetCurrentIndex(c.index);
        if (c.kept) {
            EXPECT_EQ(unit.CurrentIndex(), c.index);
        }
        // Outside 0..UnitCount()-1, here 0..2.
        const bool none = c.index < 0 || c.index >= unit.UnitCount();
        if (!none)
            continue;
        // An index the family lacks acts as no unit: empty suffix, placeholder name, and values
        // passed through unchanged.
        EXPECT_TRUE(unit.CurrentIndex() < 0 || unit.CurrentIndex() >= unit.UnitCount());
        EXPECT_EQ(unit.StoredSuffix(), QString());
        EXPECT_EQ(unit.CurrentUnitName(), unit.UnitName(99));
        EXPECT_EQ(unit.ToBase(-1, 5.0), 5.0);
        EXPECT_EQ(unit.FromBase(-1, 5.0), 5.0);
    }
}

// ------------------------------------------------------------------ combo helpers

TEST(Units, ComboListsUnitsAndSelectsTheCurrentOne)
{
    // Base Tonnes (1), current grams (2). The single qualifier fills the first "?" of "kg?/ha?"
    // and the second "?" disappears.
    TVYKUnitMassPerArea unit(nullptr, QStringLiteral("1.2:(feedstock)"));
    FakeCombo combo;
    // A leftover item proves that FillUnitList clears the combo before filling it.
    combo.addItem(QStringLiteral("stale"), QVariant(9));
    unit.FillUnitList(combo);
    EXPECT_EQ(combo.texts, (QStringList{"kg(feedstock)/ha", "Tonnes(feedstock)/ha", "grams(feedstock)/ha"}));
    // Each item carries its unit index as data.
    EXPECT_EQ(combo.data, (QList<QVariant>{0, 1, 2}));

    combo.enabled = false;
    // The row whose data equals the current index, 2, is selected.
    unit.SelectInCombo(combo);
    EXPECT_EQ(combo.current, 2);
    EXPECT_FALSE(combo.enabled) << "selecting never enables";
    // UnitIndexOfCombo reads the data of the selected row.
    EXPECT_EQ(TVYKUnit::UnitIndexOfCombo(combo), 2);

    // Current unit missing from the list: the base unit, else the first item.
    combo.enabled = true;
    combo.texts = {"a", "b"};
    combo.data = {QVariant(0), QVariant(1)};
    // Current 2 is absent from data {0, 1}, so the base index 1 is chosen at row 1.
    unit.SelectInCombo(combo);
    EXPECT_EQ(combo.current, 1);
    // Current 2 is still absent, and base 1 is now at row 1.
    combo.data = {QVariant(5), QVariant(1)};
    unit.SelectInCombo(combo);
    EXPECT_EQ(combo.current, 1);
    // Rows are matched by data, so a current index of 5, which the family lacks, still selects the
    // row carrying 5.
    unit.SetCurrentIndex(5);
    unit.SelectInCombo(combo);
    EXPECT_EQ(combo.current, 0);
    // Neither 5 nor base 1 is present, so the first row is selected.
    combo.data = {QVariant(7), QVariant(8)};
    unit.SelectInCombo(combo);
    EXPECT_EQ(combo.current, 0);
    // Two items leave the combo enabled.
    EXPECT_TRUE(combo.enabled);

    // With no selected row, no unit index is read.
    combo.current = -1;
    EXPECT_EQ(TVYKUnit::UnitIndexOfCombo(combo), -1);
}

TEST(Units, ComboWithOneItemOrNoneIsDisabled)
{
    const TVYKUnitEnergyPerEnergy unit(nullptr, QString());
    FakeCombo one;
    one.addItem(QStringLiteral("MJ/MJ"), QVariant(0));
    // The single item is selected, but the combo is disabled since there is nothing to choose.
    unit.SelectInCombo(one);
    EXPECT_EQ(one.current, 0);
    EXPECT_FALSE(one.enabled);

    FakeCombo none;
    // An empty combo has no row to select, and it is disabled as well.
    unit.SelectInCombo(none);
    EXPECT_EQ(none.current, -1);
    EXPECT_FALSE(none.enabled);
}

} // namespace
