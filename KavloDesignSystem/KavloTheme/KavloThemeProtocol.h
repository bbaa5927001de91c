/*
 * An abstract interface of const getters, with three plain structs that group values read
 * together. Results come back by value, so a caller holds its own copy. Colours tied to a surface
 * are looked up by role, while accent, text and status colours take no argument. Every getter is
 * pure virtual, so one added here must be implemented by each concrete theme before it can be
 * instantiated.
 */
#pragma once
//! The theme contract through which every view gets its colours, surface styles and shadows.

#include "KavloDesignSystem/KavloTheme/KavloColorValue.h"
#include "KavloDesignSystem/KavloTheme/KavloSceneBackground.h"
#include "KavloDesignSystem/KavloTheme/KavloSurfaceRole.h"
#include "KavloDesignSystem/KavloTheme/ShadowStyle.h"

namespace kavlo {

struct KavloAccentStyle {
    KavloColorValue tint;
    KavloColorValue softTint;
    KavloColorValue emphasisTint;
};

struct KavloSelectionStyle {
    KavloColorValue background;
    KavloColorValue foreground;
    KavloColorValue border;
};

struct KavloChromeStyle {
    KavloColorValue tint;
    KavloColorValue border;
    // May carry a dark variant, which the plain accessors such as color() ignore; resolved() picks
    // between the two sets.
    ShadowStyle shadow;
};

class KavloThemeProtocol {
public:
    // Lets a theme be destroyed through a pointer to this interface.
    virtual ~KavloThemeProtocol() = default;

    [[nodiscard]] virtual bool isDark() const = 0;
    [[nodiscard]] virtual KavloAccentStyle accent() const = 0;
    [[nodiscard]] virtual KavloSelectionStyle selection() const = 0;
    [[nodiscard]] virtual KavloChromeStyle chrome() const = 0;
    [[nodiscard]] virtual KavloSceneBackground sceneBackground() const = 0;
    [[nodiscard]] virtual KavloColorValue glassHighlightPrimary() const = 0;
    [[nodiscard]] virtual KavloColorValue glassHighlightSecondary() const = 0;
    [[nodiscard]] virtual KavloColorValue backdropScrim() const = 0;
    [[nodiscard]] virtual KavloColorValue textPrimary() const = 0;
    [[nodiscard]] virtual KavloColorValue textSecondary() const = 0;
    [[nodiscard]] virtual KavloColorValue textTertiary() const = 0;
    [[nodiscard]] virtual KavloColorValue textMuted() const = 0;
    [[nodiscard]] virtual KavloColorValue success() const = 0;
    [[nodiscard]] virtual KavloColorValue warning() const = 0;
    [[nodiscard]] virtual KavloColorValue error() const = 0;
    [[nodiscard]] virtual KavloColorValue info() const = 0;
    [[nodiscard]] virtual KavloColorValue fill(KavloSurfaceRole role) const = 0;
    [[nodiscard]] virtual KavloColorValue border(KavloSurfaceRole role) const = 0;
    [[nodiscard]] virtual KavloColorValue foreground(KavloSurfaceRole role) const = 0;
    // Pass isDark() to the result's resolved(): with true it yields the dark variant if one is
    // set, otherwise the style's own values.
    [[nodiscard]] virtual ShadowStyle shadow(KavloSurfaceRole role) const = 0;
};

} // namespace kavlo
