#pragma once
//! The two kinds of conversation: channels and direct messages.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QString>

#include <array>

namespace kavlo {

enum class ConversationKind {
    channel,
    directMessage,
};

template <>
inline constexpr std::array<ConversationKind, 2> allCases<ConversationKind> = {
    ConversationKind::channel,
    ConversationKind::directMessage,
};

//! "channel" or "directMessage": the case name, exactly.
[[nodiscard]] QString toRawValue(ConversationKind kind);
//! The identity of a kind is its raw value.
[[nodiscard]] QString id(ConversationKind kind);
//! The plural heading of a list of conversations of this kind ("Channels", "Direct Messages").
[[nodiscard]] QString title(ConversationKind kind);
//! The name of the symbol image that stands for the kind.
[[nodiscard]] QString symbol(ConversationKind kind);

[[nodiscard]] inline size_t qHash(ConversationKind kind, size_t seed = 0)
{
    return ::qHash(toRawValue(kind), seed);
}

} // namespace kavlo
