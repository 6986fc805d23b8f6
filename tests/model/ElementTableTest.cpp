// Tables of module rows: default tables, new defaults over user rows,
// dependents and the "related items" rule.

#include "ElementTestClasses.h"

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Fertiliser type index 0 at 120 and index 1 at 80, the third row without a rate.
const QString kValues = QStringLiteral("FertType,FertRate|0,120;1,80;1");
const QString kMagnitudes = QStringLiteral("T,C;T;");
const QString kDetails = QStringLiteral("a\u00A6b|c");
const QString kReferences = QStringLiteral("0,1;x,1");

class ElementTable : public ElementDefaultsTest
{
protected:
    void SetUp() override
    {
        ElementDefaultsTest::SetUp();
        crop = CreateElement<TestCrop>(month.get());
        table = crop->fertilisers;
    }

    TestFertiliser *Row(int i) { return static_cast<TestFertiliser *>(table->Row(i)); }

    TestCrop *crop = nullptr;
    TVYKArray *table = nullptr;
};

TEST_F(ElementTable, ResetBuildsTheDefaultRowsWithTheirProvenance)
{
    EXPECT_FALSE(table->SetDefaults(kValues, true, kMagnitudes, kDetails, kReferences));
    ASSERT_EQ(table->Count(), 3);
    EXPECT_TRUE(table->IsDefault());

    const struct
    {
        int row;
        double rate;
        const char *magnitude;
        const char *detail;
        int reference;
    } cases[] = {
        {0, 120, "C", "b", 1},
        {1, 80, "", "", 1},
        {2, 0, "", "", -1},
    };
    for (const auto &c : cases) {
        TVYKfloat *rate = Row(c.row)->rate;
        EXPECT_EQ(rate->AsFloat(), c.rate) << c.row;
        EXPECT_TRUE(rate->IsDefault()) << c.row;
        EXPECT_EQ(rate->Magnitude(), QLatin1String(c.magnitude)) << c.row;
        EXPECT_EQ(rate->DefaultDetail(), QLatin1String(c.detail)) << c.row;
        EXPECT_EQ(rate->ReferenceIndex(), c.reference) << c.row;
    }
    EXPECT_EQ(Row(1)->type->ReferenceIndex(), -1) << "\"x\" is no reference number";

    // The user changes the table; a reset brings the default rows back.
    Row(0)->rate->SetAsFloat(5);
    table->Delete(2);
    table->SetIsDefault(false);
    month->ClearModified();
    EXPECT_TRUE(table->ResetToDefaults());
    EXPECT_TRUE(crop->IsModified());
    ASSERT_EQ(table->Count(), 3);
    EXPECT_EQ(Row(0)->rate->AsFloat(), 120.0);
    EXPECT_TRUE(Row(0)->rate->IsDefault());

    month->ClearModified();
    EXPECT_FALSE(table->ResetToDefaults()) << "it was default already";
    EXPECT_FALSE(crop->IsModified());
}

