#pragma once

// The list of project files a report gathers, shared by the report wizards:
// the open project heads it and is only referred to; every other file is
// loaded by the list, owned by it and freed when it leaves. A file that
// cannot be loaded stays listed with the reason and contributes nothing.
// Each report judges a loaded project by its own status rule ("ok", or why
// the project gives nothing for the chosen period).
//
//   TReportProjectList list([](const TElemProject &p) { return QStringLiteral("ok"); });
//   list.AddProjectFile(dm.FileName(), dm.Project());   // the open project
//   list.AddProjectFile("/data/other.ruq");              // loaded here

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TElemProject;

struct TReportProjectEntry
{
    QString FileName;
    // nullptr when the file could not be loaded.
    TElemProject *Project = nullptr;
    // The status rule's answer, or why the file did not load.
    QString Status;
    bool LoadFailed = false;
    // Projects the list loaded itself; the open project is not owned.
    std::unique_ptr<TElemProject> Owned;
};

// How a report names a listed project: its file name without folder, else
// (an unsaved project) its title, else "the open project".
QString ReportProjectLabel(const TReportProjectEntry &entry);

class TReportProjectList
{
public:
    using TStatusRule = std::function<QString(const TElemProject &)>;

    explicit TReportProjectList(TStatusRule rule);
    ~TReportProjectList();
    TReportProjectList(const TReportProjectList &) = delete;
    TReportProjectList &operator=(const TReportProjectList &) = delete;

    // Lists a project file. With a project (the open one) it is listed as it
    // is; otherwise the file is loaded (the data module asks for the
    // password of a protected file), and a failure is kept as the entry's
    // status: "not loaded: <reason>", or "not loaded: no password given"
    // when the prompt was cancelled. False, and nothing listed, when a file
    // of that name (case ignored) is listed already.
    bool AddProjectFile(const QString &fileName, TElemProject *project = nullptr);
    void RemoveProject(int index);
    int Count() const { return int(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    const TReportProjectEntry &Entry(int index) const { return *m_entries.at(index); }
    // Asks the status rule again for every loaded project.
    void RefreshStatuses();

    // The folder of the first listed file with its closing "/"; empty when
    // nothing is listed or the file has no folder (an unsaved project).
    QString FirstFolder() const;

private:
    void ShowStatus(TReportProjectEntry &entry) const;

    TStatusRule m_rule;
    std::vector<std::unique_ptr<TReportProjectEntry>> m_entries;
};
