// Defaults reaching modules: chosen by the chain's keys and the module's
// position in the chain, never overwriting what the user entered unless
// forced, and following the chain when its keys change.

#include "ElementTestClasses.h"

using namespace Qt::StringLiterals;

namespace {

class ElementDefaults : public ElementDefaultsTest
{
protected:
    // chain -> crop -> first transport -> second transport -> conversion
    void Build(int country, int fuelType, int feedstock)
    {
        chain = NewChain(country, fuelType, feedstock);
        crop = CreateElement<TestCrop>(month.get());
        first = CreateElement<TestTransport>(month.get());
        second = CreateElement<TestTransport>(month.get());
        conversion = CreateElement<TestConversion>(month.get());
        ASSERT_TRUE(chain->LinkTo(crop));
        ASSERT_TRUE(crop->LinkTo(first));
        ASSERT_TRUE(first->LinkTo(second));
        ASSERT_TRUE(second->LinkTo(conversion));
    }

    TestFuelChain *chain = nullptr;
    TestCrop *crop = nullptr;
    TestTransport *first = nullptr;
    TestTransport *second = nullptr;
    TestConversion *conversion = nullptr;
};

TEST_F(ElementDefaults, ModulesTakeDefaultsByChainKeyAndOccurrence)
{
    Build(1, 0, 0);
    EXPECT_EQ(first->OccurrenceNumber({TKind::FeedstockTrans}, true), 1);
    EXPECT_EQ(second->OccurrenceNumber({TKind::FeedstockTrans}, true), 2);
    EXPECT_EQ(second->OccurrenceNumber({TKind::FeedstockTrans}, false), 1);
    EXPECT_EQ(conversion->OccurrenceNumber({TKind::FeedstockTrans, TKind::CropProduction1}, true), 3);

    TFilterGUID filter;
    crop->GetFilterGuid(filter);
    EXPECT_EQ(filter.Country, Guid("Country", 1));
    EXPECT_EQ(filter.FeedstockType, Guid("FeedstockType", 0));
    EXPECT_EQ(filter.ConvProduct, QString());

    month->ApplyDefaults(false);

    // First transport: value set 1, the France line.
    EXPECT_EQ(first->distance->AsFloat(), 80.0);
    EXPECT_TRUE(first->distance->IsDefault());
    EXPECT_TRUE(first->distance->HasDefault());
    EXPECT_EQ(first->distance->Magnitude(), QStringLiteral("T"));
    EXPECT_EQ(first->distance->ReferenceIndex(), 1);
    EXPECT_EQ(first->distance->DefaultDetail(), QStringLiteral("cross-channel"));
    EXPECT_EQ(first->mode->AsText(), Guid("Mode", 0));
    EXPECT_TRUE(first->mode->HasDefault()) << "an item number counts as found";
    // Second transport: value set 2.
    EXPECT_EQ(second->distance->AsFloat(), 250.0);
    EXPECT_EQ(second->mode->AsText(), Guid("Mode", 1));

    // Crop: the wheat lines, a default table of two rows.
    EXPECT_EQ(crop->cropYield->AsFloat(), 7.5);
    ASSERT_EQ(crop->fertilisers->Count(), 2);
    EXPECT_TRUE(crop->fertilisers->IsDefault());
    EXPECT_EQ(crop->fertilisers->CellText(1, QStringLiteral("FertRate"), false), QStringLiteral("80"));
    // A list without an entry takes the first item of its pick list, not found;
    // the chain's own keys keep their values.
    EXPECT_EQ(crop->haulage->AsText(), Guid("Mode", 2)) << "Rail sorts first";
    EXPECT_FALSE(crop->haulage->HasDefault());
    EXPECT_EQ(crop->origin->AsText(), QString());

    // Conversion: without a process the key has three fields, so the first
    // line serves whatever process it names.
    EXPECT_EQ(conversion->efficiency->AsFloat(), 0.55);
}

TEST_F(ElementDefaults, ConversionDefaultsFollowTheProcessKey)
{
    Build(0, 0, 0);
    const struct
    {
        int process;
        double efficiency;
    } cases[] = {{1, 0.55}, {0, 0.45}};
    for (const auto &c : cases) {
        chain->process->SetAsText(Guid("processType", c.process));
        month->ApplyDefaults(false);
        EXPECT_EQ(conversion->efficiency->AsFloat(), c.efficiency) << c.process;
    }
}

// Counts the calls of the two hooks around the value set.
class HookedTransport : public TestTransport
{
public:
    bool ApplyInheritedDefaults(TDefVersion *, bool, const TFilterGUID &) override
    {
        ++inheritedCalls;
        return false;
    }
    bool ApplyFinalDefaults(TDefVersion *, bool, const TFilterGUID &) override
    {
        ++finalCalls;
        return true;
    }
    int inheritedCalls = 0;
    int finalCalls = 0;
};

// A transport whose properties differ from one element to the next, as
// `nextShape` says when it is made: the value set's entries must reach each
// element's own properties whatever another element of the class holds.
class ShapedTransport : public TestModule
{
public:
    enum TShape { plain, swapped, extraList };
    static inline TShape nextShape = plain;

