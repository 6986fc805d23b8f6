// Elements written to XML and read back: properties in each state, tables,
// identities, links, and pasting with a map of identities.

#include "ElementTestClasses.h"

#include "SimpleXml.h"

namespace {

class ElementXml : public ElementDefaultsTest
{
protected:
    // Writes the month into a fresh document and answers its text.
    static QString SaveText(TElement *element, const QStringList *pairs = nullptr)
    {
        // The root is named "vyk", as in Wrap, so LoadMonth can read this text back by finding the
        // "Month" child under the root. A null pairs list saves each link as it stands; a pair
        // list limits the saved links to the copied ones, as the pasting test shows.
        TSimpleXml doc;
        doc.Root()->SetName(QStringLiteral("vyk"));
        element->SaveToXML(doc.Root(), pairs);
        return doc.SaveToString();
    }

    // Reads a month from document text the way a project file is read.
    std::unique_ptr<TestMonth> LoadMonth(const QString &text)
    {
        // Reading runs in four steps, in this order. LoadFromXML reads properties with a null map.
        // CollectUids fills the map with every loaded UID. ResolveLinks turns linkedto text into
        // elements. AfterLoad comes last.
        TSimpleXml doc;
        doc.LoadFromString(text);
        // The month is made with no parent, so the unique_ptr owns it and frees the whole loaded
        // tree.
        auto loaded = std::unique_ptr<TestMonth>(CreateElement<TestMonth>(nullptr));
        // The version is set before LoadFromXML, as the copy test also does before CopyFrom.
        loaded->version = current;
        // EXPECT rather than ASSERT, so the helper still returns a month when the read fails and
        // the test's own checks report what went wrong.
        EXPECT_TRUE(loaded->LoadFromXML(doc.Root()->FindChild(QStringLiteral("Month")), 4, nullptr));
        TUidMap map;
        // Links are resolved only after all UIDs are collected, because a linkedto list can name
        // siblings that come later in the file (U1 and U2 follow the chain in the link-order
        // test).
        loaded->CollectUids(map);
        loaded->ResolveLinks(&map);
        loaded->AfterLoad(&map);
        return loaded;
    }

