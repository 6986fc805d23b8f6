// What elements give reports and the clipboard: non-default data, field
// texts, value-list cells, the clipboard document and sorted children.

#include "ElementTestClasses.h"

#include "FakeUserInterface.h"
#include "SimpleXml.h"
#include "udmMarlo.h"

#include <QTemporaryDir>

namespace {

class ElementReport : public ElementDefaultsTest
{
};

TEST_F(ElementReport, NonDefaultDataListsUserValuesAndUserTables)
{
    TestFuelChain *chain = NewChain(0, 0, 0);
    auto *crop = CreateElement<TestCrop>(month.get());
    ASSERT_TRUE(chain->LinkTo(crop));
    month->ApplyDefaults(false);
    crop->CaptionProp()->SetAsText(QStringLiteral("North field"));
    crop->cropYield->SetAsFloat(8.25);
    crop->haulage->SetAsText(Guid("Mode", 1));
    crop->fertilisers->SetIsDefault(false);
    crop->fertilisers->Delete(1);

    TNonDefaultData rows;
    crop->ListNonDefaultData(rows, 20150, QStringLiteral("B7"), 3, 1, 4);
    ASSERT_EQ(rows.size(), 4u) << "two properties, one row of two cells; the caption is not reportable";
    const struct
    {
        const char *table;
        int row;
        const char *field;
        const char *value;
    } expected[] = {
        {"", -1, "Crop yield", "8.25"},
        {"", -1, "Haulage", "Ship"},
        {"Fertilisers", 1, "Fertiliser type", "Ammonium nitrate"},
        {"Fertilisers", 1, "Rate", "120"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].TableName, QLatin1String(expected[i].table)) << i;
        EXPECT_EQ(rows[i].RowNumber, expected[i].row) << i;
        EXPECT_EQ(rows[i].FieldName, QLatin1String(expected[i].field)) << i;
        EXPECT_EQ(rows[i].Value, QLatin1String(expected[i].value)) << i;
        EXPECT_EQ(rows[i].ModuleTitle, QStringLiteral("Crop production"));
        EXPECT_EQ(rows[i].ModuleCaption, QStringLiteral("North field"));
        EXPECT_EQ(rows[i].ModuleOrder, 3);
        EXPECT_EQ(rows[i].Batch, QStringLiteral("B7"));
    }

    // A user table left empty gives one row that says so.
    crop->fertilisers->Clear();
    rows.clear();
    crop->ListNonDefaultData(rows, 20150, QString(), 0, 1, 4);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[2].EmptyTable);
    EXPECT_EQ(rows[2].RowNumber, 0);
    EXPECT_EQ(rows[2].TableName, QStringLiteral("Fertilisers"));
    EXPECT_EQ(rows[2].FieldName, QString());
}

TEST_F(ElementReport, ValueListCellsByItemText)
{
    auto *crop = CreateElement<TestCrop>(month.get());
    EXPECT_EQ(crop->MapCellText(QStringLiteral("country"), QStringLiteral("France"), QStringLiteral("Code")),
              QStringLiteral("FR"));
    EXPECT_EQ(crop->MapCellText(QStringLiteral("Country"), QStringLiteral("Spain"), QStringLiteral("Code")), QString());
    EXPECT_EQ(crop->MapCellText(QStringLiteral("NoList"), QStringLiteral("France"), QStringLiteral("Code")), QString());
    month->version = nullptr;
    EXPECT_EQ(crop->MapCellText(QStringLiteral("Country"), QStringLiteral("France"), QStringLiteral("Code")),
              QString());
}

TEST_F(ElementReport, ElectricityFactorCheck)
{
    auto *crop = CreateElement<TestCrop>(month.get());
    QString message;
    EXPECT_TRUE(crop->CheckElectricityFactor(crop->cropYield, message)) << "0 and no default found";
    EXPECT_EQ(message, QStringLiteral("Please include the electricity emissions factor"));
    crop->cropYield->SetAsFloat(0.4);
    EXPECT_FALSE(crop->CheckElectricityFactor(crop->cropYield, message));
    EXPECT_EQ(message, QString());
    EXPECT_FALSE(crop->CheckElectricityFactor(nullptr, message));
}

// Months sorted by their captions as numbers.
class NumberedMonth : public TestMonth
{
public:
    int CompareChildren(int i, int j) const override
    {
        return ChildElement(i)->CaptionText().toInt() - ChildElement(j)->CaptionText().toInt();
    }
};

TEST_F(ElementReport, SortChildrenByTheOwnersComparison)
{
    std::unique_ptr<NumberedMonth> year(CreateElement<NumberedMonth>(nullptr));
    QList<TElement *> made;
    for (const char *caption : {"10", "2", "7", "2"}) {
        TElement *e = CreateElement<TestGeneric>(year.get());
        e->CaptionProp()->SetAsText(QLatin1String(caption));
        made << e;
    }
    year->SortChildren();
    QStringList captions;
    for (int i = 0; i < year->ChildCount(); ++i)
        captions << year->ChildElement(i)->CaptionText();
    EXPECT_EQ(captions, QStringList({"2", "2", "7", "10"}));
    EXPECT_EQ(year->ChildElement(3), made[0]) << "the same elements, moved";
}

TEST_F(ElementReport, ClipboardDocumentHoldsTheElement)
{
    QTemporaryDir dir;
    FakeUserInterface ui;
    TdmMarlo::TLocations locations;
    locations.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
    locations.ShippedDefaultsFolders = {dir.path()};
    locations.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
    TdmMarlo dm(&ui, locations);
    ASSERT_EQ(dmMarlo(), &dm);

    auto *crop = CreateElement<TestCrop>(month.get());
    crop->notes->SetAsText(QStringLiteral("to copy"));
    EXPECT_EQ(crop->FieldText(QStringLiteral("CompanyType"), false), QStringLiteral("0")) << "no project open";

    const QString text = crop->SaveToXMLText(nullptr, nullptr);
    TSimpleXml doc;
    doc.LoadFromString(text);
    EXPECT_EQ(doc.Root()->Name(), QStringLiteral("vykclipboard"));
    EXPECT_EQ(doc.Root()->Attribute(QStringLiteral("cliptype")), QStringLiteral("CropProduction1"));
    ASSERT_EQ(doc.Root()->ChildCount(), 1);
    EXPECT_EQ(doc.Root()->Child(0)->Attribute(QStringLiteral("Notes")), QStringLiteral("to copy"));

    // With a parent the element goes there and no text is made.
    TSimpleXml target;
    EXPECT_EQ(crop->SaveToXMLText(target.Root(), nullptr), QString());
    EXPECT_EQ(target.Root()->ChildCount(), 1);
}

} // namespace
