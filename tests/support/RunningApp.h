#pragma once

// The application as the host runs it, inside a window of a chosen size, for
// tests of the screens. Header-only: only tests that link the application
// module include it.

#include "shell/ApplicationEntry.h"
#include "support/ApplicationModules.h"
#include "support/ItemSearch.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

namespace testing {

// A visible item whose accessible name is `name`.
inline QQuickItem *findAccessible(QQuickItem *root, const QString &name)
{
    return findItem(root, [&name](QQuickItem *item) {
        if (!item->isVisible())
            return false;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
        return accessible != nullptr && accessible->text(QAccessible::Name) == name;
    });
}

// Whether `item` exists and it and all its ancestors are visible; an item
// that a Loader has not loaded is not shown.
inline bool isShown(QQuickItem *item)
{
    if (item == nullptr)
        return false;
    for (; item != nullptr; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() == 0)
            return false;
    }
    return true;
}

// Puts the item that `component` built into `window` at `size` and shows
// it; false, with the component's errors in the log, when it built nothing.
inline bool showInWindow(QQuickWindow &window, QQuickItem *root, const QQmlComponent &component, QSize size)
{
    if (root == nullptr) {
        qWarning().noquote() << component.errorString();
        return false;
    }
    window.resize(size);
    root->setParentItem(window.contentItem());
    root->setSize(size);
    window.show();
    return true;
}

class RunningApp
{
public:
    // Starts the application with the delivered assets of the build tree.
    explicit RunningApp(QSize size, const QStringList &arguments = {})
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData("import Kestrava.Jugend\nApplicationEntry {}", QUrl());
        m_entry.reset(qobject_cast<kestrava::ApplicationEntry *>(component.createWithInitialProperties(
            {{"assetFolder", QStringLiteral(KESTRAVA_BINARY_DIR "/data/assets")}, {"arguments", arguments}})));
        if (!m_entry || !m_entry->root()) {
            qWarning().noquote() << component.errorString() << (m_entry ? m_entry->errorString() : QString());
            return;
        }
        m_window.resize(size);
        m_entry->root()->setParentItem(m_window.contentItem());
        m_entry->root()->setSize(size);
        QObject::connect(&m_window, &QWindow::widthChanged, m_entry->root(),
                         [this](int w) { m_entry->root()->setWidth(w); });
        QObject::connect(&m_window, &QWindow::heightChanged, m_entry->root(),
                         [this](int h) { m_entry->root()->setHeight(h); });
        m_window.show();
        m_entry->root()->forceActiveFocus();
    }

    ~RunningApp()
    {
        if (m_entry && m_entry->root())
            m_entry->root()->setParentItem(nullptr);
        // The application and the pages that the navigation released with
        // deleteLater go while the window and the engine still exist, so that
        // none of their textures outlive the scene graph.
        m_entry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool started() const { return m_entry && m_entry->root(); }
    kestrava::ApplicationEntry *entry() const { return m_entry.get(); }
    QQuickWindow &window() { return m_window; }
    QQuickItem *root() const { return m_entry->root(); }
    QQuickItem *navigation() const { return m_entry->root()->property("navigation").value<QQuickItem *>(); }
    QQuickItem *home() const { return findByName(root(), QStringLiteral("home")); }
    QObject *homeState() const { return home()->property("homeState").value<QObject *>(); }
    QQuickItem *find(const QString &objectName) const { return findByName(root(), objectName); }
    QQuickItem *accessible(const QString &name) const { return findAccessible(root(), name); }
    // The page on top of the navigation stack.
    QQuickItem *topPage() const { return navigation()->property("currentItem").value<QQuickItem *>(); }
    // Whether the page on top is the one called `objectName` and its transition is over.
    bool settledOn(const char *objectName) const
    {
        const QQuickItem *top = topPage();
        return !navigation()->property("busy").toBool() && top && top->objectName() == QLatin1String(objectName);
    }

    // Clicks the middle of `item`.
    void click(QQuickItem *item)
    {
        QTest::mouseClick(&m_window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

private:
    QQmlEngine m_engine;
    std::unique_ptr<kestrava::ApplicationEntry> m_entry;
    QQuickWindow m_window;
};

} // namespace testing
