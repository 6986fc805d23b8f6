/*
 * Lets the user pick a year, a month or a set of fuel chains from another project and copies them
 * into the open project. The dialog shows a tree of the other project: years, their months, and
 * each month's fuel chains. Only the nodes of the current mode can be checked, and a page
 * describes the focused node. The year and period combos, tracked in m_yearCode and m_period,
 * choose where the copy lands. Load saves the checked elements to a clipboard-style XML document
 * and loads that into the target project. BrowseProjectElements and its three wrappers then hand
 * over what was made.
 */
#include "ufmProjectbrowser.h"

#include "BoundWidgets.h"
#include "Clock.h"
#include "DialogSupport.h"
#include "FormBuilder.h"
#include "FormRoutines.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "Pictures.h"
#include "Prompter.h"
#include "SimpleXml.h"
#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uElementTransfer.h"
#include "uHelpers.h"
#include "uSimplePageControl.h"
#include "uYearOverview.h"
#include "udmMarlo.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Item data role holding a tree node's TElement pointer, stored as void*.
constexpr int ElementRole = Qt::UserRole + 1;
// Chains come in 100 pixels below the lowest module of the month.
constexpr int ImportGap = 100;

// A null item gives nullptr. The static cast relies on NewNode being the only code that sets this
// role.
TElement *ElementOf(const QStandardItem *item)
{
    return item ? static_cast<TElement *>(item->data(ElementRole).value<void *>()) : nullptr;
}

bool IsFuelChain(const TElement *element)
{
    return element && ksFuelChains.Contains(element->Kind());
}

// Radio buttons in place of check boxes, for the modes that check one node.
class TRadioItemsStyle : public QProxyStyle
{
public:
    // Only the item-view check indicator is swapped for a radio button; every other primitive
    // draws as the base style draws it.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element == PE_IndicatorItemViewItemCheck ? PE_IndicatorRadioButton : element, option,
                                   painter, widget);
    }
};

// Indexed directly by m_mode in the constructor, so entry i must be the text for the mode whose
// value is i.
const QString IntroTexts[] = {
    QStringLiteral("check, in the tree, the year you want import and select what new year it will be"),
    QStringLiteral("check, in the tree, the month you want import and select what new month it will be"),
    QStringLiteral("check, in the tree, all the fuel chains you want to import"),
};

} // namespace

// ---------------------------------------------------------------------------
// Pure rules

TComboItems BrowserYearItems(TSchemeType titleScheme, int currentYear)
{
    // The items always come from the UK year list; only their texts are redone in the given
    // scheme. Object is the year code, and YearTitle gets it divided by ten, the same scaling
    // ImportYear uses in its overwrite question.
    TComboItems items = YearComboItems(stUK, currentYear);
    for (TComboItem &item : items)
        item.Text = YearTitle(item.Object / 10.0, titleScheme);
    return items;
}

bool BrowserOverviewFieldShown(const QString &field, int methodology)
{
    // The standards columns show only when the methodology does not report voluntary schemes, and
    // the voluntary-scheme columns only when it does. Any other field always shows.
    for (const char *name : {"MeetingStandardsPercent", "MeetingSocStdPercent", "Standard", "EnvLevel", "SocLevel"})
        if (field == QLatin1String(name))
            return !VoluntarySchemesReported(methodology);
    if (field == u"MeetingVScPercent" || field == u"VScLevel")
        return VoluntarySchemesReported(methodology);
    return true;
}

QString BrowserNodeText(TElement *element)
{
    // Only a fuel chain whose caption is blank after trimming gets a built text: fuel produced,
    // then country of origin and feedstock in brackets. Every other element shows its caption.
    auto *chain = dynamic_cast<TElemFuelChain *>(element);
    if (!chain || !TrimBlanks(chain->CaptionProp()->AsText()).isEmpty())
        return element->CaptionText();
    return QStringLiteral("%1 (%2 %3)")
        .arg(chain->FuelTypeProduced->ItemText(), chain->CountryOrigin->ItemText(), chain->FeedstockType->ItemText());
}

QString BrowserSchemesNote(TSchemeType fileScheme, TSchemeType projectScheme)
{
    // An equal scheme gives an empty text, and the constructor then hides the whole warning panel.
    if (fileScheme == projectScheme)
        return QString();
    // Every scheme other than stIrish is named as stUK.
    auto name = [](TSchemeType scheme) { return QLatin1String(SchemeData[scheme == stIrish ? stIrish : stUK].Name); };
    return QStringLiteral("This file is of the %1 scheme, your project of the %2 scheme: what you load is reported "
                          "under the %2 scheme and added into the same totals as your own consignments.")
        .arg(name(fileScheme), name(projectScheme));
}

