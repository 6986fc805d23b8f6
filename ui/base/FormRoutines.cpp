/*
 * Holds small helpers shared by the forms. Opening a file or address goes through the prompt seam
 * and warns on failure. Combo and radio helpers read and set items by their stored numbers. A grid
 * keeper, parented to its grid, follows the grid's TMemTableModel (directly or behind a proxy) and
 * restores each column's width by field name after every model reset.
 */
#include "FormRoutines.h"

#include "MemTable.h"
#include "MemTableModel.h"
#include "Prompter.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTableView>

namespace {

bool HasScheme(const QString &text)
{
    // The scheme needs at least two characters: a letter, then one or more of [A-Za-z0-9+.-]. So
    // "mailto:a" matches, but "C:/x" does not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // A name that looks like it has a scheme but exists as a local file is treated as a file.
    return text.contains(QStringLiteral("://")) || (scheme.match(text).hasMatch() && !QFileInfo::exists(text));
}

// Remembers the width of each field's column while the model resets.
class TColumnWidthKeeper : public QObject
{
public:
    static constexpr const char *Name = "columnWidthKeeper";

    // Parented to the grid, so the keeper is deleted with it.
    explicit TColumnWidthKeeper(QTableView *grid) : QObject(grid), m_grid(grid)
    {
        setObjectName(QLatin1String(Name));
        Follow();
    }

    void Follow()
    {
        auto *model = qobject_cast<TMemTableModel *>(m_grid->model());
        // The proxy's source is consulted only when the view's own model is not a TMemTableModel.
        if (auto *rows = qobject_cast<QAbstractProxyModel *>(m_grid->model()); rows && !model)
            model = qobject_cast<TMemTableModel *>(rows->sourceModel());
        // When the model is the same, the existing connections are kept, so no duplicate slots are
        // connected.
        if (model == m_model)
            return;
        // m_model is a QPointer, so a deleted model reads as null and there is nothing to
        // disconnect.
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        if (!model)
            return;
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TColumnWidthKeeper::Remember);
        connect(model, &QAbstractItemModel::modelReset, this, &TColumnWidthKeeper::Restore);
    }

private:
    QString FieldName(int column) const
    {
        const int field = m_model->fieldOfColumn(column);
        // Names are lower-cased, so case does not matter. Columns with no field all share the
        // empty key, and so one width.
        return field >= 0 && m_model->table() ? m_model->table()->field(field).name.toLower() : QString();
    }
    void Remember()
    {
        // Hidden columns are skipped, so their earlier widths stay in the map; the map is never
        // cleared, only added to.
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (!m_grid->isColumnHidden(c))
                m_widths.insert(FieldName(c), m_grid->columnWidth(c));
    }
    void Restore()
    {
        // A column whose field was never remembered keeps the width the view gives it.
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (auto w = m_widths.constFind(FieldName(c)); w != m_widths.constEnd())
                m_grid->setColumnWidth(c, *w);
    }

    QTableView *m_grid;
    QPointer<TMemTableModel> m_model;
    QHash<QString, int> m_widths;
};

template <class Items>
void FillComboWith(QComboBox *combo, const Items &items, auto number)
{
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const auto &item : items)
        combo->addItem(item.Text, number(item));
    // Index -1 leaves no current item; the blocker keeps this silent too.
    combo->setCurrentIndex(-1);
}

} // namespace

bool ShellOpen(const QString &fileOrUrl)
{
    const bool isUrl = HasScheme(fileOrUrl);
    const QString shown = isUrl ? fileOrUrl : QDir::toNativeSeparators(fileOrUrl);
    if (!isUrl && !QFileInfo::exists(fileOrUrl)) {
        Prompter().Message(TMsgKind::Warning, QStringLiteral("The file \"%1\" was not found.").arg(shown), mbOK);
        return false;
    }
    // A relative local path is made absolute before it becomes a file URL.
    const QUrl url = isUrl ? QUrl(fileOrUrl) : QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath());
    if (Prompter().OpenExternally(url))
        return true;
    Prompter().Message(TMsgKind::Warning, QStringLiteral("\"%1\" could not be opened.").arg(shown), mbOK);
    return false;
}

int SetComboDropDownWidth(QComboBox *combo)
{
    int widest = 0;
    const QFontMetrics metrics = combo->fontMetrics();
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    // For example, a widest text of 120 on a 100-pixel combo gives 150; a widest text of 40 gives
    // 100.
    const int width = std::max(widest + 30, combo->width());
    combo->view()->setMinimumWidth(width);
    return width;
}

int SelectedItemObject(const QComboBox *combo)
{
    const int i = combo->currentIndex();
    // With no selection the answer is -1. An item whose data is not numeric answers 0.
    return i >= 0 ? combo->itemData(i).toInt() : i;
}

int SelectedItemObject(const QListWidget *list)
{
    const int i = list->currentRow();
    return i >= 0 ? list->item(i)->data(Qt::UserRole).toInt() : i;
}

int CheckedRadioIndex(const QList<QRadioButton *> &buttons)
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

int CheckRadioIndex(const QList<QRadioButton *> &buttons, int index)
{
    const int previous = CheckedRadioIndex(buttons);
    // When the index is already checked, nothing is touched, including when both are -1.
    if (previous == index)
        return previous;
    if (previous >= 0) {
        // Qt keeps the checked button of an exclusive set from being unchecked.
        QRadioButton *checked = buttons[previous];
        const bool exclusive = checked->autoExclusive();
        checked->setAutoExclusive(false);
        checked->setChecked(false);
        // The button's own autoExclusive setting is put back afterwards.
        checked->setAutoExclusive(exclusive);
    }
    if (index >= 0 && index < buttons.size())
        buttons[index]->setChecked(true);
    return previous;
}

void SyncGridColumnsVisible(QTableView *grid)
{
    // Only a direct child with the keeper's name is looked up, so a repeat call re-follows the
    // current model instead of adding a second keeper.
    if (auto *keeper = grid->findChild<QObject *>(QLatin1String(TColumnWidthKeeper::Name), Qt::FindDirectChildrenOnly))
        static_cast<TColumnWidthKeeper *>(keeper)->Follow();
    else
        new TColumnWidthKeeper(grid);
}

void FillCombo(QComboBox *combo, const TComboItems &items)
{
    // A combo item's number is its Object.
    FillComboWith(combo, items, [](const TComboItem &item) { return item.Object; });
}

void FillCombo(QComboBox *combo, const TPickItems &items)
{
    // A pick item's number is its Index.
    FillComboWith(combo, items, [](const TPickItem &item) { return item.Index; });
}

void SetUpReportGrid(QTableView *grid, bool sortable)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setAlternatingRowColors(true);
    // Row height is the font height plus 6 pixels, for example 16 + 6 = 22.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    if (sortable) {
        // Enabling sorting sorts by the marked column at once: mark none, so
        // the rows keep the order they were built in until a title is clicked.
        ClearSortIndicator(grid);
        grid->setSortingEnabled(true);
    }
}

void ClearSortIndicator(QTableView *grid)
{
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}