TEST_F(ElementTable, EachNewDefaultTableIsReadFromTheTextsAsTheyAreNow)
{
    // Texts that differ from the last ones in one part only, each a text of
    // its own, and a text read from a buffer that is changed in place
    // between two tables.
    const auto own = [](const QString &text) { return QString(text.constData(), text.size()); };
    QChar buffer[22];
    const auto fill = [&buffer](const char *text) {
        for (int i = 0; i < 22; ++i)
            buffer[i] = QLatin1Char(text[i]);
        return QString::fromRawData(buffer, 22);
    };
    const struct
    {
        const char *label;
        std::function<QString()> values;
        QString magnitudes, details, references;
        int rows;
        double rate;
        const char *magnitude;
        const char *detail;
        int reference;
    } cases[] = {
        {"all four", [&] { return own(kValues); }, own(kMagnitudes), own(kDetails), own(kReferences), 3, 120, "C", "b",
         1},
        {"other magnitudes", [&] { return own(kValues); }, own(QStringLiteral("T,T;T;")), own(kDetails),
         own(kReferences), 3, 120, "T", "b", 1},
        {"other details", [&] { return own(kValues); }, own(kMagnitudes), own(QStringLiteral("a\u00A6z|c")),
         own(kReferences), 3, 120, "C", "z", 1},
        {"other references", [&] { return own(kValues); }, own(kMagnitudes), own(kDetails),
         own(QStringLiteral("0,0;x,1")), 3, 120, "C", "b", 0},
        {"values in a buffer", [&] { return fill("FertType,FertRate|0,60"); }, {}, {}, {}, 1, 60, "", "", -1},
        {"the buffer changed", [&] { return fill("FertType,FertRate|0,70"); }, {}, {}, {}, 1, 70, "", "", -1},
        {"all four again", [&] { return own(kValues); }, own(kMagnitudes), own(kDetails), own(kReferences), 3, 120, "C",
         "b", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        table->SetDefaults(c.values(), true, c.magnitudes, c.details, c.references);
        ASSERT_EQ(table->Count(), c.rows);
        TVYKfloat *rate = Row(0)->rate;
        EXPECT_EQ(rate->AsFloat(), c.rate);
        EXPECT_EQ(rate->Magnitude(), QLatin1String(c.magnitude));
        EXPECT_EQ(rate->DefaultDetail(), QLatin1String(c.detail));
        EXPECT_EQ(rate->ReferenceIndex(), c.reference);
    }
}

TEST_F(ElementTable, NewDefaultsKeepTheUsersRows)
{
    table->SetDefaults(kValues, true, QString(), QString(), QString());
    table->Delete(2);
    table->Delete(1);
    table->SetIsDefault(false);
    Row(0)->type->SetAsText(Row(0)->type->ItemGuidOfIndex(1, current));

    // Three default rows over a user table of one row: that row's defaults
    // follow, its user value stays, no row is added.
    EXPECT_TRUE(
        table->SetDefaults(QStringLiteral("FertType,FertRate|0,60;0,1;0,2"), false, QString(), QString(), QString()));
    ASSERT_EQ(table->Count(), 1);
    EXPECT_EQ(Row(0)->rate->AsFloat(), 60.0);
    EXPECT_FALSE(Row(0)->type->IsDefault());
    EXPECT_EQ(Row(0)->type->ItemIndex(), 1);
    EXPECT_FALSE(table->IsDefault());

    // Forced, the table becomes the default table again.
    EXPECT_TRUE(
        table->SetDefaults(QStringLiteral("FertType,FertRate|0,60;0,1;0,2"), true, QString(), QString(), QString()));
    EXPECT_EQ(table->Count(), 3);
    EXPECT_TRUE(table->IsDefault());
    EXPECT_TRUE(Row(0)->type->IsDefault());
}

// Rows keep their order and their identity while the table makes room for
// more, loses rows at any place and is emptied and filled again; a row that
// goes is out of its table by then.
TEST_F(ElementTable, RowsKeepTheirOrderThroughGrowthDeletesAndClears)
{
    struct Seen
    {
        int count;
        int index;
    };
    static std::vector<Seen> *seen = nullptr;
    class NotingRow : public TArrayElement
    {
    public:
        ~NotingRow() override
        {
            if (seen && table)
                seen->push_back({table->Count(), table->IndexOf(this)});
        }
        QString ElementType() const override { return QStringLiteral("Noting"); }
        TVYKArray *table = nullptr;
    };
    class Holder : public TElement
    {
    public:
        void CreateProperties() override { rows = AddArray(QStringLiteral("Rows"), QString(), &RowFactory<NotingRow>); }
        TVYKArray *rows = nullptr;
    };
    std::unique_ptr<Holder> holder(CreateElement<Holder>(nullptr));
    TVYKArray *rows = holder->rows;
    std::vector<Seen> noted;
    seen = &noted;
    std::vector<TArrayElement *> expected;
    const auto add = [&](int n) {
        for (int i = 0; i < n; ++i) {
            auto *row = rows->AddRow<NotingRow>();
            row->table = rows;
            expected.push_back(row);
        }
    };
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(rows->Count(), int(expected.size()));
        std::vector<TArrayElement *> walked;
        for (TArrayElement *row : rows->Rows<NotingRow>())
            walked.push_back(row);
        EXPECT_EQ(walked, expected);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(rows->Row(int(i)), expected[i]) << i;
            EXPECT_EQ(rows->IndexOf(expected[i]), int(i)) << i;
        }
        EXPECT_EQ(rows->Row(int(expected.size())), nullptr);
        EXPECT_EQ(rows->Row(-1), nullptr);
    };

    check("none yet");
    add(9);
    check("room made four times over");
    const struct
    {
        int at;
        Seen goes;
    } deletes[] = {{0, {8, -1}}, {3, {7, -1}}, {6, {6, -1}}};
    for (const auto &d : deletes) {
        noted.clear();
        expected.erase(expected.begin() + d.at);
        EXPECT_TRUE(rows->Delete(d.at));
        ASSERT_EQ(noted.size(), 1u);
        EXPECT_EQ(noted[0].count, d.goes.count) << d.at;
        EXPECT_EQ(noted[0].index, d.goes.index) << d.at;
        check("after a delete");
    }
    noted.clear();
    rows->Clear();
    expected.clear();
    ASSERT_EQ(noted.size(), 6u);
    for (const Seen &s : noted)
        EXPECT_EQ(s.count, 0) << "cleared before any row goes";
    check("cleared");
    add(3);
    check("filled again");
    seen = nullptr;
}

