#pragma once
//! The theme as QML sees it: the singleton `KavloTheme`, light or dark after the system palette.

#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloLiquidGlassTheme.h"

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kavlo {

//! The theme every view reads (the environment value `kavloTheme` of the design; with no system
//! palette to go by it is the light theme, as `KavloThemeKey`'s default is). One instance per process,
//! shared by every QML engine. The mode follows the desktop's stated preference where the program
//! hands one over (`setDesktopPreferredMode`), else the application palette (a dark window colour
//! means a dark appearance), and the accent is the palette's highlight, with the
//! palette's `info` blue when the highlight is unusable; both can be fixed by `modeOverride` and
//! `accentOverride` so tests and screenshots are deterministic. Colours are resolved for the current
//! mode and accent; `themeChanged` fires whenever either changes, so every binding redraws.
class KavloThemeObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KavloTheme)
    QML_SINGLETON

    Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(QString mode READ modeName NOTIFY themeChanged)
    Q_PROPERTY(QString modeOverride READ modeOverride WRITE setModeOverride NOTIFY themeChanged)
    Q_PROPERTY(QColor accentOverride READ accentOverride WRITE setAccentOverride NOTIFY themeChanged)
    Q_PROPERTY(QColor accent READ accentColor NOTIFY themeChanged)
    Q_PROPERTY(QColor accentTint READ accentTint NOTIFY themeChanged)
    Q_PROPERTY(QColor accentSoftTint READ accentSoftTint NOTIFY themeChanged)
    Q_PROPERTY(QColor accentEmphasisTint READ accentEmphasisTint NOTIFY themeChanged)
    Q_PROPERTY(QColor selectionBackground READ selectionBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor selectionForeground READ selectionForeground NOTIFY themeChanged)
    Q_PROPERTY(QColor selectionBorder READ selectionBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor chromeTint READ chromeTint NOTIFY themeChanged)
    Q_PROPERTY(QColor chromeBorder READ chromeBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor glassHighlightPrimary READ glassHighlightPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor glassHighlightSecondary READ glassHighlightSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor backdropScrim READ backdropScrim NOTIFY themeChanged)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY themeChanged)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY themeChanged)
    Q_PROPERTY(QColor success READ success NOTIFY themeChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY themeChanged)
    Q_PROPERTY(QColor error READ error NOTIFY themeChanged)
    Q_PROPERTY(QColor info READ info NOTIFY themeChanged)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY themeChanged)
    Q_PROPERTY(QColor controlOutline READ controlOutline NOTIFY themeChanged)

