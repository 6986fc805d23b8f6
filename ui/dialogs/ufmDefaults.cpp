/*
 * Builds a read-only viewer over a defaults file: a version combo and tabs for references, value
 * lists, lookups, chain templates and module property defaults. Choosing a version refills every
 * tab from that TDefVersion. Each tab's data is first collected in a TTableFill and then poured
 * into a TMemTable, which a TGrid shows through a filter proxy whose title clicks sort the table
 * itself. On the modules tab, a property and occurrence give the key grid one record per
 * alternative key. For table properties, the array grid is filtered to the current key's line, and
 * the detail fields show the clicked column's magnitude, reference and detail. OpenDefaultsViewer
 * sets Defaults, Version and DeveloperFlag before ShowDefaults.
 */
#include "ufmDefaults.h"

#include "DialogSupport.h"
#include "FormRoutines.h"
#include "MemTableFilterProxy.h"
#include "MemTableModel.h"
#include "Prompter.h"
#include "uDBFilterPopupMenu.h"
#include "uDefaults.h"
#include "uFillFieldNamesToList.h"
#include "uHelpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Entries of the form "name=caption", read through ValueOfName by DisplayName. A name without an
// entry is shown as itself.
constexpr const char *CaptionTable[] = {
    "ChemicalType=Types of chemical used",
    "CoproductType=Coproduct names",
    "CoproductUse=Coproduct uses",
    "Country=Countries",
    "ConvProduct=Products produced by conversion modules",
    "FeedstockType=Biofuel feedstocks",
    "ProcessType=Biofuel Production Process",
    "FertType=Fertiliser types",
    "Fueltype=Types of fuel used",
    "FuelTypeProduced=Biofuel types",
    "LandUse301105=Land use on 30 Nov 2005",
    "Mode=Transport modes",
    "ResidueUse=Residue uses",
    "Standard=Standard",
    "ChemicalEF=Chemical emissions factor",
    "code=Code",
    "ElectricityEF=Electricity emissions factor",
    "FertEF=Fertiliser emissions factor",
    "FertNContent=Nitrogen content of the fertiliser applied",
    "FuelEF=Fuel emissions factor",
    "EnergyIntensity=Energy intensity of transport",
    "EnvLevel=Environmental level",
    "SocialLevel=Social level",
};

struct TFieldTypeEntry
{
    const char *name;
    TMemFieldType type;
    int size;
};

// Looked up by FieldTypes, ignoring ASCII case. Any field not listed gets the default TFieldType.
constexpr TFieldTypeEntry FieldTypeTable[] = {
    {"ChemicalEF", TMemFieldType::Float, 0}, {"ElectricityEF", TMemFieldType::Float, 0},
    {"FertEF", TMemFieldType::Float, 0},     {"FertNContent", TMemFieldType::Float, 0},
    {"FuelEF", TMemFieldType::Float, 0},     {"EnergyIntensity", TMemFieldType::Float, 0},
    {"code", TMemFieldType::String, 20},     {"Nuts2Code", TMemFieldType::String, 10},
    {"EnvLevel", TMemFieldType::Integer, 0}, {"SocialLevel", TMemFieldType::Integer, 0},
    {"RefId", TMemFieldType::Integer, 0},    {"InChainOnly", TMemFieldType::Integer, 0},
};

// The value lists of the key fields of a property default, in key order.
constexpr const char *PropertyKeyLists[] = {"Country", "FuelTypeProduced", "FeedstockType", "ConvProduct",
                                            "ProcessType"};

// Shown for a key field or chain key that stands for any item.
const QString Any = QStringLiteral("any");

// A whole number, blanks around allowed.
bool ReadInteger(const QString &text, int &value)
{
    bool ok = false;
    // toInt leaves 0 in value when the text is not a number, so callers must go by the answer, not
    // by value.
    value = TrimBlanks(text).toInt(&ok);
    return ok;
}

// Every comma field a whole number; an empty field is none.
bool ReadIntegers(const QString &text, TAInteger &values)
{
    // Example: " 3, 7" gives {3, 7}. "3,x" answers false and leaves {3} in values.
    values.clear();
    for (const QString &field : text.split(u',')) {
        int value = 0;
        if (!ReadInteger(field, value))
            return false;
        values.append(value);
    }
    return true;
}

