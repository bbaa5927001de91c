#pragma once
//! Whether a theme is the light or the dark one.

namespace kavlo {

enum class KavloThemeMode { light, dark };

} // namespace kavlo
