#include "MemTable.h"
#include "MemTableModel.h"
#include "TessalyError.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

namespace {

// Rows carry a running number so a test can see the order the sort left.
void fillPeople(TMemTable &t)
{
    t.addField(QStringLiteral("Id"), TMemFieldType::Integer);
    t.addField(QStringLiteral("Name"), TMemFieldType::String, 20);
    t.addField(QStringLiteral("Code"), TMemFieldType::String, 10);
    t.addField(QStringLiteral("Amount"), TMemFieldType::Float);
    const QList<QVariantList> rows = {
        {1, "beta", "10", 2.5}, {2, "Alpha", "2", 10.0},       {3, "alpha", "10", -1.0},
        {4, "Beta", "2", 2.5},  {5, "alpha", "1", QVariant()}, {6, "Gamma", "2", 100.0},
    };
    for (const QVariantList &r : rows)
        t.appendRow(r);
}

QList<int> ids(const TMemTable &t)
{
    QList<int> out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.value(r, QStringLiteral("Id")).toInt();
    return out;
}

struct SortCase
{
    const char *fields;
    QList<int> expected;
};

void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.fields;
}

class MemTableSort : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(MemTableSort, OrdersRowsStably)
{
    TMemTable t;
    fillPeople(t);
    t.sort(QString::fromLatin1(GetParam().fields));
    EXPECT_EQ(ids(t), GetParam().expected) << GetParam().fields;
}

INSTANTIATE_TEST_SUITE_P(Lists, MemTableSort,
                         ::testing::Values(
                             // Case-sensitive text order puts capitals first; ties keep their order.
                             SortCase{"Name", {2, 4, 6, 3, 5, 1}},
                             // Without case, equal names keep the order they had.
                             SortCase{"Name:C", {2, 3, 5, 1, 4, 6}}, SortCase{"name:CD", {6, 1, 4, 2, 3, 5}},
                             SortCase{"Name:DC", {6, 1, 4, 2, 3, 5}},
                             // A text field sorts as text: "10" before "2".
                             SortCase{"Code", {5, 1, 3, 2, 4, 6}},
                             // Numbers sort as numbers; a null sorts first, last when descending.
                             SortCase{"Amount", {5, 3, 1, 4, 2, 6}}, SortCase{"Amount:D", {6, 2, 1, 4, 3, 5}},
                             // Field list with mixed options, names matched without case.
                             SortCase{"code;AMOUNT:D;id:D", {5, 1, 3, 6, 2, 4}},
                             SortCase{" Name:C ; Code ", {5, 3, 2, 1, 4, 6}}, SortCase{"", {1, 2, 3, 4, 5, 6}}));

TEST(MemTable, BadSortListLeavesOrderAlone)
{
    TMemTable t;
    fillPeople(t);
    EXPECT_THROW(t.sort(QStringLiteral("Name;Missing")), ETessaly);
    EXPECT_THROW(t.sort(QStringLiteral("Name:X")), ETessaly);
    EXPECT_EQ(ids(t), (QList<int>{1, 2, 3, 4, 5, 6}));
}

TEST(MemTable, StoresValuesByFieldType)
{
    TMemTable t;
    t.addField(QStringLiteral("Short"), TMemFieldType::String, 4);
    t.addField(QStringLiteral("Memo"), TMemFieldType::Memo);
    t.addField(QStringLiteral("Count"), TMemFieldType::Integer);
    t.addField(QStringLiteral("Value"), TMemFieldType::Float);
    t.addField(QStringLiteral("Flag"), TMemFieldType::Boolean);
    const int r = t.appendRow({QStringLiteral("abcdefgh"), QString(1000, QLatin1Char('m')), QStringLiteral(" 42 "),
                               QStringLiteral("2.5"), QStringLiteral("true")});
    EXPECT_EQ(t.text(r, 0), QStringLiteral("abcd")); // text widths cut longer values
    EXPECT_EQ(t.text(r, 1).size(), 1000);
    EXPECT_EQ(t.value(r, QStringLiteral("count")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(t.value(r, 2).toLongLong(), 42);
    EXPECT_DOUBLE_EQ(t.value(r, 3).toDouble(), 2.5);
    EXPECT_EQ(t.text(r, 4), QStringLiteral("True"));

    // An empty cell stays null and reads as an empty text.
    const int e = t.append();
    EXPECT_TRUE(t.isNull(e, 3));
    EXPECT_EQ(t.text(e, 3), QString());

    // A value the field cannot hold is refused and nothing is appended.
    EXPECT_THROW(t.appendRow({QString(), QString(), QStringLiteral("many")}), EConvertError);
    EXPECT_THROW(t.setValue(e, QStringLiteral("Value"), QStringLiteral("1,5")), EConvertError);
    EXPECT_THROW(t.setValue(e, QStringLiteral("Flag"), QStringLiteral("maybe")), EConvertError);
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_THROW(t.value(5, 0), ETessaly);
    EXPECT_THROW(t.addField(QStringLiteral("memo"), TMemFieldType::Memo), ETessaly);
}

TEST(MemTableModel, ShowsVisibleFieldsAndFollowsTheTable)
{
    TMemTable t;
    fillPeople(t);
    t.setFieldLabel(QStringLiteral("Name"), QStringLiteral("Person"));
    TMemTableModel model(&t);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.rowCount(), 6);

    t.setFieldVisible(QStringLiteral("Id"), false);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Person"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Code"));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("beta"));

    t.sort(QStringLiteral("Name"));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Alpha"));
    model.sort(2, Qt::DescendingOrder); // Amount, through the view
    EXPECT_EQ(ids(t), (QList<int>{6, 2, 4, 1, 3, 5}));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QLocale().toString(100.0, 'g', 15));

    // A refill under disabled controls reaches the view once, at the end.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    t.disableControls();
    t.clear();
    for (int i = 0; i < 3; ++i)
        t.appendRow({i, QStringLiteral("n%1").arg(i)});
    EXPECT_EQ(model.rowCount(), 0);
    t.enableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    t.setValue(2, QStringLiteral("Name"), QStringLiteral("x"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(2, 0));
    t.setValue(2, QStringLiteral("Id"), 9); // hidden field: no cell to update
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
