/*
 * Runs the application module in a QML engine of its own and takes it down again. load() goes from
 * the qmldir check through a two-line QML document to the entry object and its root item, and a
 * failure after the engine exists passes through unload(). The settled state comes back by name,
 * from the entry's property and change signal to settled().
 */
#include "EngineApplication.h"

#include <QFileInfo>
#include <QQmlComponent>

EngineApplication::EngineApplication(EngineProject project)
    : m_project(std::move(project))
{
}

EngineApplication::~EngineApplication()
{
    unload();
}

bool EngineApplication::load()
{
    unload();
    if (!QFileInfo::exists(m_project.applicationQmldir)) {
        m_errorString = QStringLiteral("Die Anwendung fehlt: %1 wurde nicht gefunden.").arg(m_project.applicationQmldir);
        return false;
    }

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(m_project.dataFolder);

    QQmlComponent component(m_engine.get());
    // The URL serves as the base for relative addresses and as the name in error messages; the
    // text itself comes from the string.
    component.setData("import Kestrava.Jugend\nApplicationEntry {}\n",
                      QUrl::fromLocalFile(m_project.dataFolder + QStringLiteral("/host.qml")));
    if (component.isError()) {
        m_errorString = QStringLiteral("Die Anwendung konnte nicht geladen werden:\n") + component.errorString();
        unload();
        return false;
    }
    // Initial properties are set before the entry completes, so its bindings and completion
    // handlers already see them.
    m_entry = component.createWithInitialProperties({{QStringLiteral("assetFolder"), m_project.assetFolder},
                                                     {QStringLiteral("arguments"), m_project.entryArguments}});
    if (m_entry == nullptr) {
        m_errorString = QStringLiteral("Die Anwendung konnte nicht gestartet werden:\n") + component.errorString();
        unload();
        return false;
    }

    m_root = m_entry->property("root").value<QQuickItem *>();
    if (m_root == nullptr) {
        m_errorString = QStringLiteral("Die Anwendung konnte nicht gestartet werden: ")
                        + m_entry->property("errorString").toString();
        unload();
        return false;
    }

    // The host does not link the application, so it follows it by the names of its meta-object.
    connect(m_entry, SIGNAL(settledChanged()), this, SLOT(applicationSettledChanged()));
    return true;
}

bool EngineApplication::isSettled() const
{
    return m_entry != nullptr && m_entry->property("settled").toBool();
}

void EngineApplication::applicationSettledChanged()
{
    // A change back to unsettled is dropped here.
    if (isSettled())
        emit settled();
}

void EngineApplication::unload()
{
    // The root leaves the window's item tree before it is destroyed, and the entry goes before its
    // engine. Each step also accepts null, as after a half-finished load().
    if (m_root != nullptr)
        m_root->setParentItem(nullptr);
    m_root = nullptr;
    delete m_entry; // also destroys the root element it built
    m_entry = nullptr;
    m_engine.reset();
}
