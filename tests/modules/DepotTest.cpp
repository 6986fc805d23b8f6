// Depots: the blending depot and the filling station that ends every chain,
// their rounded totals, the country they inherit, and the compression
// electricity and hydrogen leakage of RFNBO hydrogen at the station.

#include "ConversionTestSupport.h"
#include "uHelpers.h"
#include "uvykFuelperbiofuel.h"

#include <QLocale>

namespace {

// Item positions in the chain's process list and in the H2Compression list; prGrid is the default
// process for StationOnChain.
enum TProcess { prRetailSite = 0, prGrid };
enum TCompression { c350 = 0, c700 };

class Depot : public ConversionTest
{
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        // The C locale fixes number formatting, so texts such as "8.76" and "1.23" compare as
        // written on any machine.
        QLocale::setDefault(QLocale::c());
    }

    // chain -> transport -> filling station, defaults applied.
    TElemFillingStation *StationOnChain(int fuel, int process = prGrid, bool gas = false)
    {
        // A gas chain is made as TElemFuelChain2 and cast to the shared base; otherwise NewChain
        // makes its default chain class.
        TElemFuelChain *chain = gas ? static_cast<TElemFuelChain *>(NewChain<TElemFuelChain2>(fuel, 0, process))
                                    : NewChain(fuel, 0, process);
        auto *transport = NewStage(TKind::FeedstockTrans);
        auto *station = CreateElement<TElemFillingStation>(month);
        Link({chain, transport, station});
        // Defaults are applied only after the whole chain is linked, so the station can read the
        // chain's fuel and process.
        month->ApplyDefaults(false);
        return station;
    }
};

// A filling station refuses every downstream link, while a blending depot accepts each kind shown.
TEST_F(Depot, FillingStationEndsEveryChainWhileABlendingDepotFollowsTheBaseRule)
{
    auto *station = CreateElement<TElemFillingStation>(month);
    auto *depot = CreateElement<TElemBlendingDepot>(month);
    for (TKind kind :
         {TKind::CropProduction1, TKind::LiquidFuelTrans, TKind::Conversion1, TKind::FillingStation, TKind::Generic}) {
        // Each stage is owned by unique_ptr and freed at the end of its iteration.
        std::unique_ptr<ConvTestStage> target(NewStage(kind));
        EXPECT_FALSE(station->CanLinkTo(target.get())) << kind;
        EXPECT_TRUE(depot->CanLinkTo(target.get())) << kind;
    }
    EXPECT_FALSE(station->CanLinkTo(depot));
    EXPECT_TRUE(depot->LinkTo(station));
    std::unique_ptr<ConvTestStage> taken(NewStage(TKind::Generic));
    EXPECT_FALSE(station->CanLinkTo(taken.get()));
    auto *other = CreateElement<TElemBlendingDepot>(month);
    EXPECT_FALSE(other->CanLinkTo(station)) << "the station already has a depot upstream";
}

TEST_F(Depot, TotalsAreRoundedHalfAwayFromZeroToTwoDecimals)
{
    const struct
    {
        double electricity;
        double total;
    } cases[] = {{12.125, 12.13}, {-12.125, -12.13}, {12.124, 12.12}, {0.005, 0.01}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.electricity);
        for (TElemDepots *depot : std::initializer_list<TElemDepots *>{CreateElement<TElemBlendingDepot>(month),
                                                                       CreateElement<TElemFillingStation>(month)}) {
            depot->ElectricityEF->SetAsFloat(1);
            depot->ElectricityUsed->SetAsFloat(c.electricity);
            EXPECT_DOUBLE_EQ(double(depot->ModuleTotal()), c.total) << depot->ElementType().toStdString();
            // Each depot is deleted right after its check, so every case starts from new elements.
            delete depot;
        }
    }
}

// 8.76 from the fuel row plus 1.234 from electricity is 9.994, which rounds to a total of 9.99;
// the field texts show two decimals, so 1.234 shows as "1.23".
TEST_F(Depot, TotalAddsFuelsAndElectricity)
{
    auto *depot = CreateElement<TElemBlendingDepot>(month);
    auto *fuel = depot->Fuelperbiofuels->AddRow<TvykFuelperbiofuel>();
    fuel->FuelType->SetAsText(Guid("Fueltype", 2));
    fuel->FuelUseMJperbiofuel->SetAsFloat(100); // 8.76
    depot->ElectricityEF->SetAsFloat(0.1);
    depot->ElectricityUsed->SetAsFloat(12.34); // 1.234
    EXPECT_NEAR(double(depot->FuelEmissions()), 8.76, 1e-12);
    EXPECT_DOUBLE_EQ(double(depot->ModuleTotal()), 9.99);
    EXPECT_EQ(depot->FieldText(QStringLiteral("EmissionsFuelperbiofuels"), false), QStringLiteral("8.76"));
    // The field name is lower case here and still returns the electricity emissions text.
    EXPECT_EQ(depot->FieldText(QStringLiteral("emissionselectricity"), false), QStringLiteral("1.23"));
    EXPECT_EQ(depot->FieldText(QStringLiteral("TotalModule"), false), QStringLiteral("9.99"));
}

