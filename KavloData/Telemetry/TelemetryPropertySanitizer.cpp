/*
 * Normalises telemetry keys and values and drops entries whose key breaks the rules or whose value
 * ends up empty. The sanitize method cleans a key before testing it, then cleans and cuts the
 * value; errorMetadata builds its entries directly and shares only the cleaning and the cut. No
 * state is kept between calls.
 */
#include "KavloData/Telemetry/TelemetryPropertySanitizer.h"

#include "KavloCore/Input/TextCharacters.h"
#include "KavloData/Telemetry/KavloErrorIdentity.h"

#include <array>

namespace kavlo {

namespace {

// Trimmed at both ends, then every line feed left inside becomes a space, so a value stays on one
// line in dashboards and log views.
QString cleanedValue(const QString &value)
{
    QString cleaned = value.trimmed();
    cleaned.replace(u'\n', u' ');
    return cleaned;
}

// Cuts by user-perceived characters, so an accented letter or an emoji sequence is never split.
QString firstCharacters(const QString &text, qsizetype count)
{
    // A character takes at least one UTF-16 unit, so text with no more units than the limit cannot
    // hold too many characters.
    if (text.size() <= count)
        return text;
    qsizetype seen = 0;
    qsizetype end = 0;
    detail::forEachCharacter(text, [&](QStringView character) {
        if (seen < count) {
            ++seen;
            end += character.size();
        }
    });
    return text.left(end);
}

} // namespace

bool TelemetryPropertySanitizer::isValidKey(const QString &key)
{
    // An empty key passes this loop, which is why sanitize tests for emptiness itself.
    for (const QChar character : key) {
        if (!validPropertyKeyCharacters.contains(character))
            return false;
    }
    return true;
}

bool TelemetryPropertySanitizer::isSensitiveKey(const QString &key)
{
    static constexpr std::array<QStringView, 7> words { u"token", u"secret", u"password", u"authorization", u"cookie",
        u"api_key", u"apikey" };
    for (QStringView word : words) {
        // Matches anywhere in the key, so "token_count" is caught too. The comparison is
        // case-sensitive and relies on a key already lowered.
        if (key.contains(word))
            return true;
    }
    return false;
}

KavloTelemetryProperties TelemetryPropertySanitizer::sanitize(const KavloTelemetryProperties &properties)
{
    KavloTelemetryProperties result;
    for (auto entry = properties.constBegin(); entry != properties.constEnd(); ++entry) {
        // Normalising comes before the checks: " API-Key " becomes "api_key", which is then
        // recognised as sensitive.
        QString key = entry.key().trimmed().toLower();
        key.replace(u'-', u'_');
        if (key.isEmpty() || key.size() > maximumKeyLength || !isValidKey(key) || isSensitiveKey(key))
            continue;
        const QString value = cleanedValue(entry.value());
        if (value.isEmpty())
            continue;
        result.insert(key, firstCharacters(value, maximumValueLength));
    }
    return result;
}

KavloTelemetryProperties TelemetryPropertySanitizer::errorMetadata(const std::exception &error)
{
    const KavloErrorIdentity identity = errorIdentity(error);
    QString domain = cleanedValue(identity.domain);
    // Tested after cleaning, so a domain of nothing but white space also becomes "unknown".
    domain = domain.isEmpty() ? QStringLiteral("unknown") : firstCharacters(domain, maximumValueLength);
    return {
        { QStringLiteral("error_domain"), domain },
        { QStringLiteral("error_code"), QString::number(identity.code) },
        { QStringLiteral("error_type"), identity.typeName },
    };
}

} // namespace kavlo
