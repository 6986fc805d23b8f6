#pragma once

// A network transfer on a worker thread, so that no window waits for the
// network. Progress and the result come back as queued calls on the thread
// that started the task (the main thread), and only while the receiver
// lives. Every running task is registered: at close the main window cancels
// them all and waits a bounded time, so no thread outlives the program.

#include "uNetTransfer.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

class NetTask : public QObject
{
    Q_OBJECT

public:
    // Runs on the worker; `report` passes progress on to the receiver.
    using Work = std::function<void(NetTransfer &transfer, const NetTransfer::Progress &report)>;
    using Done = std::function<void()>;
    using Progress = std::function<void(qint64 received, qint64 total)>;
    using Result = std::function<void(const TNetResult &result)>;

    // Runs `work` on a new worker thread, then `done` on this thread if the
    // receiver still lives; `progress` comes the same way, the calls
    // merged while this thread is busy. The task frees itself afterwards.
    // The receiver must live on this thread; its destruction cancels the task.
    static NetTask *Start(QObject *receiver, Work work, Done done, Progress progress = {});
    // One GET whose result goes to `done`.
    static NetTask *Get(const TNetRequest &request, QObject *receiver, Result done, Progress progress = {});

    // Asks the transfer to stop; the receiver then gets a cancelled result.
    void Cancel();

    // Running tasks, all threads.
    static int RunningCount();
    // Cancels every running task and waits for their threads, at most
    // `timeoutMs` in all. False when a thread is still running then.
    static bool CancelAllAndWait(int timeoutMs = 3000);

    ~NetTask() override;

private:
    NetTask(QObject *receiver, Work work, Done done, Progress progress);
    void Run();
    void ReportProgress(qint64 received, qint64 total);
    void DeliverProgress();
    void Finish();

    QPointer<QObject> m_receiver;
    Work m_work;
    Done m_done;
    Progress m_progress;
    NetTransfer m_transfer;
    QThread *m_thread = nullptr;
    std::atomic<qint64> m_received{0};
    std::atomic<qint64> m_total{0};
    std::atomic<bool> m_progressQueued{false};
    bool m_finished = false;
};