// The parts few tables have (dependents, related items, the default table)
// are made in whichever order they come, and each keeps what the others
// found.
TEST_F(ElementTable, DependentsRelatedItemsAndDefaultsKeptInAnyOrder)
{
    enum TPart { Dependent, Related, Defaults };
    const std::vector<std::vector<TPart>> orders = {
        {Dependent, Related, Defaults}, {Dependent, Defaults, Related}, {Related, Dependent, Defaults},
        {Related, Defaults, Dependent}, {Defaults, Dependent, Related}, {Defaults, Related, Dependent},
    };
    for (const auto &order : orders) {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        std::unique_ptr<TestCrop> fresh(CreateElement<TestCrop>(month.get()));
        TVYKArray *t = fresh->fertilisers;
        for (TPart part : order) {
            if (part == Dependent)
                t->AddDependent(fresh->accuracy);
            else if (part == Related)
                fresh->cropYield->AddRelatedArray(t, QStringLiteral("fertilisers"));
            else
                t->SetDefaults(kValues, true, kMagnitudes, kDetails, kReferences);
        }
        EXPECT_EQ(t->Dependents(), QList<TVYKProperty *>{fresh->accuracy});
        ASSERT_EQ(t->Related().size(), 1);
        EXPECT_EQ(t->Related().first().second, fresh->cropYield);
        EXPECT_EQ(t->DefaultValues(), kValues);
        EXPECT_EQ(t->DefaultMagnitudes(), kMagnitudes);
        EXPECT_EQ(t->DefaultDetails(), kDetails);
        EXPECT_EQ(t->DefaultReferences(), kReferences);
        EXPECT_EQ(t->Count(), 3);
    }
}

// Deleting a row moves the rows below it up; new defaults, which reach rows by
// position, must not turn the row the user kept into the one deleted.
TEST_F(ElementTable, RowsMovedUpByADeleteKeepWhatTheyShow)
{
    table->SetDefaults(kValues, true, QString(), QString(), QString());
    table->Delete(0);
    table->SetIsDefault(false);
    ASSERT_EQ(table->Count(), 2);

    table->SetDefaults(kValues, false, QString(), QString(), QString());
    const struct
    {
        int row;
        int type;
        double rate;
    } kept[] = {{0, 1, 80}, {1, 1, 0}};
    for (const auto &c : kept) {
        EXPECT_EQ(Row(c.row)->type->ItemIndex(), c.type) << c.row;
        EXPECT_EQ(Row(c.row)->rate->AsFloat(), c.rate) << c.row;
        EXPECT_FALSE(Row(c.row)->type->IsDefault()) << c.row;
    }

    // Rows above the deleted one do not move and keep following the defaults.
    table->SetDefaults(kValues, true, QString(), QString(), QString());
    table->Delete(1);
    table->SetIsDefault(false);
    EXPECT_TRUE(Row(0)->rate->IsDefault());
    table->SetDefaults(QStringLiteral("FertType,FertRate|0,60;1,80;1"), false, QString(), QString(), QString());
    EXPECT_EQ(Row(0)->rate->AsFloat(), 60.0);
    EXPECT_EQ(Row(1)->rate->AsFloat(), 0.0) << "the former third row";
    EXPECT_FALSE(table->Delete(2));
}