// Empty text is a null cell, as the grids show it.
QVariant CellValue(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

bool IsNumeric(TMemFieldType type)
{
    return type == TMemFieldType::Integer || type == TMemFieldType::Float;
}

bool FitsNumber(TMemFieldType type, const QString &text)
{
    // ok starts true, so text and other types always fit. Integer uses a 64-bit parse, so "12"
    // fits and "1.5" does not; for Float "1.5" fits and "n/a" does not.
    bool ok = true;
    if (type == TMemFieldType::Integer)
        TrimBlanks(text).toLongLong(&ok);
    else if (type == TMemFieldType::Float)
        TrimBlanks(text).toDouble(&ok);
    return ok;
}

// Columns and rows collected before the table is built, so that a number
// column holding a text the column cannot take becomes a text column
// instead of losing the text.
class TTableFill
{
public:
    struct TColumn
    {
        QString name;
        TMemFieldType type;
        int size = 0;
        QString label = {};
        bool visible = true;
    };

    int Add(const TColumn &column)
    {
        m_columns.push_back(column);
        return int(m_columns.size()) - 1;
    }
    // A new row of nulls; answers it for filling.
    QVariantList &Row()
    {
        // The row gets one null per column added so far, so all Add calls must come before the
        // first Row, as every caller here does.
        m_rows.emplace_back(QVariantList(int(m_columns.size())));
        return m_rows.back();
    }

    void Into(TMemTable *table)
    {
        // Before the table is built, each numeric column is checked. If any row holds a string
        // that does not parse as that type, the column becomes an unsized String column, keeping
        // its name, label and visibility. Example: a Float column with "0.5" and "see note" turns
        // into text; cells that are numbers or null do not count.
        for (TColumn &c : m_columns)
            if (IsNumeric(c.type) && std::any_of(m_rows.begin(), m_rows.end(), [&](const QVariantList &row) {
                    // The column's index is its offset from the start of m_columns, which is valid
                    // because c refers into that vector.
                    const QVariant &v = row[&c - m_columns.data()];
                    return v.typeId() == QMetaType::QString && !FitsNumber(c.type, v.toString());
                }))
                c = {c.name, TMemFieldType::String, 0, c.label, c.visible};
        // Fields are replaced and rows appended while controls are disabled; they are enabled
        // again only once the table is complete.
        table->disableControls();
        table->clearFields();
        for (const TColumn &c : m_columns) {
            // A name taken twice (a list with a column "display") gets a mark.
            QString name = c.name;
            // Example: a map with a sub-column "display" adds that name a second time, and it
            // becomes "display_"; a third would be "display__".
            while (table->fieldIndex(name) >= 0)
                name += u'_';
            table->addField(name, c.type, c.size, c.label);
            if (!c.visible)
                table->setFieldVisible(name, false);
        }
        for (const QVariantList &row : m_rows)
            table->appendRow(row);
        table->enableControls();
    }

private:
    std::vector<TColumn> m_columns;
    std::vector<QVariantList> m_rows;
};

int CharWidth(const QWidget *widget, int characters)
{
    // Pixels for a count of characters: average character width times the count, plus 12. Example:
    // 10 characters at 7 px give 82.
    return characters * widget->fontMetrics().averageCharWidth() + 12;
}

} // namespace

// Turns a bracketed sort text into the memory table's sort list. Brackets are dropped, and " ASC"
// becomes ":C" and " DESC" becomes ":DC", in any case. Example: "[Country] ASC, [Value] desc"
// gives "Country:C, Value:DC".
QString MemTableSortList(const QString &sortText)
{
    QString list = sortText;
    list.remove(u'[').remove(u']');
    list.replace(QStringLiteral(" ASC"), QStringLiteral(":C"), Qt::CaseInsensitive);
    list.replace(QStringLiteral(" DESC"), QStringLiteral(":DC"), Qt::CaseInsensitive);
    return list;
}

// A read-only grid over a memory table, through filter rows whose title
// clicks sort the table itself.
class TfmDefaults::TGrid
{
public:
    // The view shows the proxy, and the proxy shows the table model. The sort indicator starts at
    // -1, so no column looks sorted until the user clicks a title.
    TGrid(QWidget *parent, const char *name, TMemTable *table, bool rowSelect)
        : view(Named(new QTableView(parent), name)), model(table)
    {
        rows.SetTableModel(&model);
        view->setModel(&rows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setAlternatingRowColors(true);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        view->verticalHeader()->setMinimumWidth(14);
        view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        view->setSortingEnabled(true);
        SyncGridColumnsVisible(view);
        // A title click reorders the memory table itself and makes the first record current. It
        // answers false, sorting nothing here, when no table is shown or the sort text names no
        // fields.
        rows.OnUserSort = [this](const QString &sortText) {
            TMemTable *shown = model.table();
            if (!shown || SortTextFields(sortText).isEmpty())
                return false;
            shown->sort(MemTableSortList(sortText));
            First();
            return true;
        };
        // Every change of current row calls OnCurrentRecord, which the dialog uses to refresh the
        // views that depend on this grid.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view, [this] {
            if (OnCurrentRecord)
                OnCurrentRecord();
        });
    }

    TMemTable *Table() const { return model.table(); }
    bool IsOpen() const { return rows.IsOpen(); }
    void SetTable(TMemTable *table) { model.setTable(table); }
    // The view row is mapped through the proxy, so filtering and sorting do not shift the record
    // CurrentText reads.
    int CurrentTableRow() const { return rows.TableRow(view->currentIndex().row()); }
    // The first record becomes the current one (nothing without rows).
    void First()
    {
        // Without rows no row change is signalled, so the callback is called directly and
        // dependent views still clear.
        view->setCurrentIndex(rows.index(0, 0));
        if (rows.rowCount() == 0 && OnCurrentRecord)
            OnCurrentRecord();
    }
    void SortByColumn(int column) { view->sortByColumn(column, Qt::AscendingOrder); }
    // A width in characters, never narrower than the column's title and
    // the sort mark beside it.
    void SetColumnCharacters(const QString &field, int characters)
    {
        SetColumnPixels(rows.ColumnOfField(field), CharWidth(view, characters));
    }
    void SetColumnPixels(int column, int width)
    {
        if (column < 0)
            return;
        const QString title = rows.headerData(column, Qt::Horizontal).toString();
        const QFontMetrics metrics(view->horizontalHeader()->font());
        // The title width plus 28 pixels is the floor. Example: a title 60 pixels wide keeps the
        // column at 88 even when 50 is asked for.
        view->setColumnWidth(column, std::max(width, metrics.horizontalAdvance(title) + 28));
    }
    void SetAllColumnCharacters(int characters)
    {
        for (int c = 0; c < rows.columnCount(); ++c)
            SetColumnCharacters(rows.FieldOfColumn(c), characters);
    }
    QString CurrentText(const QString &field) const
    {
        const TMemTable *table = Table();
        const int row = CurrentTableRow();
        // Empty when there is no table, no current row or no such field.
        return table && row >= 0 && table->fieldIndex(field) >= 0 ? table->text(row, field) : QString();
    }

    QTableView *view;
    TMemTableModel model;
    TMemTableFilterProxy rows;
    std::function<void()> OnCurrentRecord;
};

