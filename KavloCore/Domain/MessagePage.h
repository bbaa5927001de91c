#pragma once
//! One page of a conversation's timeline or of a thread.

#include "KavloCore/Domain/Message.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QList>

#include <optional>

namespace kavlo {

struct MessagePage {
    MessagePage(QList<Message> messages, bool hasMore, std::optional<Timestamp> nextBefore = std::nullopt)
        : messages(std::move(messages))
        , hasMore(hasMore)
        , nextBefore(nextBefore)
    {
    }

    QList<Message> messages; // oldest first
    bool hasMore; // whether older messages exist beyond this page
    //! The `before` cursor of the next older page: the backends fill it with the creation time of the
    //! page's first message and leave it absent for an empty page.
    std::optional<Timestamp> nextBefore;

    friend bool operator==(const MessagePage &a, const MessagePage &b)
    {
        return fieldsEqual(a.messages, b.messages, a.hasMore, b.hasMore, a.nextBefore, b.nextBefore);
    }
};

inline size_t qHash(const MessagePage &v, size_t seed = 0)
{
    return fieldsHash(seed, v.messages, v.hasMore, v.nextBefore);
}

[[nodiscard]] Json toJson(const MessagePage &page);
template <> MessagePage fromJson<MessagePage>(const Json &json);

} // namespace kavlo
