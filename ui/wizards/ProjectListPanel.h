#pragma once

// The project list of the report wizards: the list view lvFiles ("File
// name", "Valid"; several rows can be selected) over a TReportProjectList,
// with "Add..." (bbAdd: the open dialog, then the file is loaded and listed)
// and "Remove" (bbRemove: every selected file; enabled while one is
// selected). The wizard page enables Next while the list is not empty
// (ListChanged tells it).

#include <QWidget>

class QPushButton;
class QTreeWidget;
class TReportProjectList;

class TProjectListPanel : public QWidget
{
    Q_OBJECT

public:
    TProjectListPanel(TReportProjectList &projects, QWidget *parent = nullptr);

    // Lists the data module's open project under its file name.
    void AddOpenProject();
    // Lists a file (loading it); the new row is selected.
    void AddFile(const QString &fileName);
    // Shows the list's entries and statuses again (after a change of period).
    void Refresh();

    bool HasProjects() const;
    QTreeWidget *List() const { return m_list; }

Q_SIGNALS:
    void ListChanged();

private:
    void bbAddClick();
    void bbRemoveClick();
    void lvFilesItemSelectionsChanged();

    TReportProjectList &m_projects;
    QTreeWidget *m_list;
    QPushButton *m_add;
    QPushButton *m_remove;
};
