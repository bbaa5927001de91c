#pragma once
//! What a screen reader meets in this process, read over the accessibility bus as an assistive
//! technology reads it (pyatspi, through Support/accessibility-tree.py and accessibility-events.py):
//! the tree of elements the window publishes, and the focus changes it announces. The test runs under
//! a private session bus with Qt's AT-SPI bridge on (tests/KavloApp/CMakeLists.txt).

#include "tests/KavloApp/Support/ReadyWindow.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kavlo::test {

//! One element of the tree a screen reader meets.
struct AccessibleElement {
    QString path;
    QString role;
    QString name;
    QString description;
    QStringList states;
    //! What its text interface holds (a field's or a selectable text's content).
    QString text;
    //! Where it stands on the screen.
    QRect extents;
    //! Its own address on the bus: an element met at two paths has one address.
    QString object;
    //! The keys a menu command's actions name (its shortcut).
    QStringList keyBindings;

    [[nodiscard]] bool has(const char *state) const { return states.contains(QLatin1String(state)); }
    [[nodiscard]] QString describe() const
    {
        return QStringLiteral("%1 \"%2\" (%3) [%4] at %5")
            .arg(role, name, description, states.join(QLatin1Char(' ')), path);
    }
};

//! The accessibility bus this process's tests read: a session bus, and Qt's AT-SPI bridge on whatever
//! the desktop's setting (CTest runs the classes that read it so).
inline bool readsTheAccessibilityBus()
{
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
        && qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == 1;
}
inline const char *const readsTheAccessibilityBusHowTo
    = "needs a session bus and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1: run it through CTest";

//! What a screen reader meets in this process now, read over the accessibility bus by pyatspi. The
//! event loop runs meanwhile: this process answers the reader.
inline QList<AccessibleElement> accessibilityTree(QString &error)
{
    QList<AccessibleElement> elements;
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
            AccessibleElement element { QString::fromStdString(object.at("path").get<std::string>()),
                QString::fromStdString(object.at("role").get<std::string>()),
                QString::fromStdString(object.at("name").get<std::string>()),
                QString::fromStdString(object.at("description").get<std::string>()), {},
                QString::fromStdString(object.at("text").get<std::string>()), {}, {}, {} };
            for (const auto &state : object.at("states"))
                element.states.append(QString::fromStdString(state.get<std::string>()));
            element.object = QString::fromStdString(object.at("object").get<std::string>());
            for (const auto &binding : object.at("keyBindings"))
                element.keyBindings.append(QString::fromStdString(binding.get<std::string>()));
            const auto &box = object.at("extents");
            element.extents
                = QRect(box.at(0).get<int>(), box.at(1).get<int>(), box.at(2).get<int>(), box.at(3).get<int>());
            elements.append(element);
        }
        return elements;
    }
    error = QStringLiteral("the window never showed on the accessibility bus");
    return {};
}

//! The path over the bus of the element that stands for `object` (child indices from the application,
//! as the tree reader writes them), or "" when the reader meets none (no element, or one left out).
inline QString busPathOf(QObject *object)
{
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(object);
    QStringList indices;
    while (element) {
        QAccessibleInterface *parent = element->parent();
        if (!parent)
            return {};
        const int index = parent->indexOfChild(element);
        if (index < 0)
            return {};
        indices.prepend(QString::number(index));
        if (parent->role() == QAccessible::Application)
            return indices.join(QLatin1Char('.'));
        element = parent;
    }
    return {};
}

inline const AccessibleElement *elementAt(const QList<AccessibleElement> &tree, const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    const auto found
        = std::find_if(tree.cbegin(), tree.cend(), [&](const AccessibleElement &e) { return e.path == path; });
    return found == tree.cend() ? nullptr : &*found;
}

inline const AccessibleElement *findElement(
    const QList<AccessibleElement> &tree, const QString &role, const QString &name)
{
    const auto found = std::find_if(
        tree.cbegin(), tree.cend(), [&](const AccessibleElement &e) { return e.role == role && e.name == name; });
    return found == tree.cend() ? nullptr : &*found;
}

//! The elements directly inside `holder`, in the order a screen reader meets them.
inline QList<const AccessibleElement *> childrenOf(
    const QList<AccessibleElement> &tree, const AccessibleElement &holder)
{
    QList<const AccessibleElement *> children;
    for (const AccessibleElement &element : tree) {
        if (element.path.startsWith(holder.path + QLatin1Char('.'))
            && !element.path.mid(holder.path.size() + 1).contains(QLatin1Char('.')))
            children.append(&element);
    }
    std::sort(children.begin(), children.end(), [](const AccessibleElement *a, const AccessibleElement *b) {
        return a->path.section(QLatin1Char('.'), -1).toInt() < b->path.section(QLatin1Char('.'), -1).toInt();
    });
    return children;
}

