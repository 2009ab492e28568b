#pragma once

#include "EngineProject.h"

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>

#include <memory>

// The application module of an EngineProject, running in its own QML engine:
// its entry object and the root screen element that the window shows.
//
// It is made before the window: the application loads its fonts as it starts,
// and a window that exists meanwhile would lay out all of its text anew for
// its first frame.
class EngineApplication : public QObject
{
    Q_OBJECT

public:
    explicit EngineApplication(EngineProject project);
    ~EngineApplication() override;

    // Creates the engine, the entry and the root element. Returns false with
    // errorString() set when the application cannot be loaded or started.
    bool load();

    const QString &errorString() const { return m_errorString; }
    // The root screen element, once load() has succeeded; the application owns it.
    QQuickItem *root() const { return m_root; }
    // Whether the application's screen has reached its first settled state.
    bool isSettled() const;

signals:
    void settled();

private slots:
    void applicationSettledChanged();

private:
    void unload();

    EngineProject m_project;
    std::unique_ptr<QQmlEngine> m_engine;
    QObject *m_entry = nullptr;
    QQuickItem *m_root = nullptr;
    QString m_errorString;
};