TfmDefaults::TfmDefaults(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDefaults"));
    setWindowTitle(QStringLiteral("Default values"));
    for (const char *entry : CaptionTable)
        Captions.append(QString::fromLatin1(entry));
    FillPropertyValueLists(PropertyLists);
    auto table = [this](const char *name) {
        auto *t = new TMemTable(this);
        t->setObjectName(QLatin1String(name));
        return t;
    };
    // These five tables are owned by the dialog. The value-list tables are made one per list in
    // FillLists and owned by ListTables.
    taReferences = table("taReferences");
    taLookup = table("taLookup");
    taChains = table("taChains");
    taPropValues = table("taPropValues");
    taPropArrayValues = table("taPropArrayValues");
    BuildForm();
}

TfmDefaults::~TfmDefaults() = default;

QString TfmDefaults::DisplayName(const QString &name) const
{
    const QString caption = ValueOfName(Captions, name);
    return caption.isEmpty() ? name : caption;
}

TfmDefaults::TFieldType TfmDefaults::FieldTypes(const QString &name) const
{
    for (const TFieldTypeEntry &e : FieldTypeTable)
        if (SameTextIgnoringAsciiCase(name, QString::fromLatin1(e.name)))
            return {e.type, e.size};
    return {};
}

TMemTable *TfmDefaults::ListTable(const QString &listName) const
{
    for (const auto &[name, table] : ListTables)
        if (SameTextIgnoringAsciiCase(name, listName))
            return table.get();
    return nullptr;
}

TfmDefaults::TGrid *TfmDefaults::NewGrid(const char *name, TMemTable *table, bool rowSelect)
{
    // m_grids owns the grid objects, while their views are children of the dialog. The last column
    // of each grid stretches.
    m_grids.push_back(std::make_unique<TGrid>(this, name, table, rowSelect));
    m_grids.back()->view->horizontalHeader()->setStretchLastSection(true);
    return m_grids.back().get();
}

namespace {

QTreeWidget *NewList(QWidget *parent, const char *name, const QStringList &columns)
{
    auto *list = Named(new QTreeWidget(parent), name);
    list->setColumnCount(int(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    return list;
}

// The side that grows with the window is the stretching one.
QSplitter *SideBySide(QWidget *left, QWidget *right, int leftWidth, int rightWidth, bool leftStretches = false)
{
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // Example: with leftStretches false the right widget gets factor 1 and the left 0, so widening
    // the window widens only the right side; setSizes gives the starting widths.
    splitter->setStretchFactor(leftStretches ? 0 : 1, 1);
    splitter->setStretchFactor(leftStretches ? 1 : 0, 0);
    splitter->setSizes({leftWidth, rightWidth});
    return splitter;
}

} // namespace

void TfmDefaults::BuildForm()
{
    cbDefaultVersions = Named(new QComboBox(this), "cbDefaultVersions");
    connect(cbDefaultVersions, &QComboBox::activated, this, &TfmDefaults::VersionChange);
    laMinApplicationVersionValue = Named(new QLabel(this), "laMinApplicationVersionValue");
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Version:"), this));
    top->addWidget(cbDefaultVersions);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("Minimum application version:"), this));
    top->addWidget(laMinApplicationVersionValue);
    top->addStretch();

    pcInfo = Named(new QTabWidget(this), "pcInfo");
    grReferences = NewGrid("grReferences", taReferences);
    pcInfo->addTab(grReferences->view, QStringLiteral("References"));

    vlLists = NewList(this, "vlLists", {QStringLiteral("Value list")});
    connect(vlLists, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { ShowList(item); });
    // Starts without a table; ShowList attaches the table of the chosen list.
    grLists = NewGrid("grLists", nullptr);
    pcInfo->addTab(SideBySide(vlLists, grLists->view, 250, 830), QStringLiteral("Lists"));

    vlLookups = NewList(this, "vlLookups", {QStringLiteral("Lookup")});
    connect(vlLookups, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { ShowLookup(item); });
    grLookup = NewGrid("grLookup", taLookup);
    pcInfo->addTab(SideBySide(vlLookups, grLookup->view, 250, 830), QStringLiteral("Lookups"));

    grChains = NewGrid("grChains", taChains);
    // Moving in the chain grid lists the current chain's modules beside it.
    grChains->OnCurrentRecord = [this] { ShowChainModules(); };
    vlChain = NewList(this, "vlChain", {QStringLiteral("Modules of the chain")});
    pcInfo->addTab(SideBySide(grChains->view, vlChain, 850, 230, true), QStringLiteral("Chains models"));
    pcInfo->addTab(BuildModulesPage(), QStringLiteral("Modules defaults"));
    pcInfo->setCurrentIndex(0);

    // Each fill removes the filter of its grid through these menus, so a filter from an earlier
    // lookup, version or property does not carry over.
    fltgrLookup = new TDBFilterPopupMenu(this);
    fltgrLookup->setDbgrid(grLookup->view);
    fltgrChains = new TDBFilterPopupMenu(this);
    fltgrChains->setDbgrid(grChains->view);
    fltgrPropValues = new TDBFilterPopupMenu(this);
    // grPropValues is created in BuildModulesPage, so that page must be built before this line.
    fltgrPropValues->setDbgrid(grPropValues->view);

    auto *close = Named(new QPushButton(QStringLiteral("Close"), this), "bbClose");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pcInfo, 1);
    layout->addLayout(bottom);
    resize(1200, 700);
}

