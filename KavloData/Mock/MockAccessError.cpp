/*
 * Turns an access failure case into its fixed text, which the constructor hands to the KavloError
 * base while keeping the case itself in m_kind.
 */
#include "KavloData/Mock/MockAccessError.h"

#include <QString>

namespace kavlo {

namespace {

QString message(MockAccessError::Kind kind)
{
    switch (kind) {
    case MockAccessError::Kind::workspaceAccessDenied:
        return QStringLiteral("This workspace is not available to the preview user.");
    case MockAccessError::Kind::conversationAccessDenied:
        return QStringLiteral("This conversation is not available to the preview user.");
    case MockAccessError::Kind::impersonationDenied:
        return QStringLiteral("Preview actions must use the signed-in preview user.");
    }
    // Not reached for a declared case, since each one returns above.
    Q_UNREACHABLE();
    return {};
}

} // namespace

MockAccessError::MockAccessError(Kind kind)
    : KavloError(message(kind))
    , m_kind(kind)
{
}

} // namespace kavlo
