/*
 * Pins the palette's expected values: fills, borders, text colours and shadows for the surface
 * roles in light and dark mode. The two table-driven tests pair a `_data` slot, which lists the
 * expected values, with a body that Qt Test runs once per row and that queries the static lookups
 * of `KavloColor` and `KavloShadow`. The remaining tests check how values settle later: shadows by
 * scheme, colours by an optional mode, accent colours by a supplied accent. The tests share no
 * state and set no global theme or accent, so they can run in any order.
 */
#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloShadow.h"
#include "tests/KavloDesignSystem/Support/ColorMatchers.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace PaletteSuite {

using namespace kavlo;
using kavlo::test::describe;
using kavlo::test::near;

namespace {

using C = KavloColorValue;
using R = KavloSurfaceRole;
using M = KavloThemeMode;

} // namespace

// Qt Test finds the tests through the meta-object, as private slots. Because the class is declared
// in a .cpp file, the generated .moc has to be included at the end of that file.
class PaletteTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roleColoursByMode_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<C>("lightFill");
        QTest::addColumn<C>("darkFill");
        QTest::addColumn<C>("lightBorder");
        QTest::addColumn<C>("darkBorder");
        // The chrome and content borders differ only in light mode, 0.18 against 0.22; in dark
        // mode both expect white at 0.12.
        const C chromeLight = C::white(0.18), chromeDark = C::white(0.12);
        const C contentLight = C::white(0.22), contentDark = C::white(0.12);
        const auto row = [](const char *name, R role, C lf, C df, C lb, C db) {
            // Values are matched to columns by position. The four colours share one type, so
            // swapping two of them would still build and run, but test the wrong thing. The role
            // travels as an int and is cast back in the test body.
            QTest::newRow(name) << int(role) << lf << df << lb << db;
        };
        row("window", R::window, C::clear(), C::clear(), C::clear(), C::clear());
        // `rgb` takes channels from 0 to 255 but opacity from 0 to 1, so this dark fill is 19, 27,
        // 37 at 82%.
        row("sidebar", R::sidebar, C::white(0.13), C::rgb(19, 27, 37, 0.82), chromeLight, chromeDark);
        row("header", R::header, C::white(0.14), C::rgb(35, 49, 61, 0.68), chromeLight, chromeDark);
        row("chrome", R::chrome, C::white(0.15), C::rgb(36, 50, 65, 0.62), chromeLight, chromeDark);
        row("pill", R::pill, C::white(0.22), C::rgb(39, 54, 69, 0.68), chromeLight, chromeDark);
        row("elevated", R::elevated, C::white(0.18), C::rgb(39, 55, 70, 0.66), chromeLight, chromeDark);
        // The one dark fill that is not an RGB colour.
        row("selection", R::selection, C::white(0.18), C::white(0.13), C::white(0.32), C::white(0.34));
        // Overlay, inspector and composer expect the same dark RGB as elevated but are more
        // opaque, 0.70 against 0.66. Their shadows do not group the same way.
        row("overlay", R::overlay, C::white(0.18), C::rgb(39, 55, 70, 0.70), chromeLight, chromeDark);
        row("inspector", R::inspector, C::white(0.18), C::rgb(39, 55, 70, 0.70), chromeLight, chromeDark);
        row("composer", R::composer, C::white(0.18), C::rgb(39, 55, 70, 0.70), chromeLight, chromeDark);
        row("content", R::content, C::white(0.72), C::rgb(43, 61, 73, 0.72), contentLight, contentDark);
        row("messageIncoming", R::messageIncoming, C::white(0.24), C::rgb(45, 66, 86, 0.68), contentLight, contentDark);
        row("messageOutgoing", R::messageOutgoing, C::white(0.24), C::rgb(45, 66, 86, 0.68), contentLight, contentDark);
        row("taskCard", R::taskCard, C::white(0.74), C::rgb(48, 66, 79, 0.76), contentLight, contentDark);
    }
    void roleColoursByMode()
    {
        // QFETCH looks a column up by the variable's name and checks its type, so these
        // declarations must match the strings and types in the `_data` slot.
        QFETCH(int, role);
        QFETCH(C, lightFill);
        QFETCH(C, darkFill);
        QFETCH(C, lightBorder);
        QFETCH(C, darkBorder);
        const auto r = R(role);
        // A failed check returns from the function, so a row reports only its first mismatch; the
        // message describes the colour actually returned.
        QVERIFY2(near(KavloColor::fill(r, M::light), lightFill), describe(KavloColor::fill(r, M::light)));
        QVERIFY2(near(KavloColor::fill(r, M::dark), darkFill), describe(KavloColor::fill(r, M::dark)));
        QVERIFY2(near(KavloColor::border(r, M::light), lightBorder), describe(KavloColor::border(r, M::light)));
        QVERIFY2(near(KavloColor::border(r, M::dark), darkBorder), describe(KavloColor::border(r, M::dark)));
        // Every role's foreground is the primary text, the selection included.
        QVERIFY(near(KavloColor::foreground(r, M::light), C::rgb(23, 25, 30)));
        QVERIFY(near(KavloColor::foreground(r, M::dark), C::rgb(244, 247, 251)));
    }

    void shadowsByRoleAndMode_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<ShadowStyle>("light");
        QTest::addColumn<ShadowStyle>("dark");
        // The arguments after the colour are the radius, a value that is 0 throughout this table
        // and is not compared by the test body, and y. Chrome changes shape between modes: radius
        // 16 and y 8 in light, 20 and 10 in dark.
        const ShadowStyle chromeLight(C::black(0.07), 16, 0, 8), chromeDark(C::black(0.26), 20, 0, 10);
        const ShadowStyle overlayLight(C::black(0.08), 20, 0, 14), overlayDark(C::black(0.34), 20, 0, 14);
        const ShadowStyle messageLight(C::black(0.04), 10, 0, 5), messageDark(C::black(0.24), 10, 0, 5);
        const auto row = [](const char *name, R role, ShadowStyle light, ShadowStyle dark) {
            QTest::newRow(name) << int(role) << light << dark;
        };
        row("window", R::window, KavloShadow::flat, KavloShadow::flat);
        row("sidebar", R::sidebar, chromeLight, chromeDark);
        // Unlike chrome, the header keeps radius 16 and y 8 in both modes; only the opacity rises,
        // from 0.05 to 0.22.
        row("header", R::header, ShadowStyle(C::black(0.05), 16, 0, 8), ShadowStyle(C::black(0.22), 16, 0, 8));
        row("chrome", R::chrome, chromeLight, chromeDark);
        row("pill", R::pill, chromeLight, chromeDark);
        row("elevated", R::elevated, chromeLight, chromeDark);
        row("selection", R::selection, ShadowStyle(C::black(0.04), 10, 0, 4), ShadowStyle(C::black(0.18), 10, 0, 4));
        row("overlay", R::overlay, overlayLight, overlayDark);
        row("inspector", R::inspector, overlayLight, overlayDark);
        // The composer and content take the chrome shadow, not the overlay's.
        row("composer", R::composer, chromeLight, chromeDark);
        row("content", R::content, chromeLight, chromeDark);
        row("messageIncoming", R::messageIncoming, messageLight, messageDark);
        row("messageOutgoing", R::messageOutgoing, messageLight, messageDark);
        row("taskCard", R::taskCard, messageLight, messageDark);
    }
    void shadowsByRoleAndMode()
    {
        QFETCH(int, role);
        QFETCH(ShadowStyle, light);
        QFETCH(ShadowStyle, dark);
        const auto lightShadow = KavloShadow::shadow(R(role), M::light);
        const auto darkShadow = KavloShadow::shadow(R(role), M::dark);
        QVERIFY(near(lightShadow.color(), light.color()));
        QCOMPARE(lightShadow.radius(), light.radius());
        QCOMPARE(lightShadow.y(), light.y());
        QVERIFY(near(darkShadow.color(), dark.color()));
        QCOMPARE(darkShadow.radius(), dark.radius());
        QCOMPARE(darkShadow.y(), dark.y());
        // The mode already chose, so a looked-up shadow never switches by itself.
        QVERIFY(!lightShadow.darkVariant());
        QVERIFY(!darkShadow.darkVariant());
    }

    void adaptiveShadowsSwitchWithTheColourScheme()
    {
        const auto elevation1 = KavloShadow::elevation1();
        QCOMPARE(elevation1, KavloShadow::elevation2());
        QCOMPARE(KavloShadow::elevation3(), KavloShadow::elevation4());
        // `resolved` takes true for the dark scheme. The results equal the chrome pair in the role
        // table: black 0.07 with radius 16, then black 0.26 with radius 20 and y 10.
        QCOMPARE(elevation1.resolved(false).radius, 16.0);
        QVERIFY(near(elevation1.resolved(false).color, C::black(0.07)));
        QCOMPARE(elevation1.resolved(true).radius, 20.0);
        QCOMPARE(elevation1.resolved(true).y, 10.0);
        QVERIFY(near(elevation1.resolved(true).color, C::black(0.26)));
        // Without a variant the same values draw in both schemes.
        QCOMPARE(KavloShadow::Header::dark.resolved(false), KavloShadow::Header::dark.resolved(true));
        QCOMPARE(KavloShadow::elevation0, KavloShadow::flat);
        QVERIFY(near(KavloShadow::flat.color(), C::clear()));
    }

    void adaptiveReplacesAnExistingDarkVariant()
    {
        // The first argument supplies the light side, the second the dark one. The result must
        // carry 0.08, 20, 14 in light and 0.18, 10, 4 in dark, the latter being the selection
        // role's dark shadow.
        const auto combined = ShadowStyle::adaptive(KavloShadow::elevation3(), KavloShadow::Selection::dark);
        QVERIFY(near(combined.color(), C::black(0.08)));
        QCOMPARE(combined.radius(), 20.0);
        QCOMPARE(combined.y(), 14.0);
        // This must come before the dereferences below: on failure QVERIFY returns, so an empty
        // variant is not read.
        QVERIFY(combined.darkVariant());
        QVERIFY(near(combined.darkVariant()->color, C::black(0.18)));
        QCOMPARE(combined.darkVariant()->radius, 10.0);
        QCOMPARE(combined.darkVariant()->y, 4.0);
    }

    void appearanceFollowingColoursPickByBestMatch()
    {
        // The expected pair is the same as the roles' foreground: near-black in light mode,
        // near-white in dark.
        const auto inverse = KavloColor::textInverse;
        QVERIFY(near(inverse.resolve(M::light), C::rgb(23, 25, 30)));
        QVERIFY(near(inverse.resolve(M::dark), C::rgb(244, 247, 251)));
        // An appearance that matches neither name shows the light value.
        QVERIFY(near(inverse.resolve(std::nullopt), C::rgb(23, 25, 30)));
        // With no mode given, this yields white at 0.72, the light fill of the content role.
        QVERIFY(near(KavloColor::backgroundPrimary.resolve(std::nullopt), C::white(0.72)));
        QVERIFY(near(KavloColor::interactiveDisabled.resolve(M::dark), C::white(0.12)));
    }

    void accentColoursResolveWithTheCurrentAccent()
    {
        // The accent is opaque, so an exact comparison shows that these colours add no
        // transparency of their own.
        const QColor accent(10, 132, 255);
        for (const auto &value : { KavloColor::Accent::tint, KavloColor::Accent::emphasis, KavloColor::interactive,
                 KavloColor::interactiveHover, KavloColor::interactivePressed, KavloColor::borderFocused })
            QCOMPARE(value.resolved(accent), accent);
        const QColor soft = KavloColor::accentSoft(M::dark).resolved(accent);
        // `QColor::rgb()` reports alpha as opaque, so this compares only the channels; opacity is
        // checked separately.
        QCOMPARE(soft.rgb(), accent.rgb());
        // The tolerance allows for 8-bit alpha: half a step is about 0.00196. For example, 0.16 ×
        // 255 = 40.8 rounds to 41, which is 0.1608.
        QVERIFY(qAbs(soft.alphaF() - 0.16) < 0.002);
        // A translucent accent shows that its alpha multiplies the colour's own opacity instead of
        // being replaced by it: 0.11 × 128 / 255 is about 0.055.
        const QColor orb = KavloColor::sceneBackground(M::light).orbColorA.resolved(QColor(200, 40, 40, 128));
        QCOMPARE(orb.rgb(), QColor(200, 40, 40).rgb());
        QVERIFY(qAbs(orb.alphaF() - 0.11 * 128 / 255.0) < 0.002);
    }

    void factorsMultiplyTheColoursOwnOpacity()
    {
        // 0.13 × 0.08 = 0.0104. The opacity is checked before any conversion to QColor, so the
        // tolerance can be far tighter than in the accent test. The channel stays at 1.0, so the
        // factor touches opacity only.
        QVERIFY(qAbs(C::white(0.13).withFactor(0.08).opacity - 0.0104) < 1e-12);
        QCOMPARE(C::white(0.13).withFactor(0.08).red, 1.0);
    }
};

KAVLO_TEST(PaletteTest)

} // namespace PaletteSuite
#include "PaletteTest.moc"
