// The real program on a virtual display, driven by the keyboard alone and
// read through its accessibility tree, as a screen reader user meets it:
// scripts/demo/start.sh starts it against the demo library; Xvfb is the
// display, a session bus of its own carries the accessibility bus, xdotool
// presses the keys. After every step the control with the keyboard focus has
// the expected name and is showing; on every screen each control has a name
// and the headings are headings. At the end the program starts again without
// its server and plays the story saved on the way from the overview's row
// „Offline verfügbar“.

#include "support/FakeAudioSink.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

#include <csignal>
#include <sys/prctl.h>

namespace {

const QString startScript = QStringLiteral(KESTRAVA_SOURCE_DIR "/scripts/demo/start.sh");
// Generous: the sanitizer build on a busy machine starts slowly.
constexpr int stepTimeoutMs = 30'000;
constexpr int startTimeoutMs = 90'000;

// An object of the accessibility tree: the bus name of its application and its path.
struct Reference
{
    QString service;
    QDBusObjectPath path;
};

} // namespace

Q_DECLARE_METATYPE(Reference)

QDBusArgument &operator<<(QDBusArgument &argument, const Reference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Reference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

namespace {

// What a screen reader learns of one object.
struct Node
{
    QString name;
    QString description;
    QString role;
    bool focused = false;
    bool showing = false;
    QRect extents;
    int depth = 0;
};

// The tree of the program's accessible objects, read over the accessibility bus.
class AccessibilityTree
{
public:
    explicit AccessibilityTree(const QDBusConnection &bus)
        : m_bus(bus)
    {
    }

    // The program's application object, once it has registered.
    std::optional<Reference> application(const QString &name) const
    {
        const QList<Reference> apps = children(
            {QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath("/org/a11y/atspi/accessible/root")});
        for (const Reference &app : apps) {
            if (property(app, QStringLiteral("Name")).toString() == name)
                return app;
        }
        return std::nullopt;
    }

    // Every object below `root`, depth first.
    QList<Node> read(const Reference &root) const
    {
        QList<Node> nodes;
        std::function<void(const Reference &, int)> visit = [&](const Reference &object, int depth) {
            Node node;
            // One property at a time: Qt's bridge does not answer GetAll soundly.
            node.name = property(object, QStringLiteral("Name")).toString();
            node.description = property(object, QStringLiteral("Description")).toString();
            node.role = call(object, QStringLiteral("GetRoleName")).value(0).toString();
            const QList<uint> state = qdbus_cast<QList<uint>>(call(object, QStringLiteral("GetState")).value(0));
            const auto bit = [&state](int number) {
                return state.size() > number / 32 && (state[number / 32] & (1u << (number % 32))) != 0;
            };
            node.focused = bit(12);
            node.showing = bit(25);
            node.extents = extents(object);
            node.depth = depth;
            nodes.append(node);
            for (const Reference &child : children(object))
                visit(child, depth + 1);
        };
        visit(root, 0);
        return nodes;
    }

private:
    QList<QVariant> call(const Reference &object, const QString &method, const QVariantList &arguments = {},
                         const QString &interface = QStringLiteral("org.a11y.atspi.Accessible")) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(object.service, object.path.path(), interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, 2000);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QList<QVariant>();
    }

    QList<Reference> children(const Reference &object) const
    {
        const QList<QVariant> reply = call(object, QStringLiteral("GetChildren"));
        return reply.isEmpty() ? QList<Reference>() : qdbus_cast<QList<Reference>>(reply.first());
    }

    QVariant property(const Reference &object, const QString &name) const
    {
        const QList<QVariant> reply = call(object, QStringLiteral("Get"),
                                           {QStringLiteral("org.a11y.atspi.Accessible"), name},
                                           QStringLiteral("org.freedesktop.DBus.Properties"));
        return reply.isEmpty() ? QVariant() : reply.first().value<QDBusVariant>().variant();
    }

    QRect extents(const Reference &object) const
    {
        const QList<QVariant> reply = call(object, QStringLiteral("GetExtents"), {QVariant::fromValue(0u)},
                                           QStringLiteral("org.a11y.atspi.Component"));
        if (reply.isEmpty())
            return QRect();
        const QDBusArgument argument = reply.first().value<QDBusArgument>();
        int x = 0, y = 0, width = 0, height = 0;
        argument.beginStructure();
        argument >> x >> y >> width >> height;
        argument.endStructure();
        return QRect(x, y, width, height);
    }

    QDBusConnection m_bus;
};

// The deepest focused object: Qt marks the focus scopes around the control as focused too.
std::optional<Node> focusedControl(const QList<Node> &nodes)
{
    std::optional<Node> found;
    for (const Node &node : nodes) {
        if (node.focused && (!found || node.depth > found->depth))
            found = node;
    }
    return found;
}

QString describe(const std::optional<Node> &node)
{
    if (!node)
        return QStringLiteral("(nothing focused)");
    const QRect &at = node->extents;
    return QStringLiteral("[") + node->role + QStringLiteral("] „") + node->name + QStringLiteral("“ ")
           + (node->showing ? QStringLiteral("showing") : QStringLiteral("not showing"))
           + QStringLiteral(" at %1,%2 %3×%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
           + (node->description.isEmpty() ? QString() : QStringLiteral(" (") + node->description + ")");
}

// The display, the bus and the program go with the test, also when it is killed.
void endWithTheTest()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// The roles of what a user works with, which must have a name.
// A step of the journey; the journey ends at the first one that fails.
#define STEP(call) \
    do { \
        call; \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)

const QStringList controlRoles{"push button", "toggle button", "check box", "radio button", "combo box",   "slider",
                               "list item",   "menu item",     "page tab",  "scroll bar",   "spin button", "text",
                               "link",        "list",          "panel",     "popup menu",   "dialog"};

} // namespace

class KeyboardJourneyTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_display;
    QProcess m_bus;
    QProcess m_program;
    QString m_displayName;
    QString m_busAddress;
    QString m_xdotool;
    std::optional<QDBusConnection> m_accessibility;
    std::optional<AccessibilityTree> m_tree;
    std::optional<Reference> m_application;
    QList<Node> m_nodes;
    bool m_lost = false;

    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_displayName);
        environment.insert("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
        environment.insert("XDG_RUNTIME_DIR", m_folder.filePath("runtime"));
        environment.remove("WAYLAND_DISPLAY");
        return environment;
    }

    // Runs xdotool with these arguments to its end.
    bool xdotool(const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(displayEnvironment());
        tool.start(m_xdotool, arguments);
        return tool.waitForFinished(stepTimeoutMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    void press(const QString &keys) { QVERIFY2(xdotool({"key", "--clearmodifiers", keys}), qPrintable(keys)); }

    const QList<Node> &readTree()
    {
        m_nodes = m_tree->read(*m_application);
        return m_nodes;
    }

    // Waits until `condition` holds for the tree as the program shows it now;
    // gives up at once when the program has ended.
    bool waitForTree(const std::function<bool(const QList<Node> &)> &condition, int timeoutMs = stepTimeoutMs)
    {
        bool held = false;
        (void)QTest::qWaitFor([&] { return m_program.state() == QProcess::NotRunning || (held = condition(readTree())); },
                              timeoutMs);
        return held;
    }

    // Waits until the control with the focus is called `name` and is showing inside the window.
    void expectFocus(const QString &name, const QString &role = QString())
    {
        const bool reached = waitForTree([&](const QList<Node> &nodes) {
            const std::optional<Node> focused = focusedControl(nodes);
            return focused && focused->name == name && (role.isEmpty() || focused->role == role) && isInWindow(*focused);
        });
        QVERIFY2(reached, qPrintable(QStringLiteral("expected the focus on „%1“, it is on %2")
                                         .arg(name, describe(focusedControl(m_nodes)))));
    }

    // Presses `key` until the focus is on `name`, at most `presses` times.
    void moveFocusTo(const QString &name, const QString &key = QStringLiteral("Tab"), int presses = 12)
    {
        for (int i = 0; i < presses; ++i) {
            if (const std::optional<Node> focused = focusedControl(readTree()); focused && focused->name == name)
                break;
            const QString before = describe(focusedControl(m_nodes));
            press(key);
            // The focus has moved on before the next press.
            (void)QTest::qWaitFor([&] { return describe(focusedControl(readTree())) != before; }, 5000);
        }
        expectFocus(name);
    }

    // Starts the demo on the display with the accessibility bridge on, silent;
    // `offline`: without its server, from what the data folder kept.
    void startProgram(bool offline)
    {
        QProcessEnvironment environment = displayEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        environment.insert("GST_PLUGIN_FEATURE_RANK", ::testing::fakeAudioSinkRanks);
        // The display's and the accessibility bridge's libraries keep memory to the end; leaks are not this test's question.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0");
        environment.insert("DEMO_DATA", m_folder.filePath("data"));
        environment.insert("DEMO_SERVER_LOG", m_folder.filePath("server.log"));
        if (offline)
            environment.insert("DEMO_OFFLINE", "1");
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start("bash", {startScript, KESTRAVA_BINARY_DIR, "--size", "1000x700"});
        QVERIFY(m_program.waitForStarted());

        QVERIFY2(QTest::qWaitFor([this] { return (m_application = m_tree->application("kestrava-jugend")).has_value(); },
                                 startTimeoutMs),
                 "the program did not appear on the accessibility bus");
        // Keys go to the window that has the input focus.
        QVERIFY(xdotool({"search", "--sync", "--name", "KESTRAVA Dadoro", "windowfocus", "--sync"}));
    }

    // Presses Tab until the focus is on the control `name` that says `description`.
    void moveFocusToDescribed(const QString &name, const QString &description, int presses = 16)
    {
        const auto there = [&](const std::optional<Node> &focused) {
            return focused && focused->name == name && focused->description == description;
        };
        for (int i = 0; i < presses && !there(focusedControl(readTree())); ++i) {
            const QString before = describe(focusedControl(m_nodes));
            press("Tab");
            (void)QTest::qWaitFor([&] { return describe(focusedControl(readTree())) != before; }, 5000);
        }
        QVERIFY2(there(focusedControl(m_nodes)),
                 qPrintable(QStringLiteral("expected the focus on „%1“ (%2), it is on %3")
                                .arg(name, description, describe(focusedControl(m_nodes)))));
    }

    bool isInWindow(const Node &node) const
    {
        const QRect window = m_nodes.isEmpty() ? QRect() : frame();
        return node.showing && !node.extents.isEmpty() && window.contains(node.extents.center());
    }

    QRect frame() const
    {
        for (const Node &node : m_nodes) {
            if (node.role == QLatin1String("frame"))
                return node.extents;
        }
        return QRect();
    }

    const Node *find(const QString &name, const QString &role = QString()) const
    {
        for (const Node &node : m_nodes) {
            if (node.name == name && node.showing && (role.isEmpty() || node.role == role))
                return &node;
        }
        return nullptr;
    }

    // On the screen as it is: every control that shows has a name, and these
    // are headings (also one that lies below the visible part).
    void verifyScreen(const QStringList &headings)
    {
        readTree();
        QStringList unnamed;
        for (const Node &node : std::as_const(m_nodes)) {
            if (node.showing && controlRoles.contains(node.role) && node.name.trimmed().isEmpty())
                unnamed.append(describe(node));
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable("controls without a name: " + unnamed.join("; ")));
        for (const QString &heading : headings) {
            const bool found = std::any_of(m_nodes.cbegin(), m_nodes.cend(), [&heading](const Node &node) {
                return node.name == heading && node.role == QLatin1String("heading");
            });
            QVERIFY2(found, qPrintable("no heading „" + heading + "“"));
        }
    }

private slots:
    void initTestCase()
    {
        qDBusRegisterMetaType<Reference>();
        qDBusRegisterMetaType<QList<Reference>>();
        QVERIFY(m_folder.isValid());
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        m_xdotool = QStandardPaths::findExecutable("xdotool");
        if (xvfb.isEmpty() || daemon.isEmpty() || m_xdotool.isEmpty()
            || !QFileInfo::exists("/usr/libexec/at-spi-bus-launcher"))
            QSKIP("Xvfb, dbus-daemon, xdotool and at-spi2-core are needed (scripts/install-deps.sh)");

        // A display of its own: Xvfb picks a free number and tells it.
        for (QProcess *process : {&m_display, &m_bus, &m_program})
            process->setChildProcessModifier(endWithTheTest);
        m_display.start(xvfb, {"-displayfd", "1", "-screen", "0", "1100x800x24", "-nolisten", "tcp"});
        QVERIFY(m_display.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_display.canReadLine(), stepTimeoutMs);
        m_displayName = ":" + QString::fromUtf8(m_display.readLine()).trimmed();

        // A session bus of its own, which starts the accessibility bus when asked
        // for it, with its socket in a runtime folder of this test's own.
        QVERIFY(QDir().mkpath(m_folder.filePath("runtime")));
        QFile::setPermissions(m_folder.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_bus.setProcessEnvironment(displayEnvironment());
        m_bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), stepTimeoutMs);
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        QDBusConnection session = QDBusConnection::connectToBus(m_busAddress, "session");
        QVERIFY(session.isConnected());
        QDBusMessage ask = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
        const QDBusMessage address = session.call(ask, QDBus::Block, stepTimeoutMs);
        QVERIFY2(address.type() == QDBusMessage::ReplyMessage, qPrintable(address.errorMessage()));
        m_accessibility = QDBusConnection::connectToBus(address.arguments().value(0).toString(), "accessibility");
        QVERIFY(m_accessibility->isConnected());
        m_tree.emplace(*m_accessibility);

        STEP(startProgram(false));
    }

    // The steps build on each other: after a failed one the rest has nothing to stand on.
    void init()
    {
        if (m_lost)
            QSKIP("an earlier part of the journey failed");
    }
    void cleanup() { m_lost = m_lost || QTest::currentTestFailed(); }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            if (!m_program.waitForFinished(10'000))
                m_program.kill();
        }
        m_accessibility.reset();
        QDBusConnection::disconnectFromBus("accessibility");
        QDBusConnection::disconnectFromBus("session");
        for (QProcess *process : {&m_bus, &m_display}) {
            process->terminate();
            process->waitForFinished();
        }
    }

    // Overview → a section → a folder → an album → play → Space on the focused button.
    void fromTheOverviewToAnAlbumThatPlays()
    {
        STEP(expectFocus("Dadoro- und Rozidizazeririz", "heading"));
        STEP(verifyScreen({"Dadoro- und Rozidizazeririz"}));

        STEP(press("Tab"));
        STEP(expectFocus("Musik", "push button"));
        STEP(press("Return"));
        STEP(expectFocus("Musik", "heading"));
        STEP(moveFocusTo("Ordner Zum Tanzen"));
        STEP(press("Return"));
        STEP(expectFocus("Zum Tanzen", "heading"));
        STEP(moveFocusTo("Ordner Fröhliche Rhythmen"));
        STEP(press("Return"));
        STEP(expectFocus("Fröhliche Rhythmen", "heading"));
        STEP(verifyScreen({"Fröhliche Rhythmen"}));
        STEP(moveFocusTo("Sonnentanz"));
        STEP(press("Return"));
        STEP(expectFocus("Sonnentanz", "heading"));
        STEP(verifyScreen({"Sonnentanz"}));

        STEP(moveFocusTo("Abspielen"));
        STEP(press("Return"));
        // Once it plays "Abspielen" goes, and the focus moves on to the bar.
        STEP(expectFocus("Pausieren", "push button"));
        STEP(verifyScreen({"Sonnentanz"}));
        // Space presses the focused button: it pauses once, and plays on at the next press.
        STEP(press("space"));
        STEP(expectFocus("Abspielen", "push button"));
        STEP(press("space"));
        STEP(expectFocus("Pausieren", "push button"));

        STEP(press("Escape"));
        STEP(expectFocus("Sonnentanz", "push button"));
    }

    // A story's third track, chosen from the track list, plays in that track.
    void aStorysThirdTrackPlaysInThatTrack()
    {
        STEP(moveFocusTo("Hörgeschichten", "shift+Tab"));
        STEP(press("Return"));
        STEP(moveFocusTo("Ordner Abenteuer"));
        STEP(press("Return"));
        STEP(expectFocus("Abenteuer", "heading"));
        STEP(moveFocusTo("Ordner Im Wald"));
        STEP(press("Return"));
        STEP(moveFocusTo("Fuchs Fridolin und die Laterne"));
        STEP(press("Return"));
        STEP(expectFocus("Fuchs Fridolin und die Laterne", "heading"));
        STEP(verifyScreen({"Fuchs Fridolin und die Laterne", "Trackliste"}));

        STEP(moveFocusTo("3. Die Eule Olga, 0:43"));
        STEP(press("Return"));
        // The bar names the track, and its slider stands inside it.
        const QRegularExpression inTrack("^0:[0-2][0-9] von 0:[0-9][0-9]$");
        const bool playing = waitForTree([&](const QList<Node> &nodes) {
            bool named = false, inside = false;
            for (const Node &node : nodes) {
                if (!node.showing)
                    continue;
                named |= node.name == "Album öffnen" && node.description.startsWith("Die Eule Olga – ");
                inside |= node.name == "Position im Titel" && inTrack.match(node.description).hasMatch();
            }
            return named && inside;
        });
        QVERIFY2(playing, qPrintable(describe(m_nodes.isEmpty() ? std::nullopt : std::optional(m_nodes.first()))));
        STEP(expectFocus("3. Die Eule Olga, 0:43", "list item"));
        STEP(press("Escape"));
        STEP(expectFocus("Fuchs Fridolin und die Laterne", "push button"));
    }

    // The story saved for listening offline from its album screen: the focus
    // goes from „Offline speichern“ on to „Entfernen“ once it is saved.
    void aStorySavedForListeningOffline()
    {
        STEP(press("Return"));
        STEP(expectFocus("Fuchs Fridolin und die Laterne", "heading"));
        STEP(moveFocusTo("Offline speichern"));
        STEP(press("Return"));
        STEP(expectFocus("Entfernen", "push button"));
        const bool saved = waitForTree([this](const QList<Node> &) {
            return find("Offline verfügbar") != nullptr && find("Abbrechen") == nullptr;
        });
        QVERIFY2(saved, "the story does not say „Offline verfügbar“");
        STEP(verifyScreen({"Fuchs Fridolin und die Laterne"}));
        STEP(press("Escape"));
        STEP(expectFocus("Fuchs Fridolin und die Laterne", "push button"));
    }

    // A book → the reader → the next chapter → Page Down → Escape.
    void aBookReadByKeyboard()
    {
        STEP(moveFocusTo("E-Books", "shift+Tab"));
        STEP(press("Return"));
        STEP(moveFocusTo("Ordner Selbst lesen"));
        STEP(press("Return"));
        STEP(moveFocusTo("Ordner Abenteuer & Fantasie"));
        STEP(press("Return"));
        STEP(moveFocusTo("Lotta und der Leuchtturm"));
        STEP(press("Return"));
        STEP(expectFocus("Lotta und der Leuchtturm", "heading"));
        STEP(verifyScreen({"Lotta und der Leuchtturm"}));
        STEP(moveFocusTo("E-Book lesen"));
        STEP(press("Return"));
        STEP(expectFocus("Text des Kapitels: Der Sturm", "list"));
        STEP(verifyScreen({"Lotta und der Leuchtturm", "Der Sturm"}));

        STEP(moveFocusTo("Nächstes Kapitel", "shift+Tab"));
        STEP(press("Return"));
        STEP(expectFocus("Text des Kapitels: Das dunkle Licht", "list"));
        STEP(verifyScreen({"Das dunkle Licht"}));

        // Page Down moves the chapter's first paragraph of text up by most of a screen.
        const QString paragraph = "Plötzlich wird es draußen ganz finster. Der Lichtstrahl, der sonst über das Wasser "
                                  "wandert, ist fort.";
        readTree();
        const Node *before = find(paragraph);
        QVERIFY2(before, "the chapter's first paragraph is not in view");
        const int top = before->extents.top();
        STEP(press("Next"));
        const bool scrolled = waitForTree([&](const QList<Node> &) {
            const Node *after = find(paragraph);
            return !after || after->extents.top() < top - 300;
        });
        QVERIFY2(scrolled, "Page Down did not scroll the text");
        STEP(expectFocus("Text des Kapitels: Das dunkle Licht", "list"));

        STEP(press("Escape"));
        STEP(expectFocus("E-Book lesen", "push button"));
    }

    // A legal page from the legal menu → End reaches its last section → Ctrl+Q ends the program.
    void aLegalPageAndTheWayOut()
    {
        STEP(moveFocusTo("Rechtliches", "shift+Tab"));
        STEP(press("Return"));
        STEP(moveFocusTo("Datenschutz", "Down", 5));
        STEP(verifyScreen({}));
        STEP(press("Return"));
        STEP(expectFocus("Datenschutz", "panel"));
        STEP(verifyScreen({"Datenschutz", "Verantwortlicher", "Verbindungen zu KESTRAVA"}));

        const auto lastSectionInView = [this](const QList<Node> &) {
            const Node *last = find("Deine Rechte", "heading");
            const Node *page = find("Datenschutz", "panel");
            return last && page && page->extents.contains(last->extents);
        };
        QVERIFY2(!lastSectionInView(readTree()), "the last section shows before End");
        STEP(press("End"));
        QVERIFY2(waitForTree(lastSectionInView), "End did not reach the last section");
        STEP(expectFocus("Datenschutz", "panel"));

        STEP(press("ctrl+q"));
        QVERIFY2(QTest::qWaitFor([this] { return m_program.state() == QProcess::NotRunning; }, stepTimeoutMs),
                 "Ctrl+Q did not end the program");
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
    }

    // Started again without its server: the overview offers the saved story
    // in „Offline verfügbar“, and it plays from there.
    void theSavedStoryPlaysWithoutTheServer()
    {
        m_application.reset();
        STEP(startProgram(true));
        STEP(expectFocus("Dadoro- und Rozidizazeririz", "heading"));
        // The row comes once the saved titles are read; it lies below the window's end.
        const bool row = waitForTree([](const QList<Node> &nodes) {
            return std::any_of(nodes.cbegin(), nodes.cend(), [](const Node &node) {
                return node.name == "Offline verfügbar" && node.role == "heading";
            });
        });
        QVERIFY2(row, "no row „Offline verfügbar“ on the overview");
        STEP(verifyScreen({"Dadoro- und Rozidizazeririz", "Offline verfügbar"}));
        STEP(moveFocusToDescribed("Fuchs Fridolin und die Laterne", "Hörgeschichte, offline verfügbar"));
        STEP(press("Return"));
        STEP(expectFocus("Fuchs Fridolin und die Laterne", "heading"));
        STEP(moveFocusTo("Abspielen"));
        STEP(press("Return"));
        STEP(expectFocus("Pausieren", "push button"));
        readTree();
        QVERIFY(!find("Die Wiedergabe konnte nicht gestartet oder fortgesetzt werden."));
        STEP(press("ctrl+q"));
        QVERIFY2(QTest::qWaitFor([this] { return m_program.state() == QProcess::NotRunning; }, stepTimeoutMs),
                 "Ctrl+Q did not end the program");
        // No server ran: its log stayed empty.
        QCOMPARE(QFileInfo(m_folder.filePath("server.log")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(KeyboardJourneyTest)
#include "tst_keyboard_journey.moc"
