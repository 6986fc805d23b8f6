// Fuel chains read from and written to a project file.

#include "FuelChainTestSupport.h"

#include "uElemProject.h"

namespace {

class FuelChainFile : public FuelChainTest
{
public:
    static void SetUpTestSuite()
    {
        FuelChainTest::SetUpTestSuite();
        RegisterProjectElementClasses();
    }

    std::unique_ptr<TElemProject> Load(const QString &path)
    {
        std::unique_ptr<TElemProject> p(CreateElement<TElemProject>(nullptr, dmNone));
        p->LoadFromFile(path);
        return p;
    }
    static TElemFuelChain *Chain(TElemProject &p, int i)
    {
        TElemMonth *m = p.FindMonth(20150, 0);
        return m ? dynamic_cast<TElemFuelChain *>(m->FuelChain(i)) : nullptr;
    }
};

TEST_F(FuelChainFile, ChainsLoadMigrateAndSurviveASave)
{
    std::unique_ptr<TElemProject> loaded = Load(testsupport::fixturePath(QStringLiteral("fuelchains/project.ruq")));
    TElemFuelChain *old = Chain(*loaded, 0);
    TElemFuelChain *gas = Chain(*loaded, 1);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(gas, nullptr);
    EXPECT_EQ(old->Kind(), TKind::FuelChain1);
    EXPECT_TRUE(gas->IsGasChain());

    // The old plant answer became a plant date; a file with both keeps its date.
    EXPECT_EQ(old->PlantInOp->AsText(), QString::fromLatin1(FuelChainGuids::PlantAfter));
    EXPECT_EQ(gas->PlantInOp->ItemText(), QStringLiteral("After 2020"));

    // The month puts the fixture's version in force (15 April 2015 on).
    EXPECT_EQ(old->DefaultsVersion(), version);
    EXPECT_EQ(old->PeriodIndex(), 2);
    // Fuel type and country came from the project and are now the chain's own.
    EXPECT_EQ(old->FuelTypeProduced->ItemText(), QStringLiteral("Biodiesel"));
    EXPECT_FALSE(old->FuelTypeProduced->IsDefault());
    EXPECT_EQ(old->CountryOrigin->ItemText(), QStringLiteral("Spain"));
    EXPECT_FALSE(old->CountryOrigin->IsDefault());
    EXPECT_NEAR(double(old->CarbonIntensity()), 45.5, 1e-12);
    EXPECT_NEAR(double(gas->CarbonIntensity()), 30 * 0.4, 1e-12);

    const QString path = dir.filePath(QStringLiteral("saved.ruq"));
    loaded->SaveToFile(path);
    std::unique_ptr<TElemProject> again = Load(path);
    TElemFuelChain *reread = Chain(*again, 0);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->PlantInOp->AsText(), QString::fromLatin1(FuelChainGuids::PlantAfter));
    EXPECT_EQ(reread->AdmConsigmntNo->AsText(), QStringLiteral("ADM-1"));
    EXPECT_EQ(reread->FeedstockType->ItemText(), QStringLiteral("Wheat"));
    EXPECT_EQ(reread->FuelTypeProduced->ItemText(), QStringLiteral("Biodiesel"));
}

} // namespace
