#pragma once
//! The kinds of in-app notification, each with the symbol its rows draw.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <array>

namespace kavlo {

enum class NotificationType { mention, directMessage, threadReply, taskAssigned, dueSoon };

//! The case name exactly ("directMessage"); the backend's own spellings are mapped elsewhere.
[[nodiscard]] QString toRawValue(NotificationType type);

template <>
inline constexpr std::array<NotificationType, 5> allCases<NotificationType> = { NotificationType::mention,
    NotificationType::directMessage, NotificationType::threadReply, NotificationType::taskAssigned,
    NotificationType::dueSoon };

//! The type's identity in lists: its raw value.
[[nodiscard]] QString id(NotificationType type);
//! The name of the symbol image a notification row shows for the type.
[[nodiscard]] QString symbol(NotificationType type);

inline size_t qHash(NotificationType type, size_t seed = 0)
{
    return qHash(toRawValue(type), seed);
}

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::NotificationType)
