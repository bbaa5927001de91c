/*
 * Keeps one light or dark theme and one accent for the process and turns them into plain colours
 * and maps that QML can bind to. The override setters, the desktop preference and a palette change
 * of the application all lead to kavloAdaptiveTheme(), which recomputes mode and accent together,
 * drops the cached focus ring and signals if either differs. The lookups read that state without
 * changing the theme: they turn a role name into a role, ask the theme or a glass style for its
 * values, and resolve those with the current accent.
 */
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"

#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloGlassSurfaceStyle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPalette>

#include <algorithm>

namespace kavlo {

namespace {

Q_LOGGING_CATEGORY(lcTheme, "kavlo.ui")

KavloSurfaceRole roleOrWindow(const QString &raw)
{
    if (const auto role = kavloSurfaceRoleFromRawValue(raw))
        return *role;
    // Falling back instead of failing means a mistyped role in QML still gets usable values; the
    // log line is what reveals the mistake.
    qCWarning(lcTheme, "[KavloTheme] unknown surface role \"%s\"", qPrintable(raw));
    return KavloSurfaceRole::window;
}

} // namespace

bool kavloPaletteIsDark(const QColor &window, const QColor &windowText)
{
    // The comparison is strict, so equal lightness counts as light. A window at 0.2 under text at
    // 0.9 is dark.
    return window.lightnessF() < windowText.lightnessF();
}

QColor kavloAccentFromHighlight(const QColor &highlight)
{
    // An unset or fully transparent highlight would make accent-coloured parts invisible. The
    // fallback is resolved against an invalid colour because no accent exists yet at this point.
    if (!highlight.isValid() || highlight.alpha() == 0)
        return KavloColor::info.resolved(QColor());
    // QColor equality also compares the colour spec, so converting to RGB keeps the same highlight
    // from looking like a new accent in kavloAdaptiveTheme().
    return highlight.toRgb();
}

KavloThemeObject *KavloThemeObject::instance()
{
    // The static initialiser runs once, on the first call. The application should exist by then,
    // because both the parent set here and the event filter set in the constructor depend on it.
    static KavloThemeObject *object = [] {
        auto *created = new KavloThemeObject;
        // Parented to the application so it goes with it; QML engines never own it.
        if (auto *app = QCoreApplication::instance())
            created->setParent(app);
        return created;
    }();
    return object;
}

KavloThemeObject *KavloThemeObject::create(QQmlEngine *, QJSEngine *)
{
    auto *object = instance();
    // Without this the engine could take ownership of the object and delete it, while instance()
    // went on handing out the same pointer to C++ code and other engines.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

KavloThemeObject::KavloThemeObject()
{
    // A filter on the application object sees the events of other objects too, which is why
    // eventFilter() checks what is being watched.
    if (auto *app = QCoreApplication::instance())
        app->installEventFilter(this);
    kavloAdaptiveTheme();
}

QString KavloThemeObject::modeName() const
{
    return isDark() ? QStringLiteral("dark") : QStringLiteral("light");
}

void KavloThemeObject::setModeOverride(const QString &mode)
{
    // Matching is case-sensitive: "Dark" becomes empty, is logged, and clears an override set
    // earlier instead of leaving it in place.
    const QString normalized = mode == QLatin1String("light") || mode == QLatin1String("dark") ? mode : QString();
    if (!mode.isEmpty() && normalized.isEmpty())
        qCWarning(lcTheme, "[KavloTheme] unknown mode \"%s\"; following the system", qPrintable(mode));
    if (normalized == m_modeOverride)
        return;
    m_modeOverride = normalized;
    kavloAdaptiveTheme();
}

void KavloThemeObject::setAccentOverride(const QColor &color)
{
    if (color == m_accentOverride)
        return;
    m_accentOverride = color;
    kavloAdaptiveTheme();
}

void KavloThemeObject::setDesktopPreferredMode(std::optional<KavloThemeMode> mode)
{
    if (mode == m_desktopPreferredMode)
        return;
    m_desktopPreferredMode = mode;
    kavloAdaptiveTheme();
}

bool KavloThemeObject::eventFilter(QObject *watched, QEvent *event)
{
    // The base class result is returned in either case, so the palette event is observed here but
    // not swallowed.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        kavloAdaptiveTheme();
    return QObject::eventFilter(watched, event);
}

void KavloThemeObject::kavloAdaptiveTheme()
{
    // QGuiApplication::palette() is asked only when a GUI application is running; with a plain
    // core application or none, a default palette stands in.
    const QPalette palette
        = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
    // Later checks overrule earlier ones: palette, then desktop preference, then override. With a
    // light palette, a dark preference and the override "light", the result is light.
    bool dark = kavloPaletteIsDark(palette.color(QPalette::Window), palette.color(QPalette::WindowText));
    if (m_desktopPreferredMode)
        dark = *m_desktopPreferredMode == KavloThemeMode::dark;
    if (m_modeOverride == QLatin1String("dark"))
        dark = true;
    else if (m_modeOverride == QLatin1String("light"))
        dark = false;
    const QColor accent = m_accentOverride.isValid() ? m_accentOverride.toRgb()
                                                     : kavloAccentFromHighlight(palette.color(QPalette::Highlight));
    const auto theme = KavloLiquidGlassTheme::fromColorScheme(dark);
    const bool changed = theme.mode() != m_theme.mode() || accent != m_accent;
    m_theme = theme;
    m_accent = accent;
    // Must come before the signal: bindings read focusRing() again as soon as it is emitted and
    // would otherwise get the ring of the previous theme.
    m_focusRing.reset();
    if (changed)
        emit themeChanged();
}

QColor KavloThemeObject::fill(const QString &role) const
{
    return resolve(m_theme.fill(roleOrWindow(role)));
}

QColor KavloThemeObject::border(const QString &role) const
{
    return resolve(m_theme.border(roleOrWindow(role)));
}

QColor KavloThemeObject::foreground(const QString &role) const
{
    return resolve(m_theme.foreground(roleOrWindow(role)));
}

QVariantMap KavloThemeObject::shadow(const QString &role) const
{
    const auto style = m_theme.shadow(roleOrWindow(role));
    return {
        { QStringLiteral("color"), resolve(style.color()) },
        { QStringLiteral("radius"), style.radius() },
        { QStringLiteral("x"), style.x() },
        { QStringLiteral("y"), style.y() },
    };
}

QVariantMap KavloThemeObject::glassSurface(const QString &role) const
{
    const auto style = KavloGlassSurfaceStyle::make(m_theme, roleOrWindow(role));
    const auto transparent = QColor(0, 0, 0, 0);
    // Every key is present for every role, so QML never reads an undefined value. Parts that are
    // not drawn come back transparent, and hasTint tells a missing tint from one that merely
    // resolves to transparent.
    return {
        { QStringLiteral("drawsGlass"), style.drawsGlass },
        { QStringLiteral("glassFill"), style.drawsGlass ? resolve(style.glassFill) : transparent },
        { QStringLiteral("sheenTop"), style.drawsGlass ? resolve(style.sheenTop) : transparent },
        { QStringLiteral("sheenBottom"), style.drawsGlass ? resolve(style.sheenBottom) : transparent },
        { QStringLiteral("hasTint"), style.tint.has_value() },
        { QStringLiteral("tint"), style.tint ? resolve(*style.tint) : transparent },
        { QStringLiteral("nativeOverlayOpacity"), style.nativeOverlayOpacity },
        { QStringLiteral("nativeOverlayFill"), resolve(style.nativeOverlayFill) },
        { QStringLiteral("nativeBorder"), resolve(style.nativeBorder) },
        { QStringLiteral("borderWidth"), style.borderWidth },
        { QStringLiteral("shadowColor"), resolve(style.shadow.color()) },
        { QStringLiteral("shadowRadius"), style.shadow.radius() },
        { QStringLiteral("shadowX"), style.shadow.x() },
        { QStringLiteral("shadowY"), style.shadow.y() },
        { QStringLiteral("floats"), style.floats },
        { QStringLiteral("floatingBase"), resolve(style.floatingBase) },
        { QStringLiteral("fillTop"), style.layeredFill(accentColor(), false, false) },
        { QStringLiteral("fillBottom"), style.layeredFill(accentColor(), false, true) },
        { QStringLiteral("floatingFillTop"), style.layeredFill(accentColor(), true, false) },
        { QStringLiteral("floatingFillBottom"), style.layeredFill(accentColor(), true, true) },
    };
}

QVariantMap KavloThemeObject::glassSurfaceBlend(const QString &role, const QString &toRole, double amount) const
{
    // Starts as a full copy of the first role's map, so keys not overwritten below, such as
    // glassFill, floats and the plain shadow keys, keep the first role's values.
    QVariantMap from = glassSurface(role);
    const QVariantMap to = glassSurface(toRole);
    // Clamped so that an animation overshooting its end, say 1.04, stays at the second role's look
    // instead of running past it.
    const double t = std::clamp(amount, 0.0, 1.0);
    for (const char *key : { "fillTop", "fillBottom", "floatingFillTop", "floatingFillBottom", "nativeBorder" }) {
        const QString name = QLatin1String(key);
        from.insert(name, KavloColor::mixed(from.value(name).value<QColor>(), to.value(name).value<QColor>(), t));
    }
    const auto number
        = [](const QVariantMap &map, const char *key) { return map.value(QLatin1String(key)).toDouble(); };
    // Linear between the two widths: from 1 to 2 at an amount of 0.25 gives 1.25.
    from.insert(QStringLiteral("borderWidth"),
        number(from, "borderWidth") + (number(to, "borderWidth") - number(from, "borderWidth")) * t);
    // Either end may draw its glass; only a blend between two windows draws none.
    from.insert(QStringLiteral("drawsGlass"),
        from.value(QStringLiteral("drawsGlass")).toBool() || to.value(QStringLiteral("drawsGlass")).toBool());
    from.insert(QStringLiteral("toShadowColor"), to.value(QStringLiteral("shadowColor")));
    from.insert(QStringLiteral("toShadowRadius"), to.value(QStringLiteral("shadowRadius")));
    from.insert(QStringLiteral("toShadowX"), to.value(QStringLiteral("shadowX")));
    from.insert(QStringLiteral("toShadowY"), to.value(QStringLiteral("shadowY")));
    return from;
}

QColor KavloThemeObject::mix(const QColor &from, const QColor &to, double amount) const
{
    return KavloColor::mixed(from, to, amount);
}

QColor KavloThemeObject::withOpacity(const QColor &color, double factor) const
{
    QColor result = color;
    // Multiplies the existing opacity rather than replacing it: a colour at 0.5 with factor 0.5
    // ends at 0.25. The product is expected to stay between 0 and 1.
    result.setAlphaF(float(color.alphaF() * factor));
    return result;
}

QColor KavloThemeObject::readableText(const QColor &color, const QColor &background, double minimumRatio) const
{
    return KavloColor::readableText(color, background, minimumRatio);
}

QList<QColor> KavloThemeObject::surfaceBackdrops(KavloSurfaceRole role, bool floating) const
{
    const auto style = KavloGlassSurfaceStyle::make(m_theme, role);
    const auto scene = m_theme.sceneBackground();
    QList<QColor> backdrops;
    // The order top, middle, bottom matters: surfaceBackdrop() takes the entry at index 1 as the
    // middle.
    for (const auto &stop : { scene.topColor, scene.middleColor, scene.bottomColor })
        backdrops.append(style.backdrop(resolve(stop), m_accent, floating));
    return backdrops;
}

QColor KavloThemeObject::readableOn(const QColor &color, const QString &role, bool floating, double minimumRatio) const
{
    // All three backdrops are passed together, so one text colour is chosen for the whole gradient
    // and not one per position.
    return KavloColor::readableText(color, surfaceBackdrops(roleOrWindow(role), floating), minimumRatio);
}

QColor KavloThemeObject::focusRing() const
{
    // Filled on first read from a const getter, hence the mutable member. It stays valid until
    // kavloAdaptiveTheme() empties it.
    if (!m_focusRing)
        m_focusRing = computeFocusRing();
    return *m_focusRing;
}

QColor KavloThemeObject::computeFocusRing() const
{
    // The ring stands a gap away from its control, on whatever the control itself stands on: the
    // scene (its gradient, and its orbs where they lie over it) or a surface over any of that.
    const auto scene = m_theme.sceneBackground();
    // Three gradient stops, each taken bare and under either orb, give nine colours.
    QList<QColor> sceneColors;
    for (const auto &stop : { scene.topColor, scene.middleColor, scene.bottomColor }) {
        const QColor under = resolve(stop);
        sceneColors.append(under);
        for (const auto &orb : { scene.orbColorA, scene.orbColorB })
            sceneColors.append(KavloColor::composited(resolve(orb), under));
    }
    // A separate list, because the loop below appends to it while still walking sceneColors. It
    // ends with 135 entries: the 9 scene colours plus 7 roles times 9 colours times 2 for floating
    // or not.
    QList<QColor> behind = sceneColors;
    // A role missing from this list is not weighed, so add one here when focusable controls start
    // to stand on it.
    for (const auto role :
        { KavloSurfaceRole::sidebar, KavloSurfaceRole::header, KavloSurfaceRole::chrome, KavloSurfaceRole::elevated,
            KavloSurfaceRole::overlay, KavloSurfaceRole::inspector, KavloSurfaceRole::content }) {
        const auto style = KavloGlassSurfaceStyle::make(m_theme, role);
        for (const QColor &under : std::as_const(sceneColors)) {
            for (const bool floating : { false, true })
                behind.append(style.backdrop(under, m_accent, floating));
        }
    }
    return KavloColor::readableText(m_accent, behind, KavloColor::focusContrast);
}

QColor KavloThemeObject::surfaceBackdrop(const QString &role, bool floating) const
{
    // Index 1 is the middle stop, by the order in which surfaceBackdrops() appends them.
    return surfaceBackdrops(roleOrWindow(role), floating).at(1);
}

QColor KavloThemeObject::composited(const QColor &over, const QColor &under) const
{
    return KavloColor::composited(over, under);
}

} // namespace kavlo
