/*
 * Builds a StackView from inline QML, shows it in a window of its own and lets a test push pages,
 * click items and inspect the stack. The constructor hands the rig's engine and sleep timer to the
 * QML root as initial properties, and the open methods call functions of that root. The stack
 * accessors and open methods go through the root, so ready() must hold before they are used.
 */
#pragma once

// The playback screens in an offscreen window, on an engine whose player the
// test scripts (EngineRig). Header-only, for the tests that link the
// application module.

#include "EngineRig.h"

#include "catalog/CatalogEntryValue.h"
#include "support/RunningApp.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace kestrava::testing {

// A navigation stack in a window, as the application has one; its first
// page stands for the home screen and carries a footer of its own, with the
// rig's sleep timer.
class PlaybackScreen
{
public:
    // The scene refers to objects inside `rig` without owning them, so `rig` must outlive this
    // screen.
    PlaybackScreen(EngineRig &rig, QSize size)
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData(R"(
import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend
import Kestrava.Jugend.Audio

StackView {
    id: stack
    property Playback engine
    property SleepTimer timer
    Material.theme: Material.Dark

    function openAlbum(entry) {
        return push(albumPage, { entry: entry, menu: slot => null, playback: engine }, StackView.Immediate)
    }
    function openOther() { return push(otherPage, {}, StackView.Immediate) }
    function back() { pop(StackView.Immediate) }

    initialItem: Page {
        objectName: "start"
        TextField { objectName: "search"; width: 200 }
        footer: YouthPlaybackFooter { objectName: "startFooter"; playback: stack.engine; sleepTimer: stack.timer }
    }
    Component { id: albumPage; AlbumPlayer {} }
    Component { id: otherPage; Page { objectName: "other" } }
}
)",
                          QUrl());
        // Both properties are set before creation completes, so that the first page's bindings
        // find them. A failed build, or a root that is no item, leaves m_root null.
        m_root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"engine", QVariant::fromValue(&rig.engine)}, {"timer", QVariant::fromValue(&rig.sleepTimer)}})));
        // The leading :: is needed: inside this namespace a plain testing:: means
        // kestrava::testing.
        if (::testing::showInWindow(m_window, m_root.get(), component, size))
            m_window.requestActivate();
    }

    ~PlaybackScreen()
    {
        if (m_root)
            m_root->setParentItem(nullptr);
    }

    bool ready() const { return m_root != nullptr; }
    QQuickWindow &window() { return m_window; }
    QQuickItem *stack() const { return m_root.get(); }
    QQuickItem *top() const { return m_root->property("currentItem").value<QQuickItem *>(); }
    int depth() const { return m_root->property("depth").toInt(); }

    // The push is immediate, so top() and depth() already reflect the new page on return.
    QQuickItem *openAlbum(const CatalogEntry &entry)
    {
        // The QML function declares no types, so its argument and its result both travel as
        // QVariant.
        QVariant page;
        QMetaObject::invokeMethod(m_root.get(), "openAlbum", Q_RETURN_ARG(QVariant, page),
                                  Q_ARG(QVariant, QVariant::fromValue(CatalogEntryValue(entry))));
        return page.value<QQuickItem *>();
    }

    QQuickItem *openOther()
    {
        QVariant page;
        QMetaObject::invokeMethod(m_root.get(), "openOther", Q_RETURN_ARG(QVariant, page));
        return page.value<QQuickItem *>();
    }

    void click(QQuickItem *item) { QTest::mouseClick(&m_window, Qt::LeftButton, {}, centre(item).toPoint()); }

    static QPointF centre(QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }
    static QRectF sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

private:
    // Members are destroyed in reverse order: the root first, then the window, and the engine
    // last, after what was created from it.
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

} // namespace kestrava::testing
