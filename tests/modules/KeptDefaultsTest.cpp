// Defaults worked out by handlers are kept from one computation to the next
// while nothing changed. After each kind of change a user or the program
// makes, the figures and the defaults shown, worked out with the answers kept
// so far, must be those of the same model with every kept answer forgotten.

#include "../../bench/BenchSupport.h"
#include "../kept/EditedDefaults.h"
#include "uElemConversion.h"
#include "uElementTransfer.h"
#include "uElemCropProduction.h"
#include "uElemYear.h"
#include "uvykCoproduct.h"
#include "uvykFertiliser.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using TFigures = std::vector<std::string>;

std::string Exactly(std::initializer_list<TExtended> numbers)
{
    std::string text;
    for (TExtended n : numbers) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%La ", n);
        text += buffer;
    }
    return text;
}

// One chain's modules, in chain order, as the bench builds them.
struct TChain
{
    TElemFuelChain *head;
    TElemCropProduction *crop;
    TElement *drying;
    TElement *feedstockTransport;
    TElemConversion *plant;
};

// Public throughout: the case table reaches the model through the fixture.
class KeptDefaults : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_registry = TClassRegistry::Global();
        ASSERT_TRUE(dir.isValid());
        QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"), dir.filePath(u"defaults.xml"_s));
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(u"tessaly"_s);
        l.ShippedDefaultsFolders = {dir.path()};
        l.UserDefaultsFolder = dir.filePath(u"user"_s);
        dm = std::make_unique<TdmMarlo>(nullptr, l);
        RegisterAllElementClasses();
        ASSERT_NE(dm->Defaults(), nullptr);
        // One year of twelve months, one chain of eight modules each.
        built = bench::BuildBenchProject(1, 1, dm->DefaultsVersionAt(0.0));
        dm->SetOpenProject(built.Project->AsOpenProject());
        ASSERT_EQ(built.Chains.size(), 12);
        QList<TElement *> modules;
        built.Chains.first()->CollectDownstream(modules, true);
        ASSERT_EQ(modules.size(), bench::ChainLength - 1); // below the head
        chain = {built.Chains.first(), dynamic_cast<TElemCropProduction *>(modules[0]), modules[1], modules[2],
                 dynamic_cast<TElemConversion *>(modules[3])};
        ASSERT_TRUE(chain.crop && chain.plant);
        // A default that reads all a chain's figure is read from: a change
        // that leaves it kept leaves a stale answer, whatever the change.
        for (TElemFuelChain *head : built.Chains)
            head->DescriptionProp()->Handlers().OnGetDefault = [head](TVYKProperty *) {
                return QString::fromStdString(Exactly({head->ChainTotal()}) +
                                              head->NotComputableReason().toStdString());
            };
    }
    void TearDown() override
    {
        if (dm)
            dm->SetOpenProject(nullptr);
        built = {};
        dm.reset();
        TClassRegistry::Global() = m_registry;
    }

    // Every chain's figures, exactly, each chain in one reading as reports read them.
    TFigures Figures() const
    {
        TFigures figures;
        for (TElemFuelChain *head : built.Chains) {
            const TDefaultsReading reading;
            figures.push_back(head->NotComputableReason().toStdString());
            const TExtended ci = head->CarbonIntensity();
            figures.push_back(Exactly({ci, head->GHGSavingOf(ci), head->ChainTotal()}));
            QList<TElement *> modules;
            head->CollectDownstream(modules, true);
            modules.prepend(head);
            for (TElement *e : std::as_const(modules)) {
                figures.push_back(Exactly({e->ModuleTotal(), e->Contribution()}));
                AddDefaultsShown(e, figures);
                for (int t = 0; t < e->ArrayCount(); ++t)
                    for (TArrayElement *row : e->Array(t)->Rows())
                        AddDefaultsShown(row, figures);
            }
        }
        return figures;
    }

    // What the forms show of every module of every chain of the project,
    // read one value at a time with no reading open, as a form reads them:
    // each property's default and value.
    TFigures Shown() const
    {
        TFigures shown;
        QList<TElement *> heads;
        for (int y = 0; y < built.Project->ChildCount(); ++y) {
            TElement *year = built.Project->ChildElement(y);
            for (int m = 0; m < year->ChildCount(); ++m) {
                TElement *month = year->ChildElement(m);
                for (int i = 0; i < month->ChildCount(); ++i)
                    if (ksFuelChains.Contains(month->ChildElement(i)->Kind()))
                        heads.append(month->ChildElement(i));
            }
        }
        for (TElement *head : std::as_const(heads)) {
            auto *chainHead = dynamic_cast<TElemFuelChain *>(head);
            shown.push_back(Exactly({chainHead->CarbonIntensity(), chainHead->GHGSaving()}));
            QList<TElement *> modules{head};
            head->CollectDownstream(modules, false);
            for (TElement *e : std::as_const(modules)) {
                AddShown(e, shown);
                for (int t = 0; t < e->ArrayCount(); ++t)
                    for (TArrayElement *row : e->Array(t)->Rows())
                        AddShown(row, shown);
                shown.push_back(Exactly({e->ModuleTotal()}));
            }
        }
        return shown;
    }

    static void AddShown(const TVYKElement *owner, TFigures &shown)
    {
        for (int i = 0; i < owner->PropertyCount(); ++i) {
            const TVYKProperty *p = owner->Property(i);
            shown.push_back(p->Name().toStdString() + ' ' + p->GetDefaultValue().toString().toStdString() + ' ' +
                            p->AsText().toStdString());
        }
    }

    // The defaults handlers work out, as the forms show them.
    static void AddDefaultsShown(const TVYKElement *owner, TFigures &figures)
    {
        for (int i = 0; i < owner->PropertyCount(); ++i)
            if (const TVYKProperty *p = owner->Property(i); p->HasDefaultHandler())
                figures.push_back(p->Name().toStdString() + ' ' + p->GetDefaultValue().toString().toStdString());
    }

    QString Guid(const char *list, int index) const
    {
        return dm->DefaultsVersionAt(0.0)->ItemGuidByIndex(QLatin1String(list), index);
    }

    QTemporaryDir dir;
    std::unique_ptr<TdmMarlo> dm;
    bench::TBenchProject built;
    TChain chain{};

