#pragma once
//! The fourteen kinds of surface a view can stand on; every surface is named by its role.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kavlo {

enum class KavloSurfaceRole {
    window,
    sidebar,
    header,
    chrome,
    pill,
    elevated,
    selection,
    overlay,
    inspector,
    composer,
    content,
    messageIncoming,
    messageOutgoing,
    taskCard,
};

inline constexpr std::array<KavloSurfaceRole, 14> kavloSurfaceRoleAllCases {
    KavloSurfaceRole::window,
    KavloSurfaceRole::sidebar,
    KavloSurfaceRole::header,
    KavloSurfaceRole::chrome,
    KavloSurfaceRole::pill,
    KavloSurfaceRole::elevated,
    KavloSurfaceRole::selection,
    KavloSurfaceRole::overlay,
    KavloSurfaceRole::inspector,
    KavloSurfaceRole::composer,
    KavloSurfaceRole::content,
    KavloSurfaceRole::messageIncoming,
    KavloSurfaceRole::messageOutgoing,
    KavloSurfaceRole::taskCard,
};

//! The case name, e.g. "messageIncoming".
[[nodiscard]] QString toRawValue(KavloSurfaceRole role);
//! Matches the raw values exactly (case-sensitive); any other text gives no role.
[[nodiscard]] std::optional<KavloSurfaceRole> kavloSurfaceRoleFromRawValue(QStringView raw);

} // namespace kavlo
