#pragma once
//! The rendered rows of one calendar day.

#include "KavloFeatures/Chat/Model/ChatRenderedMessageRow.h"

#include <QList>

namespace kavlo {

struct ChatRenderedMessageDayGroup {
    Timestamp day; // the start of the day, in the user's calendar and time zone
    QList<ChatRenderedMessageRow> rows; // oldest first, in message order

    //! A group is identified by its day.
    [[nodiscard]] Timestamp id() const { return day; }

    friend bool operator==(const ChatRenderedMessageDayGroup &a, const ChatRenderedMessageDayGroup &b)
    {
        return fieldsEqual(a.day, b.day, a.rows, b.rows);
    }
};

inline size_t qHash(const ChatRenderedMessageDayGroup &v, size_t seed = 0)
{
    return fieldsHash(seed, v.day, v.rows);
}

} // namespace kavlo
