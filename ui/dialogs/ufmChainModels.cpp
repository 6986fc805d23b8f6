/*
 * Runs the default-chain chooser: one combo per filter of TChainChooser, the list of chains that
 * pass them, and Load and Cancel buttons. The dialog holds no filtering rules itself. A combo
 * activation goes to TChainChooser::Select, each filter it answers is redrawn from the chooser,
 * and the chain list is rebuilt. ChooseDefaultChain builds the dialog and runs it modally. On
 * acceptance with a selected template, it copies the chooser's chosen filter values and the
 * template's RED09 flag and module names into the caller's choice.
 */
#include "ufmChainModels.h"

#include "DialogSupport.h"
#include "FormRoutines.h"
#include "Pictures.h"
#include "Prompter.h"
#include "uCalendar.h"
#include "uElemProject.h"
#include "udmMarlo.h"
#include "ufmLinkDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Object name and form caption of one filter combo. ComboDesigns is indexed by filter tag, so its
// entries must follow the order of TChainChooser::TFilter.
struct TComboDesign
{
    const char *name;
    const char *caption;
};

// In the order of the tags.
constexpr std::array<TComboDesign, TChainChooser::FilterCount> ComboDesigns{{
    {"cbFuelTypeProduced", "Fuel type produced"},
    {"cbFeedStockType", "Feedstock type"},
    {"cbProcessType", "Production process"},
    {"cbCountry", "Country of origin"},
}};

} // namespace

TfmChainModels::TfmChainModels(TDefVersion *version, int fuelType, int country, bool bioliquidsOnly,
                               TSchemeType schemeType, QWidget *parent)
    : QDialog(parent), m_chooser(version, fuelType, country, bioliquidsOnly), m_schemeType(schemeType)
{
    setObjectName(QStringLiteral("fmChainModels"));
    setWindowTitle(QStringLiteral("Fuel chains"));

    m_filters = new QFormLayout;
    for (int tag = 0; tag < TChainChooser::FilterCount; ++tag) {
        auto *combo = Named(new QComboBox(this), ComboDesigns[tag].name);
        combo->setProperty("tag", tag);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(30);
        connect(combo, &QComboBox::activated, this,
                [this, tag](int position) { FilterChanged(TChainChooser::TFilter(tag), position); });
        m_filters->addRow(QString::fromLatin1(ComboDesigns[tag].caption), combo);
        m_combos[tag] = combo;
    }
    // When the chooser does not show the process filter, only the row is hidden; its combo is
    // still created and filled like the others.
    m_filters->setRowVisible(TChainChooser::cfProcess, m_chooser.ShowsProcess());

    lvChains = Named(new QTreeWidget(this), "lvChains");
    lvChains->setColumnCount(1);
    lvChains->setHeaderLabels({QStringLiteral("Chains")});
    lvChains->setRootIsDecorated(false);
    lvChains->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvChains->setSelectionMode(QAbstractItemView::SingleSelection);
    lvChains->setIconSize(imBtns().Size());
    lvChains->setMinimumSize(780, 220);
    connect(lvChains, &QTreeWidget::itemSelectionChanged, this,
            [this] { bbLoad->setEnabled(!lvChains->selectedItems().isEmpty()); });

    bbLoad = Named(new QPushButton(QStringLiteral("Load"), this), "bbLoad");
    bbLoad->setDefault(true);
    bbLoad->setEnabled(false);
    connect(bbLoad, &QPushButton::clicked, this, &TfmChainModels::LoadClick);
    // A double click goes through the button, so it does nothing while Load is disabled.
    connect(lvChains, &QTreeWidget::itemDoubleClicked, bbLoad, [this] {
        if (bbLoad->isEnabled())
            bbLoad->click();
    });
    bbCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "bbCancel");
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbLoad);
    buttons->addWidget(bbCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_filters);
    layout->addWidget(lvChains, 1);
    layout->addLayout(buttons);

    // The combos are filled only once all of them exist. ShowChains then makes the first chain
    // current.
    for (int tag = 0; tag < TChainChooser::FilterCount; ++tag)
        ShowCombo(TChainChooser::TFilter(tag));
    ShowChains();
}

void TfmChainModels::FilterChanged(TChainChooser::TFilter filter, int position)
{
    // Only the combos of the filters Select answers are refilled; the chain list is rebuilt on
    // every change.
    for (TChainChooser::TFilter refilled : m_chooser.Select(filter, position))
        ShowCombo(refilled);
    ShowChains();
}

void TfmChainModels::ShowCombo(TChainChooser::TFilter filter)
{
    QComboBox *combo = m_combos[filter];
    FillCombo(combo, m_chooser.Combo(filter).Items);
    // The current item comes from the chooser's Selected, so after a refill the combo shows the
    // chooser's choice, not the old position.
    combo->setCurrentIndex(m_chooser.Combo(filter).Selected);
    SetComboDropDownWidth(combo);
}

void TfmChainModels::ShowChains()
{
    lvChains->clear();
    for (const TChainChooser::TChainItem &chain : m_chooser.Chains()) {
        auto *item = new QTreeWidgetItem(lvChains, {chain.Caption});
        // The template tag travels on the item so that SelectedTag can read it back after the
        // dialog closes.
        item->setData(0, Qt::UserRole, chain.Tag);
        item->setToolTip(0, chain.Caption); // a long chain does not fit
        if (chain.RED09Mark)
            item->setIcon(0, imBtns().Icon(int(TButtonImage::RED09)));
    }
    // After each rebuild the first chain is made current. An empty list leaves Load disabled.
    if (lvChains->topLevelItemCount() > 0)
        lvChains->setCurrentItem(lvChains->topLevelItem(0));
    bbLoad->setEnabled(!lvChains->selectedItems().isEmpty());
}

int TfmChainModels::SelectedTag() const
{
    const QList<QTreeWidgetItem *> selected = lvChains->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(0, Qt::UserRole).toInt();
}

void TfmChainModels::LoadClick()
{
    const int tag = SelectedTag();
    if (tag < 0)
        return;
    // A warning from the chooser is shown but does not stop the load. The scheme's guidance note
    // follows, and only then is the dialog accepted.
    const QString warning = m_chooser.LoadWarning(tag);
    if (!warning.isEmpty())
        Prompter().Message(TMsgKind::Warning, warning, mbOK);
    const TLinkNote note = ChainGuidanceNote(m_schemeType);
    TfmLinkDialog::ShowMessageWithLink(note.Message, note.Address);
    accept();
}

bool ChooseDefaultChain(TDefVersion *version, TChainChoice &choice, const TElement *within)
{
    const bool bioliquids = dmMarlo() && CompanyTypeOf(within) == ctBioliquidsGenerator;
    TfmChainModels dialog(version, choice.FuelType, choice.Country, bioliquids, SchemeOf(within), DialogOwner());
    // Both a cancel and an acceptance with nothing selected return false and leave `choice`
    // untouched.
    if (Prompter().Exec(dialog) != QDialog::Accepted || dialog.SelectedTag() < 0)
        return false;
    const TChainChooser &chooser = dialog.Chooser();
    const TChainInfo &chain = chooser.Template(dialog.SelectedTag());
    choice.FuelType = chooser.Chosen(TChainChooser::cfFuelType);
    choice.Country = chooser.Chosen(TChainChooser::cfCountry);
    choice.Feedstock = chooser.Chosen(TChainChooser::cfFeedstock);
    choice.Process = chooser.Chosen(TChainChooser::cfProcess);
    choice.RED09 = chain.RED09;
    // The template's module names are stored comma-separated; each part becomes one entry.
    choice.Modules = chain.Modules.split(u',');
    return true;
}
