/*
 * Runs the network tests' servers as child processes of the test and learns their ports.
 * LocalServer::Start launches a program under QProcess. HttpServer and FtpServer then read the
 * port their script prints first. TinyProxy instead picks a free port itself and polls it until it
 * accepts connections. Stop, which the destructor also runs, sends SIGTERM and then SIGKILL, and
 * every failure throws std::runtime_error through Fail.
 */
#include "LocalServers.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

const QString kServers = QStringLiteral(TESSALY_SOURCE_DIR "/tests/updates/servers/");
// Bounds each wait for a child to start, print its port or begin listening.
constexpr int kStartMs = 15000;
// Applies twice in Stop, once after SIGTERM and once after SIGKILL, so a stubborn child can take
// up to 4 s to end.
constexpr int kStopMs = 2000;

[[noreturn]] void Fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

sockaddr_in Loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Connects and closes at once; true only when a listener answered on loopback.
bool Accepts(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const sockaddr_in address = Loopback(port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

void ClearProxyEnvironment()
{
    for (const char *name :
         {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
        qunsetenv(name);
}

// Binding port 0 lets the kernel choose a port, and getsockname reads which one. The socket is
// closed before returning, so the port is free only at that moment.
quint16 FreeLocalPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        Fail(QStringLiteral("no socket"));
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0;
    ::close(fd);
    if (!bound)
        Fail(QStringLiteral("no free port on 127.0.0.1"));
    return ntohs(address.sin_port);
}

// ---------------------------------------------------------------------------

LocalServer::LocalServer()
{
    // Runs before any child starts, so the children inherit an environment without proxy
    // variables.
    ClearProxyEnvironment();
    if (!m_dir.isValid())
        Fail(QStringLiteral("no temporary folder for a server"));
}

LocalServer::~LocalServer()
{
    Stop();
}

qint64 LocalServer::Pid() const
{
    return m_process ? m_process->processId() : 0;
}

void LocalServer::Stop()
{
    // Returns early when there is no child or it has already ended, so calling Stop from Start and
    // again from the destructor is harmless.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate(); // SIGTERM to the child's PID
    if (!m_process->waitForFinished(kStopMs)) {
        m_process->kill();
        // Waits again after SIGKILL so the child is reaped before m_process is replaced or
        // destroyed.
        m_process->waitForFinished(kStopMs);
    }
}

void LocalServer::Start(const QString &program, const QStringList &arguments, Output output)
{
    // A second Start ends the previous child before its QProcess is replaced.
    Stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    // A log nobody reads would fill the pipe and stop the server.
    if (output == Output::Discard)
        m_process->setStandardOutputFile(QProcess::nullDevice());
    // Taken before the fork. If the parent died before prctl ran, the death signal would never
    // come, so the child compares getppid with it and exits itself.
    const pid_t parent = ::getpid();
    // The child ends with this process, even when a time-out kills it.
    m_process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
    });
    m_process->start();
    if (!m_process->waitForStarted(kStartMs))
        Fail(QStringLiteral("cannot start %1: %2").arg(program, m_process->errorString()));
}

void LocalServer::ReadPort()
{
    const QDeadlineTimer deadline(kStartMs);
    // Loops until a whole line is buffered, the child ends, or the deadline passes. The wait is at
    // least 1 ms, so a nearly expired deadline never passes 0.
    while (!m_process->canReadLine() && m_process->state() == QProcess::Running && !deadline.hasExpired())
        m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    bool ok = false;
    // A first line of "43127\n" gives port 43127. An empty line from a child that ended, or any
    // non-number, fails.
    m_port = quint16(m_process->readLine().trimmed().toUInt(&ok));
    if (!ok || m_port == 0)
        Fail(QStringLiteral("no port from %1").arg(Describe()));
}

bool LocalServer::WaitUntilListening()
{
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        // Gives up as soon as the child has ended, so TinyProxy can retry on another port without
        // waiting out the full 15 s.
        if (m_process->state() != QProcess::Running)
            return false;
        if (Accepts(m_port))
            return true;
        // Polls every 20 ms until the port accepts.
        QThread::msleep(20);
    }
    return false;
}