QWidget *TfmDefaults::BuildModulesPage()
{
    // Top-level items are module types. Their children are properties, with the property name in
    // column 1 and the module type in column 2, which ShowPropertyDefaults reads.
    vlModules =
        NewList(this, "vlModules", {QStringLiteral("Property"), QStringLiteral("Name"), QStringLiteral("Module")});
    vlModules->setRootIsDecorated(true);
    vlModules->setColumnWidth(0, 190);
    vlModules->setColumnWidth(1, 130);
    connect(vlModules, &QTreeWidget::currentItemChanged, this, &TfmDefaults::ShowPropertyDefaults);

    laModuleName = Named(new QLabel(this), "laModuleName");
    QFont bold = laModuleName->font();
    bold.setBold(true);
    laModuleName->setFont(bold);
    edOcc = Named(new QSpinBox(this), "edOcc");
    edOcc->setRange(1, 99);
    edOcc->setValue(1);
    // The occurrence of the module in the chain runs from 1 to 99; any change reloads the
    // property's defaults.
    connect(edOcc, &QSpinBox::valueChanged, this, &TfmDefaults::ShowPropertyDefaults);
    auto *heading = new QHBoxLayout;
    heading->addWidget(laModuleName);
    heading->addStretch();
    heading->addWidget(new QLabel(QStringLiteral("Occurrence in the chain:"), this));
    heading->addWidget(edOcc);

    grPropValues = NewGrid("grPropValues", taPropValues);
    // Moving among key records filters the array rows to the current record's line. Moving among
    // array rows refreshes the detail fields.
    grPropValues->OnCurrentRecord = [this] { FilterArrayRows(); };
    grPropArrayValues = NewGrid("grPropArrayValues", taPropArrayValues, false);
    grPropArrayValues->OnCurrentRecord = [this] { ShowDetailValues(); };
    connect(grPropArrayValues->view, &QTableView::clicked, this, [this](const QModelIndex &cell) {
        // A click on an array cell binds the detail fields to that cell's column.
        ShowColumnDetails(grPropArrayValues->rows.FieldOfColumn(cell.column()));
    });

    laColumnDetails = Named(new QLabel(this), "laColumnDetails");
    laColumnDetails->setFont(bold);
    auto detail = [this](const char *name) {
        auto *edit = Named(new QLineEdit(this), name);
        edit->setReadOnly(true);
        return edit;
    };
    deAMagnitude = detail("deAMagnitude");
    deAReference = detail("deAReference");
    deADetail = detail("deADetail");
    auto *details = new QFormLayout;
    details->addRow(laColumnDetails);
    details->addRow(QStringLiteral("Magnitude"), deAMagnitude);
    details->addRow(QStringLiteral("Reference"), deAReference);
    details->addRow(QStringLiteral("Detail"), deADetail);

    paArray = Named(new QWidget(this), "paArray");
    auto *array = new QVBoxLayout(paArray);
    array->setContentsMargins(0, 0, 0, 0);
    array->addWidget(grPropArrayValues->view, 1);
    array->addLayout(details);

    spArray = Named(new QSplitter(Qt::Vertical, this), "spArray");
    spArray->addWidget(grPropValues->view);
    spArray->addWidget(paArray);
    spArray->setHandleWidth(5);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(heading);
    rightLayout->addWidget(spArray, 1);
    return SideBySide(vlModules, right, 440, 760);
}

// ---------------------------------------------------------------------------
// Versions

void TfmDefaults::ShowDefaults()
{
    if (Defaults)
        setWindowTitle(QStringLiteral("Default values ") + Defaults->FileName);
    cbDefaultVersions->clear();
    QList<TDefVersion *> versions;
    for (int i = 0; Defaults && i < Defaults->Versions->Count(); ++i)
        versions.append(Defaults->Versions->Version(i));
    // Versions are listed by ident, ignoring ASCII case. The stable sort keeps file order among
    // equal idents, and each item carries its TDefVersion pointer.
    std::stable_sort(versions.begin(), versions.end(), [](const TDefVersion *a, const TDefVersion *b) {
        return CompareTextIgnoringAsciiCase(a->Ident, b->Ident) < 0;
    });
    for (TDefVersion *v : versions)
        cbDefaultVersions->addItem(v->Ident, QVariant::fromValue(static_cast<void *>(v)));
    const int chosen = int(versions.indexOf(Version));
    // The current Version stays chosen when listed. Otherwise the first version is chosen, and
    // nothing is chosen when there are none.
    cbDefaultVersions->setCurrentIndex(chosen >= 0 ? chosen : (versions.isEmpty() ? -1 : 0));
    // Called directly, because setCurrentIndex does not emit activated.
    VersionChange();
}

void TfmDefaults::VersionChange()
{
    // With no item the data is invalid and Version becomes null. Every fill below then builds
    // empty tables and lists.
    Version = static_cast<TDefVersion *>(cbDefaultVersions->currentData().value<void *>());
    laMinApplicationVersionValue->setText(
        Version ? QStringLiteral("%1.%2").arg(Version->MinAppVersionMajor).arg(Version->MinAppVersionMinor)
                : QString());
    FillReferences();
    FillLists();
    FillLookups();
    FillChains();
    FillModulesView();
}

QString TfmDefaults::ItemText(const QString &listName, int index) const
{
    // A negative index or no version gives an empty text. Column 0 of a map holds the item's
    // display text.
    return index < 0 || !Version ? QString() : Version->Maps->MapByIdent(listName)->ItemText(index, 0);
}