//! The elements that hold `element` in the tree, nearest first.
inline QList<const AccessibleElement *> ancestorsOf(
    const QList<AccessibleElement> &tree, const AccessibleElement &element)
{
    QList<const AccessibleElement *> ancestors;
    QString path = element.path;
    while (path.contains(QLatin1Char('.'))) {
        path.truncate(path.lastIndexOf(QLatin1Char('.')));
        if (const AccessibleElement *found = elementAt(tree, path))
            ancestors.append(found);
    }
    return ancestors;
}

//! One focus change a screen reader hears.
struct HeardFocus {
    QString type;
    QString role;
    QString name;
    QString description;
};

//! Listens, from its making to its end, for the focus changes this process announces over the bus,
//! as a screen reader does, and for the changes of an element's "selected" state it sends.
class AccessibilityFocusEvents {
public:
    AccessibilityFocusEvents()
    {
        // Qt's bridge asks which events are listened for as it joins the bus and only then follows
        // listeners that come and go: one that starts while it joins may go unnoticed for good. The
        // process's tree read once shows the bridge joined (it answers only then).
        static const bool joined = [] {
            QString error;
            return !accessibilityTree(error).isEmpty();
        }();
        if (!joined)
            return;
        m_listener.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(KAVLO_ACCESSIBILITY_EVENTS_LISTENER),
                QString::number(QCoreApplication::applicationPid()) });
        m_listening = waitUntil(
                          [&] {
                              read();
                              return m_ready || m_listener.state() == QProcess::NotRunning;
                          },
                          600000)
            && m_ready;
    }
    //! Stops listening: the window is told no one listens any longer before it goes (a window torn
    //! down while a reader listens for its events is not what these tests check).
    ~AccessibilityFocusEvents()
    {
        m_listener.closeWriteChannel();
        if (!waitUntil([&] { return m_listener.state() == QProcess::NotRunning; }, 60000))
            m_listener.kill();
        m_listener.waitForFinished(30000);
        // A round trip over the bus after the listener went: the window has heard of it by then.
        QString error;
        accessibilityTree(error);
    }
    AccessibilityFocusEvents(const AccessibilityFocusEvents &) = delete;
    AccessibilityFocusEvents &operator=(const AccessibilityFocusEvents &) = delete;

    [[nodiscard]] bool isListening() const { return m_listening; }
    //! What has been heard so far (what arrived is read first).
    [[nodiscard]] const QList<HeardFocus> &heard()
    {
        read();
        return m_heard;
    }
    //! The "selected" state changes heard so far, `type` "object:state-changed:selected", `description`
    //! "1" for selected and "0" for no longer selected.
    [[nodiscard]] const QList<HeardFocus> &selections()
    {
        read();
        return m_selections;
    }
    //! The "invalid-entry" state changes heard so far (a field turning into error, `description` "1", or
    //! back, "0"), as `selections()` gives the selected ones.
    [[nodiscard]] const QList<HeardFocus> &invalidEntries()
    {
        read();
        return m_invalidEntries;
    }
    void clear()
    {
        read();
        m_heard.clear();
        m_selections.clear();
        m_invalidEntries.clear();
    }
    //! Waits until a focus change is heard for which `wanted` holds; whether one was.
    template <typename Wanted> bool waitFor(Wanted wanted, int milliseconds = 60000)
    {
        return waitUntil(
            [&] {
                read();
                return std::any_of(m_heard.cbegin(), m_heard.cend(), wanted);
            },
            milliseconds);
    }
    [[nodiscard]] QString describeHeard()
    {
        QStringList lines;
        for (const HeardFocus &focus : heard())
            lines.append(QStringLiteral("%1 %2 \"%3\"").arg(focus.type, focus.role, focus.name));
        return lines.join(QStringLiteral("; "));
    }

private:
    void read()
    {
        m_buffer += m_listener.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end).trimmed();
            m_buffer.remove(0, end + 1);
            if (line == "ready") {
                m_ready = true;
                continue;
            }
            if (line.isEmpty() || !line.startsWith('{'))
                continue;
            const nlohmann::json object = nlohmann::json::parse(line.toStdString());
            const QString type = QString::fromStdString(object.at("type").get<std::string>());
            if (type.startsWith(QLatin1String("object:state-changed:"))) {
                (type.endsWith(QLatin1String(":selected")) ? m_selections : m_invalidEntries)
                    .append({ type, QString::fromStdString(object.at("role").get<std::string>()),
                        QString::fromStdString(object.at("name").get<std::string>()),
                        QString::number(object.at("detail").get<int>()) });
                continue;
            }
            m_heard.append({ type, QString::fromStdString(object.at("role").get<std::string>()),
                QString::fromStdString(object.at("name").get<std::string>()),
                QString::fromStdString(object.at("description").get<std::string>()) });
        }
    }

    QProcess m_listener;
    QByteArray m_buffer;
    QList<HeardFocus> m_heard;
    QList<HeardFocus> m_selections;
    QList<HeardFocus> m_invalidEntries;
    bool m_ready = false;
    bool m_listening = false;
};

} // namespace kavlo::test
