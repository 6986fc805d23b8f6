#pragma once

// An in-memory keyring for tests of the proxy settings. It answers later,
// as the real one does, and can play a keyring that cannot be reached.

#include "uProxySecret.h"

#include <QMap>
#include <QMetaObject>

class FakeSecretStore : public SecretStore
{
public:
    QMap<QString, QString> secrets;
    QString unreachable; // non-empty: every call fails with this error text
    int reads = 0;
    int writes = 0;
    int removes = 0;
    int answered = 0;

    void Read(const QString &key, QObject *context, Answer answer) override
    {
        ++reads;
        const bool found = secrets.contains(key);
        Reply(context, std::move(answer), found ? Outcome::Done : Outcome::NotFound, secrets.value(key));
    }

    void Write(const QString &key, const QString &secret, QObject *context, Answer answer) override
    {
        ++writes;
        if (unreachable.isEmpty())
            secrets.insert(key, secret);
        Reply(context, std::move(answer), Outcome::Done);
    }

    void Remove(const QString &key, QObject *context, Answer answer) override
    {
        ++removes;
        const bool found = unreachable.isEmpty() && secrets.remove(key) > 0;
        Reply(context, std::move(answer), found ? Outcome::Done : Outcome::NotFound);
    }

private:
    void Reply(QObject *context, Answer answer, Outcome outcome, const QString &secret = QString())
    {
        const QString error = unreachable;
        if (!error.isEmpty())
            outcome = Outcome::Failed;
        QMetaObject::invokeMethod(
            context,
            [this, answer = std::move(answer), outcome, secret, error] {
                ++answered;
                answer(outcome, outcome == Outcome::Done ? secret : QString(), error);
            },
            Qt::QueuedConnection);
    }
};
