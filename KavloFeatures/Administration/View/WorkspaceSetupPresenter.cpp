/*
 * Words the setup gate's helper line and its two previews, each from its arguments alone. Both
 * previews go through previewText, which puts in the placeholder when the value is empty.
 */
#include "KavloFeatures/Administration/View/WorkspaceSetupPresenter.h"

namespace kavlo::WorkspaceSetupPresenter {

QString accountHelperText(const std::optional<UserProfile> &currentUser)
{
    const QString later = QStringLiteral("You can update how your profile appears later in Settings.");
    // The two-argument arg() fills both places in one pass, so a "%2" inside the e-mail stays
    // plain text.
    if (currentUser && !currentUser->email.isEmpty())
        return QStringLiteral("Signed in as %1. %2").arg(currentUser->email, later);
    return later;
}

QString previewText(const QString &prefix, const QString &value, const QString &placeholder)
{
    // The prefix stays either way: an empty slug gives "/your-workspace", and "team" gives
    // "/team".
    return prefix + (value.isEmpty() ? placeholder : value);
}

QString workspacePathPreview(const QString &resolvedSlug)
{
    return previewText(QStringLiteral("/"), resolvedSlug, QStringLiteral("your-workspace"));
}

QString inviteTokenPreview(const QString &resolvedJoinToken)
{
    return previewText(QString(), resolvedJoinToken, QStringLiteral("invite-token"));
}

} // namespace kavlo::WorkspaceSetupPresenter
