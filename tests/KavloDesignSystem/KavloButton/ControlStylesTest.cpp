/*
 * Checks the figures and colours behind buttons and text fields without showing a window. The look
 * and metrics functions are called with a chosen state and compared with fixed values at rest,
 * hovered and focused. The two style objects are then driven through their setters, with hover or
 * focus amounts between 0 and 1, to check what lies between those ends. A slot ending in _data
 * fills a table, and Qt Test runs the slot of the same name once per row. The tests of the look
 * functions share two constant themes, while the focused border test changes the one process-wide
 * KavloThemeObject and resets it afterwards.
 */
#include "KavloDesignSystem/KavloButton/KavloButtonStyle.h"
#include "KavloDesignSystem/KavloTextField/KavloTextFieldStyle.h"
#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloLiquidGlassTheme.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "tests/KavloDesignSystem/Support/ColorMatchers.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ControlStylesSuite {

using namespace kavlo;
using kavlo::test::describe;
using kavlo::test::near;

namespace {

using C = KavloColorValue;
using R = KavloSurfaceRole;
using V = KavloButtonVariant;

// Fixed themes handed straight to the look functions, so those tests do not depend on which mode
// KavloThemeObject is in. They are constant and hold no test's changes, so the order of the tests
// does not matter to them.
const KavloLiquidGlassTheme lightTheme(KavloThemeMode::light);
const KavloLiquidGlassTheme darkTheme(KavloThemeMode::dark);

} // namespace

