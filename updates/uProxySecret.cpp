/*
 * Keeps the proxy password in the system keyring through QtKeychain and joins it with the proxy
 * file for the running program. KeychainSecretStore turns each Read, Write or Remove into a
 * self-deleting keyring job; the job's finished signal is mapped to an Outcome and passed to the
 * caller's Answer on a context object. TProxySettingsStore loads the file, or the settings saved
 * this run when the file could not be written, and adds the password from the run or the keyring
 * when needed. Save writes the file and the keyring, and m_runPassword and m_runParams remember
 * what could not yet be stored. Keyring answers for Save and for moving a clear password are tied
 * to m_guard, so they stop once the store is destroyed.
 */
#include "uProxySecret.h"

#include "uUserInterface.h"

#include <qt6keychain/keychain.h>

namespace {

SecretStore::Outcome OutcomeOf(const QKeychain::Job &job)
{
    // Only NoError counts as Done and only EntryNotFound as NotFound; every other keyring error
    // becomes Failed, with its error text.
    switch (job.error()) {
    case QKeychain::NoError:
        return SecretStore::Outcome::Done;
    case QKeychain::EntryNotFound:
        return SecretStore::Outcome::NotFound;
    default:
        return SecretStore::Outcome::Failed;
    }
}

// Starts a keyring job whose answer reaches `answer` while `context` lives.
void Run(QKeychain::Job *job, const QString &key, QObject *context, SecretStore::Answer answer)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    // The lambda is connected with context as its receiver, so if context is destroyed before the
    // job finishes, the answer is never called.
    QObject::connect(job, &QKeychain::Job::finished, context, [answer = std::move(answer)](QKeychain::Job *done) {
        const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done);
        const SecretStore::Outcome outcome = OutcomeOf(*done);
        // Only a successful read job carries a secret; write and remove jobs, and every failure,
        // give an empty secret, and the error text is empty exactly when the outcome is Done.
        answer(outcome, read && outcome == SecretStore::Outcome::Done ? read->textData() : QString(),
               outcome == SecretStore::Outcome::Done ? QString() : done->errorString());
    });
    job->start();
}

// Calls `call` later on the context's thread, unless the context is gone by then.
void Later(QObject *context, std::function<void()> call)
{
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service))
{
}

void KeychainSecretStore::Read(const QString &key, QObject *context, Answer answer)
{
    Run(new QKeychain::ReadPasswordJob(m_service), key, context, std::move(answer));
}

void KeychainSecretStore::Write(const QString &key, const QString &secret, QObject *context, Answer answer)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(secret);
    Run(job, key, context, std::move(answer));
}

void KeychainSecretStore::Remove(const QString &key, QObject *context, Answer answer)
{
    Run(new QKeychain::DeletePasswordJob(m_service), key, context, std::move(answer));
}

// ---------------------------------------------------------------------------

const QString TProxySettingsStore::PasswordKey = QStringLiteral("proxy-password");
const QString TProxySettingsStore::KeyringWarning =
    QStringLiteral("The system keyring could not be reached, so the proxy password will be kept only until "
                   "Tessaly closes.\r\n\r\n");

TProxySettingsStore::TProxySettingsStore(SecretStore &secrets, IUserInterface &ui, TProxyLocations locations)
    : m_secrets(secrets), m_ui(ui), m_locations(std::move(locations)), m_guard(std::make_unique<QObject>())
{
}

TProxySettingsStore::~TProxySettingsStore() = default;

void TProxySettingsStore::Load(QObject *context, Loaded loaded, TPasswordRead read)
{
    TProxyParams params;
    TProxyScope from = TProxyScope::User;
    bool fileRead = true;
    // A record kept because the file could not be written stands in for the file, and fileRead
    // stays true for it.
    if (m_runParams) {
        params = *m_runParams;
        params.Password.clear(); // as a file would give it
    } else {
        fileRead = LoadProxyParams(params, m_locations, &from);
    }
    const auto answer = [context, loaded, fileRead](const TProxyParams &withPassword) {
        Later(context, [loaded, withPassword, fileRead] { loaded(withPassword, fileRead); });
    };

    // A password found in the file is used as it is; only the user's own file has it moved to the
    // keyring, since that is the only file ever rewritten.
    if (!params.Password.isEmpty()) {
        if (from == TProxyScope::User)
            MovePasswordToKeyring(params);
        answer(params);
        return;
    }
    // e.g. with WhenNeeded, a server whose BasicAuthentication is false is answered at once
    // without touching the keyring; with Always, the keyring is read even when there is no server.
    const bool needed = read == TPasswordRead::Always || (!params.Server.isEmpty() && params.BasicAuthentication);
    if (!needed) {
        answer(params);
        return;
    }
    // A password saved this run but not yet confirmed by the keyring comes before whatever the
    // keyring may still hold.
    if (m_runPassword) {
        params.Password = *m_runPassword;
        answer(params);
        return;
    }
    const auto withSecret = [loaded, params, fileRead](SecretStore::Outcome, const QString &secret, const QString &) {
        TProxyParams withPassword = params;
        withPassword.Password = secret; // none when the keyring has none or cannot be reached
        loaded(withPassword, fileRead);
    };
    // NotFound and Failed both leave the password empty; the outcome and error text are ignored
    // here.
    m_secrets.Read(PasswordKey, context, withSecret);
}

QString TProxySettingsStore::Save(const TProxyParams &params)
{
    const QString fileError = SaveProxyParams(params, m_locations);
    if (fileError.isEmpty())
        m_runParams.reset();
    else
        m_runParams = params;
    // Set before the keyring is asked, so a Load that runs before the keyring answers still sees
    // the new password.
    m_runPassword = params.Password;
    const QString password = params.Password;
    const auto stored = [this, password](SecretStore::Outcome outcome, const QString &, const QString &error) {
        if (outcome == SecretStore::Outcome::Failed) {
            KeyringFailed(error);
            return;
        }
        // Stored (or nothing left to remove): the keyring speaks for it now,
        // unless a later save is still on its way.
        if (m_runPassword == password)
            m_runPassword.reset();
    };
    // An empty password removes the keyring entry; a NotFound answer then counts as success, since
    // only Failed is treated as an error.
    if (password.isEmpty())
        m_secrets.Remove(PasswordKey, m_guard.get(), stored);
    else
        m_secrets.Write(PasswordKey, password, m_guard.get(), stored);
    return fileError;
}

void TProxySettingsStore::MovePasswordToKeyring(const TProxyParams &params)
{
    const TProxyLocations locations = m_locations;
    // params and locations are copied into the callback; the file is rewritten without the
    // password only after Done, so on any failure the clear password stays in the file.
    m_secrets.Write(PasswordKey, params.Password, m_guard.get(),
                    [params, locations](SecretStore::Outcome outcome, const QString &, const QString &) {
                        // Until the keyring holds it, the file keeps it.
                        if (outcome == SecretStore::Outcome::Done)
                            SaveProxyParams(params, locations);
                    });
}

void TProxySettingsStore::KeyringFailed(const QString &error)
{
    // Only the first keyring failure in the store's life is shown to the user; later failures pass
    // silently.
    if (m_warned)
        return;
    m_warned = true;
    m_ui.ShowMessage(TMsgKind::Warning, KeyringWarning + error, mbOK);
}
