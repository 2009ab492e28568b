/*
 * Opens a legal page by building a JavaScript call to the navigation item's push method, with the
 * page chosen by document number.
 */
#include "legal/Legal.h"

#include "legal/LegalTexts.h"

#include <QQmlEngine>
#include <QUrl>

namespace kestrava {

void Legal::openLegalDocument(QQuickItem *navigation, int document, const QJSValue &transition)
{
    QQmlEngine *engine = navigation ? qmlEngine(navigation) : nullptr;
    // A null item, or one without a QML engine, opens nothing.
    if (engine == nullptr)
        return;
    // The pages lie beside this module's other legal files.
    const bool licenses = document == LegalTexts::Licenses;
    const QUrl page(licenses ? QStringLiteral("qrc:/Kestrava/Jugend/LicensePage.qml")
                             : QStringLiteral("qrc:/Kestrava/Jugend/LegalPage.qml"));
    QJSValue properties = engine->newObject();
    // Only the legal page is told which document to show.
    if (!licenses)
        properties.setProperty(QStringLiteral("document"), document);
    QJSValueList arguments{engine->toScriptValue(page), properties};
    // Left out entirely when undefined, so push then receives two arguments.
    if (!transition.isUndefined())
        arguments.append(transition);
    // StackView's push takes its arguments the JavaScript way.
    QJSValue view = engine->toScriptValue(navigation);
    view.property(QStringLiteral("push")).callWithInstance(view, arguments);
}

} // namespace kestrava
