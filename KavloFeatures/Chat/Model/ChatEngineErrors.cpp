#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"

namespace kavlo {

MessageSendTimeoutError::MessageSendTimeoutError()
    : KavloError(QStringLiteral("Message send timed out. Check your connection and retry."))
{
}

NotificationRouteParseError::NotificationRouteParseError()
    : KavloError(QStringLiteral("Notification payload did not include a routable workspace destination."))
{
}

} // namespace kavlo
