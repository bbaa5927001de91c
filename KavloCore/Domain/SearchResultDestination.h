#pragma once
//! Where opening a notification or a search result leads.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class SearchResultDestination final {
public:
    //! The cases in declared order; the order is the case index that hashing combines.
    enum class Kind { dashboard, conversation, task, settings };

    [[nodiscard]] static SearchResultDestination dashboard() { return SearchResultDestination(Kind::dashboard, {}); }
    //! A channel or direct message to open.
    [[nodiscard]] static SearchResultDestination conversation(const QUuid &conversationID)
    {
        return SearchResultDestination(Kind::conversation, conversationID);
    }
    [[nodiscard]] static SearchResultDestination task(const QUuid &taskID)
    {
        return SearchResultDestination(Kind::task, taskID);
    }
    [[nodiscard]] static SearchResultDestination settings() { return SearchResultDestination(Kind::settings, {}); }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    //! The conversation of a `conversation` destination; empty for every other case.
    [[nodiscard]] std::optional<QUuid> conversationID() const;
    //! The task of a `task` destination; empty for every other case.
    [[nodiscard]] std::optional<QUuid> taskID() const;

    //! "dashboard", "settings", "conversation:<UUID>" or "task:<UUID>" with the UUID in upper case.
    //! Used only inside derived search-result identifiers.
    [[nodiscard]] QString stableKey() const;

    // Cases without payload keep a nil UUID, so comparing both members compares case and payload.
    friend bool operator==(const SearchResultDestination &a, const SearchResultDestination &b) noexcept
    {
        return a.m_kind == b.m_kind && a.m_id == b.m_id;
    }

private:
    SearchResultDestination(Kind kind, const QUuid &id)
        : m_kind(kind)
        , m_id(id)
    {
    }

    [[nodiscard]] bool hasPayload() const noexcept { return m_kind == Kind::conversation || m_kind == Kind::task; }

    Kind m_kind;
    QUuid m_id;

    friend size_t qHash(const SearchResultDestination &destination, size_t seed);
};

size_t qHash(const SearchResultDestination &destination, size_t seed = 0);

[[nodiscard]] Json toJson(const SearchResultDestination &destination);
template <> SearchResultDestination fromJson<SearchResultDestination>(const Json &json);

} // namespace kavlo
