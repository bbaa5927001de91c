#include "KavloDesignSystem/KavloTheme/KavloDesktopAppearance.h"

#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace kavlo {

namespace {

Q_LOGGING_CATEGORY(lcAppearance, "kavlo.ui", QtWarningMsg)

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// `Read` (the portal's first version) wraps the value in one more variant than `ReadOne` and the
// change signal do; some portals wrap twice. Peel every layer.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

KavloDesktopAppearance::KavloDesktopAppearance(QString busConnectionName, QObject *parent)
    : QObject(parent)
    , m_busConnectionName(std::move(busConnectionName))
{
}

QDBusConnection KavloDesktopAppearance::connection() const
{
    return m_busConnectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_busConnectionName);
}

std::optional<KavloThemeMode> KavloDesktopAppearance::modeFromColorScheme(const QVariant &value)
{
    const QVariant scheme = unwrapped(value);
    // The setting is a uint32; a value of any other type (a string "1", say) states nothing.
    switch (scheme.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        break;
    default:
        return std::nullopt;
    }
    switch (scheme.toLongLong()) {
    case 1:
        return KavloThemeMode::dark;
    case 2:
        return KavloThemeMode::light;
    default:
        return std::nullopt;
    }
}

void KavloDesktopAppearance::start()
{
    QDBusConnection bus = connection();
    if (!bus.isConnected()) {
        qCDebug(lcAppearance) << "[KavloTheme] no session bus; the palette decides light or dark";
        return;
    }
    // WORKAROUND: Qt 6.4's D-Bus `connect` finds the slot's argument types by their names, and
    // QtDBus registers the name "QDBusVariant" only once something has asked for the type's id (the
    // first reply read, say). Until then the subscription fails without a word, and the first
    // appearance in a program, the only one in Kavlo, would never hear of a change. Remove when
    // QtDBus registers its own types' names before a `connect` looks them up.
    qRegisterMetaType<QDBusVariant>();
    // Subscribe first, so a change between the read and its answer is not lost.
    if (!bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
            QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
            SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcAppearance) << "[KavloTheme] cannot follow the desktop's colour scheme changes";
    read(QStringLiteral("ReadOne"));
}

void KavloDesktopAppearance::read(const QString &method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(portalService),
        QString::fromLatin1(portalPath), QString::fromLatin1(settingsInterface), method);
    message << appearanceNamespace << colorSchemeKey;
    auto *watcher = new QDBusPendingCallWatcher(connection().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, method](QDBusPendingCallWatcher *call) { onReadFinished(call, method); });
}

void KavloDesktopAppearance::onReadFinished(QDBusPendingCallWatcher *call, const QString &method)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) {
        // Portals before version 2 only have `Read`.
        if (method == QLatin1String("ReadOne") && reply.error().type() == QDBusError::UnknownMethod) {
            read(QStringLiteral("Read"));
            return;
        }
        qCDebug(lcAppearance).noquote() << "[KavloTheme] the desktop portal gives no colour scheme:"
                                        << reply.error().name();
        return;
    }
    if (m_changedWhileReading)
        return;
    setPreferredMode(modeFromColorScheme(reply.value().variant()));
}

void KavloDesktopAppearance::onSettingChanged(
    const QString &settingNamespace, const QString &key, const QDBusVariant &value)
{
    if (settingNamespace != appearanceNamespace || key != colorSchemeKey)
        return;
    m_changedWhileReading = true;
    setPreferredMode(modeFromColorScheme(value.variant()));
}

void KavloDesktopAppearance::setPreferredMode(std::optional<KavloThemeMode> mode)
{
    if (mode == m_preferredMode)
        return;
    m_preferredMode = mode;
    emit preferredModeChanged();
}

void followDesktopAppearance(KavloDesktopAppearance &appearance, KavloThemeObject &theme)
{
    QObject::connect(&appearance, &KavloDesktopAppearance::preferredModeChanged, &theme,
        [&appearance, &theme] { theme.setDesktopPreferredMode(appearance.preferredMode()); });
    theme.setDesktopPreferredMode(appearance.preferredMode());
    appearance.start();
}

} // namespace kavlo