// Only compressed hydrogen from a gas chain takes the station's electricity from the chain's
// hydrogen compression line: 700 bar gives 9 and a setting with no line gives 0. Biodiesel and
// liquid hydrogen keep the default of 30, and in every case the value stays marked default.
TEST_F(Depot, CompressionElectricityComesFromTheChainsHydrogenLine)
{
    const struct
    {
        const char *name;
        int fuel;
        bool gas;
        int compression;
        double electricity;
    } cases[] = {
        {"compressed hydrogen, 700 bar", fCompressedH2, true, c700, 9},
        {"compressed hydrogen, no line", fCompressedH2, true, c350, 0},
        {"other fuels keep the database default", fBiodiesel, false, c700, 30},
        {"liquid hydrogen too", fLiquidH2, false, c700, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TElemFillingStation *station = StationOnChain(c.fuel, prGrid, c.gas);
        // Each new station starts with "700 bar", so each case only changes the compression when
        // it differs.
        ASSERT_EQ(station->H2compression->ItemText(), QStringLiteral("700 bar"));
        station->H2compression->SetAsText(Guid("H2Compression", c.compression));
        EXPECT_DOUBLE_EQ(station->ElectricityUsed->AsFloat(), c.electricity);
        EXPECT_TRUE(station->ElectricityUsed->IsDefault());
    }
}

TEST_F(Depot, HydrogenLeakageAddsToTheStationsTotal)
{
    const struct
    {
        const char *name;
        int fuel;
        bool gas;
        double leakage;
    } cases[] = {
        // 120 MJ/kg × 0.005 kg/MJ × 0.01 × 1000
        {"liquid hydrogen", fLiquidH2, false, 6},
        {"compressed hydrogen", fCompressedH2, true, 6},
        {"biodiesel", fBiodiesel, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TElemFillingStation *station = StationOnChain(c.fuel, prGrid, c.gas);
        station->H2emissions->SetAsFloat(0.01);
        // A zero electricity factor leaves the leakage as the whole total, so both checks expect
        // the same number.
        station->ElectricityEF->SetAsFloat(0);
        EXPECT_NEAR(double(station->HydrogenLeakage()), c.leakage, 1e-9);
        EXPECT_NEAR(double(station->ModuleTotal()), c.leakage, 1e-9);
    }
    auto *loose = CreateElement<TElemFillingStation>(month);
    loose->H2emissions->SetAsFloat(0.01);
    // A station outside a chain has no fuel type, so it reports no leakage even with a leakage
    // rate set.
    EXPECT_EQ(loose->HydrogenLeakage(), 0.0L) << "no chain, no fuel type";
}

// Retail-site compressed hydrogen adds the onsite line to the factor hint; grid compressed
// hydrogen ends the electricity hint with the compression line's description; liquid hydrogen gets
// the pumped line; biodiesel's hint has no hydrogen text.
TEST_F(Depot, StationHintsExplainHydrogenElectricity)
{
    const QString onsite = QStringLiteral("<br>Assume renewable electricity used for compression as occuring onsite");
    const QString pumped =
        QStringLiteral("<br>Liquified hydrogen pumped into vehicle tank and compressed at a maximum of 35 Mpa");

    TElemFillingStation *retail = StationOnChain(fCompressedH2, prRetailSite, true);
    EXPECT_TRUE(retail->ElectricityEF->Hint().endsWith(onsite));

    TElemFillingStation *grid = StationOnChain(fCompressedH2, prGrid, true);
    EXPECT_FALSE(grid->ElectricityEF->Hint().contains(onsite));
    // The line's description, escaped: it is data, not markup.
    EXPECT_TRUE(grid->ElectricityUsed->Hint().endsWith(QStringLiteral("<br>700 bar &lt;fast&gt; fill")));
    grid->H2compression->SetAsText(Guid("H2Compression", c350));
    EXPECT_TRUE(grid->ElectricityUsed->Hint().endsWith(QStringLiteral("<br>"))) << "an empty description still breaks";

    TElemFillingStation *liquid = StationOnChain(fLiquidH2);
    EXPECT_TRUE(liquid->ElectricityUsed->Hint().endsWith(pumped));
    EXPECT_FALSE(liquid->ElectricityEF->Hint().contains(onsite));

    TElemFillingStation *biodiesel = StationOnChain(fBiodiesel);
    EXPECT_FALSE(biodiesel->ElectricityUsed->Hint().contains(QStringLiteral("hydrogen")));
}

// The country passes down the chain: the depot takes the chain's item 2 and the station takes the
// depot's; changing the depot's country and reapplying defaults changes the station's country and
// its electricity factor from 0.02 to 0.15.
TEST_F(Depot, DepotsFollowTheChainsCountry)
{
    auto *chain = NewChain(fBiodiesel);
    auto *transport = NewStage(TKind::FeedstockTrans);
    auto *depot = CreateElement<TElemBlendingDepot>(month);
    auto *station = CreateElement<TElemFillingStation>(month);
    Link({chain, transport, depot, station});
    month->ApplyDefaults(false);

    // The depot's defaults name no valid country: it falls back on the chain's.
    EXPECT_EQ(depot->CountryOrigin->AsText(), Guid("Country", 2));
    EXPECT_EQ(station->CountryOrigin->AsText(), Guid("Country", 2));
    EXPECT_DOUBLE_EQ(depot->ElectricityEF->AsFloat(), 0.02);

    depot->CountryOrigin->SetAsText(Guid("Country", 1));
    month->ApplyDefaults(false);
    EXPECT_EQ(station->CountryGuid(), Guid("Country", 1)) << "the station follows the depot above it";
    EXPECT_DOUBLE_EQ(station->ElectricityEF->AsFloat(), 0.15);
}

TEST_F(Depot, MissingElectricityFactorWarnsAtEveryDepot)
{
    TElemFillingStation *station = StationOnChain(fCompressedH2, prGrid, true);
    // Country item 0 leaves the station without an electricity factor; Validate still returns true
    // but fills the message.
    station->CountryOrigin->SetAsText(Guid("Country", 0));
    QString message;
    EXPECT_TRUE(station->ElectricityEF->Validate(message));
    EXPECT_EQ(message, QStringLiteral("Please include the electricity emissions factor"));
}

// Under the old version, key data counts as default only while the fuel rows are default and no
// electricity amount is typed, and the accuracy level reads 0 while it counts as default and the
// stored 4 otherwise. Under the current version, key data counts as default again even with both
// electricity values typed.
TEST_F(Depot, KeyDataAndAccuracy)
{
    month->version = old;
    auto *depot = CreateElement<TElemBlendingDepot>(month);
    depot->ModuleAccuracyLevel->SetAsInteger(4);
    EXPECT_TRUE(depot->KeyDataDefault());
    EXPECT_EQ(depot->AccuracyLevel(), 0);
    depot->Fuelperbiofuels->SetIsDefault(false);
    EXPECT_FALSE(depot->KeyDataDefault());
    EXPECT_EQ(depot->AccuracyLevel(), 4);
    depot->Fuelperbiofuels->SetIsDefault(true);
    depot->ElectricityUsed->SetAsFloat(5);
    EXPECT_FALSE(depot->KeyDataDefault());
    depot->ElectricityEF->SetAsFloat(5);
    month->version = current;
    EXPECT_TRUE(depot->KeyDataDefault()) << "from methodology 3 on";
    EXPECT_EQ(depot->AccuracyLevel(), 0);
}

TEST_F(Depot, HintsNameCountryAndElectricity)
{
    auto *depot = CreateElement<TElemBlendingDepot>(month);
    depot->CaptionProp()->SetAsText(QStringLiteral("Tank farm"));
    depot->DescriptionProp()->SetAsText(QStringLiteral("east"));
    depot->CountryOrigin->SetAsText(Guid("Country", 1));
    depot->ElectricityUsed->SetAsFloat(12);
    // The header shows the element type in bold, the caption, the country name, and the
    // electricity used with its base unit name, followed by the description in italics.
    EXPECT_EQ(depot->HintHeader(),
              QStringLiteral("<b>Depot</b><br>Tank farm<br><br>Country of origin: <b>United Kingdom</b><br>"
                             "Amount of electricity used: <b>") +
                  depot->ElectricityUsed->AsText() + QLatin1Char(' ') + depot->ElectricityUsed->Unit()->BaseUnitName() +
                  QStringLiteral("</b><br><i>east</i><br>"));
    const QString results = depot->ResultsHint();
    // 1.8 matches 12 used times the 0.15 factor that country item 1 gives in the country-following
    // test.
    EXPECT_TRUE(results.startsWith(QStringLiteral("Total for this module: <b>1.8</b> kg(CO2e)/t(output) <br>")))
        << results.toStdString();
    EXPECT_TRUE(results.contains(QStringLiteral("Total emmissions up to this module: <b>")));
}

} // namespace
