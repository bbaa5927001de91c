/*
 * Splits paths at either kind of slash to find segments that are exactly "." or "..", and trims
 * outer slashes.
 */
#include "KavloData/Supabase/Support/DotSegments.h"

#include <QRegularExpression>
#include <QUrl>

namespace kavlo {

bool hasDotSegment(const QString &path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString &segment : path.split(separators)) {
        if (segment == u"." || segment == u"..")
            return true;
    }
    return false;
}

bool hasDotSegment(const QUrl &url)
{
    // "a%2F..%2Fb" is a single segment as written; only the decoded form splits it and shows the
    // "..".
    return hasDotSegment(url.path(QUrl::FullyEncoded)) || hasDotSegment(url.path(QUrl::FullyDecoded));
}

QString strippingSlashes(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u'/')
        ++start;
    qsizetype end = text.size();
    while (end > start && text.at(end - 1) == u'/')
        --end;
    return text.mid(start, end - start);
}

} // namespace kavlo
