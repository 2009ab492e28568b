// The real program on a virtual display, driven by the keyboard alone and
// read through its accessibility tree, as a screen reader user meets it:
// scripts/demo/start.sh starts it against the demo library; Xvfb is the
// display, a session bus of its own carries the accessibility bus, xdotool
// presses the keys. After every step the control with the keyboard focus has
// the expected name and is showing; on every screen each control has a name
// and the headings are headings. The program speaks through a speech service
// of the test's own (SpeechSandbox.h) and logs each text it is to say. A
// story saved for listening offline on the way plays at the end, in a start
// without the server, from the overview's row „Offline verfügbar“; then the
// reader's colours are chosen on „Einstellungen“ and kept across a restart.

#include "support/FakeAudioSink.h"
#include "support/SpeechSandbox.h"

#include <QColor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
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
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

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
    bool checked = false;
    QRect extents;
    int depth = 0;
    // A slider's range and value, as a screen reader reads them.
    double minimum = 0;
    double maximum = 0;
    double current = 0;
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
            node.checked = bit(4);
            node.focused = bit(12);
            node.showing = bit(25);
            node.extents = extents(object);
            if (node.role == QLatin1String("slider")) {
                const QString value = QStringLiteral("org.a11y.atspi.Value");
                node.minimum = property(object, QStringLiteral("MinimumValue"), value).toDouble();
                node.maximum = property(object, QStringLiteral("MaximumValue"), value).toDouble();
                node.current = property(object, QStringLiteral("CurrentValue"), value).toDouble();
            }
            node.depth = depth;
            nodes.append(node);
            for (const Reference &child : children(object))
                visit(child, depth + 1);
        };
        visit(root, 0);
        return nodes;
    }

    // The accessible name of the object at `path` of the application `service`.
    QString name(const QString &service, const QString &path) const
    {
        return property({service, QDBusObjectPath(path)}, QStringLiteral("Name")).toString();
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

    QVariant property(const Reference &object, const QString &name,
                      const QString &interface = QStringLiteral("org.a11y.atspi.Accessible")) const
    {
        const QList<QVariant> reply = call(object, QStringLiteral("Get"), {interface, name},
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

// What a screen reader reads as the focus moves: the names of the objects
// that took the focus, in order, from the program's focus events; and the
// texts that it announces (Qt 6.8 and later announce messages instead of
// moving the focus to them).
class FocusEvents : public QObject
{
    Q_OBJECT

public:
    FocusEvents(QDBusConnection bus, const AccessibilityTree &tree)
        : m_bus(std::move(bus))
        , m_tree(tree)
    {
        // The program sends its state changes once a listener has asked the registry for them.
        QDBusMessage ask = QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                          "org.a11y.atspi.Registry", "RegisterEvent");
        ask.setArguments({QStringLiteral("Object:StateChanged:Focused"), QStringList(), QString()});
        m_registered = m_bus.call(ask, QDBus::Block, stepTimeoutMs).type() == QDBusMessage::ReplyMessage;
        m_registered = m_registered
                       && m_bus.connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged", this,
                                        SLOT(stateChanged(QDBusMessage)));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        ask.setArguments({QStringLiteral("Object:Announcement"), QStringList(), QString()});
        m_registered = m_registered && m_bus.call(ask, QDBus::Block, stepTimeoutMs).type() == QDBusMessage::ReplyMessage
                       && m_bus.connect(QString(), QString(), "org.a11y.atspi.Event.Object", "Announcement", this,
                                        SLOT(announced(QDBusMessage)));
#endif
    }

    bool registered() const
    {
        return m_registered;
    }
    const QStringList &names() const
    {
        return m_names;
    }
    void clear()
    {
        m_names.clear();
    }

public slots:
    void stateChanged(const QDBusMessage &message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() >= 2 && arguments[0].toString() == QLatin1String("focused") && arguments[1].toInt() == 1)
            m_names.append(m_tree.name(message.service(), message.path()));
    }

    // The announced text is the event's data.
    void announced(const QDBusMessage &message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() >= 4)
            m_names.append(arguments[3].value<QDBusVariant>().variant().toString());
    }

private:
    QDBusConnection m_bus;
    const AccessibilityTree &m_tree;
    QStringList m_names;
    bool m_registered = false;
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

