/*
 * Computes key row places by arithmetic alone, a higher place being an older message. The caller
 * passes in the current place and keeps the result.
 */
#include "KavloFeatures/Chat/Screen/ChatKeyRow.h"

#include <algorithm>

namespace kavlo::ChatKeyRow {

namespace {

bool isPlace(const ChatKeyRowList &list, int place)
{
    return place >= 0 && place < list.placeCount();
}

} // namespace

int entry(const ChatKeyRowList &list, int current, const QList<int> &visible)
{
    if (list.placeCount() == 0)
        return -1;
    QList<int> inView;
    for (int place : visible) {
        // Drops stale places, so the result always lies inside the list.
        if (isPlace(list, place))
            inView.append(place);
    }
    if (inView.contains(current))
        return current;
    // The smallest place is the newest: 4, 5 and 6 in view give 4.
    if (!inView.isEmpty())
        return *std::min_element(inView.cbegin(), inView.cend());
    return isPlace(list, current) ? current : 0;
}

int moved(const ChatKeyRowList &list, int current, ChatKeyRowMove move)
{
    const int last = list.placeCount() - 1;
    if (last < 0)
        return -1;
    if (!isPlace(list, current))
        return 0;
    switch (move) {
    case ChatKeyRowMove::older:
        // With 5 rows and a root, last is 5: older from 4 reaches the root.
        return std::min(current + 1, last);
    case ChatKeyRowMove::newer:
        return std::max(current - 1, 0);
    case ChatKeyRowMove::oldest:
        return last;
    case ChatKeyRowMove::newest:
        return 0;
    }
    return current;
}

} // namespace kavlo::ChatKeyRow
