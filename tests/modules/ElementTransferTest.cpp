// Copies of years, months and modules as clipboard documents, and loading
// them into a project again.

#include "DataModuleTestSupport.h"
#include "SimpleXml.h"
#include "TestSupport.h"
#include "uDefaults.h"
#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemFuelChain1.h"
#include "uElemLiquidFuelTrans.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uElementTransfer.h"
#include "udmMarlo.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Fixture over the csvimport defaults data; each test builds its own years, months and modules in
// the fixture's project.
class ElementTransfer : public moduletest::DataModuleTest<>
{
protected:
    // Versions of 2010, 2011 and 2015; biodiesel is "OLDBD" in 2010 only.
    ElementTransfer() : DataModuleTest(testsupport::fixturePath(QStringLiteral("csvimport"))) {}

    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Stops the test at once when the defaults did not load, since every version lookup below
        // needs them.
        ASSERT_NE(dm->Defaults(), nullptr);
    }

    // Returns a new month captioned with period in the year with yearCode, first creating that
    // year when the project lacks it; two calls with one code give two months in the same year.
    TElemMonth *Month(int yearCode, int period)
    {
        TElemYear *year = project->YearByCode(yearCode);
        if (!year) {
            year = CreateElement<TElemYear>(project.get(), dmForce);
            year->SetYearCode(yearCode);
            // Sorting right after adding keeps the project's years in code order, which the
            // pasted-year test reads back through ChildElement.
            project->SortChildren();
        }
        auto *month = CreateElement<TElemMonth>(year, dmForce);
        month->CaptionProp()->SetAsText(QString::number(period));
        return month;
    }
    // Creates a module of type T in the month and places it at (x, y).
    template <class T>
    T *Module(TElemMonth *month, int x, int y)
    {
        T *module = CreateElement<T>(month, dmForce);
        module->XPosProp()->SetAsInteger(x);
        module->YPosProp()->SetAsInteger(y);
        return module;
    }
    // Parses clipboard text into a document the caller owns; whether it loaded is not checked
    // here.
    static std::unique_ptr<TSimpleXml> Parse(const QString &text)
    {
        auto document = std::make_unique<TSimpleXml>();
        document->LoadFromString(text);
        return document;
    }
};

} // namespace

// A text has a kind only with an XML declaration, a vykclipboard root in any letter case, a
// cliptype naming the kind in any case, and a child that fits it (a Year for a year, a Month for a
// month); Document is set exactly when the kind is not None.
TEST(ClipboardKinds, OnlyAClipboardDocumentWithTheRightChildHasAKind)
{
    const struct
    {
        const char *name;
        const char *text;
        TClipboardKind kind;
    } cases[] = {
        {"plain text", "Hello", TClipboardKind::None},
        {"modules", "<?xml version=\"1.0\"?><vykclipboard cliptype=\"MODULES\"><FuelChain1/></vykclipboard>",
         TClipboardKind::Modules},
        {"no child", "<?xml version=\"1.0\"?><vykclipboard cliptype=\"modules\"/>", TClipboardKind::None},
        {"year", "<?xml version=\"1.0\"?><VykClipboard cliptype=\"year\"><year/></VykClipboard>", TClipboardKind::Year},
        {"month holding a year", "<?xml version=\"1.0\"?><vykclipboard cliptype=\"Month\"><Year/></vykclipboard>",
         TClipboardKind::None},
        {"broken XML", "<?xml version=\"1.0\"?><vykclipboard cliptype=\"Month\"><Month>", TClipboardKind::None},
        {"month", "<?xml version=\"1.0\"?><vykclipboard cliptype=\"Month\"><Month/></vykclipboard>",
         TClipboardKind::Month},
        {"other root", "<?xml version=\"1.0\"?><vyk cliptype=\"Month\"><Month/></vyk>", TClipboardKind::None},
        {"no declaration", "<vykclipboard cliptype=\"Month\"><Month/></vykclipboard>", TClipboardKind::None},
    };
    for (const auto &c : cases) {
        const TClipboardContent content = ParseClipboardText(QString::fromUtf8(c.text));
        EXPECT_EQ(content.Kind, c.kind) << c.name;
        EXPECT_EQ(content.Document != nullptr, c.kind != TClipboardKind::None) << c.name;
    }
    // An xmlversion that is not a number, here "x", reads as version 1.
    EXPECT_EQ(ParseClipboardText(QStringLiteral("<?xml version=\"1.0\"?><vykclipboard cliptype=\"modules\" "
                                                "xmlversion=\"x\"><A/></vykclipboard>"))
                  .Version(),
              1);
}

