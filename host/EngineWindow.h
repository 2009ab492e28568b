#pragma once

#include <QCloseEvent>
#include <QPoint>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>

// The main window: a Qt Quick window that shows the root screen element of the
// application filling the window. Closing it starts the program's exit
// deadline (ExitDeadline.h).
class EngineWindow : public QQuickWindow
{
    Q_OBJECT

public:
    // Puts `content` into the still hidden window, at `origin` and `size` in
    // logical pixels, with the keyboard focus.
    EngineWindow(QQuickItem *content, const QString &title, QPoint origin, QSize size);
    ~EngineWindow() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fitContent();

    QPointer<QQuickItem> m_content;
};
