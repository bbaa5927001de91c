/*
 * Maps a form mode to its two texts, the raw value that also serves as its identity and hash
 * input, and the display title. Both switches return for each enumerator, so the code behind them
 * is never reached.
 */
#include "KavloFeatures/Account/Model/AuthenticationMode.h"

namespace kavlo {

QString toRawValue(AuthenticationMode mode)
{
    switch (mode) {
    case AuthenticationMode::signIn:
        return QStringLiteral("signIn");
    case AuthenticationMode::signUp:
        return QStringLiteral("signUp");
    }
    Q_UNREACHABLE();
    return {};
}

QString id(AuthenticationMode mode)
{
    return toRawValue(mode);
}

QString title(AuthenticationMode mode)
{
    switch (mode) {
    case AuthenticationMode::signIn:
        return QStringLiteral("Sign In");
    case AuthenticationMode::signUp:
        return QStringLiteral("Sign Up");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace kavlo
