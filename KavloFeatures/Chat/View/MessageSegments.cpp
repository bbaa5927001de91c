/*
 * Cuts a message body into plain and mention segments in text order, which joined together give
 * the body back, and keeps each cut by message id. The cache spreads an entry over two hashes, the
 * segments and the body they came from; both are written, pruned and cleared together, and the
 * segments are reused only while the stored body equals the message's.
 */
#include "KavloFeatures/Chat/View/MessageSegments.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace kavlo {

namespace {

const QRegularExpression &mentionSegmentRegex()
{
    static const QRegularExpression regex(mentionSegmentPattern.toString());
    return regex;
}

bool endsAtGraphemeBoundary(const QString &text, qsizetype end)
{
    // The end of the text always closes a grapheme, so the finder is built only for a match with
    // text after it.
    if (end >= text.size())
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(end);
    return finder.isAtBoundary();
}

} // namespace

QList<KavloMessageSegment> mentionSegments(const QString &text)
{
    const QRegularExpression &regex = mentionSegmentRegex();
    QList<KavloMessageSegment> segments;
    if (!regex.isValid())
        return { KavloMessageSegment { text, false } };
    qsizetype plainStart = 0;
    QRegularExpressionMatchIterator matches = regex.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        // Skipping leaves `plainStart` alone, so the refused text falls into the next plain
        // segment. In "hi @bob" + U+0301 the match covers 3 to 7, position 7 lies between the "b"
        // and its accent, and the whole body stays plain.
        if (!endsAtGraphemeBoundary(text, end))
            continue;
        if (start > plainStart)
            segments.append({ text.mid(plainStart, start - plainStart), false });
        segments.append({ match.captured(), true });
        plainStart = end;
    }
    // An empty body ends here too and gives one empty plain segment, so callers never get an empty
    // list.
    if (segments.isEmpty())
        return { KavloMessageSegment { text, false } };
    if (plainStart < text.size())
        segments.append({ text.mid(plainStart), false });
    return segments;
}

QList<KavloMessageSegment> MessageSegmentCache::bodySegments(const Message &message)
{
    const auto body = m_messageBodyByMessageID.constFind(message.id());
    if (body != m_messageBodyByMessageID.cend() && *body == message.body)
        return m_mentionSegmentsByMessageID.value(message.id());
    QList<KavloMessageSegment> segments = mentionSegments(message.body);
    m_mentionSegmentsByMessageID.insert(message.id(), segments);
    m_messageBodyByMessageID.insert(message.id(), message.body);
    return segments;
}

void MessageSegmentCache::prune(const QSet<QUuid> &keptMessageIDs)
{
    m_mentionSegmentsByMessageID.removeIf([&](const auto &entry) { return !keptMessageIDs.contains(entry.key()); });
    m_messageBodyByMessageID.removeIf([&](const auto &entry) { return !keptMessageIDs.contains(entry.key()); });
}

void MessageSegmentCache::clear()
{
    m_mentionSegmentsByMessageID.clear();
    m_messageBodyByMessageID.clear();
}

} // namespace kavlo
