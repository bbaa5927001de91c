#pragma once
//! Message bodies cut into plain text and mentions, and the per-message cache of those cuts.

#include "KavloCore/Domain/KavloMessageSegment.h"
#include "KavloCore/Domain/Message.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace kavlo {

//! A mention as the screens draw it: an "@" not preceded by a letter, digit, ".", "_" or "-", then
//! 1 to 30 of those characters.
inline constexpr QStringView mentionSegmentPattern = u"(?<![A-Za-z0-9._-])@[A-Za-z0-9._-]{1,30}";

// Purely lexical: a well-formed token is a mention even when no member has that handle. A match
// that ends inside a grapheme cluster (a combining mark right after the handle, say "@bo" + "b" +
// U+0301) is left as plain text, so a mention never splits a character the reader sees as one.
// The text of every segment is the body's own text, unchanged: it is never markup.
[[nodiscard]] QList<KavloMessageSegment> mentionSegments(const QString &text);

//! The elements in order of first appearance, each once.
template <typename T> [[nodiscard]] QList<T> uniqued(const QList<T> &elements)
{
    QList<T> result;
    QSet<T> seen;
    for (const T &element : elements) {
        if (!seen.contains(element)) {
            seen.insert(element);
            result.append(element);
        }
    }
    return result;
}

// Segments are cut once per message and body: the body is kept beside them, so a changed body is
// noticed by one comparison and cut again.
class MessageSegmentCache final {
public:
    [[nodiscard]] QList<KavloMessageSegment> bodySegments(const Message &message);
    //! Keeps only the entries of the given message ids.
    void prune(const QSet<QUuid> &keptMessageIDs);
    void clear();

    [[nodiscard]] const QHash<QUuid, QList<KavloMessageSegment>> &mentionSegmentsByMessageID() const noexcept
    {
        return m_mentionSegmentsByMessageID;
    }
    [[nodiscard]] const QHash<QUuid, QString> &messageBodyByMessageID() const noexcept
    {
        return m_messageBodyByMessageID;
    }

private:
    QHash<QUuid, QList<KavloMessageSegment>> m_mentionSegmentsByMessageID;
    QHash<QUuid, QString> m_messageBodyByMessageID;
};

} // namespace kavlo
