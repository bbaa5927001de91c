/*
 * Builds one user profile from the auth user and an optional profile row. Candidate texts are
 * tried in order of preference, and the first that is not blank is used. The e-mail is settled
 * before the display name and the handle, because both may draw on it. The avatar takes its own
 * path through a strict decoder and may stay absent.
 */
#include "KavloData/Supabase/Support/SupabaseCurrentUser.h"

#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Input/EmailLocalPart.h"
#include "KavloCore/Input/UserProfileHandleFormatter.h"

#include <QRegularExpression>

#include <initializer_list>

namespace kavlo {

namespace {

//! The first candidate that is not blank, trimmed.
std::optional<QString> firstUsable(std::initializer_list<const std::optional<QString> *> candidates)
{
    // The pointers must not be null, since each is dereferenced; a missing source is passed as a
    // pointer to an empty optional instead.
    for (const std::optional<QString> *candidate : candidates) {
        if (std::optional<QString> usable = nonEmpty(*candidate))
            return usable;
    }
    return std::nullopt;
}

std::optional<QByteArray> decodedAvatar(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Standard Base64 with its padding, nothing else: no blanks, no line breaks, no URL alphabet.
    if (text->size() % 4 != 0)
        return std::nullopt;
    // The abort option makes one foreign character fail the whole decoding instead of being
    // skipped. An empty text passes both checks and gives an empty array, not none.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

//! Each blank-separated word with its first letter in upper case and the rest in lower case.
QString capitalizedWordByWord(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool atWordStart = true;
    qsizetype i = 0;
    while (i < text.size()) {
        // One code point at a time, so letters outside the basic plane change case whole.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        if (character.at(0).isSpace()) {
            result += character;
            atWordStart = true;
        } else {
            // The case change works on strings because one letter may become several, as "ß"
            // becomes "SS"; the reserved size is therefore only an estimate.
            result += atWordStart ? character.toUpper() : character.toLower();
            atWordStart = false;
        }
        i += length;
    }
    return result;
}

} // namespace

UserProfile makeCurrentUser(const SupabaseAuthUser &user, const std::optional<ProfileRow> &profile)
{
    // Static because `fromProfile` hands out its address, which has to stay valid after the lambda
    // returns.
    static const std::optional<QString> none;
    const auto &metadata = user.userMetadata;
    // Takes a pointer to a member, so one lambda serves every profile column. The result points
    // into the caller's `profile` and is read within this call only.
    const auto fromProfile = [&](std::optional<QString> ProfileRow::*field) -> const std::optional<QString> * {
        return profile ? &((*profile).*field) : &none;
    };

    const QString email = firstUsable({ fromProfile(&ProfileRow::email), &user.email }).value_or(QString());

    QString displayName = firstUsable(
        { fromProfile(&ProfileRow::displayName), &metadata.displayName, &metadata.fullName, &metadata.name })
                              .value_or(QString());
    // Testing for empty is enough here: `firstUsable` gives a text that is not blank, or the
    // default "" applies.
    if (displayName.isEmpty())
        displayName = displayNameFallback(email).value_or(QStringLiteral("Workspace Member"));

    const std::optional<QString> preferredHandle
        = firstUsable({ fromProfile(&ProfileRow::handle), &metadata.preferredUsername, &metadata.userName });
    QString handle = UserProfileHandleFormatter::suggested(preferredHandle, email, user.id);

    QString roleTitle = firstUsable({ fromProfile(&ProfileRow::roleTitle), &metadata.roleTitle, &metadata.title })
                            .value_or(QStringLiteral("Member"));
    QString avatarSymbol = firstUsable({ fromProfile(&ProfileRow::avatarSymbol), &metadata.avatarSymbol })
                               .value_or(QStringLiteral("person.crop.circle"));
    QString statusLine = firstUsable({ fromProfile(&ProfileRow::statusLine) }).value_or(QStringLiteral("Connected"));
    const bool isProfileComplete = firstUsable({ fromProfile(&ProfileRow::profileCompletedAt) }).has_value();

    return UserProfile(user.id, std::move(displayName), std::move(handle), email, std::move(roleTitle),
        std::move(avatarSymbol), decodedAvatar(profile ? profile->avatarImageData : std::nullopt),
        std::move(statusLine), isProfileComplete);
}

std::optional<QString> displayNameFallback(const QString &email)
{
    std::optional<QString> localPart = emailLocalPart(email);
    if (!localPart)
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[._-]+"));
    // `replace` edits `localPart` in place. Outer separators become outer blanks, which the trim
    // removes: "_ann.lee-" turns into " ann lee " and then "ann lee", while "..." ends up empty
    // and gives none.
    const QString spaced = localPart->replace(separators, QStringLiteral(" ")).trimmed();
    if (spaced.isEmpty())
        return std::nullopt;
    return capitalizedWordByWord(spaced);
}

} // namespace kavlo
