#pragma once
//! The small list and text rules every backend data call shares: order-keeping de-duplication of
//! id lists and the id list of an "in.(...)" filter.

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace kavlo {

//! The elements in the order they come, each at its first occurrence only.
template <typename T> [[nodiscard]] QList<T> uniqued(const QList<T> &values)
{
    QList<T> result;
    result.reserve(values.size());
    QSet<T> seen;
    seen.reserve(values.size());
    for (const T &value : values) {
        if (seen.contains(value))
            continue;
        seen.insert(value);
        result.append(value);
    }
    return result;
}

//! The ids as lower-case UUID text joined by "," without blanks, in list order; nothing is
//! removed, and an empty list gives the empty text.
[[nodiscard]] QString csvUUIDs(const QList<QUuid> &ids);

//! The value of an "in." filter over `ids`: "in.(" + `csvUUIDs` + ")".
[[nodiscard]] QString inFilter(const QList<QUuid> &ids);

//! At most this many ids go into one "in.(...)" filter. A longer list is read in several
//! requests: a request line of thousands of ids is refused by servers and proxies (150 ids
//! make about 5.6 KB, well within the common 8 KB limit).
inline constexpr qsizetype maximumIDsPerFilter = 150;

//! Rows per page of the reads that follow a time forward (what changed since): a server may cap
//! the rows of one answer, and an unbounded read of a long outage would be one huge answer.
inline constexpr qsizetype catchUpPageSize = 500;

//! The ids in order, cut into lists of at most `size`; none for an empty list.
[[nodiscard]] QList<QList<QUuid>> chunkedIDs(const QList<QUuid> &ids, qsizetype size = maximumIDsPerFilter);

} // namespace kavlo
