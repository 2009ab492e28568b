#pragma once

#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// Opens the legal documents. A type of C++, so that loading it at start
// brings no controls with it: the pages load when one is opened.
class Legal : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Pushes the page of `document` (LegalTexts::Document) onto the StackView
    // `navigation`: the licence page for the licences, a legal page for the
    // others. `transition` is a StackView operation; the push transition when
    // it is left out.
    Q_INVOKABLE static void openLegalDocument(QQuickItem *navigation, int document,
                                              const QJSValue &transition = QJSValue());
};

} // namespace kestrava