public:
    //! The process-wide instance (created on first use; lives until the application quits).
    static KavloThemeObject *instance();
    //! Called by the QML engine; hands out `instance()` without giving the engine ownership.
    static KavloThemeObject *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] const KavloLiquidGlassTheme &theme() const { return m_theme; }
    [[nodiscard]] bool isDark() const { return m_theme.isDark(); }
    [[nodiscard]] QString modeName() const;
    [[nodiscard]] QString modeOverride() const { return m_modeOverride; }
    //! "light", "dark", or empty to follow the system palette again.
    void setModeOverride(const QString &mode);
    [[nodiscard]] QColor accentOverride() const { return m_accentOverride; }
    //! An invalid colour follows the palette's highlight again.
    void setAccentOverride(const QColor &color);
    [[nodiscard]] QColor accentColor() const { return m_accent; }
    //! The desktop's own light or dark preference (see `KavloDesktopAppearance`); empty when it states
    //! none, and the palette decides. `modeOverride` still wins over it.
    void setDesktopPreferredMode(std::optional<KavloThemeMode> mode);

    //! Resolves a palette colour with the current accent.
    [[nodiscard]] QColor resolve(const KavloColorValue &value) const { return value.resolved(m_accent); }

    QColor accentTint() const { return resolve(m_theme.accent().tint); }
    QColor accentSoftTint() const { return resolve(m_theme.accent().softTint); }
    QColor accentEmphasisTint() const { return resolve(m_theme.accent().emphasisTint); }
    QColor selectionBackground() const { return resolve(m_theme.selection().background); }
    QColor selectionForeground() const { return resolve(m_theme.selection().foreground); }
    QColor selectionBorder() const { return resolve(m_theme.selection().border); }
    QColor chromeTint() const { return resolve(m_theme.chrome().tint); }
    QColor chromeBorder() const { return resolve(m_theme.chrome().border); }
    QColor glassHighlightPrimary() const { return resolve(m_theme.glassHighlightPrimary()); }
    QColor glassHighlightSecondary() const { return resolve(m_theme.glassHighlightSecondary()); }
    QColor backdropScrim() const { return resolve(m_theme.backdropScrim()); }
    QColor textPrimary() const { return resolve(m_theme.textPrimary()); }
    QColor textSecondary() const { return resolve(m_theme.textSecondary()); }
    QColor textTertiary() const { return resolve(m_theme.textTertiary()); }
    QColor textMuted() const { return resolve(m_theme.textMuted()); }
    QColor success() const { return resolve(m_theme.success()); }
    QColor warning() const { return resolve(m_theme.warning()); }
    QColor error() const { return resolve(m_theme.error()); }
    QColor info() const { return resolve(m_theme.info()); }
    //! The keyboard focus ring: the accent, shaded where needed so that it keeps 3:1 of contrast (what a
    //! control's outline needs to be seen) over the scene and over every surface a focusable control
    //! stands on, floating or not.
    QColor focusRing() const;
    //! What outlines a control on its surface (a field's border, a switch's track when off): the
    //! tertiary text colour at `KavloColor::controlOutlineOpacity`, 3:1 against what it stands on.
    QColor controlOutline() const
    {
        return resolve(m_theme.textTertiary().withFactor(KavloColor::controlOutlineOpacity));
    }

    //! Role lookups by the role's raw value ("sidebar", "messageIncoming", ...). An unknown role is
    //! logged and answers as the window role (clear, flat).
    Q_INVOKABLE QColor fill(const QString &role) const;
    Q_INVOKABLE QColor border(const QString &role) const;
    Q_INVOKABLE QColor foreground(const QString &role) const;
    //! {color, radius, x, y} of the role's shadow.
    Q_INVOKABLE QVariantMap shadow(const QString &role) const;
    //! The resolved glass surface of a role: drawsGlass, glassFill, sheenTop, sheenBottom, hasTint,
    //! tint, nativeOverlayOpacity, nativeOverlayFill, nativeBorder, borderWidth, shadowColor, shadowRadius, shadowX,
    //! shadowY, floats, floatingBase, and those fills stacked as drawn: fillTop, fillBottom and, on the
    //! frosted base, floatingFillTop, floatingFillBottom (KavloGlassSurfaceStyle::layeredFill).
    Q_INVOKABLE QVariantMap glassSurface(const QString &role) const;
    //! A glass surface changing from `role` to `toRole`, `amount` (0 to 1) of the way: the fills and
    //! the outline mixed, the outline's width between the two. The two roles' shadows are not mixed
    //! (a blurred shadow is drawn from an image made once per look): `toShadowColor`,
    //! `toShadowRadius`, `toShadowX` and `toShadowY` give the second one, which fades in over the
    //! first as `amount` grows.
    Q_INVOKABLE QVariantMap glassSurfaceBlend(const QString &role, const QString &toRole, double amount) const;
    //! A colour with its opacity multiplied by `factor` (how the design applies an opacity to a theme colour).
    Q_INVOKABLE QColor withOpacity(const QColor &color, double factor) const;
    //! The colour `amount` (0 to 1) of the way from `from` to `to` (KavloColor::mixed): what a colour
    //! animation shows part way through.
    Q_INVOKABLE QColor mix(const QColor &from, const QColor &to, double amount) const;
    //! The colour to draw text of `color` with over an opaque `background` so that it keeps
    //! `minimumRatio` of contrast (by default what a readable label aims for, above body text's 4.5:1):
    //! `color` itself when it does, else the nearest darker or lighter shade of it that does
    //! (KavloColor::readableText).
    Q_INVOKABLE QColor readableText(
        const QColor &color, const QColor &background, double minimumRatio = KavloColor::readableLabelContrast) const;
    //! The colour to draw text of `color` with on a glass surface of `role` (standing on the frosted
    //! base when `floating`) so that it keeps `minimumRatio` of contrast wherever the surface lies
    //! over the scene: `color` itself when it does, else the nearest shade of it that does.
    Q_INVOKABLE QColor readableOn(const QColor &color, const QString &role, bool floating = false,
        double minimumRatio = KavloColor::readableLabelContrast) const;
    //! The opaque colour a glass surface of `role` shows over the middle of the scene.
    Q_INVOKABLE QColor surfaceBackdrop(const QString &role, bool floating = false) const;
    //! The opaque colours a glass surface of `role` shows over the scene's three gradient colours.
    [[nodiscard]] QList<QColor> surfaceBackdrops(KavloSurfaceRole role, bool floating) const;
    //! `over` drawn onto `under`: what a translucent fill over another colour shows.
    Q_INVOKABLE QColor composited(const QColor &over, const QColor &under) const;

signals:
    void themeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KavloThemeObject();
    //! Chooses the light or dark theme from the system appearance, as `kavloAdaptiveTheme()` does
    //! at the window root; run again whenever the application palette changes.
    void kavloAdaptiveTheme();

    //! The focus ring for the theme and accent as they stand: it weighs a hundred-odd backdrops, and
    //! every focusable control binds to it, so it is worked out once per change of either.
    [[nodiscard]] QColor computeFocusRing() const;

    KavloLiquidGlassTheme m_theme;
    QColor m_accent;
    mutable std::optional<QColor> m_focusRing;
    QString m_modeOverride;
    QColor m_accentOverride;
    std::optional<KavloThemeMode> m_desktopPreferredMode;
};

//! Whether a palette reads as dark: its window colour is darker than its text.
[[nodiscard]] bool kavloPaletteIsDark(const QColor &window, const QColor &windowText);
//! The accent for a palette highlight: the highlight itself, or `KavloColor::info` when it is invalid
//! or fully transparent.
[[nodiscard]] QColor kavloAccentFromHighlight(const QColor &highlight);

} // namespace kavlo
