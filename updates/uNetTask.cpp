#include "uNetTask.h"

#include <QDeadlineTimer>
#include <QList>
#include <QThread>

#include <exception>

namespace {

// Tasks whose thread has not been reaped yet; touched on the main thread only.
QList<NetTask *> &Registry()
{
    static QList<NetTask *> tasks;
    return tasks;
}

} // namespace

NetTask::NetTask(QObject *receiver, Work work, Done done, Progress progress)
    : m_receiver(receiver), m_work(std::move(work)), m_done(std::move(done)), m_progress(std::move(progress))
{
    Registry().append(this);
    m_thread = QThread::create([this] { Run(); });
    m_thread->setObjectName(QStringLiteral("NetTask"));
    connect(m_thread, &QThread::finished, this, &NetTask::Finish, Qt::QueuedConnection);
    if (receiver)
        connect(receiver, &QObject::destroyed, this, &NetTask::Cancel);
}

NetTask::~NetTask()
{
    Registry().removeOne(this);
    m_transfer.Cancel();
    m_thread->wait();
    delete m_thread;
}

NetTask *NetTask::Start(QObject *receiver, Work work, Done done, Progress progress)
{
    auto *task = new NetTask(receiver, std::move(work), std::move(done), std::move(progress));
    task->m_thread->start();
    return task;
}

NetTask *NetTask::Get(const TNetRequest &request, QObject *receiver, Result done, Progress progress)
{
    auto result = std::make_shared<TNetResult>();
    return Start(
        receiver,
        [request, result](NetTransfer &transfer, const NetTransfer::Progress &report) {
            *result = transfer.Get(request, report);
        },
        [result, done = std::move(done)] {
            if (done)
                done(*result);
        },
        std::move(progress));
}

void NetTask::Cancel()
{
    m_transfer.Cancel();
}

void NetTask::Run()
{
    const NetTransfer::Progress report = [this](qint64 received, qint64 total) { ReportProgress(received, total); };
    // Nothing may leave a thread's function: that would end the program.
    try {
        m_work(m_transfer, report);
    } catch (const std::exception &e) {
        qWarning("Network transfer failed: %s", e.what());
    }
}

void NetTask::ReportProgress(qint64 received, qint64 total)
{
    m_received = received;
    m_total = total;
    if (!m_progress || m_progressQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { DeliverProgress(); }, Qt::QueuedConnection);
}

void NetTask::DeliverProgress()
{
    m_progressQueued = false;
    if (m_receiver && !m_finished)
        m_progress(m_received, m_total);
}

void NetTask::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_thread->wait();
    Registry().removeOne(this);
    if (m_receiver && m_done)
        m_done();
    deleteLater();
}

int NetTask::RunningCount()
{
    int running = 0;
    for (const NetTask *task : Registry())
        running += task->m_thread->isFinished() ? 0 : 1;
    return running;
}

bool NetTask::CancelAllAndWait(int timeoutMs)
{
    const QList<NetTask *> tasks = Registry();
    for (NetTask *task : tasks)
        task->Cancel();
    const QDeadlineTimer deadline(timeoutMs);
    bool allEnded = true;
    for (NetTask *task : tasks)
        allEnded = task->m_thread->wait(deadline) && allEnded;
    return allEnded;
}
