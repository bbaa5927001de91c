/*
 * Turns a push payload into a route (a workspace and a destination) or reads a link from it.
 * Payloads are expected to pass through normalizedNotificationPayload first, because fixed
 * lower-case lookups such as payload.value("data") match exactly. routeAtLevel then searches
 * nested maps before the level itself and builds a route from a workspace id and
 * resolvedNotificationDestination. The functions keep no state, and a missing or unusable value
 * comes back as an empty optional rather than an error.
 */
#include "KavloFeatures/Notifications/Model/NotificationPayload.h"

#include "KavloCore/Foundation/Uuid.h"

#include <QVariantHash>

namespace kavlo::NotificationPayload {

namespace {

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

std::optional<QVariantMap> asMap(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap:
        return value.toMap();
    case QMetaType::QVariantHash: {
        // A hash has no order of its own: take its keys sorted, so a clash resolves the same way
        // on every run.
        const QVariantHash hash = value.toHash();
        QStringList keys = hash.keys();
        keys.sort();
        QVariantMap map;
        for (const QString &key : keys)
            map.insert(key, hash.value(key));
        return map;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QUuid> uuidValue(const QStringList &keys, const QVariantMap &payload)
{
    const std::optional<QString> text = stringValue(keys, payload);
    if (!text)
        return std::nullopt;
    // Only the first text found is parsed; if it is no UUID, the remaining keys are not tried.
    return parseUUID(*text);
}

std::optional<PendingNotificationRoute> routeAtLevel(const QVariantMap &payload, int depth)
{
    // Nesting deeper than any real payload is not followed, so a hostile payload cannot recurse
    // without end.
    if (depth > 8)
        return std::nullopt;
    // A nested level that yields no route falls through to the next key, then to this level. Since
    // a level without a kind or id resolves to the dashboard, a "data" map holding just a
    // workspace id wins over a task named at the top level.
    for (const QString &nestedKey : { QStringLiteral("kavlo"), QStringLiteral("data") }) {
        if (const auto nested = asMap(payload.value(nestedKey))) {
            if (auto route = routeAtLevel(*nested, depth + 1))
                return route;
        }
    }
    const std::optional<QUuid> workspaceID
        = uuidValue({ QStringLiteral("workspace_id"), QStringLiteral("workspaceid") }, payload);
    if (!workspaceID)
        return std::nullopt;
    const std::optional<SearchResultDestination> destination = resolvedNotificationDestination(payload);
    if (!destination)
        return std::nullopt;
    return PendingNotificationRoute { *workspaceID, *destination };
}

QVariantMap normalized(const QVariantMap &payload, int depth)
{
    QVariantMap result;
    for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
        QVariant value = it.value();
        // Maps nested at depths 1 to 32 are rewritten; one below that keeps its keys as they came,
        // which bounds the recursion.
        if (const auto nested = asMap(value); nested && depth < 32)
            value = normalized(*nested, depth + 1);
        // Keys come in ascending order and insert overwrites: with "ID" and "id" both present,
        // "ID" is met first and the value of "id" stays.
        result.insert(it.key().trimmed().toLower(), value);
    }
    return result;
}

} // namespace

QVariantMap normalizedNotificationPayload(const QVariantMap &payload)
{
    return normalized(payload, 0);
}

std::optional<QString> stringValue(const QStringList &keys, const QVariantMap &payload)
{
    QStringList lowered;
    for (const QString &key : keys)
        lowered.append(key.toLower());
    // The map's order decides, not the order of keys: with "destination" set to "settings" and
    // "kind" to "task", asking for "kind" first still gives "settings".
    for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
        if (!lowered.contains(it.key().toLower()) || !isText(it.value()))
            continue;
        const QString trimmed = it.value().toString().trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

std::optional<SearchResultDestination> resolvedNotificationDestination(const QVariantMap &payload)
{
    // When "destination" is itself a map, kind and ids are read from that map alone and ids beside
    // it are ignored. When it is text or absent, the whole payload is the source and the text can
    // serve as the kind.
    const QVariantMap source = asMap(payload.value(QStringLiteral("destination"))).value_or(payload);
    const std::optional<QString> kindText = stringValue(
        { QStringLiteral("destination_kind"), QStringLiteral("kind"), QStringLiteral("destination") }, source);
    const std::optional<QUuid> id = uuidValue({ QStringLiteral("destination_id"), QStringLiteral("id") }, source);
    const std::optional<QUuid> conversationID = uuidValue({ QStringLiteral("conversation_id") }, source);
    const std::optional<QUuid> taskID = uuidValue({ QStringLiteral("task_id") }, source);

    if (!kindText) {
        if (conversationID)
            return SearchResultDestination::conversation(*conversationID);
        if (taskID)
            return SearchResultDestination::task(*taskID);
        return SearchResultDestination::dashboard();
    }
    const QString kind = kindText->trimmed().toLower();
    if (kind == u"dashboard")
        return SearchResultDestination::dashboard();
    if (kind == u"settings")
        return SearchResultDestination::settings();
    if (kind == u"conversation") {
        // The general id goes before conversation_id. With neither, there is no destination, so
        // routeAtLevel can try another level.
        if (const auto chosen = id ? id : conversationID)
            return SearchResultDestination::conversation(*chosen);
        return std::nullopt;
    }
    if (kind == u"task") {
        if (const auto chosen = id ? id : taskID)
            return SearchResultDestination::task(*chosen);
        return std::nullopt;
    }
    // A prefixed kind names its id after the prefix. Senders that build the kind from a destination
    // that already carries the prefix repeat it ("conversation:conversation:<id>"), so every
    // occurrence goes, not only the leading one, before the rest is read as an id.
    const auto idAfter = [&kind](QLatin1StringView prefix) -> std::optional<QUuid> {
        if (!kind.startsWith(prefix))
            return std::nullopt;
        return parseUUID(QString(kind).remove(prefix));
    };
    if (const auto parsed = idAfter(QLatin1StringView("conversation:")))
        return SearchResultDestination::conversation(*parsed);
    if (const auto parsed = idAfter(QLatin1StringView("task:")))
        return SearchResultDestination::task(*parsed);
    // Unknown kinds open the dashboard, and so does a prefixed kind whose rest is no id:
    // "task:abc" ends here, while plain "task" without an id gives nothing.
    return SearchResultDestination::dashboard();
}

std::optional<PendingNotificationRoute> resolvedNotificationRoute(const QVariantMap &payload)
{
    return routeAtLevel(payload, 0);
}

std::optional<QUrl> deepLink(const QVariantMap &payload)
{
    for (const QString &key : { QStringLiteral("deep_link_url"), QStringLiteral("deep_link"), QStringLiteral("url"),
             QStringLiteral("link") }) {
        // One key per call keeps the listed preference, which a joint lookup would lose to map
        // order. Blank or non-text values move on to the next key.
        const std::optional<QString> text = stringValue({ key }, payload);
        if (!text)
            continue;
        const QUrl url(*text, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return url;
        return std::nullopt; // a link that does not parse counts as no link
    }
    return std::nullopt;
}

QString payloadKeys(const QVariantMap &payload)
{
    QStringList keys = payload.keys();
    keys.sort();
    return keys.join(u',');
}

QString destinationName(const SearchResultDestination &destination)
{
    switch (destination.kind()) {
    case SearchResultDestination::Kind::conversation:
        return QStringLiteral("conversation");
    case SearchResultDestination::Kind::task:
        return QStringLiteral("task");
    case SearchResultDestination::Kind::dashboard:
        return QStringLiteral("dashboard");
    case SearchResultDestination::Kind::settings:
        return QStringLiteral("settings");
    }
    // Reaching this point is undefined behaviour, so a new kind needs its own case above.
    Q_UNREACHABLE();
    return {};
}

} // namespace kavlo::NotificationPayload
