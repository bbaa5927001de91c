#include "KavloCore/Input/UserProfileHandleFormatter.h"

#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Input/EmailLocalPart.h"
#include "KavloCore/Input/TextCharacters.h"

namespace kavlo::UserProfileHandleFormatter {
namespace {

bool isHandleCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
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
    if (!candidate)
        candidate = emailLocalPart(email);
    const QString handle = normalize(candidate.value_or(fallback));
    if (!handle.isEmpty())
        return handle;
    return u'@' + fallback;
}

} // namespace kavlo::UserProfileHandleFormatter
