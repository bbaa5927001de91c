#pragma once
//! The named shadows and the shadow of every surface role in a mode.

#include "KavloDesignSystem/KavloTheme/KavloSurfaceRole.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeMode.h"
#include "KavloDesignSystem/KavloTheme/ShadowStyle.h"

namespace kavlo::KavloShadow {

namespace Chrome {
inline constexpr ShadowStyle light { KavloColorValue::black(0.07), 16, 0, 8 };
inline constexpr ShadowStyle dark { KavloColorValue::black(0.26), 20, 0, 10 };
} // namespace Chrome
namespace Header {
inline constexpr ShadowStyle light { KavloColorValue::black(0.05), 16, 0, 8 };
inline constexpr ShadowStyle dark { KavloColorValue::black(0.22), 16, 0, 8 };
} // namespace Header
namespace Selection {
inline constexpr ShadowStyle light { KavloColorValue::black(0.04), 10, 0, 4 };
inline constexpr ShadowStyle dark { KavloColorValue::black(0.18), 10, 0, 4 };
} // namespace Selection
//! The chrome shadows under another name.
namespace Content {
inline constexpr ShadowStyle light = Chrome::light;
inline constexpr ShadowStyle dark = Chrome::dark;
} // namespace Content
namespace Overlay {
inline constexpr ShadowStyle light { KavloColorValue::black(0.08), 20, 0, 14 };
inline constexpr ShadowStyle dark { KavloColorValue::black(0.34), 20, 0, 14 };
} // namespace Overlay

inline constexpr ShadowStyle flat { KavloColorValue::clear(), 0, 0, 0 };
inline constexpr ShadowStyle elevation0 = flat;
[[nodiscard]] ShadowStyle elevation1();
[[nodiscard]] ShadowStyle elevation2();
[[nodiscard]] ShadowStyle elevation3();
[[nodiscard]] ShadowStyle elevation4();

//! The shadow of a role in a mode; never carries a dark variant, since the mode already chose.
[[nodiscard]] ShadowStyle shadow(KavloSurfaceRole role, KavloThemeMode mode);

} // namespace kavlo::KavloShadow
