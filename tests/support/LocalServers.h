#pragma once

// Local servers for the network tests: each one a child process on a free
// port of 127.0.0.1, started by the test that needs it and ended by its PID
// when the object goes (SIGTERM, SIGKILL after 2 s). A child also dies with
// the test process, should a time-out kill that. No test reaches any other
// address: starting a server clears the proxy variables of the environment.
// A server that cannot start raises std::runtime_error saying why.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// Removes http_proxy, https_proxy, all_proxy and no_proxy (both cases).
void ClearProxyEnvironment();

// A free TCP port of 127.0.0.1 at the time of the call.
quint16 FreeLocalPort();

class LocalServer
{
public:
    LocalServer();
    virtual ~LocalServer();
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;

    quint16 Port() const { return m_port; }
    qint64 Pid() const;
    void Stop();

protected:
    enum class Output { Keep, Discard };
    void Start(const QString &program, const QStringList &arguments, Output output = Output::Keep);
    // The port the child prints on its first line.
    void ReadPort();
    // Waits until the port accepts connections; false when the child ended.
    bool WaitUntilListening();
    QString Describe() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

// A self-signed certificate for IP 127.0.0.1, made once per test program by
// `openssl req -x509`; it is also the certificate authority that trusts it.
struct TestCertificate
{
    QString CertificateFile;
    QString KeyFile;
    static const TestCertificate &Get();
};

class HttpServer : public LocalServer
{
public:
    enum class Scheme { Http, Https };
    // Serves the files of `root` (see http_server.py for the other routes);
    // https with the test certificate.
    explicit HttpServer(const QString &root, Scheme scheme = Scheme::Http);

    // "http://127.0.0.1:<port>" + path
    QString Url(const QString &path) const;
    // Every request so far: {"method", "path", "headers": {name: value}}.
    QList<QJsonObject> Log() const;

private:
    Scheme m_scheme;
};

class FtpServer : public LocalServer
{
public:
    FtpServer(const QString &root, const QString &user, const QString &password);
};

// tinyproxy in the foreground, asking for Basic authentication.
class TinyProxy : public LocalServer
{
public:
    TinyProxy(const QString &user, const QString &password);
};

// Copies a fixture that names a server at 127.0.0.1:8000, naming `port` instead.
void CopyWithPort(const QString &from, const QString &to, quint16 port);

} // namespace testsupport
