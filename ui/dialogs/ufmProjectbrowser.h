#pragma once

// The project browser: another project file shown read-only as a tree with
// its year, month and fuel-chain summaries, from which one year, one month
// or a set of fuel chains is copied into the open project.
//
//   TElemYear *year = BrowseYearFromFile();             // mode 0
//   TElemMonth *month = BrowseMonthFromFile(year);      // mode 1
//   QList<TElement *> chains = BrowseChainsFromFile(m); // mode 2
//
// Each asks for the file first (nothing when it is cancelled or cannot be
// read) and answers what it created in the open project.

#include "uCalendar.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QTreeView;
class TElement;
class TElemMonth;
class TElemProject;
class TElemYear;
class TMemTable;
class TSimplePageControl;
class TSimpleSheet;
class ImageButton;

// The browser's period list: 2008 to the year after the current one (to
// 2011 at least) with the half year 2011.5 after 2011, whatever the scheme;
// titled as the scheme titles them. Objects are year codes.
TComboItems BrowserYearItems(TSchemeType titleScheme, int currentYear);
// Whether a year or month table of the browser shows the field at the
// methodology index.
bool BrowserOverviewFieldShown(const QString &field, int methodology);
// A tree node's text: the caption text; a fuel chain without caption
// "fuel type (country feedstock)".
QString BrowserNodeText(TElement *element);
// What the browser says of a file of another scheme than the open project's
// (what it loads joins the project's totals under the project's scheme);
// empty for a file of the same scheme.
QString BrowserSchemesNote(TSchemeType fileScheme, TSchemeType projectScheme);

class TfmProjectbrowser : public QDialog
{
    Q_OBJECT

public:
    enum TMode { bmYear = 0, bmMonth = 1, bmChains = 2 };

    // Browses `other` (not owned) to copy into `target`.
    TfmProjectbrowser(TElemProject *target, TElemProject *other, int yearCode, int period, TMode mode,
                      QWidget *parent = nullptr);
    ~TfmProjectbrowser() override;

    TMode Mode() const { return m_mode; }
    int YearCode() const { return m_yearCode; }
    int Period() const { return m_period; }
    // The elements of the other project whose nodes are checked, in tree order.
    QList<TElement *> CheckedElements() const;
    // Checks (or unchecks) the node of an element of the other project; false
    // when it has none or cannot be checked in this mode.
    bool SetChecked(TElement *element, bool checked);
    // Focuses the node of the element (nullptr: none) and shows its page.
    void FocusElement(TElement *element);

    // "Load": the import of the mode; the dialog is accepted when it made
    // something, else rejected (an overwrite declined).
    void LoadClick();
    // What the import made; the caller takes it.
    QList<TElement *> TakeNewElements();

    // The imports (public for tests); each answers false when the user
    // declined to overwrite.
    bool ImportYear();
    bool ImportMonth();
    bool ImportChains();

    void FillYearsCombo();
    void FillMonthsCombo();

private:
    void CreateControls();
    QWidget *CreateProjectPage();
    QWidget *CreateOverviewPage(TSimpleSheet *sheet, const QString &prefix, const QString &caption, TMemTable *&first,
                                TMemTable *&second);
    void FillTree();
    QStandardItem *NewNode(TElement *element);
    void NodeChanged(QStandardItem *item);
    void ShowPageOf(TElement *element);
    void ShowOverview(TElement *element, bool month);
    QStandardItem *NodeOf(TElement *element) const;
    void UpdateLoadButton();

    TElemProject *m_target;
    TElemProject *m_other;
    TMode m_mode;
    int m_yearCode;
    int m_period;
    bool m_checking = false;
    QList<TElement *> m_newElements;

    QLabel *laIntro = nullptr;
    QWidget *paSchemes = nullptr;
    QLabel *laSchemes = nullptr;
    QWidget *paYears = nullptr;
    QComboBox *cbYears = nullptr;
    QWidget *paMonths = nullptr;
    QComboBox *cbMonths = nullptr;
    QTreeView *vtProject = nullptr;
    QStandardItemModel *m_model = nullptr;
    TSimplePageControl *pcPages = nullptr;
    TSimpleSheet *tsProject = nullptr;
    TSimpleSheet *tsYear = nullptr;
    TSimpleSheet *tsMonth = nullptr;
    TSimpleSheet *tsFuelChain = nullptr;
    TSimpleSheet *tsEmpty = nullptr;
    QList<QWidget *> m_projectFields; // name, last modification, eight company fields
    TMemTable *taYear1 = nullptr;
    TMemTable *taYear2 = nullptr;
    TMemTable *taMonth1 = nullptr;
    TMemTable *taMonth2 = nullptr;
    QLabel *laModuleInfo = nullptr;
    QLabel *laIntermediateResults = nullptr;
    ImageButton *bbLoad = nullptr;
    ImageButton *bbCancel = nullptr;
};

// The browser on a project file the user picks, copying into the open
// project; what it made, or nothing when cancelled.
QList<TElement *> BrowseProjectElements(int yearCode, int period, TfmProjectbrowser::TMode mode);
TElemYear *BrowseYearFromFile();
TElemMonth *BrowseMonthFromFile(TElemYear *year);
QList<TElement *> BrowseChainsFromFile(TElemMonth *month);
