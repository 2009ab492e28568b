#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>

namespace kestrava {

// The way back to an album screen from the now-playing bar ("Album öffnen").
// It is captured when playback starts from the album's controls: the
// navigator that holds the controls, the application's top-level navigator,
// the page of the top-level navigator that holds the inner one (when they
// differ) and the album page itself. Opening closes the screens above the
// album page while it is open, or pushes a fresh album screen built from
// `pageBuilder` (the initial properties of an AlbumPlayer) and returns to
// that one from then on.
class AlbumReturn
{
public:
    AlbumReturn() = default;

    // The navigators around `controls`, an item somewhere inside a page of a StackView.
    static AlbumReturn capture(QQuickItem *controls, QVariantMap pageBuilder);

    void open();

private:
    QPointer<QQuickItem> m_navigator;
    QPointer<QQuickItem> m_topNavigator;
    QPointer<QQuickItem> m_navigatorPage;
    QPointer<QQuickItem> m_albumPage;
    QVariantMap m_pageBuilder;
};

} // namespace kestrava
