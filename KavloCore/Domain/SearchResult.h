#pragma once
//! One search hit, identified by a text that is derived from its content when its producer gives none.

#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloCore/Domain/SearchResultKind.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class SearchResult final {
public:
    //! Stores every argument unchanged. Only an absent `id` is derived (see the source); a given
    //! one, the empty text included, is kept as it is.
    SearchResult(std::optional<QString> id, QUuid workspaceID, SearchResultKind kind, QString title, QString subtitle,
        SearchResultDestination destination);

    //! The hit's identity in lists (a text, not a UUID).
    [[nodiscard]] const QString &id() const noexcept { return m_id; }
    //! The workspace searched.
    [[nodiscard]] const QUuid &workspaceID() const noexcept { return m_workspaceID; }

    SearchResultKind kind;
    QString title;
    QString subtitle;
    SearchResultDestination destination;

    friend bool operator==(const SearchResult &a, const SearchResult &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.m_workspaceID, b.m_workspaceID, a.kind, b.kind, a.title, b.title,
            a.subtitle, b.subtitle, a.destination, b.destination);
    }

private:
    QString m_id;
    QUuid m_workspaceID;
};

inline size_t qHash(const SearchResult &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.workspaceID(), v.kind, v.title, v.subtitle, v.destination);
}

[[nodiscard]] Json toJson(const SearchResult &result);
//! "id" is required: decoding never derives an identifier.
template <> SearchResult fromJson<SearchResult>(const Json &json);

} // namespace kavlo
