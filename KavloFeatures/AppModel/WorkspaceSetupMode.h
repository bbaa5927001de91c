#pragma once
//! Which form the workspace setup gate shows: creating a workspace or joining one.

#include "KavloCore/Foundation/RawValue.h"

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

//! "create" or "join".
[[nodiscard]] inline QString toRawValue(WorkspaceSetupMode mode)
{
    return mode == WorkspaceSetupMode::create ? QStringLiteral("create") : QStringLiteral("join");
}

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::WorkspaceSetupMode)
