#include "KavloCore/Input/UserProfileHandleFormatter.h"

#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Input/TextCharacters.h"

namespace kavlo::UserProfileHandleFormatter {
namespace {

bool isHandleCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
}

// The first non-empty piece of `email` split at "@", trimmed. The split is by user-perceived
// character, so an "@" carrying a combining mark is not a separator.
std::optional<QString> emailLocalPart(const QString &email)
{
    std::optional<QString> first;
    QString piece;
    detail::forEachCharacter(email, [&](QStringView character) {
        if (first)
            return;
        if (character == u"@") {
            if (!piece.isEmpty())
                first = piece;
            piece.clear();
        } else {
            piece.append(character);
        }
    });
    if (!first && !piece.isEmpty())
        first = piece;
    if (!first)
        return std::nullopt;
    return first->trimmed();
}

} // namespace

QString normalize(const QString &text)
{
    const QString lowered = text.trimmed().toLower();
    // Every run of characters outside the handle set becomes one "-". Each such character is a
    // whole UTF-16 unit outside ASCII or an ASCII unit, so going unit by unit (a surrogate pair
    // is two units of the same run) gives the same runs as going code point by code point.
    QString replaced;
    replaced.reserve(lowered.size());
    bool inRun = false;
    for (const QChar c : lowered) {
        if (isHandleCharacter(c)) {
            replaced.append(c);
            inRun = false;
        } else if (!inRun) {
            replaced.append(u'-');
            inRun = true;
        }
    }
    const QString handle = detail::collapseHyphensAndTrim(replaced, u"-@");
    if (handle.isEmpty())
        return {};
    return u'@' + handle;
}

QString suggested(const std::optional<QString> &preferred, const QString &email, const QUuid &fallbackID)
{
    const QString fallback = uppercaseUUIDString(fallbackID).first(8).toLower();
    std::optional<QString> candidate = preferred ? nonEmpty(*preferred) : std::nullopt;
    if (!candidate) {
        if (const auto localPart = emailLocalPart(email))
            candidate = nonEmpty(*localPart);
    }
    const QString handle = normalize(candidate.value_or(fallback));
    if (!handle.isEmpty())
        return handle;
    return u'@' + fallback;
}

} // namespace kavlo::UserProfileHandleFormatter
