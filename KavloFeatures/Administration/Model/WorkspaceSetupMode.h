#pragma once
//! Which form the workspace setup gate shows: creating a workspace or joining one.

#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <array>

namespace kavlo {

enum class WorkspaceSetupMode { create, join };

template <>
inline constexpr std::array<WorkspaceSetupMode, 2> allCases<WorkspaceSetupMode> = {
    WorkspaceSetupMode::create,
    WorkspaceSetupMode::join,
};

//! "create" or "join"; `fromRawValue` accepts exactly these.
[[nodiscard]] inline QString toRawValue(WorkspaceSetupMode mode)
{
    return mode == WorkspaceSetupMode::create ? QStringLiteral("create") : QStringLiteral("join");
}
//! The identity of a mode is its raw value.
[[nodiscard]] inline QString id(WorkspaceSetupMode mode)
{
    return toRawValue(mode);
}
//! "Create" or "Join".
[[nodiscard]] inline QString title(WorkspaceSetupMode mode)
{
    return mode == WorkspaceSetupMode::create ? QStringLiteral("Create") : QStringLiteral("Join");
}

[[nodiscard]] inline size_t qHash(WorkspaceSetupMode mode, size_t seed = 0)
{
    return ::qHash(toRawValue(mode), seed);
}

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::WorkspaceSetupMode)
