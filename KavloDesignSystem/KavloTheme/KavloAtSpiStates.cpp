#include "KavloDesignSystem/KavloTheme/KavloAtSpiStates.h"

#include "KavloDesignSystem/KavloTheme/KavloAccessible.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QQuickItem>

// The platform's AT-SPI bridge, whose handler of the elements' calls is wrapped here: Qt 6.4 offers no
// public way to add a state to what it sends.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>

namespace kavlo {

namespace {

// Where the bridge serves every element: the path of each is this, a slash and its unique id.
const QString elementsPath = QStringLiteral("/org/a11y/atspi/accessible");

// The AT-SPI states (AtspiStateType) the bridge sends, and the one it leaves out.
enum class AtSpiState {
    active = 1,
    busy = 3,
    checked = 4,
    collapsed = 5,
    editable = 7,
    enabled = 8,
    expandable = 9,
    expanded = 10,
    focusable = 11,
    focused = 12,
    modal = 16,
    multiLine = 17,
    multiSelectable = 18,
    pressed = 20,
    resizable = 21,
    selectable = 22,
    selected = 23,
    sensitive = 24,
    showing = 25,
    transient = 28,
    visible = 30,
    managesDescendants = 31,
    indeterminate = 32,
    animated = 35,
    invalidEntry = 36,
    isDefault = 39,
    visited = 40,
    readOnly = 43,
};

// The states of `element` as Qt 6.4's bridge sends them: each `QAccessible::State` it maps, as read back
// over the bus one state at a time (it leaves out checkable, hasPopup, passwordEdit, selectableText and
// the invalid state, which means a defunct element there), and what it adds for tables and for list and
// tree items, which it marks transient so no reader caches them. A field's states otherwise are checked
// against its like's, which the bridge answers for (WindowAccessibilityTest).
quint64 bridgedStates(QAccessibleInterface *element)
{
    const QAccessible::State state = element->state();
    quint64 states = 0;
    const auto add = [&states](AtSpiState added) { states |= quint64(1) << int(added); };
    if (!state.disabled) {
        add(AtSpiState::enabled);
        add(AtSpiState::sensitive);
    }
    if (!state.invisible && !state.offscreen) {
        add(AtSpiState::showing);
        add(AtSpiState::visible);
    }
    const std::pair<bool, AtSpiState> mapped[] { { bool(state.selected), AtSpiState::selected },
        { bool(state.focusable), AtSpiState::focusable }, { bool(state.focused), AtSpiState::focused },
        { bool(state.pressed), AtSpiState::pressed }, { bool(state.checked), AtSpiState::checked },
        { bool(state.checkStateMixed), AtSpiState::indeterminate }, { bool(state.readOnly), AtSpiState::readOnly },
        { bool(state.defaultButton), AtSpiState::isDefault }, { bool(state.expanded), AtSpiState::expanded },
        { bool(state.collapsed), AtSpiState::collapsed }, { bool(state.busy), AtSpiState::busy },
        { bool(state.expandable), AtSpiState::expandable }, { state.marqueed || state.animated, AtSpiState::animated },
        { bool(state.sizeable), AtSpiState::resizable },
        { state.selectable || state.extSelectable, AtSpiState::selectable },
        { bool(state.traversed), AtSpiState::visited }, { bool(state.multiSelectable), AtSpiState::multiSelectable },
        { bool(state.modal), AtSpiState::modal }, { bool(state.active), AtSpiState::active },
        { bool(state.editable), AtSpiState::editable }, { bool(state.multiLine), AtSpiState::multiLine } };
    for (const auto &[holds, atSpi] : mapped) {
        if (holds)
            add(atSpi);
    }
    if (element->tableInterface())
        add(AtSpiState::managesDescendants);
    if (element->role() == QAccessible::ListItem || element->role() == QAccessible::TreeItem)
        add(AtSpiState::transient);
    return states;
}

// Whether the element at `path` is a field whose value is refused.
QAccessibleInterface *invalidEntryAt(const QString &path)
{
    if (!path.startsWith(elementsPath + QLatin1Char('/')))
        return nullptr;
    bool isId = false;
    const QAccessible::Id id = path.mid(elementsPath.size() + 1).toUInt(&isId);
    QAccessibleInterface *element = isId ? QAccessible::accessibleInterface(id) : nullptr;
    const KavloAccessible *attached = element ? KavloAccessible::of(element->object()) : nullptr;
    return attached && attached->invalid() ? element : nullptr;
}

// The bridge's handler of the elements' calls, with the states it leaves out added to its answer.
class CompletedStates final : public QDBusVirtualObject {
public:
    CompletedStates(QDBusVirtualObject *bridged, QObject *parent)
        : QDBusVirtualObject(parent)
        , m_bridged(bridged)
    {
    }

    QString introspect(const QString &path) const override
    {
        return m_bridged ? m_bridged->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == QLatin1String("GetState")
            && message.interface() == QLatin1String("org.a11y.atspi.Accessible")) {
            if (QAccessibleInterface *element = invalidEntryAt(message.path())) {
                const quint64 states = bridgedStates(element) | (quint64(1) << int(AtSpiState::invalidEntry));
                // Sent as the bridge sends a state set: two words, the low one first.
                const QList<uint> words { uint(states & 0xffffffffU), uint(states >> 32) };
                return connection.send(message.createReply(QVariant::fromValue(words)));
            }
        }
        return m_bridged && m_bridged->handleMessage(message, connection);
    }

private:
    QPointer<QDBusVirtualObject> m_bridged;
};

// The wrapper once installed (it goes with the bridge).
QPointer<QDBusVirtualObject> &installedStates()
{
    static QPointer<QDBusVirtualObject> installed;
    return installed;
}

QSpiAccessibleBridge *atSpiBridge()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? dynamic_cast<QSpiAccessibleBridge *>(integration->accessibility()) : nullptr;
}

} // namespace

void KavloAtSpiStates::install()
{
    QSpiAccessibleBridge *bridge = atSpiBridge();
    if (!bridge || installedStates())
        return;
    QDBusConnection connection = bridge->dBusConnection();
    auto *bridged = qobject_cast<QDBusVirtualObject *>(connection.objectRegisteredAt(elementsPath));
    if (!connection.isConnected() || !bridged)
        return;
    qDBusRegisterMetaType<QList<uint>>();
    auto *completed = new CompletedStates(bridged, bridge);
    connection.unregisterObject(elementsPath);
    if (!connection.registerVirtualObject(elementsPath, completed, QDBusConnection::SubPath)) {
        connection.registerVirtualObject(elementsPath, bridged, QDBusConnection::SubPath);
        delete completed;
        return;
    }
    installedStates() = completed;
}

void KavloAtSpiStates::invalidEntryChanged(QObject *item, bool invalid)
{
    QSpiAccessibleBridge *bridge = atSpiBridge();
    if (!bridge || !QAccessible::isActive() || !installedStates())
        return;
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(item);
    if (!element)
        return;
    const QString path = elementsPath + QLatin1Char('/') + QString::number(QAccessible::uniqueId(element));
    QDBusMessage change = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    // As a reader takes a state's change: its name, whether it holds now, no second detail, no value,
    // and no properties to cache.
    change << QStringLiteral("invalid-entry") << int(invalid) << 0 << QVariant::fromValue(QDBusVariant(0))
           << QVariantMap();
    bridge->dBusConnection().send(change);
}

} // namespace kavlo
