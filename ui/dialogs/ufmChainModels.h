#pragma once

// The default chain chooser ("Fuel chains"): filters the default chain
// templates of a defaults version by fuel type, feedstock, production
// process and country, and loads the one chosen. What it offers is worked
// out by TChainChooser; the dialog shows it.

#include "ChainChooser.h"

#include <QDialog>
#include <QStringList>

#include <array>

class QComboBox;
class QFormLayout;
class QPushButton;
class QTreeWidget;
class TDefVersion;
class TElement;

// What the caller passes in and gets back.
struct TChainChoice
{
    int FuelType = -1;        // in/out: index in "FuelTypeProduced"
    int Country = -1;         // in/out: index in "Country"
    int Feedstock = -1;       // out: index in "FeedstockType"; -1 any
    int Process = -1;         // out: index in "ProcessType"; -1 any
    bool RED09 = false;       // out: the chosen template's flag
    QStringList Modules = {}; // out: the chosen template's module type names
};

// Shows the chooser over the version's templates, for the company type and
// scheme of the project of `within` (of the open project without one). True
// when the user loaded a chain; `choice` is then filled in, else left as it
// was.
bool ChooseDefaultChain(TDefVersion *version, TChainChoice &choice, const TElement *within = nullptr);

class TfmChainModels : public QDialog
{
    Q_OBJECT

public:
    TfmChainModels(TDefVersion *version, int fuelType, int country, bool bioliquidsOnly, TSchemeType schemeType,
                   QWidget *parent = nullptr);

    const TChainChooser &Chooser() const { return m_chooser; }
    // Tag of the selected template; -1 when none.
    int SelectedTag() const;

private:
    void FilterChanged(TChainChooser::TFilter filter, int position);
    void ShowCombo(TChainChooser::TFilter filter);
    void ShowChains();
    void LoadClick();

    TChainChooser m_chooser;
    TSchemeType m_schemeType;
    std::array<QComboBox *, TChainChooser::FilterCount> m_combos{};
    QFormLayout *m_filters;
    QTreeWidget *lvChains;
    QPushButton *bbLoad;
    QPushButton *bbCancel;
};
