#pragma once

// The main window's year-overview page (tsDataSheetResults): the annual
// summary of a year in two tables, with the fields its methodology index
// and the company type report, and the chains the tables leave out.

#include <QObject>
#include <QString>

class QLabel;
class QTableView;
class QWidget;
class TElemYear;
class TMemTable;
class TSimpleSheet;

// Whether the year-overview page shows the field of either table, by the
// year's methodology index and the company type.
bool YearOverviewFieldShown(const QString &field, int methodology, int companyType);

class TYearOverviewPage : public QObject
{
    Q_OBJECT

public:
    explicit TYearOverviewPage(TSimpleSheet *sheet);

    // Fills the tables from the year (empty without one) and shows the page.
    void Show(TElemYear *year);

Q_SIGNALS:
    // "&Print" or "&Export": the year overview report of the year.
    void PrintRequested();

private:
    void CreateControls();

    TSimpleSheet *m_sheet;
    TMemTable *taAnnualReport1 = nullptr;
    TMemTable *taAnnualReport2 = nullptr;
    QTableView *grAnnualReport1 = nullptr;
    QTableView *grAnnualReport2 = nullptr;
    QLabel *laYearOverviewNote = nullptr; // the chains the tables leave out
    QWidget *paYearOverviewButtons = nullptr;
};
