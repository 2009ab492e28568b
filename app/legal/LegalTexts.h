#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The legal documents and licences as the legal screens show them.
class LegalTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
    Q_PROPERTY(QString credits READ credits CONSTANT)
    // The documents in menu order, each {document, title}.
    Q_PROPERTY(QVariantList documents READ documents CONSTANT)

public:
    // The documents as QML names them; the same order as LegalDocument.
    enum Document { Publisher, Terms, Privacy, Licenses };
    Q_ENUM(Document)

    using QObject::QObject;

    static QString applicationName();
    static QString credits();
    static QVariantList documents();

    Q_INVOKABLE static QString title(int document);
    // The sections of a document, each {heading, body}.
    Q_INVOKABLE static QVariantList sections(int document);
    // The registered licences by package, each {name, text}; produced now.
    Q_INVOKABLE static QVariantList licensePackages();
};

} // namespace kestrava