private:
    TClassRegistry m_registry;
};

struct TChangeCase
{
    const char *what;
    bool changesFigures;
    TChanges told; // what a listener is told of, at least
    std::function<void(KeptDefaults &, TChain &)> change;
    std::function<void(KeptDefaults &, TChain &)> before = nullptr; // made before the figures are first worked out
};

void PrintTo(const TChangeCase &c, std::ostream *os)
{
    *os << c.what;
}

class KeptDefaultsAfterChange : public KeptDefaults, public ::testing::WithParamInterface<TChangeCase>
{
};

TEST_P(KeptDefaultsAfterChange, FiguresAreThoseOfAModelWithNothingKept)
{
    if (GetParam().before)
        GetParam().before(*this, chain);
    const TFigures first = Figures();
    ASSERT_EQ(Figures(), first); // the second round reads the kept answers

    GetParam().change(*this, chain);
    const TFigures kept = Figures();
    TChangeNotice::RaiseAll();
    const TFigures fresh = Figures();

    EXPECT_EQ(kept, fresh);
    if (GetParam().changesFigures) {
        EXPECT_NE(fresh, first) << "the change should show in the figures";
    }
}

// A form reads one value at a time, outside any reading: a default kept
// from before the change must not be what it shows.
TEST_P(KeptDefaultsAfterChange, DefaultsShownOutsideAReadingAreThoseOfAModelWithNothingKept)
{
    if (GetParam().before)
        GetParam().before(*this, chain);
    const TFigures first = Shown();
    ASSERT_EQ(Shown(), first);

    GetParam().change(*this, chain);
    const TFigures kept = Shown();
    TChangeNotice::RaiseAll();
    const TFigures fresh = Shown();

    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], fresh[i]) << "shown value " << i;
    if (GetParam().changesFigures) {
        EXPECT_NE(fresh, first) << "the change should show in the values shown";
    }
}

TvykCoproduct *FirstCoproduct(TChain &c)
{
    return *c.plant->Coproducts->Rows<TvykCoproduct>().begin();
}

