// A project file with the real fuel chain and crop production classes and
// the shipped UK defaults: what is saved reads back to the same document and
// the same results.

#include "FakeUserInterface.h"
#include "ProjectFileTestSupport.h"
#include "SimpleXml.h"
#include "TestSupport.h"
#include "uElemCropProduction.h"
#include "uElemCropProduction1.h"
#include "uElemFuelChain.h"
#include "uElemFuelChain1.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProjectFileModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = TClassRegistry::Global();
        RegisterProjectElementClasses();
        RegisterFuelChainClasses();
        RegisterCropProductionClasses();
        dm = DataModuleBeside(dir, QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"), &ui);
        ASSERT_NE(dm, nullptr);
        ASSERT_EQ(dmMarlo(), dm.get());
        ASSERT_NE(dm->Defaults(), nullptr);
    }
    void TearDown() override
    {
        dm.reset();
        TClassRegistry::Global() = m_saved;
    }

    // The first float of the element shown in a unit other than its base one.
    static TVYKfloatWithUnit *UnitProperty(TVYKElement *element)
    {
        for (int i = 0; i < element->PropertyCount(); ++i)
            if (auto *p = dynamic_cast<TVYKfloatWithUnit *>(element->Property(i)); p && p->Unit()->UnitCount() > 1)
                return p;
        return nullptr;
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;

private:
    TClassRegistry m_saved;
};

} // namespace

TEST_F(ProjectFileModules, RealChainReadsBackToTheSameDocumentAndResults)
{
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
    project->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);
    dm->SetOpenProject(project->AsOpenProject());
    auto *year = CreateElement<TElemYear>(project.get());
    year->SetYearCode(20150);
    auto *month = CreateElement<TElemMonth>(year);
    month->CaptionProp()->SetAsText(QStringLiteral("6"));
    TDefVersion *version = month->DefaultsVersion();
    ASSERT_NE(version, nullptr);

    auto *chain = CreateElement<TElemFuelChain1>(month);
    chain->CountryOrigin->SetAsText(version->ItemGuidByIndex(QStringLiteral("Country"), 1));
    chain->FuelTypeProduced->SetAsText(version->ItemGuidByIndex(QStringLiteral("FuelTypeProduced"), 0));
    chain->FeedstockType->SetAsText(version->ItemGuidByIndex(QStringLiteral("FeedstockType"), 1));
    auto *crop = CreateElement<TElemCropProduction1>(month);
    ASSERT_TRUE(chain->LinkTo(crop));
    int x = 20;
    for (TElement *e : {static_cast<TElement *>(chain), static_cast<TElement *>(crop)}) {
        e->XPosProp()->SetAsInteger(x);
        e->YPosProp()->SetAsInteger(30);
        x += 105;
    }
    project->ApplyDefaults(false);

    crop->FindProperty(QStringLiteral("CropYield"))->SetAsFloat(3.75);
    crop->FindProperty(QStringLiteral("PesticideEF"))->AcceptDefault();
    TVYKArray *fertilisers = crop->FindArray(QStringLiteral("Fertilisers"));
    ASSERT_NE(fertilisers, nullptr);
    fertilisers->SetIsDefault(false);
    TArrayElement *row = fertilisers->AddRow();
    row->FindProperty(QStringLiteral("FertRate"))->SetAsFloat(140);
    TVYKfloatWithUnit *shown = UnitProperty(row);
    ASSERT_NE(shown, nullptr);
    shown->SetDisplayUnit(1);
    row->FindProperty(QStringLiteral("FertEF"))->SetAsFloat(4.5);
    project->ApplyDefaults(false);
    const TExtended total = chain->ChainTotal();
    ASSERT_GT(double(total), 0.0);

    const QString first = dir.filePath(QStringLiteral("first.ruq"));
    project->SaveToFile(first);
    std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
    dm->SetOpenProject(loaded->AsOpenProject());
    loaded->LoadFromFile(first);

    TElemMonth *month2 = loaded->FindMonth(20150, 6);
    ASSERT_NE(month2, nullptr);
    ASSERT_EQ(month2->FuelChainCount(), 1);
    TElement *chain2 = month2->FuelChain(0);
    ASSERT_EQ(chain2->Downstream().size(), 1);
    EXPECT_EQ(chain2->Downstream().first()->UID(), crop->UID());
    EXPECT_TRUE(chain2->Downstream().first()->FindProperty(QStringLiteral("PesticideEF"))->DefaultAccepted());
    EXPECT_EQ(double(chain2->ChainTotal()), double(total));

    const QString second = dir.filePath(QStringLiteral("second.ruq"));
    loaded->SaveToFile(second);
    EXPECT_EQ(NormalisedProjectDocument(second), NormalisedProjectDocument(first));
}