    QString ElementType() const override { return QStringLiteral("FeedstockTrans"); }
    TKind Kind() const override { return TKind::FeedstockTrans; }
    void CreateProperties() override
    {
        const TShape shape = nextShape;
        if (shape == extraList)
            haulage = AddList<TvykMode>({.name = QStringLiteral("Haulage"), .caption = QStringLiteral("Haulage")});
        if (shape == swapped)
            mode = AddList<TvykMode>({.name = QStringLiteral("Mode"), .caption = QStringLiteral("Mode")});
        distance = AddFloat({.name = QStringLiteral("Distance"), .caption = QStringLiteral("Distance")});
        if (shape != swapped)
            mode = AddList<TvykMode>({.name = QStringLiteral("Mode"), .caption = QStringLiteral("Mode")});
    }

    TVYKfloat *distance = nullptr;
    TvykMode *mode = nullptr;
    TvykMode *haulage = nullptr;
};

TEST_F(ElementDefaults, ElementsOfOneClassTakeTheirOwnChainsAndPropertiesDefaults)
{
    using S = ShapedTransport;
    struct Transport
    {
        S::TShape shape;
        int country; // of its own chain; -1: in no chain
    };
    const struct
    {
        const char *label;
        std::vector<Transport> transports; // applied in this order in one pass
    } cases[] = {
        {"plain, then swapped", {{S::plain, 1}, {S::swapped, 1}}},
        {"swapped, then plain", {{S::swapped, 1}, {S::plain, 1}}},
        {"plain, then one more list", {{S::plain, 1}, {S::extraList, 1}}},
        {"one more list, then plain, then swapped", {{S::extraList, 1}, {S::plain, 1}, {S::swapped, 1}}},
        {"chains of two countries in turn", {{S::plain, 1}, {S::plain, 0}, {S::swapped, 1}, {S::plain, 0}}},
        {"one in no chain between two chains", {{S::plain, 0}, {S::plain, -1}, {S::plain, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        month.reset(CreateElement<TestMonth>(nullptr));
        month->version = current;
        std::vector<S *> made;
        for (const Transport &t : c.transports) {
            TestFuelChain *head = t.country >= 0 ? NewChain(t.country, 0, 0) : nullptr;
            S::nextShape = t.shape;
            made.push_back(CreateElement<S>(month.get()));
            if (head) {
                ASSERT_TRUE(head->LinkTo(made.back()));
            }
        }
        S::nextShape = S::plain;
        month->ApplyDefaults(false);

        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            const S *t = made[i];
            const int country = c.transports[i].country;
            if (country < 0) {
                EXPECT_EQ(t->distance->AsFloat(), 0.0);
                EXPECT_FALSE(t->distance->HasDefault());
                EXPECT_EQ(t->mode->AsText(), QString());
                continue;
            }
            // Value set 1: the France line, else the line for any country;
            // the list it names by item number.
            EXPECT_EQ(t->distance->AsFloat(), country == 1 ? 80.0 : 100.0);
            EXPECT_EQ(t->distance->Magnitude(), country == 1 ? u"T"_s : u"L"_s);
            EXPECT_EQ(t->mode->AsText(), Guid("Mode", 0));
            EXPECT_TRUE(t->mode->HasDefault());
            // A list the set does not name takes the first item of its pick list.
            if (t->haulage) {
                EXPECT_EQ(t->haulage->AsText(), Guid("Mode", 2));
                EXPECT_FALSE(t->haulage->HasDefault());
            }
        }
    }
}

// A transport with three lists no value set names, made in the order
// `nextOrder` gives: two of the same value list, one of them filtered, and
// one of another list.
class ListedTransport : public TestModule
{
public:
    static inline std::string nextOrder = "hpf";

    QString ElementType() const override { return QStringLiteral("FeedstockTrans"); }
    TKind Kind() const override { return TKind::FeedstockTrans; }
    void CreateProperties() override
    {
        for (char c : nextOrder) {
            if (c == 'h')
                haulage = AddList<TvykMode>({.name = QStringLiteral("Haulage"), .caption = QStringLiteral("Haulage")});
            else if (c == 'p')
                picky = AddList<TvykMode>({.name = QStringLiteral("Picky"), .caption = QStringLiteral("Picky")});
            else
                fertiliser = AddList<TvykFertType>({.name = QStringLiteral("Fert"), .caption = QStringLiteral("Fert")});
        }
        picky->SetOnFilter([](TDefMap *, int, const QString &text) { return text != u"Rail"_s; });
    }

    TvykMode *haulage = nullptr;
    TvykMode *picky = nullptr;
    TvykFertType *fertiliser = nullptr;
};

TEST_F(ElementDefaults, UnnamedListsTakeTheFirstItemOfTheirOwnListAndFilter)
{
    const struct
    {
        const char *label;
        std::vector<std::string> orders; // one transport each, applied in this order in one pass
    } cases[] = {
        {"unfiltered first", {"hpf"}},
        {"filtered first", {"phf"}},
        {"another list first", {"fph"}},
        {"filtered first, then unfiltered first", {"phf", "hpf", "fhp"}},
        {"unfiltered first, then filtered first", {"hfp", "pfh"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        month.reset(CreateElement<TestMonth>(nullptr));
        month->version = current;
        std::vector<ListedTransport *> made;
        for (const std::string &order : c.orders) {
            TestFuelChain *head = NewChain(1, 0, 0);
            ListedTransport::nextOrder = order;
            made.push_back(CreateElement<ListedTransport>(month.get()));
            ASSERT_TRUE(head->LinkTo(made.back()));
        }
        ListedTransport::nextOrder = "hpf";
        month->ApplyDefaults(false);

        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(made[i]->haulage->AsText(), Guid("Mode", 2)) << "Rail sorts first";
            EXPECT_EQ(made[i]->picky->AsText(), Guid("Mode", 1)) << "Ship is the first the filter leaves";
            EXPECT_EQ(made[i]->fertiliser->AsText(), Guid("FertType", 0));
            for (const TVYKList *list :
                 {static_cast<const TVYKList *>(made[i]->haulage), static_cast<const TVYKList *>(made[i]->picky),
                  static_cast<const TVYKList *>(made[i]->fertiliser)})
                EXPECT_FALSE(list->HasDefault()) << list->Name().toStdString();
        }
    }
}

TEST_F(ElementDefaults, ModulesOutsideAChainGetNoDefaults)
{
    auto *loose = CreateElement<HookedTransport>(month.get());
    TFilterGUID filter;
    loose->GetFilterGuid(filter);
    EXPECT_EQ(filter.Country, QStringLiteral("INV"));
    month->ApplyDefaults(false);
    EXPECT_EQ(loose->distance->AsFloat(), 0.0);
    EXPECT_FALSE(loose->distance->HasDefault());
    EXPECT_EQ(loose->inheritedCalls, 1) << "the hooks run all the same";
    EXPECT_EQ(loose->finalCalls, 1);
    EXPECT_TRUE(loose->ApplyDefaults(false)) << "the final hook reported a change";
}

TEST_F(ElementDefaults, UserValuesSurviveUnlessForced)
{
    Build(1, 0, 0);
    month->ApplyDefaults(false);
    first->distance->SetAsFloat(42);
    crop->notes->SetAsText(QStringLiteral("own notes"));
    crop->fertilisers->Delete(0);
    crop->fertilisers->SetIsDefault(false);

    first->ApplyDefaults(false);
    crop->ApplyDefaults(false);
    EXPECT_EQ(first->distance->AsFloat(), 42.0);
    EXPECT_FALSE(first->distance->IsDefault());
    EXPECT_EQ(first->distance->DefaultAsText(), QStringLiteral("80")) << "the default itself is kept current";
    EXPECT_EQ(crop->fertilisers->Count(), 1);
    EXPECT_EQ(crop->notes->AsText(), QStringLiteral("own notes"));

    // Forced: every user value goes, tables included, also those of
    // properties the value set does not name.
    month->ClearModified();
    EXPECT_TRUE(crop->ApplyDefaults(true));
    EXPECT_TRUE(first->ApplyDefaults(true));
    EXPECT_EQ(first->distance->AsFloat(), 80.0);
    EXPECT_TRUE(first->distance->IsDefault());
    EXPECT_TRUE(crop->notes->IsDefault());
    EXPECT_EQ(crop->fertilisers->Count(), 2);
    EXPECT_TRUE(crop->fertilisers->IsDefault());
    EXPECT_TRUE(crop->IsModified()) << "defaults replaced user data";
}

TEST_F(ElementDefaults, ChangedChainKeyReappliesDefaultsOnly)
{
    Build(1, 0, 0);
    month->ApplyDefaults(false);
    first->mode->SetAsText(Guid("Mode", 2));
    ASSERT_EQ(first->distance->AsFloat(), 80.0);

    // Another country: the France line no longer applies.
    chain->country->SetAsText(Guid("Country", 0));
    chain->ApplyChainDefaults(false, chain);
    EXPECT_EQ(first->distance->AsFloat(), 100.0);
    EXPECT_EQ(first->mode->AsText(), Guid("Mode", 2)) << "the user's choice stays";

    // Another feedstock: the crop's yield and default table follow.
    chain->feedstock->SetAsText(Guid("FeedstockType", 1));
    crop->ApplyChainDefaults(false, nullptr);
    EXPECT_EQ(crop->cropYield->AsFloat(), 3.2);
    EXPECT_EQ(crop->fertilisers->Count(), 0);

    // The element excepted keeps what it had.
    chain->country->SetAsText(Guid("Country", 1));
    crop->ApplyChainDefaults(false, first);
    EXPECT_EQ(first->distance->AsFloat(), 100.0);
}

TEST_F(ElementDefaults, MonthVisitsChainsFromTheirHeads)
{
    // Children in an order that puts modules before their chains.
    auto *underB = CreateElement<TestGeneric>(month.get());
    auto *loose = CreateElement<TestGeneric>(month.get());
    auto *chainA = CreateElement<TestFuelChain>(month.get());
    auto *chainB = CreateElement<TestFuelChain>(month.get());
    auto *underA = CreateElement<TestGeneric>(month.get());
    auto *belowLoose = CreateElement<TestGeneric>(month.get());
    auto *belowUnderA = CreateElement<TestGeneric>(month.get());
    chainB->LinkTo(underB);
    chainA->LinkTo(underA);
    underA->LinkTo(belowUnderA);
    loose->LinkTo(belowLoose);

    QList<TElement *> order;
    month->CollectDefaultsOrder(order);
    EXPECT_EQ(order, QList<TElement *>({chainA, underA, belowUnderA, chainB, underB, loose, belowLoose}));
}

TEST_F(ElementDefaults, AccuracyAndWarningFollowTheKeyData)
{
    Build(0, 0, 0);
    month->ApplyDefaults(false);
    crop->accuracy->SetAsInteger(3);
    EXPECT_TRUE(crop->WarnIfAllDefault());
    EXPECT_EQ(crop->AccuracyLevel(), 0) << "all default";

    crop->cropYield->SetAsFloat(8);
    EXPECT_EQ(crop->AccuracyLevel(), 3) << "partly actual";
    EXPECT_FALSE(crop->WarnIfAllDefault());

    crop->fertilisers->SetIsDefault(false);
    month->ApplyDefaults(false);
    EXPECT_EQ(crop->AccuracyLevel(), 3) << "actual data survives new defaults";

    crop->ApplyDefaults(true);
    EXPECT_EQ(crop->AccuracyLevel(), 0) << "all default again";
    EXPECT_TRUE(crop->WarnIfAllDefault());
    crop->warn->SetAsInteger(0);
    EXPECT_FALSE(crop->WarnIfAllDefault()) << "the warning is switched off";
    EXPECT_EQ(chain->AccuracyLevel(), 0) << "the base answers 0";
}

} // namespace
