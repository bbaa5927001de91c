#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/FrontOverlay.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"

#include <QAccessible>
#include <QProcess>
#include <QQuickItem>
#include <QTest>

#include <nlohmann/json.hpp>

//! Registers a class that reads the window back through the accessibility bus: CTest runs it in a
//! real window under a private session bus, with Qt's AT-SPI bridge on (tests/KavloApp/CMakeLists.txt).
#define KAVLO_ACCESSIBILITY_TEST(Class) KAVLO_TEST(Class)

namespace WindowAccessibilitySuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// One element of the tree a screen reader meets.
struct Element {
    QString path;
    QString role;
    QString name;
    QString description;
    QStringList states;

    [[nodiscard]] bool has(const char *state) const { return states.contains(QLatin1String(state)); }
    [[nodiscard]] QString describe() const
    {
        return QStringLiteral("%1 \"%2\" (%3) [%4] at %5")
            .arg(role, name, description, states.join(QLatin1Char(' ')), path);
    }
};

// What a screen reader meets in this process now, read over the accessibility bus by pyatspi as an
// assistive technology reads it. The event loop runs meanwhile: this process answers the reader.
QList<Element> accessibilityTree(QString &error)
{
    QList<Element> elements;
    // The application shows on the bus once Qt's bridge has joined it; until then the reader says so
    // (status 3) and is asked again.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(KAVLO_ACCESSIBILITY_TREE_READER), QString::number(QCoreApplication::applicationPid()) });
        if (!waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 600000)) {
            error = QStringLiteral("the reader never finished");
            return {};
        }
        if (reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 3)
            continue;
        if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
            error = QString::fromUtf8(reader.readAllStandardError());
            return {};
        }
        for (const QByteArray &line : reader.readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const nlohmann::json object = nlohmann::json::parse(line.toStdString());
            Element element { QString::fromStdString(object.at("path").get<std::string>()),
                QString::fromStdString(object.at("role").get<std::string>()),
                QString::fromStdString(object.at("name").get<std::string>()),
                QString::fromStdString(object.at("description").get<std::string>()), {} };
            for (const auto &state : object.at("states"))
                element.states.append(QString::fromStdString(state.get<std::string>()));
            elements.append(element);
        }
        return elements;
    }
    error = QStringLiteral("the window never showed on the accessibility bus");
    return {};
}

// The elements the platform's bridge serves that stand for a hidden item: the tree the bridge walks,
// read in this process, where each element's item is known. (Over the bus a hidden element and one
// scrolled out of its page both lack the visible state.)
QStringList hiddenButAnnounced(QQuickWindow *window)
{
    QStringList hidden;
    QList<QAccessibleInterface *> pending { QAccessible::queryAccessibleInterface(window) };
    while (!pending.isEmpty()) {
        QAccessibleInterface *element = pending.takeLast();
        if (!element)
            continue;
        if (auto *item = qobject_cast<QQuickItem *>(element->object()); item && !item->isVisible()) {
            QStringList names;
            for (const QQuickItem *it = item; it && names.size() < 3; it = it->parentItem()) {
                if (!it->objectName().isEmpty())
                    names.append(it->objectName());
            }
            hidden.append(QStringLiteral("hidden but announced: \"%1\" (%2) in %3")
                              .arg(element->text(QAccessible::Name),
                                  QString::fromLatin1(item->metaObject()->className()), names.join(QLatin1Char('<'))));
        }
        for (int i = 0; i < element->childCount(); ++i)
            pending.append(element->child(i));
    }
    return hidden;
}

QString firstChannelName(KavloAppModel &model, qint64 *unread)
{
    for (const Conversation &conversation : model.chat().conversations()->conversations()) {
        if (conversation.kind == ConversationKind::channel) {
            *unread = conversation.unreadCount;
            return conversation.name;
        }
    }
    return {};
}

// The accessibility bus this test reads: a session bus, and Qt's AT-SPI bridge on whatever the
// desktop's setting (CTest runs the class so).
bool readsTheAccessibilityBus()
{
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
        && qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == 1;
}
const char *const howToRun = "needs a session bus and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1: run it through CTest";

// Brings the window to one of the states the walks read.
bool show(RealWindow &w, const QString &state)
{
    KavloAppModel &model = w.model();
    if (state == QLatin1String("search"))
        model.workspaceSearch()->presentSearch();
    else if (state == QLatin1String("notifications"))
        model.setIsNotificationsPresented(true);
    else if (state == QLatin1String("tasks"))
        model.navigateToTasks();
    else if (state == QLatin1String("settings"))
        model.navigateToSettings();
    else if (state == QLatin1String("chat"))
        model.selectConversation(model.chat().conversations()->conversations().constFirst().id());
    w.settle(1s);
    if (state == QLatin1String("search") || state == QLatin1String("notifications"))
        return waitUntil([&] { return frontOverlay(w.window()) != nullptr; }) && w.waitForFrame();
    return w.waitForFrame();
}

} // namespace