// The display, the bus and the program go with the test, also when it is
// killed; each in a process group of its own, so that the demo's server and
// the application that its start script runs end with it.
void endWithTheTest()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::setpgid(0, 0);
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
    std::unique_ptr<FocusEvents> m_focusEvents;
    QList<Node> m_nodes;
    bool m_lost = false;
    // The program's speech service, and what the program has written to its standard error so far.
    std::optional<::testing::SpeechSandbox> m_speech;
    QByteArray m_errors;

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

    // On the test's display with the accessibility bridge on, silent.
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = displayEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        environment.insert("GST_PLUGIN_FEATURE_RANK", ::testing::fakeAudioSinkRanks);
        // The display's and the accessibility bridge's libraries keep memory to the end; leaks are not this test's question.
        // strstr is not checked: speech-dispatcher's client library reads its voice list with it, which checking
        // makes take minutes.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0:intercept_strstr=0");
        return environment;
    }

    // Waits for the program on the accessibility bus and gives its window the input focus.
    void findTheProgram()
    {
        QVERIFY2(QTest::qWaitFor([this] { return (m_application = m_tree->application("kestrava-jugend")).has_value(); },
                                 startTimeoutMs),
                 "the program did not appear on the accessibility bus");
        // Keys go to the window that has the input focus.
        QVERIFY(xdotool({"search", "--sync", "--name", "KESTRAVA Dadoro", "windowfocus", "--sync"}));
    }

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

    // Waits until the control with the focus is called `name` and is showing
    // inside the window, clear of the now-playing bar.
    void expectFocus(const QString &name, const QString &role = QString())
    {
        const bool reached = waitForTree([&](const QList<Node> &nodes) {
            const std::optional<Node> focused = focusedControl(nodes);
            return focused && focused->name == name && (role.isEmpty() || focused->role == role) && isInWindow(*focused)
                   && !isUnderTheBar(*focused);
        });
        const std::optional<Node> focused = focusedControl(m_nodes);
        QVERIFY2(reached, qPrintable(QStringLiteral("expected the focus on „%1“, it is on %2%3")
                                         .arg(name, describe(focused),
                                              focused && isUnderTheBar(*focused) ? " under the bar" : "")));
    }

    // Whether `node`, which is not part of the now-playing bar, reaches under
    // it. The bar begins 10 pixels above its album part; menus stand over it.
    bool isUnderTheBar(const Node &node) const
    {
        const Node *albumPart = find(QStringLiteral("Album öffnen"), QStringLiteral("push button"));
        if (albumPart == nullptr || node.role == QLatin1String("menu item"))
            return false;
        const int barTop = albumPart->extents.top() - 10;
        return node.extents.top() < barTop && node.extents.bottom() >= barTop;
    }

    // Waits until a screen reader has read `name` as the focus moved, and
    // nothing else since the last read of the focus events.
    void expectRead(const QString &name)
    {
        const bool read = QTest::qWaitFor(
            [&] { return m_program.state() == QProcess::NotRunning || m_focusEvents->names().contains(name); },
            stepTimeoutMs);
        QVERIFY2(read && m_focusEvents->names().constLast() == name,
                 qPrintable(QStringLiteral("expected „%1“ to be read, read: „%2“")
                                .arg(name, m_focusEvents->names().join(QStringLiteral("“, „")))));
        m_focusEvents->clear();
    }

    // The slider `name` as a screen reader reads it: its range and value in
    // seconds, which agree with the times of its description ("0:12 von 0:32").
    void expectSliderInSeconds(const QString &name, double length)
    {
        const Node *slider = find(name, QStringLiteral("slider"));
        QVERIFY2(slider, qPrintable("no slider „" + name + "“"));
        const QRegularExpressionMatch times =
            QRegularExpression("^(\\d+):(\\d\\d)( von (\\d+):(\\d\\d))?$").match(slider->description);
        QVERIFY2(times.hasMatch(), qPrintable(describe(*slider)));
        const auto seconds = [&times](int group) {
            return times.captured(group).toInt() * 60 + times.captured(group + 1).toInt();
        };
        const QString read = QStringLiteral("%1: %2 to %3 at %4 (%5)")
                                 .arg(name)
                                 .arg(slider->minimum)
                                 .arg(slider->maximum)
                                 .arg(slider->current)
                                 .arg(slider->description);
        // A whole file's length is the media backend's: FFmpeg (Debian 13) counts an MP3 without
        // the encoder's delay and padding, 0.28 s shorter than GStreamer does.
        QVERIFY2(slider->minimum == 0 && qAbs(slider->maximum - length) < 0.5, qPrintable(read));
        QVERIFY2(slider->current >= 0 && slider->current <= slider->maximum, qPrintable(read));
        QVERIFY2(qAbs(slider->current - seconds(1)) < 1.01, qPrintable(read));
        if (times.hasCaptured(3))
            QVERIFY2(qAbs(slider->maximum - seconds(4)) < 1.01, qPrintable(read));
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

    // Starts the program again without the demo's server: its settings name
    // the port of the first start, where nothing answers, and its data folder
    // keeps what the first start left.
    void startWithoutTheServer(const QStringList &arguments = {})
    {
        const QString data = m_folder.filePath("data");
        QFile portFile(data + "/demo-port");
        QVERIFY(portFile.open(QIODevice::ReadOnly));
        const QString port = QString::fromUtf8(portFile.readAll()).trimmed();
        QProcessEnvironment environment = programEnvironment();
        environment.insert("LOCALAPPDATA", data);
        environment.insert("KESTRAVA_SITE_DOMAIN", "localhost");
        environment.insert("KESTRAVA_DOWNLOAD_HOST", "localhost");
        environment.insert("KESTRAVA_CATALOG_HOST", "127.0.0.1:" + port);
        environment.insert("KESTRAVA_CA_FILE", KESTRAVA_BINARY_DIR "/testca/ca.pem");
        m_focusEvents->clear();
        m_program.setProcessEnvironment(environment);
        m_program.start(KESTRAVA_BINARY_DIR "/kestrava_jugend", QStringList{"--size", "1000x700"} + arguments);
        QVERIFY(m_program.waitForStarted());
        STEP(findTheProgram());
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

    // Every text that the program has asked its speech engine to say so far, in order.
    QStringList said()
    {
        static const QByteArray mark = "kestrava.speech.said: Vorlesen: ";
        QStringList texts;
        for (const QByteArray &line : m_errors.split('\n')) {
            if (const qsizetype at = line.indexOf(mark); at >= 0)
                texts.append(QString::fromUtf8(line.mid(at + mark.size())));
        }
        return texts;
    }

    // Waits until the program has asked to say `text`, after the first `before` texts.
    void expectSaid(const QString &text, qsizetype before)
    {
        const bool asked = QTest::qWaitFor([&] { return said().mid(before).contains(text); }, stepTimeoutMs);
        QVERIFY2(asked,
                 qPrintable(QStringLiteral("„%1“ was not said; said: %2").arg(text, said().mid(before).join(" | "))));
    }

    // The sentence that the reader marks as read aloud now; empty while none is.
    QString markedSentence()
    {
        static const QString mark = QStringLiteral("Wird vorgelesen: ");
        for (const Node &node : std::as_const(m_nodes)) {
            if (node.showing && node.description.startsWith(mark))
                return node.description.mid(mark.size());
        }
        return QString();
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

    // The colour of the display at `point`, from a grab of the whole screen (ImageMagick's import).
    std::optional<QColor> colourOnScreen(QPoint point)
    {
        QProcess grab;
        grab.setProcessEnvironment(displayEnvironment());
        grab.start(QStringLiteral("import"), {"-window", "root", "png:-"});
        if (!grab.waitForFinished(stepTimeoutMs) || grab.exitCode() != 0)
            return std::nullopt;
        const QImage screen = QImage::fromData(grab.readAllStandardOutput(), "PNG");
        if (!screen.rect().contains(point))
            return std::nullopt;
        return screen.pixelColor(point);
    }

    // The reader's page beside its text, inside the list `name`, is `page`.
    void expectPage(const QString &name, const QColor &page)
    {
        readTree();
        const Node *list = find(name, QStringLiteral("list"));
        QVERIFY2(list, qPrintable("no list „" + name + "“"));
        // In the margin left of the text, clear of the focus ring.
        const QPoint beside(list->extents.left() + 16, list->extents.center().y());
        std::optional<QColor> shown;
        const bool reached = QTest::qWaitFor([&] { return (shown = colourOnScreen(beside)) && *shown == page; },
                                             stepTimeoutMs);
        QVERIFY2(reached, qPrintable(QStringLiteral("the page is %1, not %2")
                                         .arg(shown ? shown->name() : QStringLiteral("not grabbed"), page.name())));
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
        m_focusEvents = std::make_unique<FocusEvents>(*m_accessibility, *m_tree);
        QVERIFY2(m_focusEvents->registered(), "could not listen to the focus events");

        // The demo, on that display with the accessibility bridge on, silent.
        QProcessEnvironment environment = programEnvironment();
        environment.insert("DEMO_DATA", m_folder.filePath("data"));
        environment.insert("DEMO_SERVER_LOG", m_folder.filePath("server.log"));
        // A speech service of the test's own, whose sound goes nowhere; every text to be said is logged.
        m_speech.emplace();
        if (m_speech->problem().isEmpty())
            environment = m_speech->environment(environment);
        environment.insert("QT_LOGGING_RULES", "kestrava.speech.said.debug=true");
        m_program.setProcessEnvironment(environment);
        // Standard error is read for the texts to be said, and passed on.
        connect(&m_program, &QProcess::readyReadStandardError, this, [this] {
            const QByteArray errors = m_program.readAllStandardError();
            m_errors += errors;
            std::fwrite(errors.constData(), 1, size_t(errors.size()), stderr);
        });
        m_program.start("bash", {startScript, KESTRAVA_BINARY_DIR, "--size", "1000x700"});
        QVERIFY(m_program.waitForStarted());
        STEP(findTheProgram());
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
            // The script waits for the application before it stops the server: the whole group, then.
            ::kill(-pid_t(m_program.processId()), SIGTERM);
            if (!m_program.waitForFinished(10'000))
                ::kill(-pid_t(m_program.processId()), SIGKILL);
            m_program.waitForFinished(10'000);
        }
        m_speech.reset();
        m_focusEvents.reset();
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
        // Not yet playing: the card's slider spans the file's length from the catalog.
        STEP(expectSliderInSeconds("Wiedergabeposition", 93.248));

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

        // The bar's slider spans the track (0:43.651 to 1:10.568) in seconds; its keys move it.
        STEP(moveFocusTo("Position im Titel"));
        STEP(expectSliderInSeconds("Position im Titel", 26.917));
        // There, and the engine done with the seek (a key while it seeks does nothing).
        const auto sliderAt = [this](const std::function<bool(double)> &where) {
            return waitForTree([&](const QList<Node> &) {
                const Node *slider = find(QStringLiteral("Position im Titel"), QStringLiteral("slider"));
                const Node *pause = find(QStringLiteral("Pausieren"), QStringLiteral("push button"));
                return slider && where(slider->current) && pause && pause->description.isEmpty();
            });
        };
        STEP(press("Home"));
        QVERIFY2(sliderAt([](double at) { return at < 2; }), "Home did not go to the track's start");
        STEP(press("Prior"));
        QVERIFY2(sliderAt([](double at) { return at >= 10 && at < 14; }), "Page Up did not go on 10 seconds");
        STEP(press("Next"));
        QVERIFY2(sliderAt([](double at) { return at < 4; }), "Page Down did not go back 10 seconds");
        STEP(expectSliderInSeconds("Position im Titel", 26.917));

        // The sleep timer's menu starts on the choice in force, which is checked.
        STEP(moveFocusTo("Schlafmodus", "shift+Tab"));
        STEP(press("Return"));
        STEP(expectFocus("Aus", "menu item"));
        QVERIFY2(find("Aus", "menu item")->checked, "„Aus“ is not checked");
        QVERIFY2(!find("5 Minuten", "menu item")->checked, "„5 Minuten“ is checked");
        STEP(press("Escape"));
        STEP(expectFocus("Schlafmodus"));

        // End goes to the track's end: the next track plays.
        STEP(moveFocusTo("Position im Titel"));
        STEP(press("End"));
        QVERIFY2(waitForTree([this](const QList<Node> &) {
                     const Node *albumPart = find(QStringLiteral("Album öffnen"));
                     return albumPart && albumPart->description.startsWith("Das Licht im Fenster – ");
                 }),
                 "End did not go to the track's end");

        STEP(press("Escape"));
        STEP(expectFocus("Fuchs Fridolin und die Laterne", "push button"));
    }

    // Another story saved for listening offline from its album screen: the
    // focus goes from „Offline speichern“ on to „Entfernen“ once it is saved.
    void aStorySavedForListeningOffline()
    {
        STEP(moveFocusTo("Hörgeschichten", "shift+Tab"));
        STEP(press("Return"));
        STEP(moveFocusTo("Ordner Zum Einschlafen"));
        STEP(press("Return"));
        STEP(moveFocusTo("Ordner Gute-Nacht-Geschichten"));
        STEP(press("Return"));
        STEP(moveFocusTo("Die Wolke Wilma"));
        STEP(press("Return"));
        STEP(expectFocus("Die Wolke Wilma", "heading"));
        STEP(moveFocusTo("Offline speichern"));
        STEP(press("Return"));
        STEP(expectFocus("Entfernen", "push button"));
        const bool saved = waitForTree([this](const QList<Node> &) {
            return find("Offline verfügbar") != nullptr && find("Abbrechen") == nullptr;
        });
        QVERIFY2(saved, "the story does not say „Offline verfügbar“");
        STEP(verifyScreen({"Die Wolke Wilma"}));
        STEP(press("Escape"));
        STEP(expectFocus("Die Wolke Wilma", "push button"));
        readTree();
        QCOMPARE(focusedControl(m_nodes)->description, QStringLiteral("offline verfügbar"));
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

        // In the open list of chapters the highlighted one is read; Escape closes the list.
        STEP(moveFocusTo("Kapitel: Das dunkle Licht", "shift+Tab"));
        STEP(press("space"));
        STEP(expectFocus("Das dunkle Licht", "list item"));
        STEP(press("Down"));
        STEP(expectFocus("Hundert Stufen", "list item"));
        STEP(press("Escape"));
        STEP(expectFocus("Kapitel: Das dunkle Licht", "combo box"));

        // Back on the book's screen, whose button the now-playing bar does not cover.
        STEP(press("Escape"));
        STEP(expectFocus("E-Book lesen", "push button"));
    }

    // The story plays on from before; the book again → „Vorlesen“: playback pauses, the marked
    // sentence advances → „Vorlesen anhalten“: it stands still → Escape, and the bar offers to play on.
    void aBookReadAloud()
    {
        if (!m_speech->problem().isEmpty())
            QSKIP(qPrintable("no speech service can run here: " + m_speech->problem()));
        if (!m_speech->keepsTime())
            QSKIP("without PulseAudio's null sink speaking takes no time: the book is read before a step can see it");
        STEP(press("Return"));
        STEP(expectFocus("Text des Kapitels: Das dunkle Licht", "list"));
        STEP(moveFocusTo("Vorlesen", "shift+Tab"));
        const qsizetype before = said().size();
        STEP(press("Return"));
        STEP(expectFocus("Vorlesen anhalten", "push button"));
        QString first;
        QVERIFY2(waitForTree([&](const QList<Node> &) { return !(first = markedSentence()).isEmpty(); }),
                 "no sentence is marked");
        STEP(expectSaid(first, before));
        QString next;
        QVERIFY2(waitForTree([&](const QList<Node> &) {
                     next = markedSentence();
                     return !next.isEmpty() && next != first;
                 }),
                 qPrintable("the marked sentence stays at „" + first + "“"));
        STEP(expectSaid(next, before));
        STEP(verifyScreen({"Das dunkle Licht"}));

        STEP(press("Return"));
        STEP(expectFocus("Vorlesen", "push button"));
        readTree();
        const QString halted = markedSentence();
        QVERIFY2(!halted.isEmpty(), "the sentence is not marked while reading is halted");

        STEP(press("Escape"));
        STEP(expectFocus("E-Book lesen", "push button"));
        // Reading aloud paused the story.
        QVERIFY2(waitForTree([this](const QList<Node> &) { return find("Abspielen", "push button") != nullptr; }),
                 "the story did not pause while the book was read aloud");
    }

    // Ctrl+Shift+T → a card that takes the focus is named aloud → Ctrl+Shift+T again.
    void titlesReadAloud()
    {
        if (!m_speech->problem().isEmpty())
            QSKIP(qPrintable("no speech service can run here: " + m_speech->problem()));
        const qsizetype before = said().size();
        STEP(press("ctrl+shift+t"));
        STEP(expectSaid("Titel vorlesen an", before));
        STEP(press("Escape"));
        STEP(expectFocus("Lotta und der Leuchtturm", "push button"));
        STEP(expectSaid("Lotta und der Leuchtturm", before));
        STEP(moveFocusTo("Robo Rübe gießt den Garten"));
        STEP(expectSaid("Robo Rübe gießt den Garten", before));
        STEP(press("ctrl+shift+t"));
        STEP(expectSaid("Titel vorlesen aus", before));
        STEP(moveFocusTo("Lotta und der Leuchtturm", "shift+Tab"));
        STEP(press("Return"));
        STEP(expectFocus("Lotta und der Leuchtturm", "heading"));
        STEP(moveFocusTo("E-Book lesen"));
    }

    // A legal page from the legal menu → End reaches its last section → Ctrl+Q ends the program.
    void aLegalPageAndTheWayOut()
    {
        STEP(moveFocusTo("Rechtliches", "shift+Tab"));
        STEP(press("Return"));
        STEP(moveFocusTo("Datenschutz", "Down", 5));
        STEP(verifyScreen({}));
        for (const char *entry : {"Impressum", "Nutzungsbedingungen", "Datenschutz", "Open-Source-Lizenzen"}) {
            const Node *item = find(QString::fromUtf8(entry), QStringLiteral("menu item"));
            QVERIFY2(item && frame().contains(item->extents), entry);
        }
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

    // A start with the catalog kept from the first one and no server at its
    // port: the overview's heading says that it is offline, Ctrl+R says it
    // again, the story carries on at its track, and its failed start is read
    // out where it shows.
    void offlineWithTheKeptCatalog()
    {
        STEP(startWithoutTheServer());

        const QString offline = QStringLiteral("Offline · Der zuletzt geladene Katalog ist verfügbar.");
        const QString heading = QStringLiteral("Dadoro- und Rozidizazeririz");
        // The window opens on the heading, which a screen reader reads with its description: the notice.
        STEP(expectFocus(heading, "heading"));
        QVERIFY2(waitForTree([&](const QList<Node> &) {
                     const Node *read = find(heading, QStringLiteral("heading"));
                     return read && read->description == offline;
                 }),
                 "the heading does not tell that the catalog is offline");
        QVERIFY2(m_focusEvents->names().isEmpty(),
                 qPrintable("the focus left the heading for „" + m_focusEvents->names().join("“, „") + "“"));
        // The notice stands under the section cards, before the row of titles to carry on with.
        const Node *notice = find(offline, QStringLiteral("label"));
        const Node *cards = find(QStringLiteral("E-Books"), QStringLiteral("push button"));
        const Node *recent = find(QStringLiteral("Zuletzt gehört und gelesen"), QStringLiteral("heading"));
        QVERIFY2(notice && cards && recent, "the notice, the cards or the recent row is missing");
        QVERIFY2(notice->extents.top() > cards->extents.bottom() && notice->extents.bottom() < recent->extents.top(),
                 qPrintable(describe(*notice)));

        // Ctrl+R, and the server is still gone: the notice is read again.
        STEP(press("Tab"));
        STEP(expectFocus("Musik", "push button"));
        m_focusEvents->clear();
        STEP(press("ctrl+r"));
        STEP(expectRead(offline));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Announced, the notice leaves the focus where it was; Tab goes on from there.
        STEP(moveFocusTo("Lotta und der Leuchtturm"));
#else
        STEP(expectFocus(offline, "label"));

        // Tab goes on to the row of titles kept from the first start: the book read aloud last, then the story,
        // which names its track.
        STEP(press("Tab"));
        STEP(expectFocus("Lotta und der Leuchtturm", "push button"));
#endif
        STEP(press("Tab"));
        STEP(expectFocus("Fuchs Fridolin und die Laterne", "push button"));
        const QRegularExpression namedPlace("^Hörgeschichte, weiterhören: (.+, \\d+:\\d\\d)$");
        const QRegularExpressionMatch card = namedPlace.match(focusedControl(m_nodes)->description);
        QVERIFY2(card.hasMatch(), qPrintable(describe(focusedControl(m_nodes))));
        STEP(press("Return"));
        STEP(expectFocus("Fuchs Fridolin und die Laterne", "heading"));
        STEP(moveFocusTo("Weiterhören: " + card.captured(1)));

        // Offline the start fails: the message is read, in view above the foot of the screen.
        const QString failed = QStringLiteral("Die Wiedergabe konnte nicht gestartet oder fortgesetzt werden.");
        STEP(moveFocusTo("Abspielen", "shift+Tab"));
        m_focusEvents->clear();
        STEP(press("Return"));
        STEP(expectRead(failed));
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        STEP(expectFocus(failed, "label"));
#endif
        const Node *credits = nullptr;
        for (const Node &node : std::as_const(m_nodes)) {
            if (node.showing && node.name.startsWith(QStringLiteral("©")))
                credits = &node;
        }
        QVERIFY2(credits, "no credits line");
        QVERIFY2(focusedControl(m_nodes)->extents.bottom() < credits->extents.top(),
                 qPrintable(describe(focusedControl(m_nodes)) + " reaches under " + describe(*credits)));

        STEP(press("ctrl+q"));
        QVERIFY2(QTest::qWaitFor([this] { return m_program.state() == QProcess::NotRunning; }, stepTimeoutMs),
                 "Ctrl+Q did not end the program");
        QCOMPARE(m_program.exitCode(), 0);
    }

    // Without the server again: the overview offers the saved story in
    // „Offline verfügbar“, after the titles to carry on with, and it plays from there.
    void theSavedStoryPlaysWithoutTheServer()
    {
        STEP(startWithoutTheServer());
        STEP(expectFocus("Dadoro- und Rozidizazeririz", "heading"));
        // The row comes once the saved titles are read; it lies below the window's end.
        const bool row = waitForTree([](const QList<Node> &nodes) {
            return std::any_of(nodes.cbegin(), nodes.cend(), [](const Node &node) {
                return node.name == "Offline verfügbar" && node.role == "heading";
            });
        });
        QVERIFY2(row, "no row „Offline verfügbar“ on the overview");
        STEP(verifyScreen({"Dadoro- und Rozidizazeririz", "Offline verfügbar"}));
        STEP(moveFocusToDescribed("Die Wolke Wilma", "Hörgeschichte, offline verfügbar"));
        STEP(press("Return"));
        STEP(expectFocus("Die Wolke Wilma", "heading"));
        STEP(moveFocusTo("Abspielen"));
        STEP(press("Return"));
        STEP(expectFocus("Pausieren", "push button"));
        readTree();
        QVERIFY(!find("Die Wiedergabe konnte nicht gestartet oder fortgesetzt werden."));
        STEP(press("ctrl+q"));
        QVERIFY2(QTest::qWaitFor([this] { return m_program.state() == QProcess::NotRunning; }, stepTimeoutMs),
                 "Ctrl+Q did not end the program");
        QCOMPARE(m_program.exitCode(), 0);
    }

    // Ctrl+Komma over the book's reader and „Farben“ turned to „Sepia“ by
    // keyboard: back in the reader its page is sepia (on a grab of the
    // screen), and so it opens after a restart.
    void theReaderInSepiaAfterARestart()
    {
        const QStringList book{"--section", "ebooks", "--folder", "31,311", "--entry", "jugend-301", "--reader"};
        const QColor sepia(0xF4, 0xEC, 0xD8);
        STEP(startWithoutTheServer(book));
        // The book opens where it was left, its text with the focus.
        const bool opened = waitForTree([](const QList<Node> &nodes) {
            const std::optional<Node> focused = focusedControl(nodes);
            return focused && focused->role == "list" && focused->name.startsWith("Text des Kapitels: ");
        });
        QVERIFY2(opened, qPrintable("the book's text has not the focus: " + describe(focusedControl(m_nodes))));
        const QString text = focusedControl(m_nodes)->name;
        STEP(expectPage(text, QColor(0x19, 0x16, 0x25)));
        STEP(press("ctrl+comma"));
        STEP(expectFocus("Einstellungen", "heading"));
        STEP(moveFocusTo("Farben: Dunkel"));
        STEP(press("Down"));
        STEP(expectFocus("Farben: Hell", "combo box"));
        STEP(press("Down"));
        STEP(expectFocus("Farben: Sepia", "combo box"));
        STEP(press("Escape"));
        STEP(expectFocus(text, "list"));
        STEP(expectPage(text, sepia));
        STEP(press("ctrl+q"));
        QVERIFY2(QTest::qWaitFor([this] { return m_program.state() == QProcess::NotRunning; }, stepTimeoutMs),
                 "Ctrl+Q did not end the program");

        STEP(startWithoutTheServer(book));
        STEP(expectFocus(text, "list"));
        STEP(expectPage(text, sepia));
        STEP(press("ctrl+q"));
        QVERIFY2(QTest::qWaitFor([this] { return m_program.state() == QProcess::NotRunning; }, stepTimeoutMs),
                 "Ctrl+Q did not end the program");
        QCOMPARE(m_program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(KeyboardJourneyTest)
#include "tst_keyboard_journey.moc"
