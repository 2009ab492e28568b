#pragma once

#include "EngineProject.h"

#include <QPoint>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSize>

#include <memory>

// The main window: a Qt Quick window that runs the application module of an
// EngineProject and shows its root screen element filling the window.
class EngineWindow : public QQuickWindow
{
    Q_OBJECT

public:
    explicit EngineWindow(EngineProject project);
    ~EngineWindow() override;

    // Creates the engine and the application's content inside the still hidden
    // window, at `origin` and `size` in logical pixels. Returns false with
    // errorString() set when the application cannot be loaded or started.
    bool open(const QString &title, QPoint origin, QSize size);

    const QString &errorString() const { return m_errorString; }
    // The application's entry object, once open() has succeeded.
    QObject *application() const { return m_entry; }
    // Whether the application's screen has reached its first settled state.
    bool isSettled() const;

signals:
    void settled();

private slots:
    void applicationSettledChanged();

private:
    bool createContent();
    void destroyContent();
    void fitContent();

    EngineProject m_project;
    std::unique_ptr<QQmlEngine> m_engine;
    QObject *m_entry = nullptr;
    QQuickItem *m_content = nullptr;
    QString m_errorString;
};