// A table holds rows of its own class only: asking it for rows of another
// class raises and adds nothing, and copying from an element whose table of
// the same name holds other rows takes none of them.
TEST_F(ElementTable, RowsOfAnotherClassAreRefused)
{
    class CopiedResidue : public TArrayElement
    {
    public:
        QString ElementType() const override { return QStringLiteral("Residue"); }
        TRowFactory CloneClass() const override { return &RowFactory<CopiedResidue>; }
    };
    class ResidueHolder : public TElement
    {
    public:
        void CreateProperties() override
        {
            AddArray(QStringLiteral("Fertilisers"), QString(), &RowFactory<CopiedResidue>)->AddRow();
        }
    };

    EXPECT_NO_THROW(table->Rows<TestResidue>()) << "an empty table holds no row of another class";
    table->AddRow<TestFertiliser>()->rate->SetAsFloat(120);
    table->AddRow<TestFertiliser>()->rate->SetAsFloat(80);
    EXPECT_THROW(table->AddRow<TestResidue>(), ETessaly);
    EXPECT_THROW(table->Rows<TestResidue>(), ETessaly);
    QList<double> rates;
    for (const TestFertiliser *row : table->Rows<TestFertiliser>())
        rates << row->rate->AsFloat();
    EXPECT_EQ(rates, (QList<double>{120, 80}));

    std::unique_ptr<ResidueHolder> holder(CreateElement<ResidueHolder>(nullptr));
    crop->CopyFrom(*holder);
    EXPECT_EQ(table->Count(), 0);
    EXPECT_NO_THROW(table->Rows<TestFertiliser>());
}

// Rows read as a base of their class: each table is checked on its own, so
// a class that passed once never lets rows of another class through.
TEST_F(ElementTable, RowsReadAsTheirBaseClass)
{
    class Base : public TArrayElement
    {
    public:
        QString ElementType() const override { return QStringLiteral("Base"); }
    };
    class First : public Base
    {
    public:
        QString ElementType() const override { return QStringLiteral("First"); }
        TRowFactory CloneClass() const override { return &RowFactory<First>; }
    };
    class Second : public Base
    {
    public:
        QString ElementType() const override { return QStringLiteral("Second"); }
        TRowFactory CloneClass() const override { return &RowFactory<Second>; }
    };
    class Apart : public TArrayElement
    {
    public:
        QString ElementType() const override { return QStringLiteral("Apart"); }
        TRowFactory CloneClass() const override { return &RowFactory<Apart>; }
    };
    class Holder : public TElement
    {
    public:
        void CreateProperties() override
        {
            first = AddArray(QStringLiteral("Firsts"), QString(), &RowFactory<First>);
            second = AddArray(QStringLiteral("Seconds"), QString(), &RowFactory<Second>);
            apart = AddArray(QStringLiteral("Aparts"), QString(), &RowFactory<Apart>);
            for (TVYKArray *table : {first, second, apart}) {
                table->AddRow();
                table->AddRow();
            }
        }
        TVYKArray *first = nullptr;
        TVYKArray *second = nullptr;
        TVYKArray *apart = nullptr;
    };
    std::unique_ptr<Holder> holder(CreateElement<Holder>(nullptr));
    const struct
    {
        const char *name;
        TVYKArray *table;
        bool refused;
    } cases[] = {
        {"rows of a class below", holder->first, false},     {"the same again", holder->first, false},
        {"rows of a sibling class", holder->second, false},  {"rows of an unrelated class", holder->apart, true},
        {"the first class once more", holder->first, false}, {"the unrelated class once more", holder->apart, true},
    };
    for (const auto &c : cases) {
        if (c.refused) {
            EXPECT_THROW(c.table->Rows<Base>(), ETessaly) << c.name;
            continue;
        }
        int count = 0;
        for (const Base *row : c.table->Rows<Base>())
            count += row != nullptr;
        EXPECT_EQ(count, 2) << c.name;
    }
}

