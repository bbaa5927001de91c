#pragma once
//! The order a page is drawn in, as a reader and the keys are to meet it: down a column, and across a
//! row from the left. The screen-reader walk compares what is read one after another with it, the
//! keyboard walk each Tab's step.

#include <QRect>
#include <QString>

#include <algorithm>

namespace kavlo::test {

//! Whether two boxes stand in one column of the page: they share at least half the narrower's width.
inline bool inOneColumn(const QRect &a, const QRect &b)
{
    const int overlap = std::min(a.right(), b.right()) - std::max(a.left(), b.left()) + 1;
    return overlap * 2 >= std::min(a.width(), b.width());
}

//! Whether two boxes stand in one row of the page: they share at least half the lower one's height.
inline bool inOneRow(const QRect &a, const QRect &b)
{
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    return overlap * 2 >= std::min(a.height(), b.height());
}

//! How `second`, met right after `first`, goes against the drawn order: "above" when it is drawn
//! wholly above `first` in one column, "left of" when it is drawn wholly to its left in one row; ""
//! when it follows the drawn order.
inline QString drawnOrderFault(const QRect &first, const QRect &second)
{
    if (first.isEmpty() || second.isEmpty())
        return {};
    if (second.bottom() < first.top() && inOneColumn(first, second))
        return QStringLiteral("above");
    if (second.right() < first.left() && inOneRow(first, second))
        return QStringLiteral("left of");
    return {};
}

} // namespace kavlo::test
