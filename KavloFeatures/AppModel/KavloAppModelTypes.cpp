/*
 * Supplies the texts of the model's errors and the raw names of the live-update streams. An
 * error's text is fixed at construction and handed to `KavloError`; where a stream or kind
 * selected it, that value is stored too, so code can branch on it instead of on the wording.
 */
#include "KavloFeatures/AppModel/KavloAppModelTypes.h"

namespace kavlo {

QString toRawValue(LiveUpdatesStream stream)
{
    // Without a `default`, compilers can warn when a new enumerator has no case. A value outside
    // the enum reaches `Q_UNREACHABLE()`, which is undefined behaviour in release builds, so the
    // `return` after it is no fallback.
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

NotificationRouteParseError::NotificationRouteParseError()
    : KavloError(QStringLiteral("Notification payload did not include a routable workspace destination."))
{
}

NotificationRouteParseError NotificationRouteParseError::missingRouteFields()
{
    return NotificationRouteParseError();
}

namespace {

QString streamEndedDescription(LiveUpdatesStream stream)
{
    // Built from the raw value each time: first letter upper case, the rest lower case.
    const QString raw = toRawValue(stream);
    // For `tasks` this joins "T", "asks" and the ending into "Tasks live updates disconnected.",
    // so renaming a raw value also rewords the message.
    return raw.left(1).toUpper() + raw.mid(1).toLower() + QStringLiteral(" live updates disconnected.");
}

QString taskEditorDescription(TaskEditorMutationError::Kind kind)
{
    switch (kind) {
    case TaskEditorMutationError::Kind::titleRequired:
        return QStringLiteral("Enter a task title to continue.");
    case TaskEditorMutationError::Kind::projectRequired:
        return QStringLiteral("Select a project to continue.");
    case TaskEditorMutationError::Kind::taskNotFound:
        return QStringLiteral("Select a task to continue.");
    }
    Q_UNREACHABLE();
    return {};
}

QString projectEditorDescription(ProjectEditorMutationError::Kind kind)
{
    switch (kind) {
    case ProjectEditorMutationError::Kind::nameRequired:
        return QStringLiteral("Enter a project name to continue.");
    // Shares its sentence with the task editor's `projectRequired`, so the text alone does not
    // tell the two apart.
    case ProjectEditorMutationError::Kind::projectNotFound:
        return QStringLiteral("Select a project to continue.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

// The text is built from the parameter because the base class is initialized before `m_stream`.
LiveUpdatesStreamEndedError::LiveUpdatesStreamEndedError(LiveUpdatesStream stream)
    : KavloError(streamEndedDescription(stream))
    , m_stream(stream)
{
}

LiveUpdatesStreamEndedError LiveUpdatesStreamEndedError::streamEnded(LiveUpdatesStream stream)
{
    return LiveUpdatesStreamEndedError(stream);
}

MessageSendTimeoutError::MessageSendTimeoutError()
    : KavloError(QStringLiteral("Message send timed out. Check your connection and retry."))
{
}

MessageSendTimeoutError MessageSendTimeoutError::timedOut()
{
    return MessageSendTimeoutError();
}

TaskEditorMutationError::TaskEditorMutationError(Kind kind)
    : KavloError(taskEditorDescription(kind))
    , m_kind(kind)
{
}

ProjectEditorMutationError::ProjectEditorMutationError(Kind kind)
    : KavloError(projectEditorDescription(kind))
    , m_kind(kind)
{
}

} // namespace kavlo
