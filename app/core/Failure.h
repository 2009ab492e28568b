#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace kestrava {

// The root of the application's own errors: an ordinary run-time failure of a
// file, the network, a document or the player, which travels up to the store
// or screen that owns the operation. Every failure carries a message; its text
// form (toString) is what diagnostic lines show, and each kind says there
// what it is. Failures derive from QException so that they cross QtConcurrent
// and QFuture with their type intact: every kind overrides raise() and clone().
class Failure : public QException
{
public:
    const QString &message() const { return m_message; }
    // The form written into diagnostic lines; the message unless a kind says more.
    virtual QString toString() const;

    const char *what() const noexcept override { return m_what.constData(); }
    void raise() const override { throw *this; }
    Failure *clone() const override { return new Failure(*this); }

protected:
    // what() is the message until the constructor of a kind whose what() is
    // its text form calls updateWhat().
    explicit Failure(QString message);
    void updateWhat();

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace kestrava
