#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <new>

// Base of every failure the program raises on purpose. The message is meant
// for the user and is kept as text; what() gives its UTF-8 bytes.
class ETessaly : public std::exception
{
public:
    explicit ETessaly(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A file could not be read or written (the platform's input/output error).
class EInOutError : public ETessaly
{
public:
    using ETessaly::ETessaly;
};

// Text that is not a number, or a number out of range (the platform's conversion error).
class EConvertError : public ETessaly
{
public:
    using ETessaly::ETessaly;
};

// A stream delivered or accepted fewer bytes than asked for.
class EStreamError : public ETessaly
{
public:
    using ETessaly::ETessaly;
};

// The user stopped an operation (cancelled a prompt): the operation ends and
// nothing is shown.
class EAbort : public ETessaly
{
public:
    EAbort() : ETessaly(QStringLiteral("Operation aborted")) {}
};

// The text to show for a failure: the message of our own, a plain sentence
// for a failed allocation (whose own text, "std::bad_alloc", says nothing to
// a user), else what the library says.
inline QString ErrorText(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const ETessaly *>(&e))
        return own->message();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("There is not enough memory for it.");
    return QString::fromUtf8(e.what());
}