const TChangeCase ChangeCases[] = {
    {"UpstreamModuleValue",
     true,
     {TChange::Value},
     [](KeptDefaults &, TChain &c) { c.crop->CropYieldProp()->SetAsFloat(7); }},
    {"UpstreamValueResetToDefault",
     true,
     {TChange::Value},
     [](KeptDefaults &, TChain &c) { c.crop->CropYieldProp()->ResetToDefault(); }},
    {"ChainCountryWithTheMonthsDefaults",
     true,
     {TChange::Value},
     [](KeptDefaults &t, TChain &c) {
         c.head->CountryOrigin->SetAsText(t.Guid("Country", 2));
         c.head->Owner()->ApplyDefaults(false);
     }},
    {"ChainFuelType",
     true,
     {TChange::Value},
     [](KeptDefaults &t, TChain &c) { c.head->FuelTypeProduced->SetAsText(t.Guid("FuelTypeProduced", 3)); }},
    {"ModuleCountry",
     true,
     {TChange::Value},
     [](KeptDefaults &t, TChain &c) { c.drying->FindProperty(u"CountryOrigin"_s)->SetAsText(t.Guid("Country", 2)); }},
    {"PickListChoiceInARow",
     true,
     {TChange::Value},
     [](KeptDefaults &t, TChain &c) {
         (*c.crop->Fertilisers()->Rows<TvykFertiliser>().begin())->FertType->SetAsText(t.Guid("FertType", 3));
     }},
    {"TableRowAdded",
     true,
     {TChange::Row, TChange::Value},
     [](KeptDefaults &t, TChain &c) {
         auto *row = c.crop->Fertilisers()->AddRow<TvykFertiliser>();
         row->FertType->SetAsText(t.Guid("FertType", 2));
         row->FertRate->SetAsFloat(50);
     }},
    {"TableRowEdited",
     true,
     {TChange::Value},
     [](KeptDefaults &, TChain &c) { FirstCoproduct(c)->CoproductYield->SetAsFloat(0.6); }},
    {"TableRowRemoved", true, {TChange::Row}, [](KeptDefaults &, TChain &c) { c.plant->Coproducts->Delete(0); }},
    {"LinkBroken",
     true,
     {TChange::Link, TChange::LinkEnded},
     [](KeptDefaults &, TChain &c) { c.head->UnlinkFrom(c.crop); }},
    {"LinkMade",
     true,
     {TChange::Link},
     [](KeptDefaults &, TChain &c) { c.head->LinkTo(c.crop); },
     [](KeptDefaults &, TChain &c) { c.head->UnlinkFrom(c.crop); }},
    {"ModuleRemoved",
     true,
     {TChange::Element, TChange::Link, TChange::LinkEnded},
     [](KeptDefaults &, TChain &c) { delete c.drying; }},
    {"MonthsDefaultsVersion",
     true,
     {TChange::Value},
     [](KeptDefaults &, TChain &c) {
         auto *year = dynamic_cast<TElemYear *>(c.head->Owner()->Owner());
         year->SetYearCode(2012 * 10);
         c.head->Owner()->ApplyDefaults(false);
     }},
    {"DefaultsDatabaseLineEdited",
     true,
     {TChange::Defaults},
     [](KeptDefaults &t, TChain &) { t.dm->InstallDefaults(EditedDefaults(t.dir.filePath(u"defaults.xml"_s))); }},
    {"ReportingScheme",
     false,
     {TChange::Scheme},
     [](KeptDefaults &t, TChain &) { t.built.Project->SetScheme(stIrish); }},
    {"CompanyType",
     true,
     {TChange::Value},
     [](KeptDefaults &t, TChain &) { t.built.Project->CompanyTypeProp()->SetAsInteger(ctBioliquidsGenerator); }},
    {"ProjectCountryTheChainsFollow",
     true,
     {TChange::Value},
     [](KeptDefaults &t, TChain &) { t.built.Project->CountryOriginProp()->SetAsText(t.Guid("Country", 4)); },
     [](KeptDefaults &, TChain &c) { c.head->CountryOrigin->ResetToDefault(); }},
    {"DisplayUnit",
     true,
     {TChange::Value},
     [](KeptDefaults &, TChain &c) {
         // The number shown stays: tonnes a hectare become kilograms.
         c.crop->CropYieldProp()->SetDisplayUnit(0);
     }},
    {"DefaultAccepted",
     false,
     {TChange::Value},
     [](KeptDefaults &, TChain &c) {
         for (int i = 0; i < c.plant->PropertyCount(); ++i)
             if (c.plant->Property(i)->HasDefaultHandler())
                 c.plant->Property(i)->AcceptDefault();
     }},
    {"MonthsDates",
     false,
     {TChange::Value},
     [](KeptDefaults &, TChain &c) {
         // The first month of the year becomes the last: its dates change.
         dynamic_cast<TElement *>(c.head->Owner())->CaptionProp()->SetAsText(u"12"_s);
     }},
    {"ModuleAddedInTheChain",
     true,
     {TChange::Element, TChange::Link, TChange::LinkEnded},
     [](KeptDefaults &, TChain &c) {
         // A second feedstock transport above the first: the first takes the second value set.
         const TElementClass *cls = TdmMarlo::ElementClassByTag(u"FeedstockTrans"_s);
         TElement *added = cls->CreateElement(dynamic_cast<TElement *>(c.head->Owner()), dmForce);
         c.drying->UnlinkFrom(c.feedstockTransport);
         ASSERT_TRUE(c.drying->LinkTo(added));
         ASSERT_TRUE(added->LinkTo(c.feedstockTransport));
     }},
    {"ModulesPasted",
     false,
     {TChange::Element, TChange::Link, TChange::Value},
     [](KeptDefaults &, TChain &c) {
         QList<TElement *> copied{c.head};
         c.head->CollectDownstream(copied, false);
         const TClipboardContent clip = ParseClipboardText(ModulesClipboardText(copied, LinkPairsAmong(copied)));
         auto *month = dynamic_cast<TElemMonth *>(c.head->Owner());
         ASSERT_EQ(LoadModuleCopies(month, ModulesOfClipboard(clip), clip.Version()).size(), copied.size());
     }},
    {"MonthsDefaultsApplied",
     false,
     {TChange::Value},
     [](KeptDefaults &, TChain &c) { c.head->Owner()->ApplyDefaults(true); }},
};