// The item text of the index the cell holds; the cell itself when it holds none.
QString TfmDefaults::ItemTextOfCell(const QString &listName, const QString &cell) const
{
    int index = -1;
    // Example: a cell "3" gives the text of item 3 of the list; "n/a" comes back unchanged.
    return ReadInteger(cell, index) ? ItemText(listName, index) : cell;
}

// "any" for a key field that stands for any item.
QString TfmDefaults::KeyText(const QString &listName, const QString &field) const
{
    int index = -1;
    // Example: "-1", "x" and an empty field all give "any"; "2" gives the text of item 2.
    return ReadInteger(field, index) && index != -1 ? ItemText(listName, index) : Any;
}

// ---------------------------------------------------------------------------
// References and value lists

void TfmDefaults::FillReferences()
{
    TTableFill fill;
    // The hidden RefId is the reference's position in Version->References; the grid shows only the
    // text.
    fill.Add({QStringLiteral("RefId"), TMemFieldType::Integer, 0, {}, false});
    fill.Add({QStringLiteral("Reference"), TMemFieldType::String, 255});
    for (int i = 0; Version && i < Version->References.size(); ++i)
        fill.Row() = {i, CellValue(Version->References[i])};
    fill.Into(taReferences);
    grReferences->First();
}

void TfmDefaults::FillLists()
{
    // The grid is detached before ListTables is cleared, so it never shows a destroyed table.
    grLists->SetTable(nullptr);
    ListTables.clear();
    vlLists->clear();
    for (int m = 0; Version && m < Version->Maps->Count(); ++m) {
        const TDefMap *map = Version->Maps->Map(m);
        TTableFill fill;
        // Columns are id (shown only in developer mode), display, one per sub-column with RefId
        // hidden, then Reference and uid. So with 2 sub-columns Reference sits at 4 and uid at 5.
        fill.Add({QStringLiteral("id"), TMemFieldType::Integer, 0, {}, DeveloperFlag});
        fill.Add({QStringLiteral("display"), TMemFieldType::String, 100});
        for (const QString &column : map->SubCols) {
            const TFieldType type = FieldTypes(column);
            fill.Add({column, type.type, type.size, DisplayName(column),
                      !SameTextIgnoringAsciiCase(column, QStringLiteral("RefId"))});
        }
        fill.Add({QStringLiteral("Reference"), TMemFieldType::String, 255});
        fill.Add({QStringLiteral("uid"), TMemFieldType::String, 36, {}, false});
        const int refColumn = map->ColumnIndex(QStringLiteral("RefId"));
        for (int i = 0; i < map->Count(); ++i) {
            QVariantList &row = fill.Row();
            row[0] = i;
            row[1] = CellValue(map->ItemText(i, 0));
            for (int k = 0; k < map->SubCols.size(); ++k)
                row[2 + k] = CellValue(map->ItemText(i, k + 1));
            int ref = -1;
            // The reference text is filled only when the map's RefId column is found above
            // position 0 and the item's cell reads as a whole number; otherwise the cell stays
            // null.
            if (refColumn > 0 && ReadInteger(map->ItemText(i, refColumn), ref))
                row[2 + map->SubCols.size()] = CellValue(Version->ReferenceText(ref));
            row[3 + map->SubCols.size()] = CellValue(map->ItemGuid(i));
        }
        auto table = std::make_unique<TMemTable>();
        fill.Into(table.get());
        ListTables.emplace_back(map->Ident, std::move(table));
        auto *item = new QTreeWidgetItem(vlLists, {DisplayName(map->Ident)});
        // The item keeps the map's position, which is also its table's index in ListTables, since
        // both grow in the same loop. Sorting the tree does not change it.
        item->setData(0, Qt::UserRole, m);
    }
    vlLists->sortItems(0, Qt::AscendingOrder);
    // Making the first sorted item current signals currentItemChanged, which shows that list's
    // table.
    vlLists->setCurrentItem(vlLists->topLevelItem(0));
}

void TfmDefaults::ShowList(QTreeWidgetItem *item)
{
    const int position = item ? item->data(0, Qt::UserRole).toInt() : -1;
    if (position < 0 || position >= int(ListTables.size())) {
        grLists->SetTable(nullptr);
        return;
    }
    grLists->SetTable(ListTables[position].second.get());
    // Every column gets 10 characters, then display widens to 30, and the rows are sorted by the
    // first column.
    grLists->SetAllColumnCharacters(10);
    grLists->SetColumnCharacters(QStringLiteral("display"), 30);
    grLists->SortByColumn(0);
}

// ---------------------------------------------------------------------------
// Lookups

void TfmDefaults::FillLookups()
{
    taLookup->clearFields();
    vlLookups->clear();
    for (int i = 0; Version && i < Version->Lookups->Count(); ++i) {
        TDefLookup *lookup = Version->Lookups->Lookup(i);
        auto *item = new QTreeWidgetItem(vlLookups, {DisplayName(lookup->Ident)});
        // The lookup pointer travels on the item, and ShowLookup reads it back.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(lookup)));
    }
    vlLookups->sortItems(0, Qt::AscendingOrder);
    vlLookups->setCurrentItem(vlLookups->topLevelItem(0));
}

