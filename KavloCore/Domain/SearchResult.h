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

    //! The hit's identity in lists (a text, not a UUID). A derived one is made on its first read,
    //! from the values the result was made with: a search returns every hit, and a view reads the
    //! identifiers of the few it shows. (A result is therefore read from one thread at a time.)
    [[nodiscard]] const QString &id() const;
    //! The workspace searched.
    [[nodiscard]] const QUuid &workspaceID() const noexcept { return m_workspaceID; }

    SearchResultKind kind;
    QString title;
    QString subtitle;
    SearchResultDestination destination;

    friend bool operator==(const SearchResult &a, const SearchResult &b)
    {
        if (!fieldsEqual(a.m_workspaceID, b.m_workspaceID, a.kind, b.kind, a.title, b.title, a.subtitle, b.subtitle,
                a.destination, b.destination))
            return false;
        // Two identifiers still to be derived from the same values are the same text.
        if (a.m_derivation && b.m_derivation && *a.m_derivation == *b.m_derivation)
            return true;
        return a.id() == b.id();
    }

private:
    //! What a derived identifier is made of, as the result was made (its fields may change since).
    struct Derivation {
        SearchResultKind kind;
        QString title;
        QString subtitle;
        SearchResultDestination destination;

        friend bool operator==(const Derivation &, const Derivation &) = default;
    };

    mutable QString m_id;
    //! Set until a derived identifier is made.
    mutable std::optional<Derivation> m_derivation;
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