TEST_F(ElementTransfer, CopiedModulesLinkOnlyAmongThemselves)
{
    TElemMonth *month = Month(20150, 0);
    auto *a = Module<TElemFuelChain1>(month, 15, 15);
    auto *b = Module<TElemConversion1>(month, 120, 15);
    auto *c = Module<TElemLiquidFuelTrans>(month, 225, 15);
    ASSERT_TRUE(a->LinkTo(b));
    ASSERT_TRUE(b->LinkTo(c));

    const QList<TElement *> copied{a, b};
    // Only links with both ends among the copied modules are kept, as "upstreamUID=downstreamUID";
    // the b to c link is dropped because c is not copied.
    const QStringList pairs = LinkPairsAmong(copied);
    EXPECT_EQ(pairs, QStringList({a->UID() + u'=' + b->UID()}));
    // The modules are written in the order given, each with a linkedto attribute naming its copied
    // downstream module.
    const std::unique_ptr<TSimpleXml> document = Parse(ModulesClipboardText(copied, pairs));
    const TSimpleXmlElem *root = document->Root();
    EXPECT_EQ(root->Attribute(QStringLiteral("cliptype")), QStringLiteral("modules"));
    ASSERT_EQ(root->ChildCount(), 2);
    EXPECT_EQ(root->Child(0)->Attribute(QStringLiteral("linkedto")), b->UID());
    EXPECT_TRUE(root->Child(1)->Attribute(QStringLiteral("linkedto")).isEmpty()) << "the link to C is left out";
}

TEST_F(ElementTransfer, PastedModulesAreNewAndMovedFromTheOriginals)
{
    TElemMonth *month = Month(20150, 0);
    auto *a = Module<TElemFuelChain1>(month, 15, 15);
    auto *b = Module<TElemConversion1>(month, 120, 15);
    ASSERT_TRUE(a->LinkTo(b));
    const QString text = ModulesClipboardText({a, b}, LinkPairsAmong({a, b}));
    // Each paste is moved 30 in x and in y from the positions stored in the text.
    ASSERT_EQ(PasteOffset(), 30);

    // The same text pasted twice: each pass makes two new modules, so the offsets never add up
    // across passes.
    for (int paste = 0; paste < 2; ++paste) {
        SCOPED_TRACE(paste);
        const TClipboardContent clip = ParseClipboardText(text);
        const QList<TElement *> pasted = LoadModuleCopies(month, ModulesOfClipboard(clip), clip.Version());
        // 15 + 30 = 45 for a, 120 + 30 = 150 for b.
        MoveElements(pasted, PasteOffset(), PasteOffset());
        ASSERT_EQ(pasted.size(), 2);
        // From the stored positions, whatever was pasted before.
        EXPECT_EQ(pasted[0]->XPosProp()->AsInteger(), 45);
        EXPECT_EQ(pasted[0]->YPosProp()->AsInteger(), 45);
        EXPECT_EQ(pasted[1]->XPosProp()->AsInteger(), 150);
        EXPECT_NE(pasted[0]->UID(), a->UID());
        EXPECT_NE(pasted[1]->UID(), b->UID());
        EXPECT_EQ(pasted[0]->Downstream(), QList<TElement *>{pasted[1]}) << "the copy keeps its own link";
        // The originals keep their own link untouched by the copies.
        EXPECT_EQ(a->Downstream(), QList<TElement *>{b});
    }
    // Two originals plus two copies from each of the two passes.
    EXPECT_EQ(month->ChildCount(), 6);
}

TEST_F(ElementTransfer, AMonthDocumentOffersItsModules)
{
    TElemMonth *month = Month(20150, 0);
    auto *a = Module<TElemFuelChain1>(month, 15, 15);
    auto *b = Module<TElemConversion1>(month, 120, 15);
    ASSERT_TRUE(a->LinkTo(b));
    // A whole month saved as XML is a Month clipboard document, and ModulesOfClipboard takes the
    // modules out of it.
    const TClipboardContent clip = ParseClipboardText(month->SaveToXMLText(nullptr, nullptr));
    ASSERT_EQ(clip.Kind, TClipboardKind::Month);

    TElemMonth *other = Month(20150, 1);
    const QList<TElement *> pasted = LoadModuleCopies(other, ModulesOfClipboard(clip), clip.Version());
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_EQ(pasted[0]->Kind(), TKind::FuelChain1);
    EXPECT_EQ(pasted[1]->Kind(), TKind::Conversion1);
    EXPECT_EQ(pasted[0]->Downstream(), QList<TElement *>{pasted[1]});
    EXPECT_EQ(other->ChildCount(), 2) << "the modules, not the month";
}

