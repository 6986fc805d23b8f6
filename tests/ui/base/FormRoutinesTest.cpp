// The small routines of the forms, case by case: radio indices (Qt will not
// uncheck an exclusive radio button by itself), the number behind the
// selected item, drop-down widths and grid columns that keep their widths
// when a field is hidden or shown.

#include "FormRoutines.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QTableView>

namespace {

TEST(FormRoutines, EveryRoutineCaseByCase)
{
    // --- radio buttons: three in one parent, so Qt makes them exclusive ---
    QWidget group;
    const QList<QRadioButton *> radios = {new QRadioButton(&group), new QRadioButton(&group), new QRadioButton(&group)};
    const struct
    {
        int checkedBefore; // -1: none
        int index;
        int previous;
        int checkedAfter;
    } radioCases[] = {
        {-1, 1, -1, 1}, // from none
        {1, 2, 1, 2},   // moves
        {2, 2, 2, 2},   // already checked: nothing changes
        {0, 3, 0, -1},  // out of range only unchecks
        {2, -1, 2, -1}, {-1, -1, -1, -1},
    };
    for (const auto &c : radioCases) {
        CheckRadioIndex(radios, c.checkedBefore);
        ASSERT_EQ(CheckedRadioIndex(radios), c.checkedBefore);
        EXPECT_EQ(CheckRadioIndex(radios, c.index), c.previous) << c.checkedBefore << " -> " << c.index;
        EXPECT_EQ(CheckedRadioIndex(radios), c.checkedAfter) << c.checkedBefore << " -> " << c.index;
        EXPECT_TRUE(radios[0]->autoExclusive());
    }

    // --- combo items: the fillers store the numbers; nothing is selected ---
    QComboBox combo;
    int changes = 0;
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++changes; });
    FillCombo(&combo, TComboItems{{QStringLiteral("2013/14"), 20130}, {QStringLiteral("2014/15"), 20140}});
    EXPECT_EQ(changes, 0);
    const struct
    {
        int selected;
        int object;
    } comboCases[] = {{-1, -1}, {1, 20140}, {0, 20130}};
    for (const auto &c : comboCases) {
        combo.setCurrentIndex(c.selected);
        EXPECT_EQ(SelectedItemObject(&combo), c.object) << c.selected;
    }
    FillCombo(&combo, TPickItems{{QStringLiteral("any"), -1}, {QStringLiteral("Wheat"), 7}});
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(SelectedItemObject(&combo), -1) << "refilled: nothing selected";
    combo.setCurrentIndex(1);
    EXPECT_EQ(SelectedItemObject(&combo), 7);
    QListWidget list;
    EXPECT_EQ(SelectedItemObject(&list), -1);
    auto *item = new QListWidgetItem(QStringLiteral("Maize"), &list);
    item->setData(Qt::UserRole, 12);
    list.setCurrentRow(0);
    EXPECT_EQ(SelectedItemObject(&list), 12);

    // --- drop-down widths: widest text + 30, never narrower than the combo ---
    const QString longText = QStringLiteral("Hydrotreated vegetable oil from used cooking oil");
    const struct
    {
        QStringList texts;
        int comboWidth;
        int expected; // -1: the longest text's width + 30
    } widthCases[] = {
        {{QStringLiteral("UK"), longText}, 80, -1},
        {{QStringLiteral("UK"), QStringLiteral("IE")}, 200, 200},
        {{}, 120, 120},
    };
    for (const auto &c : widthCases) {
        QComboBox box;
        box.addItems(c.texts);
        box.resize(c.comboWidth, 24);
        const int expected = c.expected >= 0 ? c.expected : box.fontMetrics().horizontalAdvance(longText) + 30;
        EXPECT_EQ(SetComboDropDownWidth(&box), expected);
        EXPECT_EQ(box.view()->minimumWidth(), expected);
    }

    // --- grid columns keep their widths, by field, across resets, also
    // when the grid sees the table's model through a proxy ---
    for (const bool throughProxy : {false, true}) {
        SCOPED_TRACE(throughProxy ? "through a proxy" : "on the model");
        TMemTable table;
        for (const char *name : {"Fuel", "Volume", "Share"})
            table.addField(QLatin1String(name), TMemFieldType::String);
        TMemTableModel model(&table);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        QTableView grid;
        grid.setModel(throughProxy ? static_cast<QAbstractItemModel *>(&proxy) : &model);
        SyncGridColumnsVisible(&grid);
        SyncGridColumnsVisible(&grid); // again: still one keeper
        grid.setColumnWidth(0, 150);
        grid.setColumnWidth(1, 61);
        grid.setColumnWidth(2, 43);
        const struct
        {
            const char *field;
            bool visible;
            QList<int> widths; // of the columns shown after the change
        } gridCases[] = {
            {"Volume", false, {150, 43}},
            {"Volume", true, {150, 61, 43}},
            {"Fuel", false, {61, 43}},
            {"Fuel", true, {150, 61, 43}},
        };
        for (const auto &c : gridCases) {
            table.setFieldVisible(QLatin1String(c.field), c.visible);
            QList<int> widths;
            for (int i = 0; i < model.columnCount(); ++i)
                widths << grid.columnWidth(i);
            EXPECT_EQ(widths, c.widths) << c.field << (c.visible ? " shown" : " hidden");
        }
    }
}

} // namespace
