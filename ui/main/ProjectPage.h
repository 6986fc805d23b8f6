#pragma once

// The project page of the main window (tsProject): the project's name,
// description, default fuel type and country bound to its properties, the
// company data with its company type, the file labels and the "New
// project" group. It shows the open project through Refresh(); the labels
// and what shows take the window state (ApplyState).

#include "MainBusy.h"
#include "MainWindowState.h"
#include "uChangeNotice.h"

#include <QList>
#include <QObject>

#include <memory>

class ImageButton;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;
class TfmAncestor;
class TSimpleSheet;
class TUserInterface;

class TProjectPage : public QObject
{
    Q_OBJECT

public:
    // Fills `sheet`; `form` is the window whose controls are bound, and
    // the page's New-year button runs `newYear`.
    TProjectPage(TSimpleSheet *sheet, QWidget *form, TBusy &busy, TUserInterface &ui, QAction *newYear);
    ~TProjectPage() override;

    // The controls show the open project: its name, its bound properties
    // (list combos filled for its defaults version) and its company type.
    void Refresh();
    // The password, file and defaults labels, the pink of an empty list
    // combo, the "New project" group and the company types of the scheme.
    void ApplyState(const TUIState &state);

Q_SIGNALS:
    // The person changed the project here: the window state follows.
    void Changed();
    // The company type changed, and with it the captions of years and months.
    void CompanyTypeChanged();

private:
    void CreateControls(TSimpleSheet *sheet);
    void ProjectNameChanged();
    void ControlChanged(QWidget *control);
    void CompanyTypeChecked(int companyType);
    void SaveCompanyDataClick();
    void LoadCompanyDataClick();
    void ProtectProjectClick();

    TBusy &m_busy;
    TUserInterface &m_ui;
    QAction *m_newYear;
    TSimpleSheet *m_sheet;
    std::unique_ptr<TfmAncestor> m_binding;
    TChangeNotice::TListening m_following;
    QLineEdit *edProjectName = nullptr;
    QComboBox *cbFuelTypeProduced = nullptr;
    QComboBox *cbCountryOrigin = nullptr;
    QList<QWidget *> m_companyFields;           // the eight company edits, in key order
    QList<QRadioButton *> m_companyTypeButtons; // by company type 0..3
    QLabel *laProgramVersion = nullptr;
    QLabel *laDefaultsVersion = nullptr;
    QLabel *laLastModification = nullptr;
    QLabel *laPasswordState = nullptr;
    ImageButton *bbSaveCompanyData = nullptr;
    QGroupBox *gbNewProject = nullptr;
};
