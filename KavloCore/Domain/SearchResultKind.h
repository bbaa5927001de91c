#pragma once
//! What a search hit is.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <array>

namespace kavlo {

enum class SearchResultKind { conversation, task, person, workspace };

//! The case name; also the kind's word inside derived search-result identifiers.
[[nodiscard]] QString toRawValue(SearchResultKind kind);

template <>
inline constexpr std::array<SearchResultKind, 4> allCases<SearchResultKind> = { SearchResultKind::conversation,
    SearchResultKind::task, SearchResultKind::person, SearchResultKind::workspace };

//! The kind's identity in lists: its raw value.
[[nodiscard]] QString id(SearchResultKind kind);

inline size_t qHash(SearchResultKind kind, size_t seed = 0)
{
    return qHash(toRawValue(kind), seed);
}

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::SearchResultKind)
