/*
 * Remembers where an album page sits among nested StackViews and leads back to it later. Capturing
 * walks up the item tree from the controls once. Opening then works from the outside in: it
 * uncovers the page with the inner navigator before the album page, and pushes a new album page
 * when the old one has left the stack. The pointers clear themselves when their items are
 * destroyed, so opening checks them anew.
 */
#include "album/AlbumReturn.h"

#include "ui/Screens.h"

#include <QJSValue>
#include <QQmlEngine>

namespace kestrava {

namespace {

bool isNavigator(const QQuickItem *item)
{
    // Compares class names up the inheritance chain, so a type derived from StackView counts as
    // well.
    return item->inherits("QQuickStackView");
}

// Whether `page` is one of the pages on the navigator's stack.
bool holds(QQuickItem *navigator, QQuickItem *page)
{
    if (navigator == nullptr || page == nullptr)
        return false;
    const int depth = navigator->property("depth").toInt();
    for (int i = 0; i < depth; ++i) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(navigator, "get", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        if (item == page)
            return true;
    }
    return false;
}

// StackView's push and pop take their arguments the JavaScript way.
QJSValue callNavigator(QQuickItem *navigator, const char *method, const QJSValueList &arguments)
{
    QQmlEngine *engine = qmlEngine(navigator);
    if (engine == nullptr)
        return QJSValue();
    QJSValue view = engine->toScriptValue(navigator);
    return view.property(QString::fromLatin1(method)).callWithInstance(view, arguments);
}

// Goes back on the navigator until `page` is on top.
void goBackTo(QQuickItem *navigator, QQuickItem *page)
{
    if (navigator->property("currentItem").value<QQuickItem *>() == page)
        return;
    callNavigator(navigator, "pop", {qmlEngine(navigator)->toScriptValue(page)});
}

} // namespace

AlbumReturn AlbumReturn::capture(QQuickItem *controls, QVariantMap pageBuilder)
{
    AlbumReturn way;
    way.m_pageBuilder = std::move(pageBuilder);
    QQuickItem *topPage = nullptr;
    for (QQuickItem *child = controls, *parent = controls ? controls->parentItem() : nullptr; parent != nullptr;
         child = parent, parent = parent->parentItem()) {
        if (!isNavigator(parent))
            continue;
        // The walk goes from the inside out: the first navigator met is the inner one, while
        // m_topNavigator is overwritten at each match and ends as the outermost.
        if (way.m_navigator == nullptr) {
            way.m_navigator = parent;
            way.m_albumPage = child;
        }
        way.m_topNavigator = parent;
        topPage = child;
    }
    // With a single navigator m_navigatorPage stays null, and open() skips the outer step.
    if (way.m_topNavigator != way.m_navigator)
        way.m_navigatorPage = topPage;
    return way;
}

void AlbumReturn::open()
{
    if (m_navigator == nullptr)
        return;
    if (m_topNavigator && m_topNavigator != m_navigator && holds(m_topNavigator, m_navigatorPage))
        goBackTo(m_topNavigator, m_navigatorPage);
    if (holds(m_navigator, m_albumPage)) {
        goBackTo(m_navigator, m_albumPage);
        return;
    }
    QQmlEngine *engine = qmlEngine(m_navigator);
    if (engine == nullptr)
        return;
    Screens *screens = Screens::of(*engine);
    if (screens == nullptr)
        return;
    callNavigator(m_navigator, "push",
                  {engine->toScriptValue(screens->albumPlayer()), engine->toScriptValue(m_pageBuilder)});
    // Remembering the pushed page lets the next call go back to it instead of pushing another.
    m_albumPage = m_navigator->property("currentItem").value<QQuickItem *>();
}

} // namespace kestrava