    // Lets a test write the month's children by hand, inside a month with UID 'M' under a "vyk"
    // root, which is the shape SaveText produces.
    static QString Wrap(const QString &monthContent)
    {
        return QStringLiteral("<vyk><Month UID='M'>") + monthContent + QStringLiteral("</Month></vyk>");
    }
};

TEST_F(ElementXml, SaveLoadSaveGivesTheSameDocument)
{
    // chain (key values) -> crop (user, accepted and long values, user table)
    // -> transport (defaults only), and chain -> conversion.
    TestFuelChain *chain = NewChain(1, 0, 0);
    auto *crop = CreateElement<TestCrop>(month.get());
    auto *transport = CreateElement<TestTransport>(month.get());
    auto *conversion = CreateElement<TestConversion>(month.get());
    ASSERT_TRUE(chain->LinkTo(crop));
    ASSERT_TRUE(crop->LinkTo(transport));
    ASSERT_TRUE(chain->LinkTo(conversion));
    month->ApplyDefaults(false);
    // Each element gets a stored position (x 100, 200, 300, 400; y 40). Loading places elements
    // that have none, which would change the second save's text.
    int x = 0;
    for (TElement *e : std::initializer_list<TElement *>{chain, crop, transport, conversion}) {
        e->XPosProp()->SetAsInteger(x += 100);
        e->YPosProp()->SetAsInteger(40);
    }

    // Accepting the default keeps its value but marks it as the user's. After loading, it reads
    // back as accepted, not default, with value 7.5.
    crop->cropYield->AcceptDefault();
    // 51 characters is one more than fits in an attribute, so Notes goes into the "prop" child.
    // The 50-character description below stays an attribute.
    crop->notes->SetAsText(QString(51, QLatin1Char('n')));
    // Quotes, comma and semicolon must survive escaping in the attribute and come back unchanged.
    crop->CaptionProp()->SetAsText(QStringLiteral("Field \"A\", north; east"));
    // The table is cleared, given one row and marked not default. A default table is not written,
    // so this row would otherwise be lost.
    crop->fertilisers->Clear();
    TArrayElement *row = crop->fertilisers->AddRow();
    crop->fertilisers->SetIsDefault(false);
    static_cast<TestFertiliser *>(row)->rate->SetAsFloat(55.5);
    transport->DescriptionProp()->SetAsText(QString(50, QLatin1Char('d')));

    const QString first = SaveText(month.get());
    std::unique_ptr<TestMonth> loaded = LoadMonth(first);
    const QString second = SaveText(loaded.get());
    // Both texts are compared as std::string, so a failure prints the two documents.
    EXPECT_EQ(first.toStdString(), second.toStdString());

    // What the loaded tree holds.
    ASSERT_EQ(loaded->ChildCount(), 4);
    auto *crop2 = dynamic_cast<TestCrop *>(loaded->ChildElement(1));
    ASSERT_NE(crop2, nullptr);
    EXPECT_EQ(crop2->UID(), crop->UID());
    EXPECT_TRUE(crop2->cropYield->DefaultAccepted());
    EXPECT_FALSE(crop2->cropYield->IsDefault());
    EXPECT_EQ(crop2->cropYield->AsFloat(), 7.5);
    EXPECT_EQ(crop2->notes->AsText(), QString(51, QLatin1Char('n')));
    EXPECT_EQ(crop2->CaptionProp()->AsText(), QStringLiteral("Field \"A\", north; east"));
    ASSERT_EQ(crop2->fertilisers->Count(), 1);
    EXPECT_FALSE(crop2->fertilisers->IsDefault());
    EXPECT_EQ(crop2->fertilisers->Row(0)->FieldText(QStringLiteral("FertRate"), false), QStringLiteral("55.5"));
    // The chain's links come back in the order they were made: crop first, then conversion.
    EXPECT_EQ(loaded->ChildElement(0)->Downstream(), QList<TElement *>({crop2, loaded->ChildElement(3)}));
    EXPECT_EQ(crop2->Downstream(), QList<TElement *>({loaded->ChildElement(2)}));
    // Transport only had defaults, and defaults are not written, so its Distance is still default
    // after the round trip.
    EXPECT_TRUE(loaded->ChildElement(2)->FindProperty(QStringLiteral("Distance"))->IsDefault());
}

TEST_F(ElementXml, AttributeOrderLongValuesAndTables)
{
    TestFuelChain *chain = NewChain(0, 0, 0);
    auto *crop = CreateElement<TestCrop>(month.get());
    auto *crop2 = CreateElement<TestCrop>(month.get());
    auto *transport = CreateElement<TestTransport>(month.get());
    ASSERT_TRUE(chain->LinkTo(crop));
    ASSERT_TRUE(chain->LinkTo(crop2));
    // 50 and 51 characters sit on either side of the attribute limit: the first is an attribute,
    // the second moves into "prop".
    crop->notes->SetAsText(QString(50, QLatin1Char('x')));
    crop2->notes->SetAsText(QString(51, QLatin1Char('y')));
    // Only crop2's table is the user's, so only crop2 gets a "prop" table. Crop's default table is
    // not written.
    crop2->fertilisers->SetIsDefault(false);
    crop2->fertilisers->AddRow();

    TSimpleXml doc;
    month->SaveToXML(doc.Root(), nullptr);
    // Child 0 of the root is the month. Its four children are chain, crop, crop2 and transport.
    TSimpleXmlElem *monthElem = doc.Root()->Child(0);
    ASSERT_EQ(monthElem->ChildCount(), 4);

    TSimpleXmlElem *cropElem = monthElem->Child(1);
    EXPECT_EQ(cropElem->Name(), QStringLiteral("CropProduction1"));
    EXPECT_EQ(cropElem->AttributeName(0), QStringLiteral("UID"));
    EXPECT_EQ(cropElem->AttributeValue(0), crop->UID());
    // UID is always written first and defaultversion last, whatever lies between.
    EXPECT_EQ(cropElem->AttributeName(cropElem->AttributeCount() - 1), QStringLiteral("defaultversion"));
    EXPECT_EQ(cropElem->Attribute(QStringLiteral("defaultversion")), QStringLiteral("20130415000000"));
    EXPECT_EQ(cropElem->Attribute(QStringLiteral("Notes")), QString(50, QLatin1Char('x')));
    EXPECT_TRUE(cropElem->HasAttribute(QStringLiteral("linkedto"))) << "written even when empty";
    EXPECT_FALSE(cropElem->HasAttribute(QStringLiteral("CropYield"))) << "a default is not written";
    EXPECT_EQ(cropElem->FindChild(QStringLiteral("prop")), nullptr) << "a default table is not written";

    TSimpleXmlElem *crop2Elem = monthElem->Child(2);
    EXPECT_FALSE(crop2Elem->HasAttribute(QStringLiteral("Notes")));
    TSimpleXmlElem *prop = crop2Elem->FindChild(QStringLiteral("prop"));
    ASSERT_NE(prop, nullptr);
    ASSERT_EQ(prop->ChildCount(), 2) << "one prop child holds long values and tables";
    EXPECT_EQ(prop->Child(0)->Name(), QStringLiteral("Notes"));
    EXPECT_EQ(prop->Child(0)->Text(), QString(51, QLatin1Char('y')));
    EXPECT_EQ(prop->Child(1)->Name(), QStringLiteral("Fertilisers"));
    EXPECT_EQ(prop->Child(1)->Attribute(QStringLiteral("isCalcDefault")), QStringLiteral("0"));
    ASSERT_EQ(prop->Child(1)->ChildCount(), 1);
    EXPECT_EQ(prop->Child(1)->Child(0)->Name(), QStringLiteral("Fertiliser"));

    // Two links make 73 characters: the list goes into "prop" too.
    TSimpleXmlElem *chainProp = monthElem->Child(0)->FindChild(QStringLiteral("prop"));
    ASSERT_NE(chainProp, nullptr);
    EXPECT_EQ(chainProp->FindChild(QStringLiteral("linkedto"))->Text(), crop->UID() + "," + crop2->UID());
    // The unlinked transport is still saved, as the last child, with its own UID.
    EXPECT_EQ(monthElem->Child(3)->Attribute(QStringLiteral("UID")), transport->UID());
}

TEST_F(ElementXml, LinksAreRebuiltInTheirStoredOrder)
{
    // Stored order decides which branch the arithmetic follows; it must
    // survive any number of save and load cycles.
    const QString text = Wrap(QStringLiteral("<FuelChain1 UID='C' linkedto='U1,U2' xPos='10' yPos='20'/>"
                                             "<Generic UID='U2' xPos='5' yPos='6'/>"
                                             "<Generic UID='U1'/>"));
    std::unique_ptr<TestMonth> m = LoadMonth(text);
    TElement *chain = m->ChildElement(0);
    TElement *u2 = m->ChildElement(1);
    TElement *u1 = m->ChildElement(2);
    // Downstream follows the linkedto text (U1, U2), not the file order (U2 before U1).
    EXPECT_EQ(chain->Downstream(), QList<TElement *>({u1, u2}));
    EXPECT_EQ(chain->LinkedToProp()->AsText(), QStringLiteral("U1,U2"));

    // After another save and load, U1 (child 2) still comes before U2 (child 1).
    std::unique_ptr<TestMonth> again = LoadMonth(SaveText(m.get()));
    EXPECT_EQ(again->ChildElement(0)->Downstream(),
              QList<TElement *>({again->ChildElement(2), again->ChildElement(1)}));

    // Elements without a position are placed right of the element linking to them.
    EXPECT_EQ(u1->XPosProp()->AsInteger(), 115) << "10 + 30 + 75";
    EXPECT_EQ(u1->YPosProp()->AsInteger(), 20);
    EXPECT_EQ(u2->XPosProp()->AsInteger(), 5) << "a placed element keeps its place";
}

TEST_F(ElementXml, ReadingSkipsWhatDoesNotBelong)
{
    // The chain has no UID and links to S, X, an unknown UID and E. S links to X. The file also
    // holds an unknown element tag, an unknown attribute, rows of the wrong class and an unknown
    // table.
    const QString text =
        Wrap(QStringLiteral("<FuelChain1 linkedto='S,X,nobody,E'/>"
                            "<FillingStation UID='S' linkedto='X'/>"
                            "<Generic UID='X'/>"
                            "<NoSuchModule UID='N'/>"
                            "<CropProduction1 UID='P' unknownAttr='1'><prop>"
                            "<Fertilisers isCalcDefault='1'><Fertiliser FertRate='1'/><Residue Amount='2'/>"
                            "<Fertiliser FertRate='3'/><Unknown/></Fertilisers>"
                            "<NoSuchTable/></prop></CropProduction1>"
                            "<CropProduction1 UID='E'><prop><Fertilisers/></prop></CropProduction1>"));
    std::unique_ptr<TestMonth> m = LoadMonth(text);
    // The five are chain, S, X, P and E; NoSuchModule is dropped.
    ASSERT_EQ(m->ChildCount(), 5) << "unknown element tags are skipped";
    TElement *chain = m->ChildElement(0);
    EXPECT_EQ(chain->UID(), QString()) << "no UID attribute in a project file";
    EXPECT_EQ(m->ChildElement(1)->UID(), QStringLiteral("S")) << "the file's UID";
    EXPECT_FALSE(CreateElement<TestGeneric>(m.get())->UID().isEmpty()) << "made after a read: a UID of its own";
    // S, X and E remain; "nobody" has no element in the map.
    EXPECT_EQ(chain->Downstream().size(), 3) << "unknown UIDs are skipped";
    EXPECT_TRUE(m->ChildElement(1)->Downstream().isEmpty()) << "a refused link is dropped";
    EXPECT_EQ(m->ChildElement(1)->LinkedToProp()->AsText(), QString());

    // Only rows of the table's own class are taken from a file.
    auto *crop = static_cast<TestCrop *>(m->ChildElement(3));
    // The Residue and Unknown rows are skipped, leaving the rows with FertRate 1 and 3 in file
    // order.
    ASSERT_EQ(crop->fertilisers->Count(), 2);
    EXPECT_EQ(crop->fertilisers->Row(1)->FieldText(QStringLiteral("FertRate"), false), QStringLiteral("3"));
    // isCalcDefault='1' is kept as its own flag. A table read from a file is still the user's, not
    // default.
    EXPECT_TRUE(crop->fertilisers->IsCalcDefault());
    EXPECT_FALSE(crop->fertilisers->IsDefault());

    // An empty table from a file stays empty: it is the user's table.
    auto *empty = static_cast<TestCrop *>(m->ChildElement(4));
    EXPECT_FALSE(empty->fertilisers->IsDefault());
    // ApplyDefaults leaves E's table empty because it is marked as not default.
    m->ApplyDefaults(false);
    EXPECT_EQ(empty->fertilisers->Count(), 0);

    // The calc-default flag is written back as read.
    TSimpleXml doc;
    // Saved alone into a fresh root, the crop is the root's child 0.
    crop->SaveToXML(doc.Root(), nullptr);
    TSimpleXmlElem *table = doc.Root()->Child(0)->FindChild("prop")->FindChild("Fertilisers");
    EXPECT_EQ(table->Attribute(QStringLiteral("isCalcDefault")), QStringLiteral("1"));
}

TEST_F(ElementXml, PastingGivesNewIdentitiesAndKeepsOnlyCopiedLinks)
{
    auto *a = CreateElement<TestGeneric>(month.get());
    auto *b = CreateElement<TestGeneric>(month.get());
    auto *c = CreateElement<TestGeneric>(month.get());
    ASSERT_TRUE(a->LinkTo(b));
    ASSERT_TRUE(a->LinkTo(c));

    // Copy a and b only: the pair list keeps the link a -> b.
    const QStringList pairs{a->UID() + "=" + b->UID()};
    TSimpleXml clip;
    a->SaveToXML(clip.Root(), &pairs);
    b->SaveToXML(clip.Root(), &pairs);
    EXPECT_EQ(a->LinkedToProp()->AsText(), b->UID() + "," + c->UID()) << "the element keeps its own links";
    EXPECT_EQ(clip.Root()->Child(0)->Attribute(QStringLiteral("linkedto")), b->UID());

    auto target = std::unique_ptr<TestMonth>(CreateElement<TestMonth>(nullptr));
    TUidMap map;
    // Each clip element makes a new element in target. Loading with the map records old UID to new
    // element and gives the pasted element a new UID.
    for (int i = 0; i < clip.Root()->ChildCount(); ++i) {
        TElement *pasted = CreateElement<TestGeneric>(target.get());
        pasted->LoadFromXML(clip.Root()->Child(i), 4, &map);
    }
    // Links are resolved only after every element is pasted, so b2 is already in the map when a2
    // resolves b's old UID.
    for (int i = 0; i < target->ChildCount(); ++i)
        target->ChildElement(i)->ResolveLinks(&map);

    TElement *a2 = target->ChildElement(0);
    TElement *b2 = target->ChildElement(1);
    EXPECT_NE(a2->UID(), a->UID());
    EXPECT_EQ(map.Find(a->UID()), a2);
    EXPECT_EQ(map.Find(b->UID()), b2);
    EXPECT_EQ(a2->Downstream(), QList<TElement *>({b2}));
    EXPECT_EQ(a2->LinkedToProp()->AsText(), b2->UID());
    EXPECT_EQ(clip.Root()->Child(0)->Data(), a2) << "the XML element remembers what it made";
}

TEST_F(ElementXml, CopyKeepsTablesAndChildren)
{
    TestFuelChain *chain = NewChain(0, 0, 0);
    auto *crop = CreateElement<TestCrop>(month.get());
    ASSERT_TRUE(chain->LinkTo(crop));
    // ApplyDefaults fills the table. After one row is deleted, a single row remains, and its rate
    // is set to 11.
    month->ApplyDefaults(false);
    crop->cropYield->SetAsFloat(9);
    crop->fertilisers->SetIsDefault(false);
    crop->fertilisers->Delete(0);
    ASSERT_EQ(crop->fertilisers->Count(), 1);
    static_cast<TestFertiliser *>(crop->fertilisers->Row(0))->rate->SetAsFloat(11);

    // A copy made into another chain position keeps the user's table even
    // though the defaults are applied right after.
    auto *copy = CreateElement<TestCrop>(month.get());
    // The copy is linked into the chain before CopyFrom. The ApplyDefaults that follows then runs
    // for that chain position but keeps the copied yield and the user's table.
    ASSERT_TRUE(chain->LinkTo(copy));
    copy->CopyFrom(*crop);
    copy->ApplyDefaults(false);
    EXPECT_EQ(copy->cropYield->AsFloat(), 9.0);
    ASSERT_EQ(copy->fertilisers->Count(), 1);
    EXPECT_FALSE(copy->fertilisers->IsDefault());
    EXPECT_EQ(copy->fertilisers->Row(0)->FieldText(QStringLiteral("FertRate"), false), QStringLiteral("11"));
    // CopyFrom marks the copy as modified.
    EXPECT_TRUE(copy->IsModified());

    // A month copied into a month brings copies of its children.
    auto other = std::unique_ptr<TestMonth>(CreateElement<TestMonth>(nullptr));
    // As in LoadMonth, the version is set before content arrives.
    other->version = current;
    other->CopyFrom(*month);
    ASSERT_EQ(other->ChildCount(), month->ChildCount());
    EXPECT_EQ(other->ChildElement(1)->ElementType(), QStringLiteral("CropProduction1"));
    // Children copied with a month get UIDs of their own.
    EXPECT_NE(other->ChildElement(1)->UID(), crop->UID());
    EXPECT_EQ(static_cast<TestCrop *>(other->ChildElement(1))->cropYield->AsFloat(), 9.0);
}

} // namespace