// A module left open around a second copy of the modules (a damaged or
// forged clipboard text): the copies inside it make nothing, and the links
// of the paste stay among the pasted modules.
TEST_F(ElementTransfer, ModulesInsideAModuleMakeNothing)
{
    TElemMonth *month = Month(20150, 0);
    const TClipboardContent clip = ParseClipboardText(
        QStringLiteral("<?xml version=\"1.0\"?><vykclipboard cliptype=\"modules\" xmlversion=\"4\">"
                       "<FuelChain1 UID=\"1\" linkedto=\"2\"/>"
                       "<Conversion1 UID=\"2\"><FuelChain1 UID=\"1\" linkedto=\"2\"/><Conversion1 UID=\"2\"/>"
                       "</Conversion1></vykclipboard>"));
    // Only the two top-level modules are made; the copies nested in Conversion1 are dropped, and
    // the link to UID 2 joins the two top-level modules.
    const QList<TElement *> pasted = LoadModuleCopies(month, ModulesOfClipboard(clip), clip.Version());
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_EQ(pasted[1]->ChildCount(), 0);
    EXPECT_EQ(pasted[0]->Downstream(), QList<TElement *>{pasted[1]});
    EXPECT_EQ(pasted[1]->Upstream(), QList<TElement *>{pasted[0]});
    EXPECT_EQ(month->ChildCount(), 2);
}

// Abstract kinds (FuelChain, Conversion), a Year, a prop element and an unknown tag make no
// module; of the six elements only the BlendingDepot is loaded.
TEST_F(ElementTransfer, AbstractTypesInADocumentMakeNothing)
{
    TElemMonth *month = Month(20150, 0);
    const TClipboardContent clip = ParseClipboardText(
        QStringLiteral("<?xml version=\"1.0\"?><vykclipboard cliptype=\"modules\" xmlversion=\"4\">"
                       "<FuelChain UID=\"1\"/><Conversion UID=\"2\"/><Year UID=\"3\"/><prop name=\"x\"/>"
                       "<Nothing UID=\"4\"/><BlendingDepot UID=\"5\"/></vykclipboard>"));
    const QList<TElement *> pasted = LoadModuleCopies(month, ModulesOfClipboard(clip), clip.Version());
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0]->Kind(), TKind::BlendingDepot);
    EXPECT_EQ(month->ChildCount(), 1);
}

// The consignment number is left out of a modules clipboard text but kept in a saved month, and
// copying leaves it on the original.
TEST_F(ElementTransfer, ConsignmentNumbersStayOutOfCopiedChainsOnly)
{
    TElemMonth *month = Month(20150, 0);
    auto *chain = Module<TElemFuelChain1>(month, 15, 15);
    chain->AdmConsigmntNo->SetAsText(QStringLiteral("ADM-42"));
    EXPECT_FALSE(ModulesClipboardText({chain}, {}).contains(QStringLiteral("ADM-42")));
    EXPECT_TRUE(month->SaveToXMLText(nullptr, nullptr).contains(QStringLiteral("ADM-42")));
    EXPECT_EQ(chain->AdmConsigmntNo->AsText(), QStringLiteral("ADM-42"));
}

