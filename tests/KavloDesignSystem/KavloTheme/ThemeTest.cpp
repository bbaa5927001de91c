/*
 * Checks the theme's values at three depths: the role names and plain theme objects built for one
 * mode, the glass styles and fills derived from them, and the shared theme object that follows the
 * application's palette. Tests on a KavloLiquidGlassTheme of their own leave nothing behind, while
 * those that go through KavloThemeObject::instance() or QGuiApplication::setPalette change state
 * the whole process shares. That state is put back in cleanup after each test, so the tests do not
 * depend on their order. Expected numbers are written out as literals, so a changed design value
 * has to be changed here as well.
 */
#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloGlassSurfaceStyle.h"
#include "KavloDesignSystem/KavloTheme/KavloLiquidGlassTheme.h"
#include "KavloDesignSystem/KavloTheme/KavloSceneBackgroundView.h"
#include "KavloDesignSystem/KavloTheme/KavloShadow.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "tests/KavloDesignSystem/Support/ColorMatchers.h"
#include "tests/support/KavloTest.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstdlib>

namespace ThemeSuite {

using namespace kavlo;
using kavlo::test::describe;
using kavlo::test::near;

namespace {

using C = KavloColorValue;
using R = KavloSurfaceRole;

// Sets just the three roles the palette test varies: window and text, which it pairs as dark on
// light or light on dark, and the highlight, which it expects back as the accent. The remaining
// roles stay as a default palette has them.
QPalette paletteWith(const QColor &window, const QColor &text, const QColor &highlight)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Highlight, highlight);
    return palette;
}

} // namespace

class ThemeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also when one fails, so a test
    // that returns early at a failed check still leaves no override for the next.
    void cleanup()
    {
        auto *theme = KavloThemeObject::instance();
        // An empty mode and a default-made accent clear the overrides, after which the theme reads
        // the palette again.
        theme->setModeOverride({});
        theme->setAccentOverride({});
        // A default palette sets no roles of its own, so the application falls back to the
        // platform's colours.
        QGuiApplication::setPalette(QPalette());
    }

    // The match is by exact case, and an unknown or empty name gives no role rather than a default
    // one.
    void surfaceRolesReadTheirExactRawValue()
    {
        QCOMPARE(kavloSurfaceRoleFromRawValue(u"taskCard"), std::optional(R::taskCard));
        QVERIFY(!kavloSurfaceRoleFromRawValue(u"TaskCard"));
        QVERIFY(!kavloSurfaceRoleFromRawValue(u""));
        // The loop below walks only what the list holds, so a role left out of the list would pass
        // it unseen. The count and the two ends catch that, and a new role needs the count raised
        // here.
        QCOMPARE(kavloSurfaceRoleAllCases.size(), std::size_t(14));
        QCOMPARE(kavloSurfaceRoleAllCases.front(), R::window);
        QCOMPARE(kavloSurfaceRoleAllCases.back(), R::taskCard);
        // Going to the raw value and back also fails if two roles share a name, since one of them
        // would come back as the other.
        for (const auto role : kavloSurfaceRoleAllCases)
            QCOMPARE(kavloSurfaceRoleFromRawValue(toRawValue(role)), std::optional(role));
    }

    void themeStylesDifferByMode()
    {
        // A theme made without a mode is the light one.
        const KavloLiquidGlassTheme standard;
        QVERIFY(!standard.isDark());
        QVERIFY(near(standard.textPrimary(), KavloColor::Text::primaryLight));

        const KavloLiquidGlassTheme light(KavloThemeMode::light);
        const KavloLiquidGlassTheme dark(KavloThemeMode::dark);
        // The light chrome tint is fainter than the light chrome fill; in dark mode the two agree.
        QVERIFY(near(light.chrome().tint, C::white(0.08)));
        QVERIFY(near(light.fill(R::chrome), C::white(0.15)));
        QVERIFY(near(dark.chrome().tint, dark.fill(R::chrome)));
        QCOMPARE(dark.chrome().shadow, KavloShadow::Chrome::dark);
        QVERIFY(near(light.accent().softTint, C::accent(0.12)));
        QVERIFY(near(dark.accent().softTint, C::accent(0.16)));
        QVERIFY(near(dark.selection().foreground, dark.textPrimary()));
        QVERIFY(near(dark.glassHighlightSecondary(), C::white(0.015)));
        QVERIFY(near(dark.sceneBackground().orbColorA, C::accent(0.045)));
        QVERIFY(near(light.sceneBackground().topColor, C::rgb(246, 242, 237)));
        QCOMPARE(KavloLiquidGlassTheme::fromColorScheme(true).mode(), KavloThemeMode::dark);
        QCOMPARE(KavloLiquidGlassTheme::fromColorScheme(false).mode(), KavloThemeMode::light);
    }

    void glassSurfacesApplyTheirRoleFactors_data()
    {
        QTest::addColumn<bool>("dark");
        // The role travels as an int and is cast back in the test. Where `tinted` is false the
        // tint column holds a placeholder that is never compared.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("tinted");
        QTest::addColumn<C>("tint");
        QTest::addColumn<C>("overlay");
        QTest::addColumn<C>("border");
        QTest::addColumn<double>("borderWidth");
        QTest::newRow("light sidebar") << false << int(R::sidebar) << false << C() << C::white(0.0104)
                                       << C::white(0.0792) << 1.0;
        QTest::newRow("dark selection") << true << int(R::selection) << true << C::white(0.052) << C::white(0.0156)
                                        << C::white(0.2652) << 1.2;
        // Only incoming messages lay pure white over their glass.
        QTest::newRow("light incoming") << false << int(R::messageIncoming) << true << C::white(0.0288)
                                        << C::white(0.10) << C::white(0.0968) << 1.0;
        // Same tint and border as the incoming row above; the overlay alone differs, 0.024 against
        // 0.10.
        QTest::newRow("light outgoing") << false << int(R::messageOutgoing) << true << C::white(0.0288)
                                        << C::white(0.024) << C::white(0.0968) << 1.0;
        QTest::newRow("dark outgoing") << true << int(R::messageOutgoing) << true << C::rgb(45, 66, 86, 0.1496)
                                       << C::rgb(45, 66, 86, 0.0408) << C::white(0.0528) << 1.0;
        QTest::newRow("dark task card") << true << int(R::taskCard) << false << C() << C::rgb(48, 66, 79, 0.0456)
                                        << C::white(0.0528) << 1.0;
    }
    void glassSurfacesApplyTheirRoleFactors()
    {
        QFETCH(bool, dark);
        QFETCH(int, role);
        QFETCH(bool, tinted);
        QFETCH(C, tint);
        QFETCH(C, overlay);
        QFETCH(C, border);
        QFETCH(double, borderWidth);
        const KavloLiquidGlassTheme theme(dark ? KavloThemeMode::dark : KavloThemeMode::light);
        const auto style = KavloGlassSurfaceStyle::make(theme, R(role));
        QVERIFY(style.drawsGlass);
        // Whether there is a tint is settled before its value is read: a mismatch ends the test
        // here, so the dereference below never meets an empty optional.
        QCOMPARE(style.tint.has_value(), tinted);
        if (tinted)
            QVERIFY(near(*style.tint, tint));
        QVERIFY(near(style.nativeOverlayFill, overlay));
        QVERIFY(near(style.nativeBorder, border));
        QCOMPARE(style.borderWidth, borderWidth);
        // The style is expected to hand on the theme's shadow for the role unchanged.
        QCOMPARE(style.shadow, theme.shadow(R(role)));
    }

    void windowSurfaceDrawsNothing()
    {
        for (const auto mode : { KavloThemeMode::light, KavloThemeMode::dark }) {
            const auto style = KavloGlassSurfaceStyle::make(KavloLiquidGlassTheme(mode), R::window);
            QVERIFY(!style.drawsGlass);
            QVERIFY(!style.tint);
            // The comparison's tolerance is relative, so against zero it leaves no slack: even the
            // faintest fill or outline fails.
            QCOMPARE(style.nativeOverlayFill.opacity, 0.0);
            QCOMPARE(style.nativeBorder.opacity, 0.0);
            QCOMPARE(style.shadow, KavloShadow::flat);
        }
    }

    // A surface changing role passes between the two: at its ends it draws each role's own fills and
    // outline, the second role's shadow given beside the first's to fade in over it.
    void aGlassSurfaceChangingRolePassesBetweenTheTwo()
    {
        auto *theme = KavloThemeObject::instance();
        for (const QString &mode : { QStringLiteral("light"), QStringLiteral("dark") }) {
            theme->setModeOverride(mode);
            const QVariantMap chrome = theme->glassSurface(QStringLiteral("chrome"));
            const QVariantMap selection = theme->glassSurface(QStringLiteral("selection"));
            const QStringList drawn { QStringLiteral("fillTop"), QStringLiteral("fillBottom"),
                QStringLiteral("nativeBorder"), QStringLiteral("borderWidth") };
            // At 0 and 1 the values must equal the roles' own exactly, so a surface that finishes
            // its change does not jump when it is drawn as the plain role again.
            const QVariantMap start
                = theme->glassSurfaceBlend(QStringLiteral("chrome"), QStringLiteral("selection"), 0);
            const QVariantMap end = theme->glassSurfaceBlend(QStringLiteral("chrome"), QStringLiteral("selection"), 1);
            for (const QString &key : drawn) {
                QCOMPARE(start.value(key), chrome.value(key));
                QCOMPARE(end.value(key), selection.value(key));
            }
            QCOMPARE(end.value(QStringLiteral("toShadowColor")), selection.value(QStringLiteral("shadowColor")));
            QCOMPARE(end.value(QStringLiteral("toShadowRadius")), selection.value(QStringLiteral("shadowRadius")));
            // Halfway, the blend must agree with KavloColor::mixed, which ties the surface's fade
            // to the same mixing rule the next test pins down.
            const QColor half = theme->glassSurfaceBlend(QStringLiteral("chrome"), QStringLiteral("selection"), 0.5)
                                    .value(QStringLiteral("fillTop"))
                                    .value<QColor>();
            QCOMPARE(half,
                KavloColor::mixed(chrome.value(QStringLiteral("fillTop")).value<QColor>(),
                    selection.value(QStringLiteral("fillTop")).value<QColor>(), 0.5));
        }
    }

    // A colour animating towards a clear one keeps its hue as it fades, and opaque colours mix
    // channel by channel.
    void mixedColoursPassAsAnAnimationShowsThem()
    {
        const QColor red(200, 40, 40);
        // The target is black with no alpha, so its channels must carry no weight: red is (200 × 1
        // × 0.5 + 0 × 0 × 0.5) / 0.5 = 200. Mixing the channels without regard to alpha would give
        // 100 and darken the colour as it fades.
        const QColor half = KavloColor::mixed(red, QColor(0, 0, 0, 0), 0.5);
        QVERIFY(std::abs(half.alphaF() - 0.5) < 0.01);
        QCOMPARE(half.red(), 200);
        QCOMPARE(half.green(), 40);
        // Both colours are opaque, so each channel is a plain average: 200, 100 and 50 against
        // black give 100, 50 and 25.
        const QColor grey = KavloColor::mixed(QColor(0, 0, 0), QColor(200, 100, 50), 0.5);
        QCOMPARE(grey, QColor(100, 50, 25));
        QCOMPARE(KavloColor::mixed(red, QColor(0, 0, 255), 0), red);
        QCOMPARE(KavloColor::mixed(red, QColor(0, 0, 255), 1), QColor(0, 0, 255));
    }

    // A glass surface draws its base, glass, sheen, tint and overlay fill as one gradient. Painted
    // over the scene, that gradient's top and bottom rows show what the layers painted one by one
    // show there, for every role in both modes, on the frosted base and without.
    void layeredFillShowsTheStackedLayers_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("floating");
        // Two modes, fourteen roles and two bases make 56 rows, each named after its own
        // combination so a failure says which one broke.
        for (const bool dark : { false, true }) {
            for (const auto role : kavloSurfaceRoleAllCases) {
                for (const bool floating : { false, true }) {
                    QTest::addRow(
                        "%s %s%s", dark ? "dark" : "light", qPrintable(toRawValue(role)), floating ? " floating" : "")
                        << dark << int(role) << floating;
                }
            }
        }
    }
    void layeredFillShowsTheStackedLayers()
    {
        QFETCH(bool, dark);
        QFETCH(int, role);
        QFETCH(bool, floating);
        const KavloLiquidGlassTheme theme(dark ? KavloThemeMode::dark : KavloThemeMode::light);
        const auto style = KavloGlassSurfaceStyle::make(theme, R(role));
        const QColor accent(10, 132, 255);
        const QColor scene = theme.sceneBackground().middleColor.resolved(accent).toRgb();

        // One pixel stands for the gradient's top row and one for its bottom row.
        QImage stacked(1, 2, QImage::Format_ARGB32_Premultiplied);
        // Rebuilding the colour from its three channels drops any alpha, so both images start from
        // the same opaque scene and the pixels read back later are plain composites. The copy
        // below has to be taken before anything is painted.
        stacked.fill(QColor(scene.red(), scene.green(), scene.blue()));
        QImage layered = stacked;
        {
            // Each painter has a block of its own, so it has finished with its image before the
            // pixels are read.
            QPainter painter(&stacked);
            for (const int y : { 0, 1 }) {
                const auto layer = [&](const KavloColorValue &colour) {
                    painter.fillRect(QRect(0, y, 1, 1), colour.resolved(accent));
                };
                // Layers go on from back to front, and the order matters because each one covers
                // part of what lies beneath. The overlay stands outside this branch, as it does
                // not depend on the glass being drawn.
                if (style.drawsGlass) {
                    if (floating)
                        layer(style.floatingBase);
                    layer(style.glassFill);
                    // The sheen is the one layer that differs between the two rows; the others are
                    // the same at top and bottom.
                    layer(y == 0 ? style.sheenTop : style.sheenBottom);
                    if (style.tint)
                        layer(*style.tint);
                }
                if (style.nativeOverlayOpacity > 0)
                    layer(style.nativeOverlayFill);
            }
        }
        {
            QPainter painter(&layered);
            // The last argument picks the end of the gradient: false for the top, painted on row
            // 0, and true for the bottom, on row 1.
            painter.fillRect(QRect(0, 0, 1, 1), style.layeredFill(accent, floating, false));
            painter.fillRect(QRect(0, 1, 1, 1), style.layeredFill(accent, floating, true));
        }
        // Each faint layer painted rounds to whole levels of eight bits; over a stack of up to five
        // layers that drifts by up to two levels from the one exact composite, far below what shows.
        for (const int y : { 0, 1 }) {
            const QColor expected = stacked.pixelColor(0, y);
            const QColor actual = layered.pixelColor(0, y);
            // Alpha is not among the channels, since both images were opaque to begin with and
            // painting over them keeps them so.
            for (const auto channel : { &QColor::red, &QColor::green, &QColor::blue }) {
                QVERIFY2(std::abs((expected.*channel)() - (actual.*channel)()) <= 2,
                    qPrintable(QStringLiteral("row %1: %2 stacked, %3 as one fill")
                                   .arg(y)
                                   .arg(expected.name(), actual.name())));
            }
        }
    }

    void themeFollowsThePaletteUntilOverridden()
    {
        auto *theme = KavloThemeObject::instance();
        // The spy has to exist before the palette changes. The check below asks for at least one
        // signal, not an exact number.
        QSignalSpy changed(theme, &KavloThemeObject::themeChanged);
        QGuiApplication::setPalette(paletteWith(QColor(30, 30, 30), QColor(240, 240, 240), QColor(200, 60, 90)));
        QVERIFY(theme->isDark());
        QCOMPARE(theme->accentColor(), QColor(200, 60, 90));
        QCOMPARE(theme->textPrimary(), C::rgb(244, 247, 251).resolved({}));
        QVERIFY(changed.count() >= 1);

        // The dark palette is still set here, so a light answer shows that the override wins over
        // it.
        theme->setModeOverride(QStringLiteral("light"));
        QVERIFY(!theme->isDark());
        theme->setAccentOverride(QColor(10, 132, 255));
        QCOMPARE(theme->accentTint(), QColor(10, 132, 255));

        // Back to following the palette, now a light one without a usable highlight.
        theme->setModeOverride({});
        theme->setAccentOverride({});
        // The highlight is fully clear, which does not count as an accent, so the theme falls back
        // to KavloColor::info.
        QGuiApplication::setPalette(paletteWith(QColor(240, 240, 240), QColor(20, 20, 20), QColor(0, 0, 0, 0)));
        QVERIFY(!theme->isDark());
        QCOMPARE(theme->accentColor(), KavloColor::info.resolved({}));
    }

    void unknownRolesAnswerAsTheWindow()
    {
        auto *theme = KavloThemeObject::instance();
        // The expected warning must be announced before the call that logs it; the test also fails
        // if it never comes. The capital letter is what makes the name unknown.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unknown surface role")));
        QCOMPARE(theme->fill(QStringLiteral("Sidebar")).alpha(), 0);
    }

    void sceneLayoutFollowsTheWindow()
    {
        // At 1200 by 800, orb A's diameter of 504 is 0.42 of the width and orb B's 432 is 0.36 of
        // it. The centres are written as the window's middle, (600, 400), plus an offset.
        const auto light = kavloSceneLayout(QSizeF(1200, 800), false);
        QCOMPARE(light.orbA.diameter, 504.0);
        QCOMPARE(light.orbA.blurRadius, 90.0);
        QCOMPARE(light.orbA.center, QPointF(600 - 312, 400 - 240));
        QCOMPARE(light.orbB.diameter, 432.0);
        QCOMPARE(light.orbB.blurRadius, 78.0);
        QCOMPARE(light.orbB.center, QPointF(600 + 384, 400 + 64));
        QCOMPARE(light.layerCount, 3);
        // Same size in dark mode: the blurs are wider and there is one layer more.
        const auto dark = kavloSceneLayout(QSizeF(1200, 800), true);
        QCOMPARE(dark.orbA.blurRadius, 120.0);
        QCOMPARE(dark.orbB.blurRadius, 110.0);
        // 0.42 of the width would be 840 here, so the height of 300 decides.
        QCOMPARE(dark.layerCount, 4);
        // A short window caps the orbs at its height.
        QCOMPARE(kavloSceneLayout(QSizeF(2000, 300), false).orbA.diameter, 300.0);
    }
};

KAVLO_TEST(ThemeTest)

} // namespace ThemeSuite
#include "ThemeTest.moc"
