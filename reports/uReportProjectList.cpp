/*
 * Keeps the list of project files a report gathers. AddProjectFile refuses a name that is already
 * listed. It then either refers to the project it is given or loads one and owns it, and a load
 * failure becomes the entry's status text. ShowStatus asks the report's rule for a status on every
 * entry that has a project, both when the entry is added and on RefreshStatuses. FirstFolder and
 * ReportProjectLabel derive a folder and a display name from the entries.
 */
#include "uReportProjectList.h"

#include "TessalyError.h"
#include "uElemProject.h"

#include <QFileInfo>

TReportProjectList::TReportProjectList(TStatusRule rule) : m_rule(std::move(rule))
{
}

TReportProjectList::~TReportProjectList() = default;

bool TReportProjectList::AddProjectFile(const QString &fileName, TElemProject *project)
{
    // Names are compared ignoring case, so "A.ruq" and "a.ruq" count as one file; a refused name
    // leaves the list unchanged.
    for (const auto &e : m_entries)
        if (e->FileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return false;
    auto entry = std::make_unique<TReportProjectEntry>();
    entry->FileName = fileName;
    if (project) {
        entry->Project = project;
    } else {
        // The project stays in a local unique_ptr until loading succeeds, so a failed load frees
        // it and the entry keeps a null Project.
        std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
        try {
            loaded->LoadFromFile(fileName);
            loaded->ClearModified();
            entry->Owned = std::move(loaded);
            entry->Project = entry->Owned.get();
        } catch (const EAbort &) {
            entry->LoadFailed = true;
            entry->Status = QStringLiteral("not loaded: no password given");
        } catch (const std::exception &e) {
            entry->LoadFailed = true;
            entry->Status = QStringLiteral("not loaded: ") + QString::fromUtf8(e.what());
        }
    }
    // For a failed load this call changes nothing, because ShowStatus skips entries without a
    // project and the "not loaded" text stays.
    ShowStatus(*entry);
    m_entries.push_back(std::move(entry));
    return true;
}

void TReportProjectList::RemoveProject(int index)
{
    if (index >= 0 && index < Count())
        m_entries.erase(m_entries.begin() + index);
}

void TReportProjectList::RefreshStatuses()
{
    for (auto &e : m_entries)
        ShowStatus(*e);
}

void TReportProjectList::ShowStatus(TReportProjectEntry &entry) const
{
    // Only entries with a project are judged, and only when a rule was given; otherwise the status
    // is left as it is.
    if (entry.Project && m_rule)
        entry.Status = m_rule(*entry.Project);
}

QString TReportProjectList::FirstFolder() const
{
    if (m_entries.empty())
        return QString();
    const QString &file = m_entries.front()->FileName;
    // lastIndexOf gives -1 when there is no "/", so left(0) is empty; "/data/x.ruq" gives
    // "/data/".
    return file.left(file.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ReportProjectLabel(const TReportProjectEntry &entry)
{
    // The file name is empty only when FileName is empty (an unsaved project), and only then is
    // the title used.
    const QString file = QFileInfo(entry.FileName).fileName();
    if (!file.isEmpty())
        return file;
    const QString title = entry.Project ? entry.Project->CaptionProp()->AsText().trimmed() : QString();
    return title.isEmpty() ? QStringLiteral("the open project") : title;
}
