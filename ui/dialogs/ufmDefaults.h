#pragma once

// The defaults viewer: a read-only browser of the loaded defaults database.
// The user picks a version and looks at its references, value lists,
// lookups, default chains and the defaults of every module property and
// table, with the texts of value-list items in place of item indices.
// Nothing is edited or saved; looking up a module or property the version
// lacks adds an empty entry in memory, as every lookup by name does.
//
//   OpenDefaultsViewer(dm.Defaults(), QString(), dm.IsDeveloperMode());

#include "MemTable.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDBFilterPopupMenu;
class TDefDefaults;
class TDefLookup;
class TDefProperty;
class TDefVersion;
class TMemTableFilterProxy;
class TMemTableModel;

// A grid sort text ("[f] ASC;[g] DESC") as a memory-table field list
// ("f:C;g:DC"): sorts from title clicks ignore case.
QString MemTableSortList(const QString &sortText);

// Shows the viewer modally on the database at the version of the identifier
// (empty: the newest); the developer flag shows the item indices of the
// value lists. Nothing happens without a database.
void OpenDefaultsViewer(TDefDefaults *defaults, const QString &versionIdent, bool developerFlag);

class TfmDefaults : public QDialog
{
    Q_OBJECT

public:
    struct TFieldType
    {
        TMemFieldType type = TMemFieldType::Float;
        int size = 0;
    };

    explicit TfmDefaults(QWidget *parent = nullptr);
    ~TfmDefaults() override;

    TDefDefaults *Defaults = nullptr; // shown, not owned
    TDefVersion *Version = nullptr;
    bool DeveloperFlag = false;
    // "name=caption" of value lists, lookups and columns.
    QStringList Captions;
    // "module.property=list" and "module.table.column=list".
    QStringList PropertyLists;

    // The caption of the name, or the name itself.
    QString DisplayName(const QString &name) const;
    // Type and size of a column by name; a floating-point field otherwise.
    TFieldType FieldTypes(const QString &name) const;
    // The list table of a value list of the version shown; nullptr when none.
    TMemTable *ListTable(const QString &listName) const;

    // Fills the version combo (oldest first) and shows `Version`, the newest
    // when it is not among them.
    void ShowDefaults();
    // Shows the version selected in the combo on every page.
    void VersionChange();
    // Binds the detail fields to a column of the table rows; empty: none.
    void ShowColumnDetails(const QString &fieldName);

private:
    class TGrid;

    void BuildForm();
    QWidget *BuildModulesPage();
    TGrid *NewGrid(const char *name, TMemTable *table, bool rowSelect = true);

    void FillReferences();
    void FillLists();
    void ShowList(QTreeWidgetItem *item);
    void FillLookups();
    void ShowLookup(QTreeWidgetItem *item);
    void FillChains();
    void ShowChainModules();
    void FillModulesView();
    void ShowPropertyDefaults();
    void FillKeyRecords(const TDefProperty *prop, const QString &propName, const QString &valueList);
    void FillTableRows(const TDefProperty *prop, const QString &path);
    void FilterArrayRows();
    void ShowDetailValues();

    QString ItemText(const QString &listName, int index) const;
    QString ItemTextOfCell(const QString &listName, const QString &cell) const;
    QString KeyText(const QString &listName, const QString &field) const;

    TMemTable *taReferences;
    TMemTable *taLookup;
    TMemTable *taChains;
    TMemTable *taPropValues;
    TMemTable *taPropArrayValues;
    std::vector<std::pair<QString, std::unique_ptr<TMemTable>>> ListTables;

    QComboBox *cbDefaultVersions;
    QLabel *laMinApplicationVersionValue;
    QTabWidget *pcInfo;
    TGrid *grReferences;
    QTreeWidget *vlLists;
    TGrid *grLists;
    QTreeWidget *vlLookups;
    TGrid *grLookup;
    TGrid *grChains;
    QTreeWidget *vlChain;
    QTreeWidget *vlModules;
    QSpinBox *edOcc;
    QLabel *laModuleName;
    TGrid *grPropValues;
    QWidget *paArray;
    QSplitter *spArray;
    TGrid *grPropArrayValues;
    QLabel *laColumnDetails;
    QLineEdit *deAMagnitude;
    QLineEdit *deAReference;
    QLineEdit *deADetail;
    TDBFilterPopupMenu *fltgrLookup;
    TDBFilterPopupMenu *fltgrChains;
    TDBFilterPopupMenu *fltgrPropValues;

    QString m_detailField;
    std::vector<std::unique_ptr<TGrid>> m_grids;
};