// What a screen reader meets in the real window (AT-SPI, read by pyatspi): nothing idle is announced
// (no spinner or skeleton at rest, no hidden control), every button has its name, and the shell's
// controls carry the names, roles and values their views give them.
class WindowAccessibilityTest final : public RealWindowTestCase {
    Q_OBJECT

private slots:
    void nothingIdleIsAnnouncedAndEveryButtonHasItsName_data()
    {
        QTest::addColumn<QString>("state");
        for (const char *state : { "workspace", "search", "notifications", "tasks", "settings", "chat" })
            QTest::newRow(state) << QString::fromLatin1(state);
    }
    void nothingIdleIsAnnouncedAndEveryButtonHasItsName()
    {
        QFETCH(QString, state);
        QVERIFY2(readsTheAccessibilityBus(), howToRun);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(show(w, state));
        QString error;
        const QList<Element> tree = accessibilityTree(error);
        QVERIFY2(!tree.isEmpty(), qPrintable(error));
        QStringList faults = hiddenButAnnounced(w.window());
        for (const Element &element : tree) {
            if (element.role == QLatin1String("progress bar") || element.name == QLatin1String("Loading"))
                faults.append(QStringLiteral("announced as loading at rest: ") + element.describe());
            if (element.role == QLatin1String("push button")
                && (element.name.trimmed().isEmpty() || element.name == QLatin1String("Button")))
                faults.append(QStringLiteral("a button without its name: ") + element.describe());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The shell as a screen reader reads it: the toolbar's buttons with their hints, the picker, the
    // profile picture, and each sidebar row by its title with its value and hint (the selected one
    // selected too).
    void theShellReadsAsItShows()
    {
        QVERIFY2(readsTheAccessibilityBus(), howToRun);
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        QVERIFY(show(w, QStringLiteral("workspace")));
        KavloAppModel &model = w.model();
        const qsizetype openTasks = model.tasksController()->activeTasks().size();
        qint64 unread = 0;
        const QString channel = firstChannelName(model, &unread);
        QVERIFY(!channel.isEmpty());

        struct Expected {
            QString role;
            QString name;
            QString description;
            bool selected = false;
        };
        const QString tasksValue = QStringLiteral("%1 open items").arg(openTasks)
            + (openTasks > 0 ? QStringLiteral(", %1 unread").arg(openTasks) : QString());
        const QList<Expected> expected {
            { QStringLiteral("push button"), QStringLiteral("Search"),
                QStringLiteral("Search the current workspace.") },
            { QStringLiteral("push button"), QStringLiteral("Notifications"),
                QStringLiteral("Open unread notifications for the current workspace.") },
            { QStringLiteral("combo box"), QStringLiteral("Workspace"), {} },
            { QStringLiteral("image"), QStringLiteral("Profile"), {} },
            { QStringLiteral("push button"), QStringLiteral("Dashboard"),
                QStringLiteral("Workspace overview, Selected. Current selection."), true },
            { QStringLiteral("push button"), QStringLiteral("Tasks"), tasksValue + QStringLiteral(". Open Tasks.") },
            { QStringLiteral("push button"), QStringLiteral("New channel"),
                QStringLiteral("Create a channel. Open New channel.") },
            { QStringLiteral("push button"), channel,
                unread > 0 ? QStringLiteral("%1 unread. Open %2.").arg(unread).arg(channel)
                           : QStringLiteral("Open %1.").arg(channel) },
            { QStringLiteral("push button"), QStringLiteral("New DM"),
                QStringLiteral("Start a 1:1 chat. Open New DM.") },
            { QStringLiteral("push button"), QStringLiteral("Settings"),
                QStringLiteral("Workspace and profile. Open Settings.") },
        };

        QString error;
        const QList<Element> tree = accessibilityTree(error);
        QVERIFY2(!tree.isEmpty(), qPrintable(error));
        for (const Expected &want : expected) {
            QStringList candidates;
            const auto found = std::find_if(tree.cbegin(), tree.cend(), [&](const Element &element) {
                if (element.role != want.role || element.name != want.name)
                    return false;
                candidates.append(element.describe());
                return (want.description.isEmpty() || element.description == want.description)
                    && element.has("selected") == want.selected
                    && (want.role == QLatin1String("image") || element.has("focusable"));
            });
            QVERIFY2(found != tree.cend(),
                qPrintable(
                    QStringLiteral("%1 \"%2\" (%3)%4; found: %5")
                        .arg(want.role, want.name, want.description,
                            want.selected ? QStringLiteral(", selected") : QString(),
                            candidates.isEmpty() ? QStringLiteral("nothing") : candidates.join(QStringLiteral("; ")))));
        }
    }
};

KAVLO_ACCESSIBILITY_TEST(WindowAccessibilityTest)

} // namespace WindowAccessibilitySuite
#include "WindowAccessibilityTest.moc"