void TfmDefaults::ShowLookup(QTreeWidgetItem *item)
{
    taLookup->clearFields();
    // The old fields and filter go first, so an empty or missing lookup leaves an empty grid.
    fltgrLookup->Click(TDBFilterPopupMenu::piFilterRemove);
    const auto *lookup = item ? static_cast<const TDefLookup *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
    if (!lookup)
        return;
    const TAString &lists = lookup->FilterLists;
    TTableFill fill;
    fill.Add({QStringLiteral("Value"), TMemFieldType::String, 50});
    for (const QString &list : lists)
        fill.Add({list, TMemFieldType::String, 80, DisplayName(list)});
    fill.Add({QStringLiteral("RefId"), TMemFieldType::Integer, 0, {}, false});
    fill.Add({QStringLiteral("Reference"), TMemFieldType::String, 255});
    fill.Add({QStringLiteral("Detail"), TMemFieldType::String, 255});
    for (int line = 0; line < lookup->LineCount(); ++line) {
        const TDefCell cell = lookup->LineValue(line);
        // A line key holds alternatives separated by ';', each a comma list of item indices, one
        // per filter list. A '*' becomes -1 first. Example: "2,*;3,1" gives rows for {2,-1} and
        // {3,1}; -1 has no item text, so that cell stays null.
        for (const QString &alternative : lookup->LineKey(line).replace(u'*', QStringLiteral("-1")).split(u';')) {
            // Only alternatives of whole numbers are shown.
            TAInteger indices;
            if (!ReadIntegers(alternative, indices))
                continue;
            QVariantList &row = fill.Row();
            row[0] = CellValue(cell.Value);
            // Indices beyond the filter lists are ignored, and lists with no index keep a null
            // cell.
            for (int k = 0; k < lists.size() && k < indices.size(); ++k)
                row[1 + k] = CellValue(ItemText(lists[k], indices[k]));
            // Columns are Value, one per filter list, then RefId, Reference and Detail. With two
            // lists, RefId sits at 3.
            row[1 + lists.size()] = cell.Reference;
            row[2 + lists.size()] = CellValue(Version->ReferenceText(cell.Reference));
            row[3 + lists.size()] = CellValue(cell.Detail);
        }
    }
    fill.Into(taLookup);
    grLookup->SortByColumn(0);
    for (int c = 0; c < grLookup->rows.columnCount(); ++c)
        grLookup->SetColumnPixels(c, c == 0 ? 75 : 120);
}

// ---------------------------------------------------------------------------
// Chain templates

void TfmDefaults::FillChains()
{
    vlChain->clear();
    fltgrChains->Click(TDBFilterPopupMenu::piFilterRemove);
    TTableFill fill;
    for (const char *id : {"idFuelTypeProduced", "idCountry", "idFeedstockType", "idProcessType"})
        fill.Add({QLatin1String(id), TMemFieldType::Integer, 0, {}, false});
    // The process column and RED09 are shown only for methodology mtRedReady2011 or later; the
    // four id columns and the chain column are always hidden.
    const bool laterRules = Version && Version->Methodology() >= mtRedReady2011;
    fill.Add({QStringLiteral("FuelTypeProduced"), TMemFieldType::String, 80, QStringLiteral("Biofuel types")});
    fill.Add({QStringLiteral("Country"), TMemFieldType::String, 40, QStringLiteral("Countries")});
    fill.Add({QStringLiteral("FeedstockType"), TMemFieldType::String, 80, QStringLiteral("Biofuel feedstocks")});
    fill.Add({QStringLiteral("ProcessType"), TMemFieldType::String, 80, QStringLiteral("Process Type"), laterRules});
    fill.Add({QStringLiteral("chain"), TMemFieldType::Memo, 0, {}, false});
    fill.Add({QStringLiteral("RED09"), TMemFieldType::Boolean, 0, {}, laterRules});
    // Each key field names an item of its own list.
    const char *lists[] = {"FuelTypeProduced", "Country", "FeedstockType", "ProcessType"};
    for (int line = 0; Version && line < Version->Chains->Lines.size(); ++line) {
        std::array<int, 4> key{};
        bool red09 = false;
        // ChainTemplate fills the key in the order fuel type, country, feedstock, process, which
        // matches `lists` and the id columns. It also sets red09 and answers the module names
        // joined by commas.
        const QString modules = Version->Chains->ChainTemplate(line, QStringLiteral(","), key, red09);
        QVariantList &row = fill.Row();
        for (int k = 0; k < 4; ++k) {
            row[k] = key[k];
            // Example: key {0, -1, 4, -1} shows item 0 of FuelTypeProduced, "any", item 4 of
            // FeedstockType and "any".
            row[4 + k] = key[k] == -1 ? Any : ItemText(QLatin1String(lists[k]), key[k]);
        }
        row[8] = CellValue(modules);
        row[9] = red09;
    }
    fill.Into(taChains);
    const std::pair<const char *, int> widths[] = {
        {"FuelTypeProduced", 30}, {"Country", 16}, {"FeedstockType", 34}, {"ProcessType", 34}, {"RED09", 6}};
    for (const auto &[field, characters] : widths)
        grChains->SetColumnCharacters(QLatin1String(field), characters);
    // First makes the first chain current, which lists its modules through OnCurrentRecord.
    grChains->First();
}

void TfmDefaults::ShowChainModules()
{
    vlChain->clear();
    // The hidden chain cell holds the comma list from ChainTemplate; empty parts are skipped, so
    // an empty chain lists nothing.
    for (const QString &module : grChains->CurrentText(QStringLiteral("chain")).split(u',', Qt::SkipEmptyParts))
        new QTreeWidgetItem(vlChain, {module});
}

// ---------------------------------------------------------------------------
// Module defaults

