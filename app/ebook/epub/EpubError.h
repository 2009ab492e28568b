#pragma once

#include "core/Failure.h"

#include <QString>

namespace kestrava::epub {

// Why an EPUB file could not be opened or read. Every error carries a message;
// the subclasses say which layer found the fault. The text form of a plain
// EpubError is its message.
class EpubError : public Failure
{
public:
    explicit EpubError(QString message);

    void raise() const override { throw *this; }
    EpubError *clone() const override { return new EpubError(*this); }
};

// A structural fault of the container: missing files, a broken package
// document, a spine that names unknown items. Text form "Berror(message: …)".
class Berror : public EpubError
{
public:
    explicit Berror(QString message);

    QString toString() const override;
    void raise() const override { throw *this; }
    Berror *clone() const override { return new Berror(*this); }
};

// The bytes are not a readable ZIP archive, an entry cannot be inflated, or the
// archive inflates to more than a book may. Text form "ArchiveError: …".
class ArchiveError : public EpubError
{
public:
    explicit ArchiveError(QString message);

    QString toString() const override;
    void raise() const override { throw *this; }
    ArchiveError *clone() const override { return new ArchiveError(*this); }
};

// Content that cannot be read: text that is not UTF-8, XML that is not well
// formed, a book without readable chapters. Text form "FormatError: …".
class FormatError : public EpubError
{
public:
    explicit FormatError(QString message);

    QString toString() const override;
    void raise() const override { throw *this; }
    FormatError *clone() const override { return new FormatError(*this); }
};

} // namespace kestrava::epub
