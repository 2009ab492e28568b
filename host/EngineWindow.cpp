#include "EngineWindow.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickItem>

EngineWindow::EngineWindow(EngineProject project)
    : m_project(std::move(project))
{
}

EngineWindow::~EngineWindow()
{
    destroyContent();
}

bool EngineWindow::open(const QString &title, QPoint origin, QSize size)
{
    destroyContent();
    setTitle(title);
    // Qt scales logical pixels by the screen's device pixel ratio itself.
    setGeometry(QRect(origin, size));
    return createContent();
}

bool EngineWindow::createContent()
{
    if (!QFileInfo::exists(m_project.applicationQmldir)) {
        m_errorString = QStringLiteral("Die Anwendung fehlt: %1 wurde nicht gefunden.").arg(m_project.applicationQmldir);
        return false;
    }

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(m_project.dataFolder);

    QQmlComponent component(m_engine.get());
    component.setData("import Kestrava.Jugend\nApplicationEntry {}\n",
                      QUrl::fromLocalFile(m_project.dataFolder + QStringLiteral("/host.qml")));
    if (component.isError()) {
        m_errorString = QStringLiteral("Die Anwendung konnte nicht geladen werden:\n") + component.errorString();
        destroyContent();
        return false;
    }
    m_entry = component.createWithInitialProperties({{QStringLiteral("assetFolder"), m_project.assetFolder},
                                                     {QStringLiteral("arguments"), m_project.entryArguments}});
    if (m_entry == nullptr) {
        m_errorString = QStringLiteral("Die Anwendung konnte nicht gestartet werden:\n") + component.errorString();
        destroyContent();
        return false;
    }

    m_content = m_entry->property("root").value<QQuickItem *>();
    if (m_content == nullptr) {
        m_errorString = QStringLiteral("Die Anwendung konnte nicht gestartet werden: ")
                        + m_entry->property("errorString").toString();
        destroyContent();
        return false;
    }

    // The host does not link the application, so it follows it by the names of its meta-object.
    connect(m_entry, SIGNAL(settledChanged()), this, SLOT(applicationSettledChanged()));
    m_content->setParentItem(contentItem());
    connect(contentItem(), &QQuickItem::widthChanged, this, &EngineWindow::fitContent);
    connect(contentItem(), &QQuickItem::heightChanged, this, &EngineWindow::fitContent);
    fitContent();
    m_content->forceActiveFocus();
    return true;
}

bool EngineWindow::isSettled() const
{
    return m_entry != nullptr && m_entry->property("settled").toBool();
}

void EngineWindow::applicationSettledChanged()
{
    if (isSettled())
        emit settled();
}

void EngineWindow::fitContent()
{
    if (m_content != nullptr)
        m_content->setSize(contentItem()->size());
}

void EngineWindow::destroyContent()
{
    if (m_content != nullptr)
        m_content->setParentItem(nullptr);
    m_content = nullptr;
    delete m_entry; // also destroys the root element it built
    m_entry = nullptr;
    m_engine.reset();
}
