/*
 * Supplies the texts behind the shared chat types: sheet ids, raw stream names and fixed error
 * descriptions. A stream-ended error derives its description from the stream's raw name, so
 * renaming a raw value also changes that message.
 */
#include "KavloFeatures/AppModel/ChatEngineSharedTypes.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

QString ChatComposerSheet::id() const
{
    switch (m_kind) {
    case Kind::newChannel:
        return QStringLiteral("newChannel");
    case Kind::editChannel:
        // The channel id keeps the sheets of two edited channels apart, while each of the other
        // kinds has one constant id.
        return QStringLiteral("editChannel-") + lowercaseUUIDString(m_channelID);
    case Kind::newDirectMessage:
        return QStringLiteral("newDirectMessage");
    }
    // Each kind returns above; a new enumerator needs its own case, because reaching this point is
    // undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

QString toRawValue(LiveUpdatesStream stream)
{
    switch (stream) {
    case LiveUpdatesStream::chat:
        return QStringLiteral("chat");
    case LiveUpdatesStream::tasks:
        return QStringLiteral("tasks");
    case LiveUpdatesStream::notifications:
        return QStringLiteral("notifications");
    }
    Q_UNREACHABLE();
    return {};
}

namespace {

QString streamEndedDescription(LiveUpdatesStream stream)
{
    // Built from the raw value each time: first letter upper case, the rest lower case.
    const QString raw = toRawValue(stream);
    return raw.left(1).toUpper() + raw.mid(1).toLower() + QStringLiteral(" live updates disconnected.");
}

} // namespace

// The base is built before `m_stream`, so the description has to come from the parameter.
LiveUpdatesStreamEndedError::LiveUpdatesStreamEndedError(LiveUpdatesStream stream)
    : KavloError(streamEndedDescription(stream))
    , m_stream(stream)
{
}

MessageSendTimeoutError::MessageSendTimeoutError()
    : KavloError(QStringLiteral("Message send timed out. Check your connection and retry."))
{
}

NotificationRouteParseError::NotificationRouteParseError()
    : KavloError(QStringLiteral("Notification payload did not include a routable workspace destination."))
{
}

} // namespace kavlo
