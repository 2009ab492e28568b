#include "EngineWindow.h"

#include "ExitDeadline.h"

EngineWindow::EngineWindow(QQuickItem *content, const QString &title, QPoint origin, QSize size)
    : m_content(content)
{
    setTitle(title);
    // Qt scales logical pixels by the screen's device pixel ratio itself.
    setGeometry(QRect(origin, size));
    m_content->setParentItem(contentItem());
    connect(contentItem(), &QQuickItem::widthChanged, this, &EngineWindow::fitContent);
    connect(contentItem(), &QQuickItem::heightChanged, this, &EngineWindow::fitContent);
    fitContent();
    m_content->forceActiveFocus();
}

EngineWindow::~EngineWindow()
{
    // The application owns its content and outlives the window.
    if (m_content != nullptr)
        m_content->setParentItem(nullptr);
}

void EngineWindow::closeEvent(QCloseEvent *event)
{
    // From the close on: the window's teardown and the end of the event loop count too.
    exitDeadline::start();
    QQuickWindow::closeEvent(event);
}

void EngineWindow::fitContent()
{
    if (m_content != nullptr)
        m_content->setSize(contentItem()->size());
}
