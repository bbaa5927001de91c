/*
 * Reduces typed text to a slug, and for pasted text first picks the piece that names the
 * workspace. normalizeJoinInput() tries the parsed link's query and path, then the raw text, and
 * passes the chosen piece to normalize(). An empty string means no slug was found.
 */
#include "KavloCore/Input/WorkspaceSlugFormatter.h"

#include "KavloCore/Input/TextCharacters.h"
#include "KavloCore/Input/UriReference.h"

#include <QStringList>

namespace kavlo::WorkspaceSlugFormatter {

QString normalize(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString mapped;
    mapped.reserve(trimmed.size());
    // Judged per user-perceived character: "e" with a combining accent is one character of two
    // code points, so it becomes a single "-" rather than "e-".
    detail::forEachCharacter(trimmed.toLower(), [&mapped](QStringView character) {
        // The size test comes first, so front() stands for the whole character; "é" in "café" maps
        // to "-", giving "caf" after trimming.
        const bool keep
            = character.size() == 1 && character.front().unicode() < 128 && detail::isLetterOrNumber(character);
        mapped.append(keep ? character.front() : QChar(u'-'));
    });
    return detail::collapseHyphensAndTrim(mapped, u"-");
}

QString normalizeJoinInput(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};

    if (const auto reference = detail::UriReference::parse(trimmed)) {
        for (const auto &item : reference->queryItems) {
            if (!item.name)
                continue;
            const QString name = item.name->trimmed().toLower();
            if (name == u"invite" || name == u"invite_token" || name == u"token")
                return {};
        }
        const QStringList segments = reference->path.split(u'/', Qt::SkipEmptyParts);
        if (!segments.isEmpty()) {
            if (segments.first().toLower() == u"join")
                return {};
            // The path is already decoded, so a last segment "North%20Star" gives "north-star".
            if (QString slug = normalize(segments.last()); !slug.isEmpty())
                return slug;
        }
        if (reference->host && !reference->host->trimmed().isEmpty())
            return {};
    }

    // Text the parser rejects also lands here: "acme/North Star" has a space and gives
    // "north-star".
    const QStringList pieces = trimmed.split(u'/', Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) {
        if (QString slug = normalize(pieces.last()); !slug.isEmpty())
            return slug;
    }
    return normalize(trimmed);
}

} // namespace kavlo::WorkspaceSlugFormatter
