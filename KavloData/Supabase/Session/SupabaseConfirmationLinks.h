#pragma once
//! Which kind of link a sign-in confirmation link is: one on the application's URL scheme, one on
//! the configured redirect URL, or the backend's own verification link.

#include "KavloData/Configuration/KavloLiveConfiguration.h"

#include <QString>
#include <QUrl>

namespace kavlo {

//! The application's URL scheme: the bundle identifier, trimmed, unless it is blank or names a
//! test bundle ("xctest"); otherwise "com.tovhal.kavlo".
[[nodiscard]] QString resolvedAppURLScheme();

//! A link on the application's scheme (any letter case) whose host is "auth", or whose path is
//! "auth" with any slashes around it. Query and fragment do not matter.
[[nodiscard]] bool isAppSchemeAuthenticationURL(const QUrl &url);

//! A link with the authority of the configured redirect URL (`resolvedSupabaseRedirectURL`) and
//! the same path, ignoring slashes at either end and letter case. Query and fragment are not
//! compared, so the state and the tokens a callback adds do not matter. False without a redirect.
[[nodiscard]] bool matchesConfiguredAuthenticationRedirectURL(
    const QUrl &url, const KavloLiveConfiguration &configuration);

//! A link whose path ends with "/auth/v1/verify" (any letter case), that carries verification
//! parameters, and that has the authority of the allowed backend address. Only such a link is
//! ever sent to the backend on the user's behalf.
[[nodiscard]] bool isTrustedSupabaseVerificationURL(const QUrl &url, const KavloLiveConfiguration &configuration);

} // namespace kavlo
