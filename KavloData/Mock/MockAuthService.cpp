#include "KavloData/Mock/MockAuthService.h"

#include "KavloCore/Input/TextCharacters.h"
#include "KavloData/Mock/MockAuthServiceError.h"

#include <QSet>

#include <algorithm>

namespace kavlo {

namespace {

// The field names of a confirmation link that count as a token.
const QSet<QString> &acceptedAuthTokenFields()
{
    static const QSet<QString> names { QStringLiteral("access_token"), QStringLiteral("token_hash"),
        QStringLiteral("code"), QStringLiteral("refresh_token") };
    return names;
}

// Stores each accepted field of an encoded query ("a=1&b") under its trimmed, lower-cased name, a
// later item replacing an earlier one. A piece without "=" has no value; values stay as written.
void collectTokenFields(const QString &encodedQuery, QMap<QString, std::optional<QString>> &fields)
{
    if (encodedQuery.isEmpty())
        return;
    for (const QString &piece : encodedQuery.split(u'&')) {
        const qsizetype equals = piece.indexOf(u'=');
        const QString encodedName = equals < 0 ? piece : piece.left(equals);
        const QString name = QUrl::fromPercentEncoding(encodedName.toUtf8()).trimmed().toLower();
        if (!acceptedAuthTokenFields().contains(name))
            continue;
        std::optional<QString> value;
        if (equals >= 0)
            value = QUrl::fromPercentEncoding(piece.mid(equals + 1).toUtf8());
        fields.insert(name, value);
    }
}

bool containsLetterAndDigit(const QString &text)
{
    bool letter = false;
    bool digit = false;
    for (const char32_t codePoint : text.toUcs4()) {
        letter = letter || QChar::isLetter(codePoint);
        digit = digit || QChar::isDigit(codePoint); // the decimal digits of every script
    }
    return letter && digit;
}

} // namespace

MockAuthService::MockAuthService(std::shared_ptr<KavloMockStore> store, bool hasSavedSession)
    : m_store(std::move(store))
    , m_hasSavedSession(hasSavedSession)
{
    Q_ASSERT(m_store);
}

QCoro::Task<AuthSession> MockAuthService::restoreSession()
{
    if (!m_hasSavedSession)
        co_return AuthSession::signedOut();
    co_return currentUserSession();
}

QCoro::Task<AuthSession> MockAuthService::signIn(QString email, QString password)
{
    const QString address = validatedEmail(email);
    const QString trimmedPassword = password.trimmed();
    if (trimmedPassword.isEmpty())
        throw MockAuthServiceError::invalidPassword();
    if (address.endsWith(reservedTestDomain))
        throw MockAuthServiceError::invalidCredentials();
    if (trimmedPassword == u"broken-keycard")
        throw MockAuthServiceError::invalidCredentials();
    m_hasSavedSession = true;
    co_return currentUserSession();
}

QCoro::Task<SignUpResult> MockAuthService::signUp(QString email, QString password)
{
    validatedEmail(email);
    const QString trimmedPassword = password.trimmed();
    // Counted as a reader sees them: "é" written as e + combining accent is one character.
    if (detail::characterCount(trimmedPassword) < 8 || !containsLetterAndDigit(trimmedPassword))
        throw MockAuthServiceError::invalidPassword();
    m_hasSavedSession = true;
    co_return SignUpResult::authenticated(m_store->currentUserProfile());
}

QCoro::Task<> MockAuthService::resendSignUpConfirmation(QString email)
{
    validatedEmail(email);
    co_return;
}

QCoro::Task<AuthSession> MockAuthService::completeAuthentication(QUrl url)
{
    if (!isTrustedAuthenticationCallbackURL(url))
        throw MockAuthServiceError::untrustedAuthenticationLink();
    const QMap<QString, std::optional<QString>> fields = authTokenFields(url);
    const bool hasToken = std::any_of(fields.cbegin(), fields.cend(),
        [](const std::optional<QString> &value) { return value && !value->trimmed().isEmpty(); });
    if (!hasToken)
        throw MockAuthServiceError::authenticationLinkMissingToken();
    m_hasSavedSession = true;
    co_return currentUserSession();
}

QCoro::Task<> MockAuthService::clearSavedSession()
{
    m_hasSavedSession = false;
    co_return;
}

QString MockAuthService::validatedEmail(const QString &email)
{
    const QString normalized = email.trimmed().toLower();
    if (!normalized.contains(u'@') || !normalized.contains(u'.'))
        throw MockAuthServiceError::invalidEmail();
    return normalized;
}

bool MockAuthService::isTrustedAuthenticationCallbackURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    // The application's own scheme (its bundle identifier), whatever the host and path.
    if (scheme == u"com.tovhal.kavlo")
        return true;
    if (scheme == u"https") {
        const QString host = url.host().toLower();
        return !host.isEmpty() && host == webApplicationHost;
    }
    return false;
}

QMap<QString, std::optional<QString>> MockAuthService::authTokenFields(const QUrl &url)
{
    QMap<QString, std::optional<QString>> fields;
    if (!url.isValid())
        return fields;
    collectTokenFields(url.query(QUrl::FullyEncoded), fields);
    // Sign-in links may carry their tokens in the fragment, written like a query. Read after the
    // query, so a field there replaces the same field of the query.
    if (url.hasFragment()) {
        const QUrl fragmentAsQuery(
            QStringLiteral("kavlo://auth?") + url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
        if (fragmentAsQuery.isValid())
            collectTokenFields(fragmentAsQuery.query(QUrl::FullyEncoded), fields);
    }
    return fields;
}

AuthSession MockAuthService::currentUserSession() const
{
    return AuthSession::authenticated(m_store->currentUserProfile());
}

} // namespace kavlo
