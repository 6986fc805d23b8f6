#pragma once

// A data module on the CSV report fixture's defaults with an open project,
// and small projects for the printed reports: months of fuel chains
// without modules, so a chain's carbon intensity is the one it is given.

#include "FakeUserInterface.h"
#include "TestSupport.h"
#include "uDefaults.h"
#include "uElemFuelChain1.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"
#include "uModuleClasses.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

#include <memory>

class ReportDataModule : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterAllElementClasses(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {testsupport::fixturePath(QStringLiteral("csvreport"))};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(ui(), l);
        ASSERT_NE(dm->Defaults(), nullptr);
        open = NewProject(ctFossilSupplier);
        dm->SetOpenProject(open->AsOpenProject());
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void TearDown() override
    {
        QLocale::setDefault(saved);
        dm->SetOpenProject(nullptr);
    }

    virtual IUserInterface *ui() { return &fakeUi; }

    static std::unique_ptr<TElemProject> NewProject(int company)
    {
        std::unique_ptr<TElemProject> p(CreateElement<TElemProject>(nullptr));
        p->CompanyTypeProp()->SetAsInteger(company);
        return p;
    }

    static TElemMonth *Month(TElemProject *project, int yearCode, int period)
    {
        TElemYear *year = project->YearByCode(yearCode);
        if (!year) {
            year = CreateElement<TElemYear>(project);
            year->SetYearCode(yearCode);
        }
        auto *month = CreateElement<TElemMonth>(year);
        month->CaptionProp()->SetAsText(QString::number(period));
        return month;
    }

    void Pick(TVYKList *property, const char *itemText) const
    {
        TDefVersion *version = dm->Defaults()->Versions->Version(0);
        TDefMap *map = version->Maps->MapByIdent(property->MapName());
        const int index = map->IndexOfItemText(QString::fromUtf8(itemText));
        ASSERT_GE(index, 0) << itemText;
        property->SetAsText(map->ItemGuid(index));
    }

    // A biodiesel chain from Spain: its batch, carbon intensity, feedstock and litres.
    TElemFuelChain1 *Chain(TElemMonth *month, const char *batch, double ci, const char *feedstock = "Wheat",
                           double litres = 1000)
    {
        auto *chain = CreateElement<TElemFuelChain1>(month);
        chain->InternalBatch->SetAsText(QString::fromUtf8(batch));
        Pick(chain->FuelTypeProduced, "Biodiesel");
        Pick(chain->FeedstockType, feedstock);
        Pick(chain->CountryOrigin, "Spain");
        Pick(chain->LandUse301105, "Cropland");
        Pick(chain->Standard, "Full scheme");
        Pick(chain->GHGdataType, "Actual values");
        Pick(chain->VoluntaryScheme1, "Full scheme");
        chain->SoilCarbonAccumulation->SetAsInteger(1);
        chain->FuelQuantity->SetAsFloat(litres);
        chain->FuelQuantityOutput->SetAsFloat(litres);
        chain->TotalContributionMJWhenAlone->SetAsFloat(ci);
        return chain;
    }

    QTemporaryDir dir;
    FakeUserInterface fakeUi;
    std::unique_ptr<TdmMarlo> dm;
    std::unique_ptr<TElemProject> open;
    QLocale saved;
};