QString LocalServer::Describe() const
{
    // Gives a child that is exiting 100 ms to finish writing its error output before it is read.
    m_process->waitForFinished(100);
    return QStringLiteral("%1 (%2)").arg(m_process->program(),
                                         QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed());
}

// ---------------------------------------------------------------------------

const TestCertificate &TestCertificate::Get()
{
    // Function-local statics are made on the first call only. The folder lives until the program
    // ends, so the files stay in place. If the lambda throws, the next call tries again.
    static QTemporaryDir dir;
    static const TestCertificate made = [] {
        TestCertificate c{dir.filePath(QStringLiteral("cert.pem")), dir.filePath(QStringLiteral("key.pem"))};
        QByteArray err;
        const int code = runProgram(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Tessaly test"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
             c.KeyFile, QStringLiteral("-out"), c.CertificateFile},
            {}, nullptr, &err);
        // A non-zero exit throws with openssl's error output.
        if (code != 0)
            Fail(QStringLiteral("openssl req failed: ") + QString::fromLocal8Bit(err));
        return c;
    }();
    return made;
}

HttpServer::HttpServer(const QString &root, Scheme scheme) : m_scheme(scheme)
{
    // The request log goes into the server's own temporary folder, where Log reads it.
    QStringList args{kServers + QStringLiteral("http_server.py"), QStringLiteral("--root"), root,
                     QStringLiteral("--log"), m_dir.filePath(QStringLiteral("requests.jsonl"))};
    if (scheme == Scheme::Https) {
        const TestCertificate &tls = TestCertificate::Get();
        args << QStringLiteral("--cert") << tls.CertificateFile << QStringLiteral("--key") << tls.KeyFile;
    }
    Start(QStringLiteral(TESSALY_PYTHON), args);
    ReadPort();
}

QString HttpServer::Url(const QString &path) const
{
    const QString scheme = m_scheme == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path);
}

QList<QJsonObject> HttpServer::Log() const
{
    QList<QJsonObject> entries;
    QFile log(m_dir.filePath(QStringLiteral("requests.jsonl")));
    // The file is read afresh on every call. When no request has been logged and there is no file,
    // the list is empty.
    if (!log.open(QIODevice::ReadOnly))
        return entries;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (!line.isEmpty())
            entries.append(QJsonDocument::fromJson(line).object());
    }
    return entries;
}

FtpServer::FtpServer(const QString &root, const QString &user, const QString &password)
{
    Start(QStringLiteral(TESSALY_PYTHON), {kServers + QStringLiteral("ftp_server.py"), QStringLiteral("--root"), root,
                                           QStringLiteral("--user"), user, QStringLiteral("--password"), password});
    ReadPort();
}

TinyProxy::TinyProxy(const QString &user, const QString &password)
{
    const QString config = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
    // The free port found may be taken before tinyproxy binds it: try another.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreeLocalPort();
        writeAll(config, QStringLiteral("Port %1\n"
                                        "Listen 127.0.0.1\n"
                                        "Allow 127.0.0.1\n"
                                        "BasicAuth %2 %3\n"
                                        "Timeout 30\n"
                                        "MaxClients 20\n"
                                        "LogLevel Warning\n")
                             .arg(m_port)
                             .arg(user, password)
                             .toUtf8());
        Start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), config}, Output::Discard);
        if (WaitUntilListening())
            return;
    }
    // Only standard output is discarded, so Describe still reports the last attempt's error
    // output.
    Fail(QStringLiteral("tinyproxy does not listen: ") + Describe());
}

void CopyWithPort(const QString &from, const QString &to, quint16 port)
{
    QByteArray text = readAll(from);
    text.replace("127.0.0.1:8000", "127.0.0.1:" + QByteArray::number(port));
    writeAll(to, text);
}

} // namespace testsupport