// A fuel type that the 2010 version codes OLDBD is read, once the month is pasted into year 20150,
// with the 2015 version, where the same stored value is coded BD.
TEST_F(ElementTransfer, APastedMonthComputesWithTheVersionOfItsNewDates)
{
    TElemMonth *old = Month(20100, 0);
    ASSERT_EQ(old->DefaultsVersion()->Ident, QStringLiteral("20100415000000"));
    auto *chain = Module<TElemFuelChain1>(old, 15, 15);
    chain->FuelTypeProduced->SetAsText(QStringLiteral("F0000000-0000-0000-0000-000000000000"));
    ASSERT_EQ(chain->FuelTypeProduced->ColumnText(nullptr, QStringLiteral("code")), QStringLiteral("OLDBD"));
    const TClipboardContent clip = ParseClipboardText(old->SaveToXMLText(nullptr, nullptr));

    TElemYear *year = Month(20150, 3)->Year();
    // The number from NextMonthNumber becomes the pasted month's Number, here 0, and the year
    // sorts its months so the copy comes first.
    TElemMonth *pasted = LoadMonthCopy(year, clip.Root()->Child(0), clip.Version(), year->NextMonthNumber());
    EXPECT_EQ(pasted->Number(), 0);
    EXPECT_EQ(pasted->DefaultsVersion()->Ident, QStringLiteral("20150415000000"));
    // The copied chain is the month's first fuel chain and must cast to TElemFuelChain.
    auto *copy = dynamic_cast<TElemFuelChain *>(pasted->FuelChain(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FuelTypeProduced->ColumnText(nullptr, QStringLiteral("code")), QStringLiteral("BD"));
    EXPECT_NE(copy->UID(), chain->UID()) << "a pasted module makes its own UID";
    EXPECT_FALSE(copy->UID().isEmpty());
    EXPECT_EQ(year->ChildElement(0), pasted) << "the months are sorted";
}

TEST_F(ElementTransfer, APastedYearTakesItsCodeAndIsSorted)
{
    Month(20110, 0);
    Month(20100, 0);
    const TClipboardContent clip = ParseClipboardText(project->YearByCode(20100)->SaveToXMLText(nullptr, nullptr));
    ASSERT_EQ(clip.Kind, TClipboardKind::Year);
    // With years 20100 and 20110, the next code is 20115, halfway to the next ten.
    ASSERT_EQ(project->NextYearCode(), 20115);
    TElemYear *year = LoadYearCopy(project.get(), clip.Root()->Child(0), clip.Version(), project->NextYearCode());
    EXPECT_EQ(year->YearCode(), 20115);
    // The caption is the code divided by ten: 20115 shows as "2011.5"; the copied year keeps its
    // one month.
    EXPECT_EQ(year->CaptionProp()->AsText(), QStringLiteral("2011.5"));
    EXPECT_EQ(year->ChildCount(), 1);
    // Years sort by code, 20100, 20110, 20115, so the copy sits at index 2.
    EXPECT_EQ(project->ChildElement(2), year);
}

TEST_F(ElementTransfer, ImportedModulesGoBelowTheLowestModule)
{
    TElemMonth *month = Month(20150, 0);
    Module<TElemFuelChain1>(month, 60, 300);
    auto *a = Module<TElemFuelChain1>(month, 200, 30);
    auto *b = Module<TElemConversion1>(month, 305, 120);
    // The extent counts the new modules too: their lowest is at 120, the
    // month's at 300.
    PlaceBelowTheMonth(month, {a, b}, 100);
    EXPECT_EQ(a->XPosProp()->AsInteger(), 60);
    EXPECT_EQ(a->YPosProp()->AsInteger(), 400);
    EXPECT_EQ(b->XPosProp()->AsInteger(), 165);
    EXPECT_EQ(b->YPosProp()->AsInteger(), 490);

    TElemMonth *empty = Month(20150, 1);
    auto *c = Module<TElemFuelChain1>(empty, 15, 15);
    auto *d = Module<TElemBlendingDepot>(empty, 15, 105);
    // Only the new modules are in this month: their lowest y 105 plus the gap gives a top of 205,
    // and d keeps its 90 below c, at 295.
    PlaceBelowTheMonth(empty, {c, d}, 100);
    EXPECT_EQ(c->YPosProp()->AsInteger(), 205) << "100 below the lowest new module";
    EXPECT_EQ(d->YPosProp()->AsInteger(), 295);
}

// Positions at the edges of an int (a damaged or forged file): a paste or an
// import moves modules up to the edge, never round to the other side.
TEST_F(ElementTransfer, PositionsStopAtTheEdgeOfAnInt)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    TElemMonth *month = Month(20150, 0);
    auto *a = Module<TElemFuelChain1>(month, kMax, kMax - 10);
    auto *b = Module<TElemConversion1>(month, kMin, 15);
    const TClipboardContent clip = ParseClipboardText(ModulesClipboardText({a, b}, {}));
    const QList<TElement *> pasted = LoadModuleCopies(month, ModulesOfClipboard(clip), clip.Version());
    ASSERT_EQ(pasted.size(), 2);
    MoveElements(pasted, PasteOffset(), PasteOffset());
    // kMax + 30 and (kMax − 10) + 30 both pass the int limit and stop at kMax.
    EXPECT_EQ(pasted[0]->XPosProp()->AsInteger(), kMax);
    EXPECT_EQ(pasted[0]->YPosProp()->AsInteger(), kMax);
    // kMin + 30 fits, so b's copy moves normally, and its y goes 15 + 30 = 45.
    EXPECT_EQ(pasted[1]->XPosProp()->AsInteger(), kMin + 30);
    EXPECT_EQ(pasted[1]->YPosProp()->AsInteger(), 45);
    // Moving the original b by −30 from kMin stops at kMin, while its y goes 15 − 30 = −15.
    MoveElements({b}, -30, -30);
    EXPECT_EQ(b->XPosProp()->AsInteger(), kMin);
    EXPECT_EQ(b->YPosProp()->AsInteger(), -15);

    // Imported at the far right of a month whose leftmost module is at the
    // far left, and below its lowest one.
    TElemMonth *wide = Month(20150, 1);
    Module<TElemFuelChain1>(wide, kMin, kMax);
    auto *c = Module<TElemFuelChain1>(wide, kMax, 0);
    // The month's leftmost x is kMin, so c moves from kMax to kMin; its lowest y kMax plus the gap
    // of 100 would pass the limit and stops at kMax.
    PlaceBelowTheMonth(wide, {c}, 100);
    EXPECT_EQ(c->XPosProp()->AsInteger(), kMin);
    EXPECT_EQ(c->YPosProp()->AsInteger(), kMax);
}
