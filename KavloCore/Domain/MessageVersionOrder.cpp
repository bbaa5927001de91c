/*
 * Compares two copies of a message by edited flag first, then read order, then update times.
 */
#include "KavloCore/Domain/MessageVersionOrder.h"

namespace kavlo {

namespace {

bool stampedEarlier(const MessageCopyStamp &copy, const MessageCopyStamp &other) noexcept
{
    // Strict, and false when either time is missing, so false in both directions means equal or
    // unknown.
    return copy.updatedAt && other.updatedAt && *copy.updatedAt < *other.updatedAt;
}

} // namespace

bool wasChangedBefore(const MessageCopyStamp &copy, const MessageCopyStamp &other, MessageCopyReadOrder order) noexcept
{
    if (copy.isEdited != other.isEdited)
        return other.isEdited;
    if (order == MessageCopyReadOrder::readAfterOther)
        return false;
    return stampedEarlier(copy, other);
}

bool isNewerMessageCopy(const MessageCopyStamp &copy, const MessageCopyStamp &other, MessageCopyReadOrder order,
    bool differs, bool ranksHigher) noexcept
{
    if (copy.isEdited != other.isEdited)
        return copy.isEdited;
    if (order == MessageCopyReadOrder::readAfterOther)
        return differs || stampedEarlier(other, copy);
    // With copy at 5 and other at 3 this returns true, with 3 and 5 false; equal or missing times
    // fall through.
    if (stampedEarlier(other, copy) || stampedEarlier(copy, other))
        return stampedEarlier(other, copy);
    return ranksHigher;
}

} // namespace kavlo
