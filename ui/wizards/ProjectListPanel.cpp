/*
 * Shows a TReportProjectList, held by reference, in a two-column list with Add and Remove buttons;
 * the list owns the entries and the view only pictures them. Each change goes to the project list
 * first, then Refresh rebuilds every row from it and ListChanged tells the owner. Refresh keeps
 * the selection by row position, and the Remove button's enabled state follows the selection.
 */
#include "ProjectListPanel.h"

#include "DialogSupport.h"
#include "Prompter.h"
#include "MainWindowHost.h"
#include "uElemProject.h"
#include "uReportProjectList.h"
#include "udmMarlo.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The file as the list shows it; the open project before its first save by
// its title.
QString ShownName(const TReportProjectEntry &entry)
{
    // A saved project shows its path with the platform's separators; an empty file name marks the
    // open project before its first save.
    if (!entry.FileName.isEmpty())
        return QDir::toNativeSeparators(entry.FileName);
    // With neither a file name nor a project the title is empty and the row reads " (not saved)".
    const QString title = entry.Project ? entry.Project->CaptionProp()->AsText() : QString();
    return QStringLiteral("%1 (not saved)").arg(title);
}

// Loading a large project takes a moment.
struct TWaitCursor
{
    // Override cursors stack, so the destructor takes off exactly the one this put on, also when
    // loading throws.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TProjectListPanel::TProjectListPanel(TReportProjectList &projects, QWidget *parent)
    : QWidget(parent), m_projects(projects)
{
    setObjectName(QStringLiteral("paProjects"));
    m_list = Named(new QTreeWidget(this), "lvFiles");
    m_list->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("Valid")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    m_list->header()->resizeSection(1, 230);
    m_add = Named(new QPushButton(QStringLiteral("&Add..."), this), "bbAdd");
    m_remove = Named(new QPushButton(QStringLiteral("&Remove"), this), "bbRemove");
    m_remove->setEnabled(false);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_list, 1);
    box->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &TProjectListPanel::bbAddClick);
    connect(m_remove, &QPushButton::clicked, this, &TProjectListPanel::bbRemoveClick);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TProjectListPanel::lvFilesItemSelectionsChanged);
}

void TProjectListPanel::AddOpenProject()
{
    TdmMarlo *dm = dmMarlo();
    if (!dm || !dm->Project())
        return;
    m_projects.AddProjectFile(dm->FileName(), dm->Project());
    Refresh();
    // The last row is made current, where Refresh puts the list's final entry; unlike AddFile, the
    // earlier selection is kept beside it.
    m_list->setCurrentItem(m_list->topLevelItem(m_list->topLevelItemCount() - 1));
    Q_EMIT ListChanged();
}

void TProjectListPanel::AddFile(const QString &fileName)
{
    bool added;
    {
        TWaitCursor wait;
        // The wait cursor covers only the load; when AddProjectFile answers false the view, the
        // selection and the signal stay untouched.
        added = m_projects.AddProjectFile(fileName);
    }
    if (!added)
        return;
    Refresh();
    // Clearing first leaves the new row as the only selected one, since making an item current
    // also selects it.
    m_list->clearSelection();
    m_list->setCurrentItem(m_list->topLevelItem(m_list->topLevelItemCount() - 1));
    Q_EMIT ListChanged();
}

void TProjectListPanel::Refresh()
{
    QList<int> selected;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            selected << i;
    // Blocking keeps clear() and setSelected from firing itemSelectionChanged for each row; the
    // button is updated once at the end by the direct call.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (int i = 0; i < m_projects.Count(); ++i) {
        const TReportProjectEntry &entry = m_projects.Entry(i);
        auto *item = new QTreeWidgetItem(m_list, {ShownName(entry), entry.Status});
        item->setToolTip(0, item->text(0));
        item->setToolTip(1, entry.Status);
        // Selection is restored by index, so it holds across a status refresh but would land on
        // other files after rows shift; bbRemoveClick clears it first for that reason.
        item->setSelected(selected.contains(i));
    }
    lvFilesItemSelectionsChanged();
}

bool TProjectListPanel::HasProjects() const
{
    return !m_projects.IsEmpty();
}

void TProjectListPanel::bbAddClick()
{
    const QString file = Prompter().OpenFile({.caption = QStringLiteral("Add a project file"),
                                              .filter = ProjectFileFilter,
                                              .defaultSuffix = ProjectFileSuffix});
    if (!file.isEmpty())
        AddFile(file);
}

void TProjectListPanel::bbRemoveClick()
{
    // Rows match entry indexes after Refresh, and removing from the bottom up keeps the rest
    // valid: with rows 1 and 3 selected, 3 goes first, then 1, whereas removing 1 first would move
    // the old row 3 to index 2.
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i)
        if (m_list->topLevelItem(i)->isSelected())
            m_projects.RemoveProject(i);
    m_list->clearSelection();
    Refresh();
    Q_EMIT ListChanged();
}

void TProjectListPanel::lvFilesItemSelectionsChanged()
{
    m_remove->setEnabled(!m_list->selectedItems().isEmpty());
}
