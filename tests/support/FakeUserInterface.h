#pragma once

// A scripted user interface for model tests: it records what the model asks
// and answers from queues the test fills.

#include "uUserInterface.h"

#include <QQueue>
#include <QStringList>

class FakeUserInterface : public IUserInterface
{
public:
    struct Message
    {
        TMsgKind kind;
        QString text;
        int buttons;
    };

    // Password answers in order; an empty queue cancels the prompt.
    QQueue<QString> passwords;
    int passwordPrompts = 0;
    QList<TPasswordTry> passwordTries; // what each prompt was told

    // Answers to message boxes in order; an empty queue answers as the base does.
    QQueue<int> messageAnswers;
    QList<Message> messages;

    QStringList traceLines;
    int flushes = 0;
    int saveActions = 0;
    int treeRebuilds = 0;

    bool AskPassword(QString &password, const TPasswordTry &attempt) override
    {
        ++passwordPrompts;
        passwordTries.append(attempt);
        if (passwords.isEmpty())
            return false;
        password = passwords.dequeue();
        return true;
    }

    int ShowMessage(TMsgKind kind, const QString &text, int buttons) override
    {
        messages.append({kind, text, buttons});
        return messageAnswers.isEmpty() ? IUserInterface::ShowMessage(kind, text, buttons) : messageAnswers.dequeue();
    }

    void Trace(const QString &line) override { traceLines.append(line); }
    void FlushSettings() override { ++flushes; }
    void ExecuteSaveAction() override { ++saveActions; }
    void RebuildProjectTree() override { ++treeRebuilds; }
};
