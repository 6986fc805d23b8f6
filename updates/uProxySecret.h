#pragma once

// The proxy password lives in the system keyring (the Secret Service,
// through QtKeychain), never in "proxy.dat". When no keyring can be reached
// the password typed serves this run only, and the user is told once.

#include "uProxyParams.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class IUserInterface;

// An asynchronous store of secrets by key. Answers come later, on the main
// thread, and only while `context` lives.
class SecretStore
{
public:
    enum class Outcome {
        Done,
        NotFound, // no secret under that key
        Failed,   // no keyring, refused, or another failure: see the error text
    };
    using Answer = std::function<void(Outcome outcome, const QString &secret, const QString &error)>;

    virtual ~SecretStore() = default;
    virtual void Read(const QString &key, QObject *context, Answer answer) = 0;
    virtual void Write(const QString &key, const QString &secret, QObject *context, Answer answer) = 0;
    virtual void Remove(const QString &key, QObject *context, Answer answer) = 0;
};

// The system keyring under the service "Tessaly". Never falls back to a
// file in the clear.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Tessaly"));
    void Read(const QString &key, QObject *context, Answer answer) override;
    void Write(const QString &key, const QString &secret, QObject *context, Answer answer) override;
    void Remove(const QString &key, QObject *context, Answer answer) override;

private:
    QString m_service;
};

// Whether a load reads the password when the settings do not need it.
enum class TPasswordRead {
    WhenNeeded, // a server with authentication: what a download needs
    Always,     // what the dialog shows
};

// The proxy settings of the running program: "proxy.dat" and the password
// in the keyring. One per run: it remembers what the keyring could not keep.
class TProxySettingsStore
{
public:
    static const QString PasswordKey;
    static const QString KeyringWarning;

    TProxySettingsStore(SecretStore &secrets, IUserInterface &ui,
                        TProxyLocations locations = TProxyLocations::ForRunningProgram());
    ~TProxySettingsStore();

    // (settings, whether "proxy.dat" was read)
    using Loaded = std::function<void(const TProxyParams &params, bool fileRead)>;

    // Loads the settings and, when asked for or needed, the password; then
    // calls `loaded`, always later, on the main thread, while `context` lives.
    // A password left in the clear in the user's file is used and moved to
    // the keyring; one in another location is used as read.
    void Load(QObject *context, Loaded loaded, TPasswordRead read = TPasswordRead::WhenNeeded);

    // Writes "proxy.dat" with an empty password and stores the password in
    // the keyring, or removes it there when empty. Answers why the file could
    // not be written (empty on success); the settings then serve this run,
    // as a password the keyring cannot keep does (the first keyring failure
    // of the run is shown).
    QString Save(const TProxyParams &params);

    const TProxyLocations &Locations() const { return m_locations; }

private:
    void MovePasswordToKeyring(const TProxyParams &params);
    void KeyringFailed(const QString &error);

    SecretStore &m_secrets;
    IUserInterface &m_ui;
    TProxyLocations m_locations;
    std::unique_ptr<QObject> m_guard;        // keyring answers end with this object
    std::optional<QString> m_runPassword;    // saved but not (yet) in the keyring
    std::optional<TProxyParams> m_runParams; // saved but not in "proxy.dat"
    bool m_warned = false;
};