// A page of the program follows the change notice: it is told once, when
// the event loop next turns, of the kinds of change the edit made, however
// many values it set.
TEST_P(KeptDefaultsAfterChange, ListenersAreToldOnceOfTheKindsOfChange)
{
    if (GetParam().before)
        GetParam().before(*this, chain);
    TChangeNotice::Deliver();
    int toldTimes = 0;
    TChanges told;
    const TChangeNotice::TListening listening = TChangeNotice::Listen([&](TChanges changes) {
        ++toldTimes;
        told |= changes;
    });
    GetParam().change(*this, chain);
    EXPECT_EQ(toldTimes, 0) << "told on the next turn of the event loop, not in the middle of the edit";
    QCoreApplication::processEvents();
    EXPECT_EQ(toldTimes, 1);
    EXPECT_EQ(told | GetParam().told, told) << "told of every kind of change the edit made";
    QCoreApplication::processEvents();
    EXPECT_EQ(toldTimes, 1) << "told once";
}

// A module may hang another handler on a property: the old handler's answer
// must not stand for the new one's.
TEST_F(KeptDefaults, AHandlerSetAnewIsAskedAgain)
{
    TVYKProperty *p = chain.crop->DescriptionProp();
    p->Handlers().OnGetDefault = [](TVYKProperty *) { return QVariant(u"first"_s); };
    EXPECT_EQ(p->GetDefaultValue().toString(), u"first"_s);
    EXPECT_EQ(p->AsText(), u"first"_s);
    p->Handlers().OnGetDefault = [](TVYKProperty *) { return QVariant(u"second"_s); };
    EXPECT_EQ(p->GetDefaultValue().toString(), u"second"_s);
    EXPECT_EQ(p->AsText(), u"second"_s);
}

// Read twice with nothing changed in between, a default is worked out once.
TEST_F(KeptDefaults, ADefaultIsWorkedOutOncePerChange)
{
    TVYKProperty *p = chain.crop->DescriptionProp();
    int asked = 0;
    p->Handlers().OnGetDefault = [&asked](TVYKProperty *) {
        ++asked;
        return QVariant(u"worked out"_s);
    };
    p->GetDefaultValue();
    p->AsText();
    EXPECT_EQ(asked, 1);
    chain.crop->CropYieldProp()->SetAsFloat(9);
    p->AsText();
    p->AsText();
    EXPECT_EQ(asked, 2);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfChange, KeptDefaultsAfterChange, ::testing::ValuesIn(ChangeCases),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