TEST_F(ElementTable, CellTextsAndGridDefaults)
{
    table->SetDefaults(kValues, true, QString(), QString(), QString());
    const struct
    {
        int row;
        const char *field;
        const char *expected;
    } cases[] = {{0, "FertRate", "120"},           {1, "fertrate", "80"}, {-1, "FertRate", ""}, {3, "FertRate", ""},
                 {0, "ElementType", "Fertiliser"}, {0, "Nothing", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(table->CellText(c.row, QLatin1String(c.field), false), QLatin1String(c.expected))
            << c.row << " " << c.field;

    EXPECT_EQ(table->RowType(), QStringLiteral("Fertiliser"));
    TGridColumns grid;
    AddGridColumn(grid, QStringLiteral("Rate"), TColumnColour::Window, 60, TColumnAlignment::Right);
    Row(0)->SetupGridColumns(grid);
    EXPECT_TRUE(grid.empty()) << "a row class without columns clears the grid";
    EXPECT_FALSE(Row(0)->ApplyCellEditor(QVariant(3.0), 0));
}

TEST_F(ElementTable, DependentsAndRelatedItems)
{
    // A property whose default is the number of rows follows the table.
    auto *count = crop->AddInteger({.name = QStringLiteral("RowCount"), .caption = QStringLiteral("Rows")});
    count->Handlers().OnGetDefault = [this](TVYKProperty *) { return QVariant(table->Count()); };
    table->AddDependent(count);
    table->AddDependent(count);
    // A property of another owner is ignored.
    std::unique_ptr<TestCrop> stranger(CreateElement<TestCrop>(nullptr));
    table->AddDependent(stranger->notes);
    EXPECT_EQ(table->Dependents().size(), 1);
    table->SetDefaults(kValues, true, QString(), QString(), QString());
    EXPECT_EQ(count->GetStoredDefault().toInt(), 3) << "refreshed by the table";

    // Without related items nothing is incomplete and there is no message.
    EXPECT_FALSE(table->HasActualData());
    EXPECT_FALSE(table->IsIncomplete());
    EXPECT_EQ(table->IncompleteMessage(), QString());

    crop->cropYield->AddRelatedArray(table, QStringLiteral("fertilisers"));
    crop->notes->AddRelatedArray(table, QStringLiteral("fertilisers"));
    EXPECT_EQ(table->IncompleteMessage(), QStringLiteral("please also provide actual data for \"Crop yield, Notes\""));
    EXPECT_FALSE(table->HasActualData()) << "all default";
    crop->notes->SetAsText(QStringLiteral("spread in March"));
    EXPECT_TRUE(table->HasActualData());
    EXPECT_TRUE(table->IsIncomplete());
    table->OnIsIncomplete = [](const TVYKArray *) { return false; };
    EXPECT_FALSE(table->IsIncomplete());
    table->SetIsDefault(false);
    EXPECT_FALSE(table->IsIncomplete()) << "a user table holds actual data itself";
}

// A table asks for actual data while it shows its defaults and a related
// property holds actual data, like the property on the other side does.
TEST_F(ElementTable, RelatedItemsAskForActualDataOnTheSideThatShowsDefaults)
{
    crop->cropYield->AddRelatedArray(table, QStringLiteral("fertilisers"));
    const struct
    {
        bool userTable;
        bool userYield;
        bool tableIncomplete;
        bool yieldIncomplete;
    } cases[] = {
        {false, false, false, false},
        {false, true, true, false},
        {true, false, false, true},
        {true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "user table " << c.userTable << ", user yield " << c.userYield);
        table->SetIsDefault(!c.userTable);
        if (c.userYield)
            crop->cropYield->SetAsFloat(8);
        else
            crop->cropYield->ResetToDefault();
        EXPECT_EQ(table->IsIncomplete(), c.tableIncomplete);
        EXPECT_EQ(crop->cropYield->IsIncomplete(), c.yieldIncomplete);
    }
}

} // namespace

// An element lists its named tables in the order made, whatever it makes
// between them and however many the elements of its class made before;
// a table without name is not listed, and goes with the element as the
// listed ones do.
TEST_F(ElementTable, NamedTablesListedInTheOrderMade)
{
    static int made = 0;
    static int freed = 0;
    class CountedRow : public TArrayElement
    {
    public:
        CountedRow() { ++made; }
        ~CountedRow() override { ++freed; }
        QString ElementType() const override { return QStringLiteral("Counted"); }
    };
    // "" makes a table without name.
    static QStringList names;
    class Holder : public TElement
    {
    public:
        void CreateProperties() override
        {
            for (const QString &name : names) {
                TVYKArray *table = AddArray(name, QString(), &RowFactory<CountedRow>);
                table->AddRow();
                if (!name.isEmpty())
                    tables.push_back(table);
            }
        }
        // The named tables as AddArray answered them.
        std::vector<TVYKArray *> tables;
    };
    const struct
    {
        const char *what;
        QStringList names;
    } cases[] = {
        {"the first of its class", {u"A"_s, u""_s, u"B"_s}},
        {"more than the class made before", {u""_s, u"C"_s, u"D"_s, u""_s, u"E"_s, u"F"_s, u"G"_s}},
        {"fewer", {u"H"_s}},
        {"none", {}},
        {"only unnamed ones", {u""_s, u""_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        names = c.names;
        made = freed = 0;
        std::unique_ptr<Holder> holder(CreateElement<Holder>(nullptr));
        QStringList named = c.names;
        named.removeAll(QString());
        ASSERT_EQ(holder->ArrayCount(), int(named.size()));
        for (int i = 0; i < int(named.size()); ++i) {
            EXPECT_EQ(holder->ArrayName(i), named[i]) << i;
            ASSERT_EQ(holder->Array(i), holder->tables[size_t(i)]) << i << ": the table stays where it was made";
            EXPECT_EQ(holder->Array(i)->Owner(), holder.get()) << i;
            EXPECT_EQ(holder->FindArray(named[i].toLower()), holder->Array(i)) << i;
            EXPECT_EQ(holder->Array(i)->Count(), 1) << i;
        }
        EXPECT_EQ(holder->Array(int(named.size())), nullptr);
        EXPECT_EQ(holder->ArrayName(int(named.size())), QString());
        EXPECT_EQ(holder->FindArray(QString()), nullptr) << "a table without name is not found";
        holder.reset();
        EXPECT_EQ(made, int(c.names.size()));
        EXPECT_EQ(freed, made) << "every table's rows go with the element";
    }
    names.clear();
}

// Tables of one row class under other captions, and of other row classes
// under one caption, each keep their own caption and rows; a table reads
// rows of its own type only, whichever table of its kind met a row first.
TEST_F(ElementTable, EachTableKeepsItsCaptionAndRowClass)
{
    class Left : public TArrayElement
    {
    public:
        QString ElementType() const override { return QStringLiteral("Left"); }
    };
    class Right : public TArrayElement
    {
    public:
        QString ElementType() const override { return QStringLiteral("Right"); }
    };
    class Holder : public TElement
    {
    public:
        void CreateProperties() override
        {
            tables = {AddArray(u"L1"_s, u"Fuels"_s, &RowFactory<Left>),
                      AddArray(u"L2"_s, u"Seeds"_s, &RowFactory<Left>),
                      AddArray(u"R1"_s, u"Fuels"_s, &RowFactory<Right>),
                      AddArray(u"R2"_s, QString(), &RowFactory<Right>), AddArray(u"R3"_s, u""_s, &RowFactory<Right>)};
        }
        QString ElementType() const override { return QStringLiteral("Holder"); }
        std::vector<TVYKArray *> tables;
    };
    const struct
    {
        QString caption;
        QString rowType;
    } expected[] = {
        {u"Fuels"_s, u"Left"_s}, {u"Seeds"_s, u"Left"_s}, {u"Fuels"_s, u"Right"_s},
        {QString(), u"Right"_s}, {u""_s, u"Right"_s},
    };
    // The second holder reads its tables after the first met their rows.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::unique_ptr<Holder> holder(CreateElement<Holder>(nullptr));
        TSimpleXml doc;
        doc.LoadFromString(u"<vyk><Holder><prop>"
                           "<L1 isCalcDefault=\"0\"><Left/><Right/><Left/></L1>"
                           "<L2 isCalcDefault=\"0\"><Right/><Left/></L2>"
                           "<R1 isCalcDefault=\"0\"><Left/><Right/></R1>"
                           "<R2 isCalcDefault=\"0\"><Right/><Right/><Right/></R2>"
                           "<R3 isCalcDefault=\"0\"><Left/></R3>"
                           "</prop></Holder></vyk>"_s);
        ASSERT_TRUE(holder->LoadFromXML(doc.Root()->Child(0), 4, nullptr));
        const int rows[] = {2, 1, 1, 3, 0};
        for (size_t i = 0; i < holder->tables.size(); ++i) {
            const TVYKArray *table = holder->tables[i];
            EXPECT_EQ(table->Caption(), expected[i].caption) << i;
            EXPECT_EQ(table->Caption().isNull(), expected[i].caption.isNull()) << i;
            EXPECT_EQ(table->RowType(), expected[i].rowType) << i;
            EXPECT_EQ(table->Count(), rows[i]) << i;
            for (const TArrayElement *row : table->Rows())
                EXPECT_EQ(row->ElementType(), expected[i].rowType) << i;
        }
    }
}