void TfmDefaults::FillModulesView()
{
    // Signals are blocked while the tree is rebuilt, so ShowPropertyDefaults runs once at the end
    // instead of on every change.
    const QSignalBlocker quiet(vlModules);
    vlModules->clear();
    QStringList names;
    FillModuleNames(names);
    QHash<QString, QTreeWidgetItem *> groups;
    for (const QString &name : names) {
        // Year, Month and Project get no group in the tree.
        if (IndexOfText({QStringLiteral("Year"), QStringLiteral("Month"), QStringLiteral("Project")}, name, -1) >= 0)
            continue;
        auto *group = new QTreeWidgetItem(vlModules, {name});
        group->setFlags(Qt::ItemIsEnabled);
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        group->setFirstColumnSpanned(true);
        // Groups are keyed in lower case, so the module types named by entries match whatever
        // their case.
        groups.insert(name.toLower(), group);
    }
    // Each entry's value is a comma list of module types. The property is added under the group of
    // each type, and types without a group are skipped.
    auto addItems = [&](void (*fill)(QStringList &), const QString &suffix) {
        QStringList entries;
        fill(entries);
        for (const QString &entry : entries)
            for (const QString &type : ValueOfEntry(entry).split(u','))
                if (QTreeWidgetItem *group = groups.value(type.toLower()))
                    new QTreeWidgetItem(group, {DisplayName(NameOfEntry(entry)) + suffix, NameOfEntry(entry), type});
    };
    addItems(FillPropertyModules, QString());
    // Table properties get " (array)" after their display name.
    addItems(FillTableModules, QStringLiteral(" (array)"));
    for (QTreeWidgetItem *group : std::as_const(groups))
        group->sortChildren(0, Qt::AscendingOrder);
    QTreeWidgetItem *first = vlModules->topLevelItem(0);
    if (first)
        first->setExpanded(true);
    // The first property of the first group becomes current; without one, nothing is current and
    // the views stay empty.
    vlModules->setCurrentItem(first && first->childCount() > 0 ? first->child(0) : nullptr);
    ShowPropertyDefaults();
}

void TfmDefaults::ShowPropertyDefaults()
{
    QTreeWidgetItem *item = vlModules->currentItem();
    // A group item has no parent and only sets the heading. Everything is cleared and hidden
    // first, so a group, no version or no value set for the occurrence leaves empty views.
    const bool isProperty = item && item->parent();
    laModuleName->setText(item ? (isProperty ? item->parent() : item)->text(0) : QString());
    grPropValues->view->hide();
    paArray->hide();
    fltgrPropValues->Click(TDBFilterPopupMenu::piFilterRemove);
    taPropValues->clearFields();
    taPropArrayValues->clearFields();
    ShowColumnDetails(QString());
    if (!isProperty || !Version)
        return;
    const QString moduleType = item->text(2);
    const QString propName = item->text(1);
    TDefValues *set = Version->Modules->ModuleByName(moduleType)->ValuesByNumber(edOcc->value(), false);
    if (!set)
        return;
    const TDefProperty *prop = set->PropByName(propName);
    // A property without columns has a single value, which goes into the key grid. One with
    // columns is a table whose rows fill the array grid, and the details start on its first
    // column.
    const bool single = prop->Cols.isEmpty();
    // A single value's item list is looked up under "module type.property"; an empty answer means
    // the value is shown as stored.
    FillKeyRecords(prop, propName, single ? ValueOfName(PropertyLists, moduleType + u'.' + propName) : QString());
    if (!single) {
        FillTableRows(prop, moduleType + u'.' + propName);
        ShowColumnDetails(prop->Cols.first());
    }
    grPropValues->SortByColumn(0);
    // The key grid is shown only when its table is open. The array panel is shown only for table
    // properties, and its splitter is then split in halves.
    grPropValues->view->setVisible(grPropValues->IsOpen());
    paArray->setVisible(!single);
    if (!single)
        spArray->setSizes({spArray->height() / 2, spArray->height() / 2});
    grPropValues->First();
}

// One record per alternative of each default line's key, with the value of
// a single-value property; `valueList` names the list of its item indices.
void TfmDefaults::FillKeyRecords(const TDefProperty *prop, const QString &propName, const QString &valueList)
{
    const bool single = prop->Cols.isEmpty();
    TTableFill keys;
    // Columns are the hidden id (the line number), one text column per key list starting at 1,
    // and, for single values only, value followed by RefId, Magnitude, Reference and Detail at
    // value+1 to value+4.
    const int id = keys.Add({QStringLiteral("id"), TMemFieldType::Integer, 0, {}, false});
    for (const char *list : PropertyKeyLists)
        keys.Add({QLatin1String(list), TMemFieldType::String, qstrcmp(list, "ProcessType") == 0 ? 80 : 50});
    // With a value list, the value column holds item texts (String of 80); otherwise its type
    // comes from FieldTypes by property name.
    const TFieldType type = valueList.isEmpty() ? FieldTypes(propName) : TFieldType{TMemFieldType::String, 80};
    const int value = single ? keys.Add({QStringLiteral("value"), type.type, type.size}) : -1;
    if (single) {
        keys.Add({QStringLiteral("RefId"), TMemFieldType::Integer, 0, {}, false});
        keys.Add({QStringLiteral("Magnitude"), TMemFieldType::String, 1});
        keys.Add({QStringLiteral("Reference"), TMemFieldType::String, 255});
        keys.Add({QStringLiteral("Detail"), TMemFieldType::String, 255});
    }
    for (int line = 0; line < prop->LineCount(); ++line) {
        const TDefCell cell = prop->LineCells(line);
        // Each alternative gives one row carrying its line number, which FilterArrayRows matches
        // later. Example: "0,1,-1,,2;3" gives a row with items 0 and 1, "any", "any" and item 2,
        // and a row with item 3 and "any" in the other four.
        for (const QString &alternative : prop->LineKey(line).split(u';', Qt::SkipEmptyParts)) {
            QVariantList &row = keys.Row();
            row[id] = line;
            const QStringList fields = alternative.split(u',');
            for (int k = 0; k < int(std::size(PropertyKeyLists)); ++k)
                row[id + 1 + k] = KeyText(QLatin1String(PropertyKeyLists[k]), fields.value(k));
            if (!single)
                continue;
            row[value] = CellValue(valueList.isEmpty() ? cell.Value : ItemTextOfCell(valueList, cell.Value));
            row[value + 1] = cell.Reference;
            row[value + 2] = CellValue(cell.Magnitude);
            row[value + 3] = CellValue(Version->ReferenceText(cell.Reference));
            row[value + 4] = CellValue(cell.Detail);
        }
    }
    keys.Into(taPropValues);
    // Process texts are long: a column of 24 characters leaves the value in sight.
    const std::pair<const char *, int> widths[] = {{"Country", 10},     {"FuelTypeProduced", 10}, {"FeedstockType", 10},
                                                   {"ConvProduct", 10}, {"ProcessType", 24},      {"value", 14},
                                                   {"Magnitude", 5},    {"Reference", 10},        {"Detail", 10}};
    for (const auto &[field, characters] : widths)
        grPropValues->SetColumnCharacters(QLatin1String(field), characters);
}

