#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace kestrava {

// A document that does not have the expected format: a catalog document
// that is rejected as a whole, bytes that are not UTF-8, text that
// is not JSON. Derives from QException so that it crosses QtConcurrent with its
// type intact.
class FormatError : public QException
{
public:
    explicit FormatError(QString message);

    // The German message of the check that failed, or the decoder's own message.
    const QString &message() const { return m_message; }
    // The text form for diagnostic lines: "FormatException: " and the message.
    QString toString() const;

    const char *what() const noexcept override { return m_what.constData(); }
    void raise() const override { throw *this; }
    FormatError *clone() const override { return new FormatError(*this); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace kestrava