// ---------------------------------------------------------------------------
// The window

TfmProjectbrowser::TfmProjectbrowser(TElemProject *target, TElemProject *other, int yearCode, int period, TMode mode,
                                     QWidget *parent)
    : QDialog(parent), m_target(target), m_other(other), m_mode(mode), m_yearCode(yearCode), m_period(period)
{
    // CreateControls must run first: FillTree expands nodes in vtProject, and the combos filled
    // below are created there.
    setObjectName(QStringLiteral("fmProjectbrowser"));
    setWindowTitle(QStringLiteral("Project browser"));
    CreateControls();
    FillTree();

    laIntro->setText(IntroTexts[m_mode]);
    const QString schemes = BrowserSchemesNote(m_other->Scheme(), m_target->Scheme());
    laSchemes->setText(schemes);
    paSchemes->setVisible(!schemes.isEmpty());
    paYears->setVisible(m_mode != bmChains);
    paMonths->setVisible(m_mode == bmMonth);
    // Years come before months because FillMonthsCombo reads the selected year.
    FillYearsCombo();
    FillMonthsCombo();
    // This selects the period passed in. findData gives -1 when that period is not offered (for
    // example -1 in year mode), which leaves the month combo without a selection.
    cbMonths->setCurrentIndex(cbMonths->findData(m_period));

    // The project page: the other project's name, last change and company.
    const double changed = m_other->LastModificationDateProp()->AsFloat();
    // The values follow the order of m_projectFields as CreateProjectPage builds it: name, last
    // change, then the eight company fields. A stored time of 0 shows as an empty field.
    QStringList values = {m_other->CaptionProp()->AsText(),
                          changed != 0 ? DateTimeText(DoubleToDateTime(changed)) : QString()};
    for (const char *name : {"CompanyName", "CompanyAddress", "CompanyZip", "CompanyCity", "CompanyCountry",
                             "CompanyContact", "CompanyPhone", "CompanyEmail"}) {
        const TVYKProperty *property = m_other->FindProperty(QLatin1String(name));
        // A property the other project lacks gives empty text.
        values << (property ? property->AsText() : QString());
    }
    // values.value(i) gives an empty string for any field past the end of the list.
    for (int i = 0; i < m_projectFields.size(); ++i) {
        if (auto *edit = qobject_cast<QLineEdit *>(m_projectFields[i]))
            edit->setText(values.value(i));
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(m_projectFields[i]))
            memo->setPlainText(values.value(i));
    }

    // Selects the project node and shows its page. If the element has no node, the empty page
    // shows instead.
    FocusElement(m_other);
    // Nothing is checked yet, so Load starts disabled.
    UpdateLoadButton();
    resize(900, 600);
}

TfmProjectbrowser::~TfmProjectbrowser() = default;