// One record per row of each default line of a table property: per column
// its value (an item text where the column has a value list), magnitude,
// reference and detail. `path` is "module type.table".
void TfmDefaults::FillTableRows(const TDefProperty *prop, const QString &path)
{
    // Columns are id, then four per table column (value, then hidden Magnitude, Reference and
    // Detail), so column c starts at 1 + 4c. Example: the second column sits at 5 and its detail
    // at 8.
    TTableFill rows;
    rows.Add({QStringLiteral("id"), TMemFieldType::Integer, 0, {}, false});
    QStringList columnLists;
    for (const QString &c : prop->Cols) {
        // Each column's item list is looked up under "path.column"; an empty answer keeps its
        // stored value.
        columnLists.append(ValueOfName(PropertyLists, path + u'.' + c));
        const TFieldType type = columnLists.last().isEmpty() ? FieldTypes(c) : TFieldType{TMemFieldType::String, 80};
        rows.Add({c, type.type, type.size, DisplayName(c)});
        rows.Add({c + QStringLiteral("_Magnitude"), TMemFieldType::String, 1, {}, false});
        rows.Add({c + QStringLiteral("_Reference"), TMemFieldType::String, 255, {}, false});
        rows.Add({c + QStringLiteral("_Detail"), TMemFieldType::String, 255, {}, false});
    }
    for (int line = 0; line < prop->LineCount(); ++line)
        for (const QString &cells : prop->LineCells(line).Value.split(u';', Qt::SkipEmptyParts)) {
            QVariantList &row = rows.Row();
            row[0] = line;
            const QStringList parts = cells.split(u',');
            // Cells beyond the columns are left out.
            for (int c = 0; c < prop->Cols.size() && c < parts.size(); ++c) {
                const TDefCell cell = DecodeCell(parts[c]);
                const int at = 1 + 4 * c;
                row[at] = CellValue(columnLists[c].isEmpty() ? cell.Value : ItemTextOfCell(columnLists[c], cell.Value));
                row[at + 1] = CellValue(cell.Magnitude);
                row[at + 2] = CellValue(Version->ReferenceText(cell.Reference));
                row[at + 3] = CellValue(cell.Detail);
            }
        }
    rows.Into(taPropArrayValues);
    grPropArrayValues->SetAllColumnCharacters(16);
}

// Only the rows of the default line the key record belongs to.
void TfmDefaults::FilterArrayRows()
{
    // Does nothing while the array grid is not open.
    if (!grPropArrayValues->IsOpen())
        return;
    const QString id = grPropValues->CurrentText(QStringLiteral("id"));
    grPropArrayValues->rows.SetFilter(QStringLiteral("Id=") + (id.isEmpty() ? QStringLiteral("-1") : id));
    grPropArrayValues->rows.SetFiltered(true);
    grPropArrayValues->First();
}

void TfmDefaults::ShowColumnDetails(const QString &fieldName)
{
    // The column is kept so that moving between array rows refreshes the details of the same
    // column.
    m_detailField = fieldName;
    laColumnDetails->setText(fieldName.isEmpty() ? QStringLiteral("nothing selected")
                                                 : QStringLiteral("Details of ") + DisplayName(fieldName));
    ShowDetailValues();
}

void TfmDefaults::ShowDetailValues()
{
    const bool bound = !m_detailField.isEmpty();
    const std::pair<QLineEdit *, const char *> details[] = {
        {deAMagnitude, "_Magnitude"}, {deAReference, "_Reference"}, {deADetail, "_Detail"}};
    for (const auto &[edit, suffix] : details) {
        edit->setEnabled(bound);
        // Each detail comes from the column's hidden companion field, for example
        // "Yield_Magnitude" for a column "Yield".
        edit->setText(bound ? grPropArrayValues->CurrentText(m_detailField + QLatin1String(suffix)) : QString());
        edit->setCursorPosition(0); // the start of a long text
    }
}

void OpenDefaultsViewer(TDefDefaults *defaults, const QString &versionIdent, bool developerFlag)
{
    if (!defaults)
        return;
    TfmDefaults viewer(DialogOwner());
    viewer.Defaults = defaults;
    // ShowDefaults falls back to the first listed version when this one is not among them.
    viewer.Version = defaults->Versions->FindByIdent(versionIdent);
    viewer.DeveloperFlag = developerFlag;
    viewer.ShowDefaults();
    // The viewer and the tables it owns live on the stack and are destroyed once Exec returns.
    Prompter().Exec(viewer);
}
