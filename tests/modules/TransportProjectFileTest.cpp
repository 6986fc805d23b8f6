// The transport modules inside a real project: a gas fuel chain, its month
// and the project file.

#include "FakeUserInterface.h"
#include "TestSupport.h"
#include "uElemFuelChain2.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemGeneric.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"
#include "uvykTransportFuel.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TransportProjectFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global class registry is copied here and put back in TearDown, so the classes
        // registered below do not stay behind for later tests.
        m_savedRegistry = TClassRegistry::Global();
        RegisterProjectElementClasses();
        RegisterFuelChainClasses();
        RegisterTransportClasses();
        RegisterGenericClasses();
        ASSERT_TRUE(dir.isValid());
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        // Defaults are read from the test's transport fixture folder, while the program file and
        // user defaults folder are paths inside the temporary directory.
        l.ShippedDefaultsFolders = {testsupport::fixturePath(QStringLiteral("transport"))};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(&ui, l);
        // Every test relies on loaded defaults, so a missing defaults set stops the test here.
        ASSERT_NE(dm->Defaults(), nullptr);
    }
    void TearDown() override
    {
        // dm is destroyed before the registry is restored, so it is torn down while the classes
        // registered in SetUp are still present.
        dm.reset();
        TClassRegistry::Global() = m_savedRegistry;
    }

    std::unique_ptr<TElemProject> NewProject()
    {
        // With no parent the project is a root element, owned by the returned pointer.
        std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
        project->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);
        // Each call makes the new project dm's open project, so the second call in the test
        // replaces the first.
        dm->SetOpenProject(project->AsOpenProject());
        return project;
    }

    QString FuelGuid(TElement *element, const char *itemText)
    {
        // The item's text is looked up in the FuelTypeProduced map of the element's defaults
        // version, and that item's GUID is returned.
        TDefMap *map = element->DefaultsVersion()->Maps->MapByIdent(QStringLiteral("FuelTypeProduced"));
        return map->ItemGuid(map->IndexOfItemText(QLatin1String(itemText)));
    }

    // The first element of class T anywhere below `element`.
    template <class T>
    static T *Find(TElement *element)
    {
        // Depth-first and pre-order, so `element` itself wins before any of its children.
        if (auto *found = dynamic_cast<T *>(element))
            return found;
        for (int i = 0; i < element->ChildCount(); ++i)
            if (T *found = Find<T>(element->ChildElement(i)))
                return found;
        return nullptr;
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;

private:
    TClassRegistry m_savedRegistry;
};

// A gas chain switched to compressed hydrogen: what the running program
// shows is what the saved file gives when it is opened again.
TEST_F(TransportProjectFile, FuelTypeChangeSurvivesSaveAndReopen)
{
    std::unique_ptr<TElemProject> project = NewProject();
    auto *year = CreateElement<TElemYear>(project.get());
    year->SetYearCode(20150);
    auto *month = CreateElement<TElemMonth>(year);
    month->CaptionProp()->SetAsText(QStringLiteral("0"));
    // FuelGuid reads this month's defaults version, so it must exist first.
    ASSERT_NE(month->DefaultsVersion(), nullptr);

    auto *chain = CreateElement<TElemFuelChain2>(month);
    chain->FuelTypeProduced->SetAsText(FuelGuid(month, "Biomethane"));
    auto *generic = CreateElement<TElemGeneric>(month);
    auto *transport = CreateElement<TElemGaseousFuelTrans>(month);
    // The transport reaches the chain only through the generic element between them.
    ASSERT_TRUE(chain->LinkTo(generic));
    ASSERT_TRUE(generic->LinkTo(transport));
    month->ApplyDefaults(false);
    ASSERT_EQ(transport->TransportFuels->Count(), 2);
    // Both rows burn the pipeline's natural gas: 100 km × 0.3 MJ/t-km × 0.0616.
    EXPECT_NEAR(double(transport->ModuleTotal()), 3.70, 1e-9);

    chain->FuelTypeProduced->SetAsText(FuelGuid(month, "Compressed hydrogen - RFNBO"));
    // Changing the chain's fuel does not by itself update the transport; its chain defaults are
    // applied again here.
    transport->ApplyChainDefaults(false, nullptr);
    // The table's natural gas at the mode's energy, and its electricity: 1.85 + 0.5.
    const TExtended running = transport->ModuleTotal();
    EXPECT_NEAR(double(running), 2.35, 1e-9);

    const QString file = dir.filePath(QStringLiteral("chain.ruq"));
    project->SaveToFile(file);
    // The reloaded project has no direct pointers into its tree, so the transport is found by
    // class.
    std::unique_ptr<TElemProject> reopened = NewProject();
    reopened->LoadFromFile(file);
    auto *again = Find<TElemGaseousFuelTrans>(reopened.get());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->FuelTypeProducedProperty(), nullptr);
    // The produced fuel is read back through the transport, which shows the links were restored
    // from the file.
    EXPECT_EQ(again->FuelTypeProducedProperty()->ItemText(), QStringLiteral("Compressed hydrogen - RFNBO"));
    EXPECT_NEAR(double(again->ModuleTotal()), double(running), 1e-9);
}

} // namespace