void TfmProjectbrowser::CreateControls()
{
    auto *top = Named(new QWidget(this), "paTop");
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    laIntro = Named(new QLabel(top), "laIntro");
    laIntro->setWordWrap(true);
    topLayout->addWidget(laIntro);
    // A file of the other scheme: said before anything is chosen.
    paSchemes = Named(new QWidget(top), "paSchemes");
    auto *schemesLayout = new QHBoxLayout(paSchemes);
    schemesLayout->setContentsMargins(0, 4, 0, 4);
    auto *warning = Named(new QLabel(paSchemes), "imSchemes");
    warning->setPixmap(imgListStatus().Pixmap(int(TStatusImage::Warning)));
    laSchemes = Named(new QLabel(paSchemes), "laSchemes");
    laSchemes->setWordWrap(true);
    schemesLayout->addWidget(warning, 0, Qt::AlignTop);
    schemesLayout->addWidget(laSchemes, 1);
    topLayout->addWidget(paSchemes);
    // Builds one caption-plus-combo row in the top panel and returns the panel and combo through
    // the references.
    auto row = [&](QWidget *&panel, QComboBox *&combo, const char *panelName, const char *comboName,
                   const char *caption) {
        panel = new QWidget(top);
        panel->setObjectName(QLatin1String(panelName));
        auto *layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(QLatin1String(caption), panel);
        label->setMinimumWidth(60);
        combo = new QComboBox(panel);
        combo->setObjectName(QLatin1String(comboName));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(40);
        label->setBuddy(combo);
        layout->addWidget(label);
        layout->addWidget(combo, 1);
        topLayout->addWidget(panel);
    };
    row(paYears, cbYears, "paYears", "cbYears", "Period:");
    row(paMonths, cbMonths, "paMonths", "cbMonths", "Month:");
    // activated fires only on user choices, not on the setCurrentIndex calls made while filling. A
    // new year refills the months when that row is shown and takes the month FillMonthsCombo
    // selected, or -1 when the year offers none.
    connect(cbYears, &QComboBox::activated, this, [this] {
        m_yearCode = cbYears->currentData().toInt();
        // isVisibleTo tests visibility relative to the dialog, so it gives the right answer
        // whether or not the dialog is on screen yet.
        if (paMonths->isVisibleTo(this)) {
            FillMonthsCombo();
            m_period = cbMonths->currentIndex() >= 0 ? cbMonths->currentData().toInt() : -1;
        }
    });
    connect(cbMonths, &QComboBox::activated, this, [this] { m_period = cbMonths->currentData().toInt(); });

    auto *splitter = Named(new QSplitter(Qt::Horizontal, this), "spBrowser");
    splitter->setChildrenCollapsible(false);
    m_model = new QStandardItemModel(this);
    vtProject = Named(new QTreeView(splitter), "vtProject");
    vtProject->setModel(m_model);
    vtProject->setHeaderHidden(true);
    vtProject->setIconSize(imElementsSmall().Size());
    vtProject->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vtProject->setSelectionMode(QAbstractItemView::SingleSelection);
    vtProject->setMinimumWidth(220);
    // Chain mode lets several nodes be checked, so it keeps normal check boxes.
    if (m_mode != bmChains) {
        auto *style = new TRadioItemsStyle;
        // setStyle does not take ownership; parenting the style to the view frees it together with
        // the view.
        style->setParent(vtProject);
        vtProject->setStyle(style);
    }
    // itemChanged also fires when a check state is set from code; NodeChanged guards that case
    // with m_checking.
    connect(m_model, &QStandardItemModel::itemChanged, this, &TfmProjectbrowser::NodeChanged);
    connect(vtProject->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { ShowPageOf(ElementOf(m_model->itemFromIndex(current))); });

    pcPages = Named(new TSimplePageControl(splitter), "pcPages");
    tsProject = Named(new TSimpleSheet(pcPages), "tsProject");
    tsYear = Named(new TSimpleSheet(pcPages), "tsYear");
    tsMonth = Named(new TSimpleSheet(pcPages), "tsMonth");
    tsFuelChain = Named(new TSimpleSheet(pcPages), "tsFuelChain");
    tsEmpty = Named(new TSimpleSheet(pcPages), "tsEmpty");
    CreateProjectPage();
    // CreateOverviewPage creates taYear1 and taYear2 and stores them through its reference
    // parameters; the month call does the same for taMonth1 and taMonth2.
    CreateOverviewPage(tsYear, QStringLiteral("Annual"), QStringLiteral("Annual report table %1"), taYear1, taYear2);
    CreateOverviewPage(tsMonth, QStringLiteral("Monthly"), QStringLiteral("Monthly report table %1"), taMonth1,
                       taMonth2);
    auto *chainPage = new QVBoxLayout(tsFuelChain);
    // Both labels get the same rich-text, top-aligned setup; the loop takes the member pointers so
    // that it assigns the members themselves.
    for (QLabel **label : {&laModuleInfo, &laIntermediateResults}) {
        *label = new QLabel(tsFuelChain);
        (*label)->setTextFormat(Qt::RichText);
        (*label)->setWordWrap(true);
        (*label)->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        chainPage->addWidget(*label);
    }
    laModuleInfo->setObjectName(QStringLiteral("laModuleInfo"));
    laIntermediateResults->setObjectName(QStringLiteral("laIntermediateResults"));
    chainPage->addStretch(1);
    // The page side of the splitter takes any extra width when the dialog grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});

    auto *bottom = Named(new QWidget(this), "paBottom");
    auto *bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch(1);
    bbLoad = Named(new ImageButton(QStringLiteral("Load"), bottom), "bbLoad");
    bbLoad->setDefault(true);
    bbCancel = Named(new ImageButton(QStringLiteral("Cancel"), bottom), "bbCancel");
    connect(bbLoad, &QPushButton::clicked, this, &TfmProjectbrowser::LoadClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(bbLoad);
    bar->addWidget(bbCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(splitter, 1);
    layout->addWidget(bottom);
}

QWidget *TfmProjectbrowser::CreateProjectPage()
{
    auto *page = new QVBoxLayout(tsProject);
    auto *form = new QWidget(tsProject);
    page->addWidget(form);
    page->addStretch(1);
    TFormBuilder b(form);
    b.BeginGroup(QStringLiteral("gbProject"), QStringLiteral("Project"));
    const std::pair<const char *, const char *> fields[] = {
        {"ProjectName", "Project name:"}, {"LastModification", "Last modification:"},
        {"CompanyName", "Company name:"}, {"CompanyAddress", "Address:"},
        {"CompanyZip", "Postcode:"},      {"CompanyCity", "City:"},
        {"CompanyCountry", "Country:"},   {"CompanyContact", "Contact:"},
        {"CompanyPhone", "Phone:"},       {"CompanyEmail", "E-mail:"},
    };
    for (const auto &[name, caption] : fields) {
        // Only the address becomes a three-line memo; every other field is a single-line edit.
        const bool memo = qstrcmp(name, "CompanyAddress") == 0;
        QWidget *editor = b.Field({.name = QLatin1String(name),
                                   .editor = memo ? TEditorKind::Memo : TEditorKind::Edit,
                                   .caption = QLatin1String(caption),
                                   .lines = 3})
                              .editor;
        // Set as a named property so the same call works on both QLineEdit and QPlainTextEdit,
        // which each have readOnly.
        editor->setProperty("readOnly", true);
        m_projectFields << editor;
    }
    b.End();
    return form;
}

QWidget *TfmProjectbrowser::CreateOverviewPage(TSimpleSheet *sheet, const QString &prefix, const QString &caption,
                                               TMemTable *&first, TMemTable *&second)
{
    first = new TMemTable(this);
    second = new TMemTable(this);
    first->setObjectName(QStringLiteral("ta%1Report1").arg(prefix));
    second->setObjectName(QStringLiteral("ta%1Report2").arg(prefix));
    CreateAnnualReportFields(*first, *second);
    second->setFieldLabel(QStringLiteral("Standard"), QString());
    second->setFieldLabel(QStringLiteral("VScLevel"), QStringLiteral("Meeting voluntary scheme"));
    second->setFieldLabel(QStringLiteral("LandUse"), QStringLiteral("Land use 30/11/05"));
    auto *page = new QVBoxLayout(sheet);
    int n = 1;
    for (TMemTable *table : {first, second}) {
        auto *label = new QLabel(caption.arg(n), sheet);
        label->setObjectName(QStringLiteral("la%1Report%2").arg(prefix).arg(n));
        auto *grid = new QTableView(sheet);
        grid->setObjectName(QStringLiteral("gr%1Report%2").arg(prefix).arg(n));
        grid->setModel(new TMemTableModel(table, grid));
        SetUpReportGrid(grid, false);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
        // Leaves room for three lines of wrapped column titles plus 6 pixels.
        grid->horizontalHeader()->setMinimumHeight(3 * grid->fontMetrics().lineSpacing() + 6);
        grid->horizontalHeader()->setDefaultSectionSize(100);
        SyncGridColumnsVisible(grid);
        page->addWidget(label);
        page->addWidget(grid, 1);
        ++n;
    }
    return sheet;
}

QStandardItem *TfmProjectbrowser::NewNode(TElement *element)
{
    auto *item = new QStandardItem(imElementsSmall().Icon(element->TreeImageIndex()), BrowserNodeText(element));
    // The other project is held by BrowseProjectElements until the dialog returns, so these raw
    // pointers stay valid while the tree exists.
    item->setData(QVariant::fromValue(static_cast<void *>(element)), ElementRole);
    item->setEditable(false);
    const TKind kind = element->Kind();
    // Year nodes are checkable only in year mode, month nodes only in month mode, and fuel chains
    // only in chain mode; all other nodes just show a page.
    const bool checkable = (m_mode == bmYear && kind == TKind::Year) || (m_mode == bmMonth && kind == TKind::Month) ||
                           (m_mode == bmChains && IsFuelChain(element));
    if (checkable) {
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
    }
    return item;
}

void TfmProjectbrowser::FillTree()
{
    // The project is one top-level row. The years are appended as further top-level rows beside
    // it, not as its children.
    m_model->appendRow(NewNode(m_other));
    for (int y = 0; y < m_other->ChildCount(); ++y) {
        TElement *year = m_other->ChildElement(y);
        QStandardItem *yearNode = NewNode(year);
        for (int m = 0; m < year->ChildCount(); ++m) {
            // Children that are not months are left out of the tree.
            auto *month = dynamic_cast<TElemMonth *>(year->ChildElement(m));
            if (!month)
                continue;
            QStandardItem *monthNode = NewNode(month);
            QList<TElement *> chains;
            month->CollectFuelChains(chains);
            for (TElement *chain : chains)
                monthNode->appendRow(NewNode(chain));
            yearNode->appendRow(monthNode);
        }
        m_model->appendRow(yearNode);
        // Expanded only after appending, because an item's index is invalid until the item is in
        // the model.
        vtProject->setExpanded(yearNode->index(), true);
    }
}

QStandardItem *TfmProjectbrowser::NodeOf(TElement *element) const
{
    // Breadth-first search over the whole tree that returns the first node holding the element, or
    // nullptr. Each call walks up to every node.
    QList<QStandardItem *> pending;
    for (int i = 0; i < m_model->rowCount(); ++i)
        pending << m_model->item(i);
    while (!pending.isEmpty()) {
        QStandardItem *item = pending.takeFirst();
        if (ElementOf(item) == element)
            return item;
        for (int i = 0; i < item->rowCount(); ++i)
            pending << item->child(i);
    }
    return nullptr;
}

QList<TElement *> TfmProjectbrowser::CheckedElements() const
{
    QList<TElement *> checked;
    // Depth-first, in tree order. A std::function is needed because the lambda calls itself.
    std::function<void(QStandardItem *)> walk = [&](QStandardItem *item) {
        if (item->isCheckable() && item->checkState() == Qt::Checked)
            checked << ElementOf(item);
        for (int i = 0; i < item->rowCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < m_model->rowCount(); ++i)
        walk(m_model->item(i));
    return checked;
}

bool TfmProjectbrowser::SetChecked(TElement *element, bool checked)
{
    // Returns false for an element with no node or with an uncheckable node. Otherwise the change
    // fires itemChanged and therefore NodeChanged.
    QStandardItem *item = NodeOf(element);
    if (!item || !item->isCheckable())
        return false;
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

void TfmProjectbrowser::FocusElement(TElement *element)
{
    QStandardItem *item = element ? NodeOf(element) : nullptr;
    if (item)
        vtProject->setCurrentIndex(item->index());
    ShowPageOf(item ? element : nullptr);
}

void TfmProjectbrowser::NodeChanged(QStandardItem *item)
{
    // m_checking stops re-entry while the loop below unchecks other nodes, since each
    // setCheckState fires itemChanged again.
    if (m_checking || !item->isCheckable())
        return;
    // Radio items are exclusive over the whole tree.
    if (m_mode != bmChains && item->checkState() == Qt::Checked) {
        m_checking = true;
        // For example, checking year B while year A is checked: CheckedElements gives A and B, A
        // is unchecked, and B stays.
        for (TElement *other : CheckedElements())
            if (QStandardItem *node = NodeOf(other); node && node != item)
                node->setCheckState(Qt::Unchecked);
        m_checking = false;
    }
    // Ticking a box also focuses its node, so the page always shows the node just changed.
    vtProject->setCurrentIndex(item->index());
    UpdateLoadButton();
}

void TfmProjectbrowser::UpdateLoadButton()
{
    bbLoad->setEnabled(!CheckedElements().isEmpty());
}

void TfmProjectbrowser::ShowPageOf(TElement *element)
{
    // A null element maps to TKind::Element and falls through to the empty page.
    const TKind kind = element ? element->Kind() : TKind::Element;
    if (kind == TKind::Project) {
        pcPages->SetActivePage(tsProject);
    } else if (kind == TKind::Year || kind == TKind::Month) {
        ShowOverview(element, kind == TKind::Month);
    } else if (IsFuelChain(element)) {
        laModuleInfo->setText(QStringLiteral("Module: ") + element->HintHeader());
        laIntermediateResults->setText(QStringLiteral("<b>Intermediate results:</b><br><br>") + element->ResultsHint());
        pcPages->SetActivePage(tsFuelChain);
    } else {
        pcPages->SetActivePage(tsEmpty);
    }
}

void TfmProjectbrowser::ShowOverview(TElement *element, bool month)
{
    // For a month, the methodology comes from its parent year; without a year, code 0 is used.
    TElemYear *year = month ? static_cast<TElemMonth *>(element)->Year() : static_cast<TElemYear *>(element);
    TMemTable *first = month ? taMonth1 : taYear1;
    TMemTable *second = month ? taMonth2 : taYear2;
    // Both tables are cleared before refilling, so rows from the previously shown node never mix
    // in.
    first->clear();
    second->clear();
    if (month)
        dmMarlo()->FillMonthOverview(element, first, second);
    else
        dmMarlo()->FillYearOverview(element, first, second);
    const int methodology = TDefVersion::MethodologyOfCode(year ? year->YearCode() : 0);
    for (TMemTable *table : {first, second})
        for (int i = 0; i < table->fieldCount(); ++i)
            table->setFieldVisible(table->field(i).name, BrowserOverviewFieldShown(table->field(i).name, methodology));
    pcPages->SetActivePage(month ? tsMonth : tsYear);
}

void TfmProjectbrowser::FillYearsCombo()
{
    const QDate today = Clock().Today();
    FillCombo(cbYears, BrowserYearItems(m_target->Scheme(), today.year()));
    const int index = cbYears->findData(m_yearCode);
    // A year code not in the list selects the last item.
    cbYears->setCurrentIndex(index >= 0 ? index : cbYears->count() - 1);
    SetComboDropDownWidth(cbYears);
}

void TfmProjectbrowser::FillMonthsCombo()
{
    cbMonths->clear();
    // With no selected year or no data module, the month combo stays empty and m_period is later
    // set to -1.
    if (cbYears->currentIndex() < 0 || !dmMarlo())
        return;
    // The periods of the project the elements go to.
    FillCombo(cbMonths,
              PeriodComboItems(cbYears->currentData().toInt(), m_target->Scheme(), CompanyContextOf(m_target)));
    // Period 0 is preferred when offered; otherwise the first item is selected.
    const int zero = cbMonths->findData(0);
    cbMonths->setCurrentIndex(zero >= 0 ? zero : 0);
    SetComboDropDownWidth(cbMonths);
}

// ---------------------------------------------------------------------------
// Loading

void TfmProjectbrowser::LoadClick()
{
    // A false result, including a declined overwrite, rejects the dialog, and
    // BrowseProjectElements then returns nothing.
    bool made = false;
    switch (m_mode) {
    case bmYear:
        made = ImportYear();
        break;
    case bmMonth:
        made = ImportMonth();
        break;
    case bmChains:
        made = ImportChains();
        break;
    }
    if (made)
        accept();
    else
        reject();
}

QList<TElement *> TfmProjectbrowser::TakeNewElements()
{
    // Leaves the member empty, so a second call returns an empty list.
    return std::exchange(m_newElements, {});
}

namespace {

// The element saved, with everything below it and all its links, under the
// root of a new document made like a clipboard document.
std::unique_ptr<TSimpleXml> CopyDocument(const QList<TElement *> &elements)
{
    std::unique_ptr<TSimpleXml> document = dmMarlo()->NewClipboardDocument(QString());
    // Each element is saved under the root in list order, so root child i is element i of the
    // list.
    for (TElement *element : elements)
        element->SaveToXMLText(document->Root(), nullptr);
    return document;
}

bool ConfirmOverwrite(const QString &what)
{
    return Prompter().Message(TMsgKind::Warning,
                              QStringLiteral("do you really want to overwrite %1 in your project").arg(what),
                              mbYes | mbNo) == mbYes;
}

} // namespace

bool TfmProjectbrowser::ImportYear()
{
    const QList<TElement *> checked = CheckedElements();
    if (checked.isEmpty())
        return false;
    // An existing year with this code is replaced only after the user confirms; declining returns
    // false and loads nothing.
    if (TElemYear *existing = m_target->YearByCode(m_yearCode)) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // Divided by ten and written with up to 15 significant digits and no grouping; for
        // example, code 20231 reads "2023.1".
        if (!ConfirmOverwrite(QStringLiteral("year ") + locale.toString(m_yearCode / 10.0, 'g', 15)))
            return false;
        delete existing;
    }
    const std::unique_ptr<TSimpleXml> document = CopyDocument({checked.first()});
    // Only the first checked element is copied; in radio mode at most one can be checked.
    m_newElements = {LoadYearCopy(m_target, document->Root()->Child(0), 4, m_yearCode)};
    return true;
}

bool TfmProjectbrowser::ImportMonth()
{
    const QList<TElement *> checked = CheckedElements();
    if (checked.isEmpty())
        return false;
    if (TElemMonth *existing = m_target->MonthByCode(m_yearCode, m_period)) {
        if (!ConfirmOverwrite(QStringLiteral("month \"%1\"").arg(existing->CaptionText())))
            return false;
        delete existing;
    }
    TElemYear *year = m_target->YearByCode(m_yearCode);
    // A month for a year the project lacks gets a new, empty year with that code first.
    if (!year) {
        year = CreateElement<TElemYear>(m_target, dmForce);
        year->SetYearCode(m_yearCode);
        // In order, as every other way of adding a year leaves it.
        m_target->SortChildren();
    }
    const std::unique_ptr<TSimpleXml> document = CopyDocument({checked.first()});
    m_newElements = {LoadMonthCopy(year, document->Root()->Child(0), 4, m_period)};
    return true;
}

bool TfmProjectbrowser::ImportChains()
{
    // Without a month at the chosen year and period, nothing is loaded and the dialog rejects.
    TElemMonth *month = m_target->MonthByCode(m_yearCode, m_period);
    if (!month)
        return false;
    // One downstream set for all chains: a module two chains share is
    // copied once, and both copies link to it.
    QList<TElement *> copied;
    // The contains test keeps a chain already reached downstream of an earlier chain from being
    // listed twice.
    for (TElement *chain : CheckedElements()) {
        if (!copied.contains(chain))
            copied << chain;
        chain->CollectDownstream(copied, false);
    }
    const std::unique_ptr<TSimpleXml> document = CopyDocument(copied);
    m_newElements = LoadModuleCopies(month, document->Root(), 4);
    // The copies are moved below the month's lowest existing module, then the month's defaults are
    // applied over them.
    PlaceBelowTheMonth(month, m_newElements, ImportGap);
    month->ApplyDefaults(false);
    return true;
}

// ---------------------------------------------------------------------------
// Starting the browser

QList<TElement *> BrowseProjectElements(int yearCode, int period, TfmProjectbrowser::TMode mode)
{
    TdmMarlo *dm = dmMarlo();
    // With no data module or no open project there is nothing to load into, so the result is
    // empty.
    if (!dm || !dm->Project())
        return {};
    // The other project is owned here and destroyed when this function returns, after its elements
    // have been copied through XML.
    const std::unique_ptr<TElemProject> other = dm->BrowseProject();
    if (!other)
        return {};
    TfmProjectbrowser browser(dm->Project(), other.get(), yearCode, period, mode, QApplication::activeWindow());
    if (Prompter().Exec(browser) != QDialog::Accepted)
        return {};
    return browser.TakeNewElements();
}

TElemYear *BrowseYearFromFile()
{
    const TdmMarlo *dm = dmMarlo();
    if (!dm || !dm->Project())
        return nullptr;
    // Year mode has no period, so -1 is passed; the years combo starts at the project's next year
    // code.
    const QList<TElement *> made = BrowseProjectElements(dm->Project()->NextYearCode(), -1, TfmProjectbrowser::bmYear);
    // Gives nullptr when nothing was made or the first element is not a year.
    return made.isEmpty() ? nullptr : dynamic_cast<TElemYear *>(made.first());
}

TElemMonth *BrowseMonthFromFile(TElemYear *year)
{
    if (!year)
        return nullptr;
    const QList<TElement *> made =
        BrowseProjectElements(year->YearCode(), year->NextMonthNumber(), TfmProjectbrowser::bmMonth);
    return made.isEmpty() ? nullptr : dynamic_cast<TElemMonth *>(made.first());
}

QList<TElement *> BrowseChainsFromFile(TElemMonth *month)
{
    if (!month || !month->Year())
        return {};
    // A month without a year gives an empty list; otherwise chains go into this month's year code
    // and number.
    return BrowseProjectElements(month->Year()->YearCode(), month->Number(), TfmProjectbrowser::bmChains);
}
