#pragma once

#include <QPoint>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>

// The main window: a Qt Quick window that shows the root screen element of the
// application filling the window.
class EngineWindow : public QQuickWindow
{
    Q_OBJECT

public:
    // Puts `content` into the still hidden window, at `origin` and `size` in
    // logical pixels, with the keyboard focus.
    EngineWindow(QQuickItem *content, const QString &title, QPoint origin, QSize size);
    ~EngineWindow() override;

private:
    void fitContent();

    QPointer<QQuickItem> m_content;
};
