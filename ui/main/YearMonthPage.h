#pragma once

// The main window's year/month page (tsEditYearMonth): a new year with its
// first month, a new month of a year, or a year or month edited. Its year
// list follows the project's company type and the scheme (Refresh).

#include "MainBusy.h"
#include "uChangeNotice.h"

#include <QObject>

#include <functional>

class ImageButton;
class QComboBox;
class QGroupBox;
class QLineEdit;
class TElement;
class TElemMonth;
class TElemYear;
class TSimpleSheet;

class TYearMonthPage : public QObject
{
    Q_OBJECT

public:
    // Fills `sheet`; Ok acts on the element `selected` answers (the tree's).
    TYearMonthPage(TSimpleSheet *sheet, TBusy &busy, std::function<TElement *()> selected);

    // Refills the year list when the company type or the scheme changed
    // since the last fill.
    void Refresh();
    void FillMonthsCombo();
    // The page shown: mode 0 new year, 1 edit year, 2 new month, 3 edit
    // month; a missing year makes it 0, a missing month turns 3 into 2.
    void Show(TElemYear *year, TElemMonth *month, int mode);
    void ShowYear(TElemYear *year);
    // A missing year is the project's last one; nothing without a year.
    void ShowMonth(TElemYear *year, TElemMonth *month);
    int Mode() const { return m_mode; }

Q_SIGNALS:
    // A year or month was made or changed: the tree shows it selected.
    // Told while the window is Busy.
    void Placed(TElement *element);
    // The window state follows what the page did.
    void Changed();
    void Cancelled();

private:
    void CreateControls();
    int YearsComboFrame() const;
    void FitYearsComboToTitle();
    // The fields of the year and month groups start in one column.
    void AlignFieldColumns();
    void CreateYearMonthClick();
    void OkYearMonthClick();
    // False, after a warning naming it, when a year other than `except`
    // has the code, or a month of the year other than `except` the number.
    bool YearCodeIsFree(int yearCode, const TElemYear *except);
    bool MonthNumberIsFree(const TElemYear *year, int number, const TElemMonth *except);

    TSimpleSheet *m_sheet;
    TBusy &m_busy;
    std::function<TElement *()> m_selected;
    int m_mode = 255;
    int m_yearsComboCompanyType = -1; // company type and scheme of the last fill
    int m_yearsComboScheme = -1;
    TChangeNotice::TListening m_following;
    int m_periodToPreselect = -1;
    QComboBox *cbYears = nullptr;
    QLineEdit *edYearDescription = nullptr;
    QGroupBox *gbMonth = nullptr;
    QComboBox *cbMonths = nullptr;
    ImageButton *bbCreate = nullptr;
    ImageButton *bbOk = nullptr;
};
