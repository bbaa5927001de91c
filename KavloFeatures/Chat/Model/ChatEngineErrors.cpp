#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"

namespace kavlo {

namespace {
QString endedDescription(LiveUpdatesStream stream)
{
    QString name = toRawValue(stream);
    name[0] = name.at(0).toUpper();
    return name + QStringLiteral(" live updates disconnected.");
}
} // namespace

LiveUpdatesStreamEndedError::LiveUpdatesStreamEndedError(LiveUpdatesStream stream)
    : KavloError(endedDescription(stream))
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