// Qt finds the slots and their _data partners through the meta-object, so a pair is joined by its
// name alone: renaming one of the two without the other leaves the test without its rows. Q_OBJECT
// in a .cpp file also needs the .moc include at the end of the file.
class ControlStylesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonMetricsBySizeAndContext_data()
    {
        // A column's name and type must be the ones QFETCH asks for below. The values of a row are
        // checked against the column types too, which is why whole numbers are written 30.0: an
        // int does not go into a double column.
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("context");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("padding");
        QTest::addColumn<QString>("labelStyle");
        QTest::addColumn<double>("tracking");
        QTest::addColumn<double>("symbol");
        QTest::newRow("small") << "small"
                               << "standard" << 30.0 << 10.0 << "caption1" << 0.2 << 12.0;
        // A toolbar group takes height and padding off a button but leaves its label style,
        // tracking and symbol size alone. Small loses 2 of height and 2 of padding, medium 6 and
        // 2, large 8 and 4.
        QTest::newRow("small in group") << "small"
                                        << "toolbarGroup" << 28.0 << 8.0 << "caption1" << 0.2 << 12.0;
        QTest::newRow("medium") << "medium"
                                << "standard" << 38.0 << 12.0 << "subheadline" << 0.0 << 14.0;
        QTest::newRow("medium in group") << "medium"
                                         << "toolbarGroup" << 32.0 << 10.0 << "subheadline" << 0.0 << 14.0;
        QTest::newRow("large") << "large"
                               << "standard" << 46.0 << 16.0 << "bodyBold" << 0.0 << 16.0;
        QTest::newRow("large in group") << "large"
                                        << "toolbarGroup" << 38.0 << 12.0 << "bodyBold" << 0.0 << 16.0;
    }
    void buttonMetricsBySizeAndContext()
    {
        QFETCH(QString, size);
        QFETCH(QString, context);
        QFETCH(double, height);
        QFETCH(double, padding);
        QFETCH(QString, labelStyle);
        QFETCH(double, tracking);
        QFETCH(double, symbol);
        // The rows spell sizes and contexts by their raw names, and the parsed result is
        // dereferenced without a check, so a new row must use a name the parser knows.
        const auto parsedSize = *kavloButtonSizeFromRawValue(size);
        const auto parsedContext = *kavloButtonContextFromRawValue(context);
        // Secondary stands in for the buttons that show text. The icon variant is measured below
        // with the same size and context, as it differs only in padding and minimum width.
        const auto metrics = kavloButtonMetrics(V::secondary, parsedSize, parsedContext);
        QCOMPARE(metrics.height, height);
        QCOMPARE(metrics.horizontalPadding, padding);
        QCOMPARE(toRawValue(metrics.labelStyle), labelStyle);
        QCOMPARE(metrics.labelTracking, tracking);
        QCOMPARE(metrics.symbolPointSize, symbol);
        // A text button sets no minimum: its width comes from its content and padding.
        QCOMPARE(metrics.minimumWidth, 0.0);
        // An icon button has no padding and is never narrower than it is high.
        const auto icon = kavloButtonMetrics(V::icon, parsedSize, parsedContext);
        QCOMPARE(icon.horizontalPadding, 0.0);
        // The expected width is the row's own height, so a small icon button in a group is at
        // least 28 wide and a large one on its own at least 46. That is what keeps its circle from
        // being squeezed.
        QCOMPARE(icon.minimumWidth, height);
    }

    // The intensity follows context and hover in these rows: 0.92 at rest on its own, 0.68 at rest
    // in a group, 1.0 hovered in either, and 0.0 where there is no surface to draw. The shape
    // follows the variant alone: icon is a circle, pill a capsule, the others rounded rectangles.
    void buttonSurfacesByVariantContextAndHover_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<double>("intensity");
        QTest::newRow("primary") << "primary"
                                 << "standard" << false << "selection"
                                 << "roundedRectangle" << 0.92;
        QTest::newRow("ghost at rest has no surface") << "ghost"
                                                      << "standard" << false << ""
                                                      << "roundedRectangle" << 0.0;
        QTest::newRow("ghost hovered") << "ghost"
                                       << "standard" << true << "chrome"
                                       << "roundedRectangle" << 1.0;
        QTest::newRow("icon") << "icon"
                              << "standard" << false << "pill"
                              << "circle" << 0.92;
        QTest::newRow("pill") << "pill"
                              << "standard" << true << "pill"
                              << "capsule" << 1.0;
        // A destructive button stands on the same pill glass as an icon button. What sets it apart
        // is the error colour of its label, checked in buttonContentAndProgressColours.
        QTest::newRow("destructive") << "destructive"
                                     << "standard" << false << "pill"
                                     << "roundedRectangle" << 0.92;
        // Inside a toolbar group even a ghost stands on glass, and the calmer chrome turns pill on hover.
        QTest::newRow("ghost in group") << "ghost"
                                        << "toolbarGroup" << false << "chrome"
                                        << "roundedRectangle" << 0.68;
        QTest::newRow("secondary in group") << "secondary"
                                            << "toolbarGroup" << false << "chrome"
                                            << "roundedRectangle" << 0.68;
        QTest::newRow("secondary in group hovered") << "secondary"
                                                    << "toolbarGroup" << true << "pill"
                                                    << "roundedRectangle" << 1.0;
        QTest::newRow("icon in group hovered") << "icon"
                                               << "toolbarGroup" << true << "pill"
                                               << "circle" << 1.0;
        // A primary button keeps its selection surface inside a group, where secondary and ghost
        // drop to chrome, and only its intensity is lowered.
        QTest::newRow("primary in group") << "primary"
                                          << "toolbarGroup" << false << "selection"
                                          << "roundedRectangle" << 0.68;
    }
    void buttonSurfacesByVariantContextAndHover()
    {
        QFETCH(QString, variant);
        QFETCH(QString, context);
        QFETCH(bool, hovered);
        QFETCH(QString, role);
        QFETCH(QString, shape);
        QFETCH(double, intensity);
        const auto look = kavloButtonLook(
            lightTheme, *kavloButtonVariantFromRawValue(variant), *kavloButtonContextFromRawValue(context), hovered);
        // The role is optional, as a ghost at rest stands on no surface, so it is tested before it
        // is dereferenced.
        QCOMPARE(look.surfaceRole ? toRawValue(*look.surfaceRole) : QString(), role);
        QCOMPARE(toRawValue(look.shape), shape);
        QCOMPARE(look.intensity, intensity);
        // The edge width depends on hover alone in these rows, so it is worked out from the
        // hovered column and has no column of its own.
        QCOMPARE(look.edgeLineWidth, hovered ? 1.15 : 1.0);
    }

    // A look carries two content colours that need not agree: nativeForegroundColor is what the
    // label takes and foregroundColor what the progress indicator takes. Colours are compared with
    // near, since the expected ones are partly products of several fractions.
    void buttonContentAndProgressColours()
    {
        using Ctx = KavloButtonContext;
        // A primary button's indicator is white while its label uses the selection foreground.
        const auto primary = kavloButtonLook(darkTheme, V::primary, Ctx::standard, false);
        QVERIFY(near(primary.nativeForegroundColor, darkTheme.foreground(R::selection)));
        QVERIFY(near(primary.foregroundColor, C::white(1)));
        const auto ghost = kavloButtonLook(lightTheme, V::ghost, Ctx::standard, false);
        QVERIFY(near(ghost.nativeForegroundColor, lightTheme.textSecondary()));
        // A ghost's label changes colour on hover, from the secondary to the primary text colour,
        // along with the surface it gains.
        QVERIFY(near(kavloButtonLook(lightTheme, V::ghost, Ctx::standard, true).nativeForegroundColor,
            lightTheme.textPrimary()));
        QVERIFY(near(kavloButtonLook(lightTheme, V::destructive, Ctx::standard, false).nativeForegroundColor,
            lightTheme.error()));
        const auto icon = kavloButtonLook(lightTheme, V::icon, Ctx::standard, false);
        QVERIFY(near(icon.nativeForegroundColor, lightTheme.textPrimary()));
        // The icon variant is another case where the two colours part: the symbol is in the
        // primary text colour, the indicator in the secondary one.
        QVERIFY(near(icon.foregroundColor, lightTheme.textSecondary()));
        // Highlight and shadow strengths by mode, hovered and at rest.
        const auto restingDark = kavloButtonLook(darkTheme, V::secondary, Ctx::standard, false);
        QCOMPARE(restingDark.shadowOpacity, 0.12);
        QCOMPARE(restingDark.shadowRadius, 8.0);
        // The factor 0.92 is the resting intensity of a button on its own, so the highlight gets
        // weaker together with the glass. Here the edge begins at 0.06 × 0.92 × 0.72, a white of
        // about 0.040 opacity, and the top at 0.06 × 0.92 × 0.65, about 0.036.
        QVERIFY(near(restingDark.edgeStops[0], C::white(0.06 * 0.92 * 0.72)));
        QVERIFY(near(restingDark.topStop, C::white(0.06 * 0.92 * 0.65)));
        // The opposite case on each count: light, hovered and in a group. The shadow is half as
        // strong as the resting dark one (0.06 against 0.12) but a little wider (9 against 8).
        const auto hoveredLight = kavloButtonLook(lightTheme, V::secondary, Ctx::toolbarGroup, true);
        QCOMPARE(hoveredLight.shadowOpacity, 0.06);
        QCOMPARE(hoveredLight.shadowRadius, 9.0);
        QCOMPARE(hoveredLight.shadowY, 5.0);
        // On the light theme the third edge stop is a faint black, not a white highlight.
        QVERIFY(near(hoveredLight.edgeStops[2], C::black(0.08)));
    }

    // Each row leaves out one more of the three sources than the row before, so the answer moves
    // one step down the chain until only the fixed word is left. ControlsTest checks the same
    // chain on a real button, through the accessibility interface.
    void buttonAccessibilityLabelChain_data()
    {
        QTest::addColumn<QString>("accessibilityLabel");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accessibility label first") << "Close search"
                                                   << "Close"
                                                   << "xmark"
                                                   << "Close search";
        QTest::newRow("then the label") << ""
                                        << "Send"
                                        << "paperplane"
                                        << "Send";
        QTest::newRow("then the icon, dots as spaces") << ""
                                                       << ""
                                                       << "folder.badge.plus"
                                                       << "folder badge plus";
        QTest::newRow("else Button") << ""
                                     << ""
                                     << ""
                                     << "Button";
    }
    void buttonAccessibilityLabelChain()
    {
        QFETCH(QString, accessibilityLabel);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QFETCH(QString, expected);
        QCOMPARE(kavloButtonAccessibilityLabel(accessibilityLabel, label, icon), expected);
    }

    void buttonGrowsOnlyWhileHoveredAndEnabled()
    {
        using Ctx = KavloButtonContext;
        // Growth needs both flags: with either one false the scale is exactly 1.0, in a group as
        // well. A grouped button grows by 0.02, twice as much as one on its own.
        QCOMPARE(kavloButtonScale(Ctx::standard, true, true), 1.01);
        QCOMPARE(kavloButtonScale(Ctx::toolbarGroup, true, true), 1.02);
        QCOMPARE(kavloButtonScale(Ctx::standard, true, false), 1.0);
        QCOMPARE(kavloButtonScale(Ctx::toolbarGroup, false, true), 1.0);
    }

    // Half way through a hover every look lies half way between rest and hovered: a surface only
    // the hovered look has fades in whole (with the hovered look's values), one that changes role
    // passes between the two, and the rest shadow fades into the hovered one.
    void buttonHoverAmountMovesTheLookBetweenItsEnds_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("toRole");
        QTest::addColumn<double>("surfaceOpacity");
        QTest::addColumn<double>("shadowBlend");
        QTest::addColumn<double>("edgeWidth");
        QTest::addColumn<double>("scale");
        // A ghost has no surface at rest, so there is nothing to blend from. The hovered surface
        // is shown at half opacity while its shadow (1.0) and edge (1.15) already have their full
        // hovered values. The scale does go half way, from 1.0 to 1.01, which gives 1.005.
        QTest::newRow("ghost") << "ghost"
                               << "standard"
                               << "chrome"
                               << "" << 0.5 << 1.0 << 1.15 << 1.005;
        // Here the role changes, so the surface stays fully opaque and passes from chrome to pill.
        // The edge is (1.0 + 1.15) / 2 = 1.075 and the scale (1.0 + 1.02) / 2 = 1.01.
        QTest::newRow("secondary in a group") << "secondary"
                                              << "toolbarGroup"
                                              << "chrome"
                                              << "pill" << 1.0 << 0.5 << 1.075 << 1.01;
        // The role is the same at both ends, so no second role is named, yet the edge and shadow
        // still move half way.
        QTest::newRow("primary") << "primary"
                                 << "standard"
                                 << "selection"
                                 << "" << 1.0 << 0.5 << 1.075 << 1.005;
    }
    void buttonHoverAmountMovesTheLookBetweenItsEnds()
    {
        QFETCH(QString, variant);
        QFETCH(QString, context);
        KavloButtonStyle style;
        // The style object takes raw names where the look functions take enum values, so the
        // table's strings go in as they are.
        style.setVariant(variant);
        style.setContext(context);
        style.setHoverAmount(0.5);
        // QTEST compares with the column of that name directly, so these columns need no QFETCH.
        QTEST(style.surfaceRole(), "role");
        QTEST(style.surfaceToRole(), "toRole");
        // The role blend only means something when there is a second role to pass to. Without one
        // it must stay 0, even though the hover is half way.
        QCOMPARE(style.surfaceBlend(), style.surfaceToRole().isEmpty() ? 0.0 : 0.5);
        QTEST(style.surfaceOpacity(), "surfaceOpacity");
        QTEST(style.shadowBlend(), "shadowBlend");
        QFETCH(double, edgeWidth);
        QVERIFY(qFuzzyCompare(style.edgeLineWidth(), edgeWidth));
        QFETCH(double, scale);
        QVERIFY(qFuzzyCompare(style.scale(), scale));
        // Disabled, it does not grow, however far the hover has gone.
        style.setEnabled(false);
        // The hover is raised after the button is disabled, so the new amount has to be checked
        // against the disabled state and cannot bring the growth back.
        style.setHoverAmount(1);
        QCOMPARE(style.scale(), 1.0);
    }

    // A focused field's border is the accent as the focus ring draws it: an accent too pale (or too
    // dark) for the sheet is shaded until it keeps 3:1 against the sheet's frosted base, in both
    // modes; an error keeps its own colour, which keeps 3:1 there too.
    void aFocusedFieldsBorderKeepsItsContrastWhateverTheAccent_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QColor>("accent");
        // By the usual luminance formula this yellow has a luminance of about 0.78, so even on
        // pure white it reaches only 1.05 / 0.83, about 1.26:1. It has to be shaded a good deal to
        // get to 3:1.
        QTest::newRow("pale accent, light") << QStringLiteral("light") << QColor(255, 230, 80);
        QTest::newRow("blue accent, light") << QStringLiteral("light") << QColor(10, 132, 255);
        QTest::newRow("dark accent, dark") << QStringLiteral("dark") << QColor(40, 30, 120);
        QTest::newRow("blue accent, dark") << QStringLiteral("dark") << QColor(10, 132, 255);
    }
    void aFocusedFieldsBorderKeepsItsContrastWhateverTheAccent()
    {
        QFETCH(QString, mode);
        QFETCH(QColor, accent);
        // The accent is a property of the theme object, not of the field's style, so this test
        // goes through the shared instance. Mode and accent are set before the style's colours are
        // read.
        auto *theme = KavloThemeObject::instance();
        theme->setModeOverride(mode);
        theme->setAccentOverride(accent);
        KavloTextFieldStyle style;
        style.setFocusAmount(1);
        // The sheet's base colour is picked for the mode just set and turned into a plain QColor,
        // as the contrast is measured between two real colours.
        const QColor sheet
            = theme->resolve(KavloColor::overlayBase(theme->isDark() ? KavloThemeMode::dark : KavloThemeMode::light));
        QVERIFY2(KavloColor::contrastRatio(style.borderColor(), sheet) >= KavloColor::nonTextContrast,
            qPrintable(style.borderColor().name()));
        // The border is the theme's focus ring itself, so the shading has one source and a field
        // cannot drift from the other focused controls.
        QCOMPARE(style.borderColor(), theme->focusRing());
        style.setError(QStringLiteral("Enter a name."));
        // The focus amount is still 1 here: the error takes over the border's colour although the
        // field is focused.
        QCOMPARE(style.borderColor(), theme->withOpacity(theme->error(), KavloColor::controlOutlineOpacity));
        // The error's border is the field's cue of its state: it keeps 3:1 against the sheet too.
        QColor errorBorder = KavloColor::composited(style.borderColor(), sheet);
        errorBorder.setAlphaF(1);
        QVERIFY2(KavloColor::contrastRatio(errorBorder, sheet) >= KavloColor::nonTextContrast,
            qPrintable(errorBorder.name()));
        // Both overrides belong to the one theme object of the process, so they are reset for the
        // rows and tests that follow.
        theme->setModeOverride({});
        theme->setAccentOverride({});
    }

    // Part way through a change of focus what comes with the focus lies between its ends; text and
    // an error take effect at both ends alike, so a change of focus does not move them.
    void textFieldFocusAmountMovesWhatComesWithTheFocus()
    {
        KavloTextFieldStyle style;
        style.setPlaceholder(QStringLiteral("Email"));
        // Half way, the floating label and the in-field placeholder share the placeholder's text
        // evenly, 0.5 and 0.5. The border goes from 1 at rest to 2 focused, hence 1.5.
        style.setFocusAmount(0.5);
        QCOMPARE(style.floatingLabelAmount(), 0.5);
        QCOMPARE(style.inFieldPlaceholderAmount(), 0.5);
        QVERIFY(qFuzzyCompare(style.borderWidth(), 1.5));
        const QColor halfway = style.labelColor();
        style.setFocusAmount(0);
        const QColor unfocused = style.labelColor();
        style.setFocusAmount(1);
        const QColor focused = style.labelColor();
        // Only a difference from both ends is asked for, so the way the colours are mixed may
        // change without breaking the test.
        QVERIFY(halfway != unfocused && halfway != focused);

        // With text in the field the label has to float and the placeholder has to go, so neither
        // may follow the focus amount any more. Both ends and the middle are tried to catch one
        // that still does.
        style.setHasText(true);
        for (const double amount : { 0.0, 0.5, 1.0 }) {
            style.setFocusAmount(amount);
            QCOMPARE(style.floatingLabelAmount(), 1.0);
            QCOMPARE(style.inFieldPlaceholderAmount(), 0.0);
        }
        // The label's colour is held by the error from now on, but the border width still follows
        // the focus to 1.5, which is how focus stays visible on a field in error.
        style.setError(QStringLiteral("Enter an email address."));
        style.setFocusAmount(0);
        const QColor errorColour = style.labelColor();
        style.setFocusAmount(0.5);
        QCOMPARE(style.labelColor(), errorColour);
        QVERIFY(qFuzzyCompare(style.borderWidth(), 1.5));
    }

    // The rows pin an order of precedence: error first, then focus, then hover, then rest. Label,
    // icon and border colours come from the first that applies, while the width depends on focus
    // alone.
    void textFieldStatesDecideInOrder_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("solid");
        QTest::addColumn<C>("label");
        QTest::addColumn<C>("icon");
        QTest::addColumn<C>("border");
        QTest::addColumn<double>("width");
        // At rest the field is outlined in the controls' outline (3:1 against its surface), and hovering
        // brings it to full strength, on glass and solid alike.
        const C outline = lightTheme.textTertiary().withFactor(KavloColor::controlOutlineOpacity);
        QTest::newRow("rest, glass") << false << false << false << false << lightTheme.textSecondary()
                                     << lightTheme.textTertiary() << outline << 1.0;
        QTest::newRow("hover, glass") << false << false << true << false << lightTheme.textSecondary()
                                      << lightTheme.textTertiary() << lightTheme.textTertiary() << 1.0;
        QTest::newRow("rest, solid") << false << false << false << true << lightTheme.textSecondary()
                                     << lightTheme.textTertiary() << outline << 1.0;
        QTest::newRow("hover, solid") << false << false << true << true << lightTheme.textSecondary()
                                      << lightTheme.textTertiary() << lightTheme.textTertiary() << 1.0;
        // Hovering a focused field changes nothing visible.
        QTest::newRow("focus beats hover")
            << false << true << true << false << C::accent() << C::accent() << C::accent() << 2.0;
        // An error keeps its colours under focus; the border widens by a whole pixel, so focus shows there
        // too.
        QTest::newRow("error beats focus") << true << true << false << false << lightTheme.error() << lightTheme.error()
                                           << lightTheme.error().withFactor(KavloColor::controlOutlineOpacity) << 2.0;
        // Hover is set as well, yet the outline stays at controlOutlineOpacity and is not brought
        // to full strength as on a field without an error: the error is decided before hover is
        // looked at.
        QTest::newRow("error at rest") << true << false << true << true << lightTheme.error() << lightTheme.error()
                                       << lightTheme.error().withFactor(KavloColor::controlOutlineOpacity) << 1.0;
    }
    void textFieldStatesDecideInOrder()
    {
        QFETCH(bool, error);
        QFETCH(bool, focused);
        QFETCH(bool, hovered);
        QFETCH(bool, solid);
        QFETCH(C, label);
        QFETCH(C, icon);
        QFETCH(C, border);
        QFETCH(double, width);
        // The fields not set here keep their defaults, so the rows differ only in what the table
        // names.
        KavloTextFieldState state;
        state.hasError = error;
        state.focused = focused;
        state.hovered = hovered;
        state.surfaceStyle = solid ? KavloTextFieldSurfaceStyle::solid : KavloTextFieldSurfaceStyle::glass;
        const auto look = kavloTextFieldLook(lightTheme, state);
        QVERIFY(near(look.labelColor, label));
        QVERIFY(near(look.iconColor, icon));
        QVERIFY(near(look.borderColor, border));
        QCOMPARE(look.borderWidth, width);
    }

    void textFieldLabelsNeverShowTogether()
    {
        // A default state, neither focused nor holding text, shows the placeholder inside the
        // field and no floating label.
        KavloTextFieldState state;
        auto look = kavloTextFieldLook(lightTheme, state);
        QVERIFY(!look.showsFloatingLabel);
        QVERIFY(look.showsInFieldPlaceholder);
        state.focused = true;
        look = kavloTextFieldLook(lightTheme, state);
        QVERIFY(look.showsFloatingLabel);
        QVERIFY(!look.showsInFieldPlaceholder);
        // Focus is taken away before text is set, so it is the text alone that keeps the label
        // floating. The label then has the ordinary secondary colour, not the accent.
        state.focused = false;
        state.hasText = true;
        look = kavloTextFieldLook(darkTheme, state);
        QVERIFY(look.showsFloatingLabel);
        QVERIFY(near(look.labelColor, darkTheme.textSecondary()));
        QVERIFY(near(look.solidFill, C::rgbF(0.14, 0.15, 0.17, 0.76)));
    }
};

KAVLO_TEST(ControlStylesTest)

} // namespace ControlStylesSuite
#include "ControlStylesTest.moc"
