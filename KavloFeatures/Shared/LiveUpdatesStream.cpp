/*
 * Gives each stream its stable text and builds on it the sentence carried by the error of an ended
 * stream; separately, it flattens an error's domain and code into one telemetry token.
 */
#include "KavloFeatures/Shared/LiveUpdatesStream.h"

namespace kavlo {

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
QString endedDescription(LiveUpdatesStream stream)
{
    // No raw value is empty, so reading and replacing the first character is valid.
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

QString liveUpdatesReasonCode(bool cancelled, const QString &domain, qint64 code)
{
    if (cancelled)
        return QStringLiteral("cancelled");
    // For example, domain "Net.Socket-IO" with code 7 becomes "net_socket_io_7".
    QString text = domain.toLower();
    text.replace(QLatin1Char('.'), QLatin1Char('_'));
    text.replace(QLatin1Char('-'), QLatin1Char('_'));
    text.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Without a domain the code is dropped too, since a bare number would not say whose code it
    // is.
    if (text.isEmpty())
        return QStringLiteral("unknown_error");
    return text + QLatin1Char('_') + QString::number(code);
}

} // namespace kavlo
