#pragma once
//! What an attached file is: an image or a document. Shared by message and task attachments.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QString>

#include <array>

namespace kavlo {

enum class AttachmentKind {
    image,
    document,
};

template <>
inline constexpr std::array<AttachmentKind, 2> allCases<AttachmentKind> = {
    AttachmentKind::image,
    AttachmentKind::document,
};

//! "image" or "document".
[[nodiscard]] QString toRawValue(AttachmentKind kind);
//! The identity of a kind is its raw value.
[[nodiscard]] QString id(AttachmentKind kind);
//! The name of the symbol image drawn for an attachment of this kind.
[[nodiscard]] QString symbol(AttachmentKind kind);

[[nodiscard]] inline size_t qHash(AttachmentKind kind, size_t seed = 0)
{
    return ::qHash(toRawValue(kind), seed);
}

} // namespace kavlo
