// The fuel chain as an element: its classes and properties, defaults and
// validations, links, files and copies, accuracy and report values.

#include "FuelChainTestSupport.h"

#include "SimpleXml.h"
#include "uElemProject.h"
#include "uModuleSupport.h"

#include <functional>
#include <limits>
#include <optional>

namespace {

using Element = FuelChainTest;

// Runs the same checks over each of the three chain classes, looked up by their registered tag. A
// property added or moved in one class then shows up here as a wrong count or index.
TEST_F(Element, ClassesRegisterAndOrderTheirProperties)
{
    // One row per class: the tag it is registered under, the kind it must report, its module
    // title, and where its fuel quantity property sits along with that property's caption.
    struct Case
    {
        const char *tag;
        TKind kind;
        const char *title;
        int quantityIndex;
        const char *quantityCaption;
    };
    // The liquid class puts its quantity first, at index 0, and calls it a volume. The base and
    // gas classes put it at index 12 and call it a mass, so the index and caption change together.
    const Case cases[] = {
        {"FuelChain", TKind::FuelChain, "", 12, "Mass of biofuel"},
        {"FuelChain1", TKind::FuelChain1, "Fuel chain Liquid", 0, "Volume of biofuel"},
        {"FuelChain2", TKind::FuelChain2, "Fuel chain Gas", 12, "Mass of biofuel"},
    };
    for (const Case &c : cases) {
        const TElementClass *cls = TdmMarlo::ElementClassByTag(QString::fromLatin1(c.tag));
        ASSERT_NE(cls, nullptr) << c.tag;
        // The element is made with no parent and owned by the unique_ptr, so each pass frees it
        // even when an ASSERT leaves the loop early.
        std::unique_ptr<TElement> e(cls->CreateElement(nullptr, dmNone));
        // dynamic_cast yields null if the registered class does not derive from TElemFuelChain,
        // and the ASSERT then stops this case before the pointer is used.
        auto *chain = dynamic_cast<TElemFuelChain *>(e.get());
        ASSERT_NE(chain, nullptr) << c.tag;
        EXPECT_EQ(chain->Kind(), c.kind);
        EXPECT_EQ(chain->ElementType(), QString::fromLatin1(c.tag));
        EXPECT_EQ(chain->ModuleTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(chain->EditorFormClass(), QStringLiteral("TfmFuelChain"));
        // Only the FuelChain2 kind counts as gaseous; the base class answers false, as the liquid
        // class does.
        EXPECT_EQ(chain->IsGasChain(), c.kind == TKind::FuelChain2);
        // 40 own properties, then Caption, Description, xPos, yPos, linkedto.
        ASSERT_EQ(chain->PropertyCount(), 45) << c.tag;
        // The output twin is expected right after the quantity, so it sits at index 1 for the
        // liquid class and at index 13 for the others.
        EXPECT_EQ(chain->Property(c.quantityIndex), chain->FuelQuantity) << c.tag;
        EXPECT_EQ(chain->Property(c.quantityIndex + 1), chain->FuelQuantityOutput) << c.tag;
        EXPECT_EQ(chain->FuelQuantity->Caption(), QString::fromUtf8(c.quantityCaption)) << c.tag;
        // Index 39 is the last of the 40 own properties and index 40 the first inherited one,
        // which pins down the boundary given in the count above.
        EXPECT_EQ(chain->Property(39)->Name(), QStringLiteral("WarnIfAllDefault")) << c.tag;
        EXPECT_EQ(chain->Property(40)->Name(), QStringLiteral("Caption")) << c.tag;
        // These three are kept out of reports while the certificate number is reportable. The
        // braced list needs casts to one pointer type because the members have different property
        // types.
        for (TVYKProperty *p :
             {static_cast<TVYKProperty *>(chain->FuelQuantity), static_cast<TVYKProperty *>(chain->CountryOrigin),
              static_cast<TVYKProperty *>(chain->InternalBatch)})
            EXPECT_FALSE(p->Reportable()) << p->Name().toStdString();
        EXPECT_TRUE(chain->CertificateNr->Reportable());
    }
}

// Checks CanLinkTo for the first module below a chain. The answer depends on whether the chain is
// liquid or gas, on its fuel type, and on the target's kind.
TEST_F(Element, FirstModuleAllowedByFuelType)
{
    struct Case
    {
        bool gas;
        const char *fuel; // "" = no fuel type
        TKind kind;
        bool allowed;
    };
    // For a liquid chain, Conversion3 is accepted with no fuel or a hydrogen RFNBO fuel but
    // refused for biodiesel, which takes Conversion1 instead. For a gas chain, biomethane is
    // refused by both conversion kinds, while a hydrogen RFNBO fuel or no fuel accepts
    // Conversion3.
    const Case cases[] = {
        {false, "", TKind::Conversion3, true},
        {false, "Liquid Hydrogen - RFNBO", TKind::Conversion3, true},
        {false, "Biodiesel", TKind::Conversion3, false},
        {false, "Biodiesel", TKind::Conversion1, true},
        {true, "Biomethane", TKind::Conversion1, false},
        {true, "Biomethane", TKind::Conversion3, false},
        {true, "Compressed hydrogen - RFNBO", TKind::Conversion3, true},
        {true, "", TKind::Conversion3, true},
    };
    for (const Case &c : cases) {
        // Each pass makes fresh chains and deletes them at its end, so one case's fuel type cannot
        // carry over into the next.
        TElemFuelChain *chain =
            c.gas ? static_cast<TElemFuelChain *>(NewChain<TElemFuelChain2>()) : NewChain<TElemFuelChain1>();
        if (*c.fuel)
            Pick(chain->FuelTypeProduced, c.fuel);
        else
            chain->FuelTypeProduced->SetAsText(QString());
        // The target is a test module whose kind is set by hand, so only the chain's rules decide
        // the answer.
        auto *target = CreateElement<TestModule>(month, dmNone);
        target->kind = c.kind;
        EXPECT_EQ(chain->CanLinkTo(target), c.allowed) << c.gas << " " << c.fuel << " -> " << c.kind;
        // A gaseous plant refused for the chain's fuel is told so.
        EXPECT_EQ(chain->FollowRule(target).contains(QLatin1String("hydrogen")),
                  !c.allowed && c.kind == TKind::Conversion3)
            << chain->FollowRule(target).toStdString();
        delete target;
        delete chain;
    }
    // Whatever the fuel: these may start a chain, the others may not.
    for (bool gas : {false, true}) {
        // Gas() and Liquid() supply chains with their usual fuel type, so this loop checks the
        // rule on kinds apart from any fuel.
        TElemFuelChain *chain = gas ? static_cast<TElemFuelChain *>(Gas()) : Liquid();
        // The four kinds that may head a chain. The loop below tries these plus seven that may
        // not, and expects CanLinkTo to be true exactly for members of this set.
        const TKindSet first{TKind::CropProduction1, TKind::CropProduction2, TKind::FeedstockTrans, TKind::Generic};
        for (TKind kind : {TKind::CropProduction1, TKind::CropProduction2, TKind::FeedstockTrans, TKind::Generic,
                           TKind::DryingStorage, TKind::LiquidFuelTrans, TKind::GaseousFuelTrans, TKind::Conversion2,
                           TKind::ConversionETBE, TKind::BlendingDepot, TKind::FillingStation}) {
            auto *target = CreateElement<TestModule>(month, dmNone);
            target->kind = kind;
            EXPECT_EQ(chain->CanLinkTo(target), first.Contains(kind)) << gas << " -> " << kind;
            delete target;
        }
        delete chain;
    }
    // The element's own rule comes first: a module has one upstream element.
    TElemFuelChain1 *a = Liquid();
    TElemFuelChain1 *b = Liquid();
    TestModule *crop = AddModule(a, 10);
    EXPECT_FALSE(b->CanLinkTo(crop));
}

TEST_F(Element, DefaultsFollowTheProjectAndTheChosenItems)
{
    // The project's country and fuel type are set before the chains are made, so the chains' unset
    // properties can be read from the project.
    project->country->SetAsText(Guid(QStringLiteral("Country"), "Spain"));
    project->fuelType->SetAsText(Guid(QStringLiteral("FuelTypeProduced"), "Biomethane"));

    TElemFuelChain1 *liquid = NewChain<TElemFuelChain1>();
    TElemFuelChain2 *gas = NewChain<TElemFuelChain2>();
    EXPECT_EQ(liquid->CountryOrigin->AsText(), Guid(QStringLiteral("Country"), "Spain"));
    // The project's gaseous fuel cannot head a liquid chain: the first allowed item does.
    EXPECT_EQ(gas->FuelTypeProduced->ItemText(), QStringLiteral("Biomethane"));
    // Biomethane is gaseous, so the liquid chain falls back to Biodiesel, the first item it
    // allows.
    EXPECT_EQ(liquid->FuelTypeProduced->ItemText(), QStringLiteral("Biodiesel"));
    // After the company type changes, the liquid chain reads the project's new liquid fuel type
    // without being made again. So the default is looked up each time it is read, not kept from
    // creation.
    open.company = ctBioliquidsGenerator;
    project->fuelType->SetAsText(Guid(QStringLiteral("FuelTypeProduced"), "Other liquid"));
    EXPECT_EQ(liquid->FuelTypeProduced->ItemText(), QStringLiteral("Other liquid"));
    // Restored so that the later checks run under the fixture's company type.
    open.company = ctFossilSupplier;

    // Without a project there is nothing to follow.
    std::unique_ptr<TElemFuelChain1> alone(CreateElement<TElemFuelChain1>(nullptr, dmNone));
    EXPECT_EQ(alone->CountryOrigin->AsText(), QString());
    EXPECT_EQ(alone->FuelTypeProduced->AsText(), QString());
    // ... and an empty default is not frozen as the user's: pasted into a
    // project the chain still follows it.
    alone->ApplyDefaults(false);
    // ApplyDefaults(false) normally turns defaults into the user's values, as checked further
    // down, but an empty default is left in the default state.
    EXPECT_TRUE(alone->FuelTypeProduced->IsDefault());
    EXPECT_TRUE(alone->CountryOrigin->IsDefault());

    // The standard gives the levels.
    Pick(liquid->Standard, "Full scheme");
    // Picking a standard sets both the environmental and the social level. The report text for
    // EnvLevel is the standard's name rather than the number.
    EXPECT_EQ(liquid->EnvLevel->AsInteger(), 2);
    EXPECT_EQ(liquid->SocialLevel->AsInteger(), 1);
    EXPECT_EQ(liquid->FieldText(QStringLiteral("EnvLevel"), true), QStringLiteral("Vantor Meta-Standard"));

    // Applying defaults fixes fuel type and country as the user's.
    project->fuelType->SetAsText(Guid(QStringLiteral("FuelTypeProduced"), "Biodiesel"));
    liquid->ApplyDefaults(false);
    EXPECT_FALSE(liquid->FuelTypeProduced->IsDefault());
    EXPECT_FALSE(liquid->CountryOrigin->IsDefault());
    // The project's country is changed after ApplyDefaults, and the chain keeps Spain, the value
    // it held when defaults were applied. ApplyDefaults also fills the feedstock with the list's
    // first item.
    project->country->SetAsText(Guid(QStringLiteral("Country"), "Brazil"));
    EXPECT_EQ(liquid->CountryOrigin->ItemText(), QStringLiteral("Spain"));
    // ... and the first feedstock of the list becomes its default.
    EXPECT_FALSE(liquid->FeedstockType->AsText().isEmpty());
}

// The chain's own defaults are chosen by its fuel type, country and the
// feedstock it has just been given.
TEST_F(Element, OwnDefaultsAreKeyedByTheFeedstockJustGiven)
{
    // The country and fuel type set here form part of the key under which the chain's own defaults
    // are looked up.
    project->country->SetAsText(Guid(QStringLiteral("Country"), "Spain"));
    project->fuelType->SetAsText(Guid(QStringLiteral("FuelTypeProduced"), "Biodiesel"));
    auto *chain = CreateElement<TElemFuelChain1>(month, dmKeepUser);
    // Unknown-item words head the pick list.
    EXPECT_EQ(chain->FeedstockType->ItemText(), QStringLiteral("Unknown"));
    // Because the unknown item heads the list, a new chain's feedstock default is that item, and
    // it stays marked as a default.
    EXPECT_TRUE(chain->FeedstockType->IsDefault());
    // With the unknown feedstock the value for a chain standing alone is 20. After rapeseed is
    // picked and ApplyDefaults runs again, the lookup uses the new feedstock and gives 50.
    EXPECT_DOUBLE_EQ(chain->TotalContributionMJWhenAlone->AsFloat(), 20);

    Pick(chain->FeedstockType, "Rapeseed");
    chain->ApplyDefaults(false);
    EXPECT_DOUBLE_EQ(chain->TotalContributionMJWhenAlone->AsFloat(), 50);
}

// Each case places the fixture's month in a year and period under a scheme and company type, then
// makes a fresh liquid chain with the given fuel. The imposed values are therefore set as the
// chain is made.
TEST_F(Element, RFNBOFuelsFrom2018ImposeLandUseAndSoilCarbon)
{
    struct Case
    {
        TSchemeType scheme;
        TCompanyType company;
        const char *year;
        int period;
        const char *fuel;
        bool imposed;
    };
    // Only the hydrogen RFNBO fuel in 2018 or later imposes the values; an earlier year or a
    // non-RFNBO fuel does not. The Irish row uses 2018 itself, so that boundary year counts as
    // imposing.
    const Case cases[] = {
        {stUK, ctFossilSupplier, "2019", 6, "Hydrogen - RFNBO", true},
        {stUK, ctFossilSupplier, "2017", 2, "Hydrogen - RFNBO", false},
        {stUK, ctFossilSupplier, "2019", 6, "Biodiesel", false},
        {stIrish, ctIrishSupplier, "2018", 2, "Hydrogen - RFNBO", true},
    };
    for (const Case &c : cases) {
        open.scheme = c.scheme;
        open.company = c.company;
        PlaceMonth(QString::fromLatin1(c.year), c.period);
        TElemFuelChain1 *chain = Liquid(c.fuel);
        // The imposed land use differs by scheme, with one GUID for the Irish scheme and another
        // for the UK. When nothing is imposed the property stays empty.
        const QString expectedLand = !c.imposed            ? QString()
                                     : c.scheme == stIrish ? QString::fromLatin1(FuelChainGuids::LandUseRFNBOIrish)
                                                           : QString::fromLatin1(FuelChainGuids::LandUseRFNBOUK);
        EXPECT_EQ(chain->LandUse301105->AsText(), expectedLand) << c.year << " " << c.fuel;
        // Soil carbon accumulation is set to 3 when imposed and otherwise left at 0.
        EXPECT_EQ(chain->SoilCarbonAccumulation->AsInteger(), c.imposed ? 3 : 0) << c.year << " " << c.fuel;
        QString message;
        // Validate returns true when it has a message to show, as the next test shows. An imposed
        // answer gives no message, while 0 does.
        EXPECT_EQ(chain->SoilCarbonAccumulation->Validate(message), !c.imposed);
        delete chain;
    }
}

TEST_F(Element, ValidationTexts)
{
    // Throughout, Validate returns true and fills the message when a value needs attention, and
    // returns false when the value is acceptable.
    TElemFuelChain1 *chain = Liquid();
    QString message;
    // The "no date" item counts as no answer at all.
    Pick(chain->PlantInOp, "No date selected");
    ASSERT_TRUE(chain->PlantInOp->Validate(message));
    EXPECT_EQ(message, QStringLiteral("Please select date at which plant was in operation"));
    Pick(chain->PlantInOp, "In operation on 23 January 2008");
    EXPECT_FALSE(chain->PlantInOp->Validate(message));
    // a code the month's period (2, April 2015) does not offer, as an import may bring it
    Pick(chain->PlantInOp, "After 2020");
    // An item the list holds but the period does not offer fails with the same message as no date.
    ASSERT_TRUE(chain->PlantInOp->Validate(message));
    EXPECT_EQ(message, QStringLiteral("Please select date at which plant was in operation"));

    // A fresh chain has soil carbon accumulation at 0 and so gets the long message; its wording
    // depends on the scheme.
    ASSERT_TRUE(chain->SoilCarbonAccumulation->Validate(message));
    EXPECT_EQ(message, QStringLiteral("You have not supplied information as to whether there has been Soil Carbon "
                                      "Accumulation.\r\n\r\nAlthough this is not required for VRC applications, it "
                                      "is a legal requirement for this\r\ninformation to be verified annually.\r\n"
                                      "\r\nIf you do not provide this information here, you will have to verify it "
                                      "separately at the\r\nend of the reporting year."));
    open.scheme = stIrish;
    // Switching to the Irish scheme changes the message on the next Validate, without making the
    // chain again.
    ASSERT_TRUE(chain->SoilCarbonAccumulation->Validate(message));
    EXPECT_TRUE(message.contains(QStringLiteral("required for BOS applications")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("separately in the\r\nIndependent Verification Report or the Annual "
                                                "Information Report.")));
    chain->SoilCarbonAccumulation->SetAsInteger(2);
    // Any answer that has been set, here 2, clears the message.
    EXPECT_FALSE(chain->SoilCarbonAccumulation->Validate(message));
}

// Builds a chain of test modules with the given accuracy levels and checks the single level the
// chain reports for the whole.
TEST_F(Element, AccuracyLevelOfTheChain)
{
    struct Case
    {
        const char *name;
        std::vector<int> levels;
        bool allActual;
        bool generic;    // a generic module of level 6 at the end
        bool incomplete; // ... whose replacement data are incomplete
        int expected;
    };
    // Traced rows: levels 5, 6, 4 with the all-actual flag give 7, and clearing the flag gives 6.
    // A module at level 2 gives 5. A generic module at 6 added at the end keeps 7 when its
    // replacement data are complete and drops to 6 when they are incomplete.
    const Case cases[] = {
        {"all actual", {5, 6, 4}, true, false, false, 7},        {"flag clear", {5, 6, 4}, false, false, false, 6},
        {"a module below 3", {5, 2, 4}, true, false, false, 5},  {"complete replacement", {5, 4}, true, true, false, 7},
        {"incomplete replacement", {5, 4}, true, true, true, 6},
    };
    for (const Case &c : cases) {
        TElemFuelChain1 *chain = Liquid();
        Pick(chain->FeedstockType, "Wheat");
        Pick(chain->ProcessType, "Natural gas boiler");
        chain->accLallDataInAllModulActual->SetAsBoolean(c.allActual);
        TElement *last = chain;
        for (int level : c.levels) {
            // The first module linked to the chain is a crop production and the rest are feedstock
            // transports. This keeps each link within the rules tested above.
            TestModule *m = AddModule(last, 1, last == chain ? TKind::CropProduction1 : TKind::FeedstockTrans);
            m->accuracy = level;
            last = m;
        }
        if (c.generic) {
            auto *generic = CreateElement<TestGeneric>(month, dmNone);
            generic->accuracy = 6;
            generic->incomplete = c.incomplete;
            // The generic module is linked below the last module, not to the chain. The ASSERT
            // stops the case if that link is refused.
            ASSERT_TRUE(last->LinkTo(generic));
        }
        EXPECT_EQ(chain->AccuracyLevel(), c.expected) << c.name;
        delete chain;
    }
}

// ItemColumnText and the property's own ColumnText must agree for every column, including an
// unknown one, after each kind of edit.
TEST_F(Element, ItemColumnTextAnswersAsColumnTextAcrossEdits)
{
    // Read once, edited, then read again: a kept row must follow every edit,
    // in a reading and outside one.
    using TEdit = std::function<void(FuelChainTest &, TElemFuelChain1 *)>;
    struct Case
    {
        const char *name;
        TEdit edit;
        // A null code skips the code check, which is used where the feedstock is cleared.
        const char *code; // what the "code" column reads after the edit
    };
    // The wheat item's GUID. One edit sets it back in small letters to check that the lookup
    // ignores letter case.
    const QString wheat = Guid(QStringLiteral("FeedstockType"), "Wheat");
    const Case cases[] = {
        {"as picked", [](FuelChainTest &, TElemFuelChain1 *) {}, "WH"},
        {"another item", [](FuelChainTest &f, TElemFuelChain1 *c) { f.Pick(c->FeedstockType, "Rapeseed"); }, "RS"},
        {"the unknown item", [](FuelChainTest &f, TElemFuelChain1 *c) { f.Pick(c->FeedstockType, "Unknown"); }, "U/K"},
        {"its GUID in small letters",
         [wheat](FuelChainTest &, TElemFuelChain1 *c) { c->FeedstockType->SetAsText(wheat.toLower()); }, "WH"},
        {"a GUID the list lacks",
         [](FuelChainTest &, TElemFuelChain1 *c) {
             c->FeedstockType->SetAsText(QStringLiteral("00000000-0000-0000-0000-000000000000"));
         },
         ""},
        {"no item", [](FuelChainTest &, TElemFuelChain1 *c) { c->FeedstockType->SetAsText(QString()); }, nullptr},
    };
    // NoSuchColumn checks that both functions answer alike for a name no row has.
    const QString columns[] = {QStringLiteral("code"), QStringLiteral("ByProduct"), QStringLiteral("Item"),
                               QStringLiteral("GUID"), QStringLiteral("NoSuchColumn")};
    // Compares every column, so a row kept from an earlier read that went stale after an edit
    // shows up as a mismatch.
    const auto same = [&](TElemFuelChain1 *chain, const char *name, const char *when) {
        for (const QString &column : columns)
            EXPECT_EQ(ItemColumnText(chain->FeedstockType, column), chain->FeedstockType->ColumnText(nullptr, column))
                << name << ", " << when << ": " << column.toStdString();
    };
    // Each case runs twice, once with a TDefaultsReading alive for the whole pass and once without
    // one.
    for (const bool inReading : {true, false}) {
        for (const Case &c : cases) {
            const char *when = inReading ? "in a reading" : "outside a reading";
            std::unique_ptr<TElemFuelChain1> chain(Liquid());
            Pick(chain->FeedstockType, "Wheat");
            // The optional lets the reading exist only in the first pass. Declared after the
            // chain, it is destroyed before the chain at the end of the pass.
            std::optional<TDefaultsReading> reading;
            if (inReading)
                reading.emplace();
            // This read comes before the edit, so any kept row belongs to wheat, and the edit must
            // make it go away or update it.
            EXPECT_EQ(ItemColumnText(chain->FeedstockType, QStringLiteral("code")), QStringLiteral("WH"))
                << c.name << ", " << when;
            c.edit(*this, chain.get());
            same(chain.get(), c.name, when);
            if (c.code) {
                EXPECT_EQ(ItemColumnText(chain->FeedstockType, QStringLiteral("code")), QString::fromLatin1(c.code))
                    << c.name << ", " << when;
            }
        }
    }
    // A chain outside any month reads the data module's first version.
    std::unique_ptr<TElemFuelChain1> alone(CreateElement<TElemFuelChain1>(nullptr, dmNone));
    // This chain has no month, so its item rows come from the data module's first version.
    alone->FeedstockType->SetAsText(wheat);
    same(alone.get(), "a chain alone", "outside a reading");
    // Given no property at all, the function returns an empty text.
    EXPECT_EQ(ItemColumnText(nullptr, QStringLiteral("code")), QString());
}

// With no modules linked, the chain's level comes from its feedstock, its process and
// DefaultAccuracyLevelWhenAlone.
TEST_F(Element, AccuracyOfAChainAlone)
{
    struct Case
    {
        const char *feedstock, *process;
        int whenAlone;
        int expected;
    };
    // Traced rows: an unknown feedstock gives 0. Wheat with an unknown process or no process gives
    // 1, and with a known process gives 2. A level of 4 set for a chain alone gives 4 instead of
    // 2, and an unknown feedstock with a set level of 1 gives 2.
    const Case cases[] = {
        {"Unknown", "Natural gas boiler", 0, 0}, {"Wheat", "Process unknown", 0, 1},
        {"Wheat", "No process", 0, 1},           {"Wheat", "Natural gas boiler", 0, 2},
        {"Wheat", "Natural gas boiler", 4, 4},   {"Unknown", "Natural gas boiler", 1, 2},
    };
    for (const Case &c : cases) {
        TElemFuelChain1 *chain = Liquid();
        Pick(chain->FeedstockType, c.feedstock);
        Pick(chain->ProcessType, c.process);
        chain->DefaultAccuracyLevelWhenAlone->SetAsInteger(c.whenAlone);
        EXPECT_EQ(chain->AccuracyLevel(), c.expected) << c.feedstock << " " << c.process << " " << c.whenAlone;
        delete chain;
    }
}

// An old numeric PlantInOp2008 answer becomes a PlantInOp item on load, whether the chain is read
// from an element tree or from a project file.
TEST_F(Element, OldPlantAnswerIsMigratedOnLoad)
{
    struct Case
    {
        const char *xml;
        const char *expected; // nullptr: PlantInOp stays as it was
    };
    // The value 2 maps to the after item, 1 to before and 0 to no date. An unlisted number such as
    // 7, or no attribute at all, leaves PlantInOp at its default. A PlantInOp attribute already
    // present wins over the old answer, and the attribute name is matched regardless of letter
    // case.
    const Case cases[] = {
        {"<FuelChain1 UID=\"u\" PlantInOp2008=\"2\"/>", FuelChainGuids::PlantAfter},
        {"<FuelChain1 UID=\"u\" plantinop2008=\"1\"/>", FuelChainGuids::PlantBefore},
        {"<FuelChain1 UID=\"u\" PlantInOp2008=\"0\"/>", FuelChainGuids::PlantNoDate},
        {"<FuelChain1 UID=\"u\" PlantInOp2008=\"7\"/>", nullptr},
        {"<FuelChain1 UID=\"u\" PlantInOp=\"30C9A4B0-7707-48E0-B34A-36D80DB0AF0B\" PlantInOp2008=\"2\"/>",
         "30C9A4B0-7707-48E0-B34A-36D80DB0AF0B"},
        {"<FuelChain1 UID=\"u\"/>", nullptr},
        // A name written twice: the later value counts.
        {"<FuelChain1 UID=\"u\" PlantInOp2008=\"0\" plantinop2008=\"2\"/>", FuelChainGuids::PlantAfter},
        // Values in "prop" are read before the answer is looked at.
        {"<FuelChain1 UID=\"u\" PlantInOp2008=\"0\"><prop><PlantInOp2008>1</PlantInOp2008></prop></FuelChain1>",
         FuelChainGuids::PlantBefore},
    };
    // A migrated value must count as set, not as a default, while an unmigrated one must still be
    // a default.
    const auto check = [](const TElemFuelChain1 *chain, const Case &c, const char *how) {
        if (c.expected) {
            EXPECT_EQ(chain->PlantInOp->AsText(), QString::fromLatin1(c.expected)) << c.xml << how;
            EXPECT_FALSE(chain->PlantInOp->IsDefault()) << c.xml << how;
        } else {
            EXPECT_TRUE(chain->PlantInOp->IsDefault()) << c.xml << how;
        }
    };
    for (const Case &c : cases) {
        TSimpleXml doc;
        doc.LoadFromString(QString::fromLatin1(c.xml));
        std::unique_ptr<TElemFuelChain1> chain(CreateElement<TElemFuelChain1>(nullptr, dmNone));
        ASSERT_TRUE(chain->LoadFromXML(doc.Root(), 0, nullptr));
        check(chain.get(), c, " (a tree)");

        // A project file is read without a tree of the chain.
        std::unique_ptr<TElemProject> file(CreateElement<TElemProject>(nullptr, dmNone));
        // The same XML is wrapped in a project, a year and a month, so the chain is the first
        // child three levels down.
        file->LoadFromBytes(QByteArray("<vyk xmlversion=\"4\"><Project UID=\"P\"><Year UID=\"Y\" Caption=\"2019\">"
                                       "<Month UID=\"M\" Caption=\"1\">") +
                            c.xml + "</Month></Year></Project></vyk>");
        const auto *read =
            dynamic_cast<const TElemFuelChain1 *>(file->ChildElement(0)->ChildElement(0)->ChildElement(0));
        ASSERT_NE(read, nullptr) << c.xml;
        EXPECT_EQ(read->UID(), QStringLiteral("u"));
        check(read, c, " (a file)");
    }
}

// A copy made by SaveToXMLText leaves out the consignment number but keeps other fields such as
// the internal batch. The chain itself is left unchanged.
TEST_F(Element, CopyOfAChainLeavesOutTheConsignmentNumber)
{
    TElemFuelChain1 *chain = Liquid();
    chain->AdmConsigmntNo->SetAsText(QStringLiteral("ADM-4711"));
    chain->InternalBatch->SetAsText(QStringLiteral("B-1"));
    // Cleared first, so the check below shows that making the copy does not mark the project as
    // modified.
    project->ClearModified();

    const QString copy = chain->SaveToXMLText(nullptr, nullptr);
    EXPECT_TRUE(copy.contains(QStringLiteral("B-1"))) << copy.toStdString();
    EXPECT_FALSE(copy.contains(QStringLiteral("ADM-4711"))) << copy.toStdString();
    EXPECT_EQ(chain->AdmConsigmntNo->AsText(), QStringLiteral("ADM-4711"));
    EXPECT_FALSE(chain->AdmConsigmntNo->IsDefault());
    EXPECT_FALSE(project->IsModifiedDeep());

    const QStringList pairs;
    TSimpleXml doc;
    doc.LoadFromString(QStringLiteral("<modules/>"));
    chain->SaveToXML(doc.Root(), &pairs);
    // Saving into a modules root with a pairs list, as for a selection of modules, also leaves the
    // number out, whereas saving the whole month keeps it.
    EXPECT_FALSE(doc.SaveToString().contains(QStringLiteral("ADM-4711"))) << "a selection of modules";

    // Under a copied month the chain keeps it.
    EXPECT_TRUE(month->SaveToXMLText(nullptr, nullptr).contains(QStringLiteral("ADM-4711")));
}

// The month's year comes from its caption text. The obligation year, the calendar year and the
// 2018 flag are all derived from that year and the period.
TEST_F(Element, WhereTheChainIs)
{
    struct Case
    {
        TSchemeType scheme;
        TCompanyType company;
        const char *year;
        int period;
        int obligationYear, calendarYear;
        bool from2018;
    };
    // UK 2017 in period 2 gives obligation year 10 and 2018 gives 11, and the Irish rows give the
    // same years for their periods. The caption "2011.5" gives calendar year 2011 and obligation
    // year 4. Captions out of range clamp the obligation year to the int limits and give calendar
    // year 0.
    const Case cases[] = {
        {stUK, ctFossilSupplier, "2017", 2, 10, 2017, false},
        {stUK, ctFossilSupplier, "2018", 2, 11, 2018, true},
        {stUK, ctFossilSupplier, "2011.5", 0, 4, 2011, false},
        {stIrish, ctIrishSupplier, "2017", 12, 10, 2017, false},
        {stIrish, ctIrishSupplier, "2018", 1, 11, 2018, true},
        // Captions come from the file; numbers no year can have stay at the edge.
        {stUK, ctFossilSupplier, "1e300", 2, std::numeric_limits<int>::max(), 0, true},
        {stUK, ctFossilSupplier, "-2147483648", 2, std::numeric_limits<int>::min(), 0, false},
    };
    // One chain is reused for every row: PlaceMonth moves the fixture's month, and the chain's
    // answers follow it.
    TElemFuelChain1 *chain = Liquid();
    for (const Case &c : cases) {
        open.scheme = c.scheme;
        open.company = c.company;
        PlaceMonth(QString::fromLatin1(c.year), c.period);
        EXPECT_EQ(chain->ObligationYear(), c.obligationYear) << c.year;
        EXPECT_EQ(chain->CalendarYear(), c.calendarYear) << c.year;
        EXPECT_EQ(chain->IsFrom2018(), c.from2018) << c.year;
    }
    std::unique_ptr<TElemFuelChain1> alone(CreateElement<TElemFuelChain1>(nullptr, dmNone));
    // Without a month, both years are 0 and the 2018 flag is false.
    EXPECT_EQ(alone->ObligationYear(), 0);
    EXPECT_EQ(alone->CalendarYear(), 0);
    EXPECT_FALSE(alone->IsFrom2018());
}

TEST_F(Element, ReportValuesAndHints)
{
    TElemFuelChain1 *chain = Liquid();
    Pick(chain->FeedstockType, "Wheat");
    Pick(chain->CountryOrigin, "Spain");
    Pick(chain->NUTS2Region, "Galicia");
    chain->InternalBatch->SetAsText(QStringLiteral("B-1"));
    // The two modules' values, 1000 and 850, add up to the 1850 read as TotalContribution below.
    TestModule *crop = AddModule(chain, 1000);
    TestModule *transport = AddModule(crop, 850, TKind::FeedstockTrans);
    // The type name is set so that the tag list reads FeedstockTrans for the second module.
    transport->typeName = QStringLiteral("FeedstockTrans");

    EXPECT_EQ(chain->ModuleTagList(), QStringLiteral("FuelChain1,CropProduction1,FeedstockTrans"));
    EXPECT_FALSE(chain->HasNoModules());

    struct Case
    {
        const char *name;
        const char *text;
    };
    // Field names are matched regardless of letter case, as "totalcontributionmj" shows, and
    // "metodology" is read exactly as spelled.
    const Case cases[] = {
        {"TotalContribution", "1850"},
        {"totalcontributionmj", "50"},
        {"OtherFuel", "0"},
        {"LandUse301105Text", "Land use on 01 Jan 2008"},
        {"NUTS2CompliantCode", "Yes"},
        {"NUTS2Compliancy", "1"},
        {"metodology", "4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chain->FieldText(QString::fromLatin1(c.name), true), QString::fromLatin1(c.text)) << c.name;
    // LandUseCaption is static; index 0 gives the first caption.
    EXPECT_EQ(TElemFuelChain::LandUseCaption(0), QStringLiteral("Land use on 30 Nov 2005"));

    // The header is HTML, so only pieces of it are checked, not the whole text.
    const QString header = chain->HintHeader();
    EXPECT_TRUE(header.startsWith(QStringLiteral("<b>Fuel chain Liquid</b><br>"))) << header.toStdString();
    EXPECT_TRUE(header.contains(QStringLiteral("Internal reference n°: <b>B-1</b><br>"))) << header.toStdString();
    EXPECT_TRUE(header.contains(QStringLiteral("Biofuel type: <b>Biodiesel</b><br>Volume of biofuel / Reported: <b>")))
        << header.toStdString();
    EXPECT_TRUE(header.contains(QStringLiteral("Feedstock country of origin: <b>Spain</b><br>")));

    // With 1850 kg per tonne and 50 grams per MJ, the saving reads 46.8 percent. This liquid chain
    // shows no powertrain line.
    const QString results = chain->ResultsHint();
    EXPECT_TRUE(results.startsWith(QStringLiteral("Fuel chain carbon intensity: <b>1850</b> kg(CO2e)/t(biofuel) <br>")))
        << results.toStdString();
    EXPECT_TRUE(results.contains(QStringLiteral("Carbon intensity: <b>50</b> grams(CO2e)/MJ <br>")))
        << results.toStdString();
    EXPECT_FALSE(results.contains(QStringLiteral("powertrain")));
    EXPECT_TRUE(results.contains(QStringLiteral("GHG Saving: <b>46.8</b> % <br>"))) << results.toStdString();
}

} // namespace
