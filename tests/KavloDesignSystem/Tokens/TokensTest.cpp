/*
 * Pins the design tokens: text styles, animation curves, corner radii and line widths. Most
 * expectations are written out as literal numbers, so a changed token has to be changed here too;
 * the duration rows are instead read from the curve constants and compared with what the tokens
 * object hands to QML. The motion switch is static state shared by the whole process, so the test
 * that turns it off must also turn it back on.
 */
#include "KavloDesignSystem/Tokens/KavloAnimation.h"
#include "KavloDesignSystem/Tokens/KavloRadius.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "KavloDesignSystem/Tokens/KavloTypography.h"
#include "tests/support/KavloTest.h"

#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace TokensSuite {

using namespace kavlo;

class TokensTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textStylesCarryFontTrackingAndLineSpacing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<double>("tracking");
        QTest::addColumn<double>("lineHeight");
        QTest::addColumn<double>("lineSpacing");
        const auto row = [](const char *name, double size, KavloFontWeight weight, double tracking, double height,
                             double spacing) {
            // The name serves both as the row's tag and as the raw value to look up. The weight
            // goes in as an int to match its column.
            QTest::newRow(name) << QString::fromLatin1(name) << size << int(weight) << tracking << height << spacing;
        };
        using W = KavloFontWeight;
        // In each row the spacing is the line height less the font size, here 41 - 34 = 7. Keep
        // the three numbers in step when changing one.
        row("largeTitle", 34, W::bold, -0.4, 41, 7);
        row("title1", 28, W::bold, -0.4, 34, 6);
        row("title2", 22, W::bold, -0.2, 28, 6);
        row("title3", 20, W::semibold, -0.2, 25, 5);
        row("headline", 17, W::semibold, -0.2, 22, 5);
        row("body", 15, W::regular, 0, 22, 7);
        // bodyBold has no line height of its own and takes body's.
        row("bodyBold", 15, W::semibold, 0, 22, 7);
        row("callout", 14, W::regular, 0, 19, 5);
        row("subheadline", 13, W::regular, 0, 18, 5);
        row("footnote", 12, W::regular, 0, 16, 4);
        // The two captions share a line height, so their spacings differ with their sizes.
        row("caption1", 11, W::regular, 0.2, 13, 2);
        row("caption2", 10, W::medium, 0.4, 13, 3);
    }
    void textStylesCarryFontTrackingAndLineSpacing()
    {
        QFETCH(QString, name);
        QFETCH(double, size);
        QFETCH(int, weight);
        QFETCH(double, tracking);
        QFETCH(double, lineHeight);
        QFETCH(double, lineSpacing);

        // The lookup may find nothing, so the result is checked before it is dereferenced. Turning
        // the style back into its name then shows that the mapping holds in both directions.
        const auto style = kavloTextStyleFromRawValue(name);
        QVERIFY(style);
        QCOMPARE(toRawValue(*style), name);
        QCOMPARE(font(*style).size, size);
        QCOMPARE(int(font(*style).weight), weight);
        // The fetched locals hide the functions of the same name, so these calls need the
        // namespace in front.
        QCOMPARE(kavlo::tracking(*style), tracking);
        QCOMPARE(kavlo::lineHeight(*style), lineHeight);
        QCOMPARE(kavlo::lineSpacing(*style), lineSpacing);

        const QFont drawn = kavloFont(*style);
        QCOMPARE(drawn.pixelSize(), int(size));
        QCOMPARE(drawn.weight(), toQFontWeight(font(*style).weight));
        // Tracking is a distance in pixels. Under percentage spacing the same number would be read
        // as a share of the character's width.
        QCOMPARE(drawn.letterSpacingType(), QFont::AbsoluteSpacing);
        // QFont keeps letter spacing in 1/64 pixel steps.
        QVERIFY(qAbs(drawn.letterSpacing() - tracking) <= 1.0 / 64);
    }

    void unknownTextStyleNamesAreRefused()
    {
        // Names match by exact case: "body" is a style, "Body" is not.
        QVERIFY(!kavloTextStyleFromRawValue(u"Body"));
        QVERIFY(!kavloTextStyleFromRawValue(u""));
        // Equals the number of rows in the text style table above; a new style needs a row there
        // as well as a new count here.
        QCOMPARE(kavloTextStyleAllCases.size(), std::size_t(12));
    }

    void springsKeepTheirOwnResponseAndDamping()
    {
        // expressive's response is 0.5 s, not the 0.7 s of Duration.expressive.
        QCOMPARE(KavloAnimation::expressive.response, 0.5);
        QCOMPARE(KavloAnimation::expressive.dampingFraction, 0.7);
        QVERIFY(KavloAnimation::Duration::expressive != KavloAnimation::expressive.response);
        // Bounce must have the lowest damping of the springs, which the comparison of peaks in
        // curvesHaveTheirShape relies on.
        for (const auto &spring : { KavloAnimation::normal, KavloAnimation::slow, KavloAnimation::expressive })
            QVERIFY(KavloAnimation::bounce.dampingFraction < spring.dampingFraction);
        QCOMPARE(KavloAnimation::fast.milliseconds(), 200);
        QCOMPARE(KavloAnimation::instant.milliseconds(), 100);
    }

    // The tokens QML reads: each named duration while motion is on, 0 ms for all while it is off,
    // and the same again once it is back on.
    void motionSwitchZeroesEveryDurationQmlReads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("milliseconds");
        for (const auto &[name, curve] : std::initializer_list<std::pair<const char *, KavloAnimationCurve>> {
                 { "instant", KavloAnimation::instant }, { "fast", KavloAnimation::fast },
                 { "normal", KavloAnimation::normal }, { "slow", KavloAnimation::slow },
                 { "expressive", KavloAnimation::expressive }, { "bounce", KavloAnimation::bounce } })
            QTest::newRow(name) << QString::fromLatin1(name) << curve.milliseconds();
    }
    void motionSwitchZeroesEveryDurationQmlReads()
    {
        QFETCH(QString, name);
        QFETCH(int, milliseconds);
        // A failed check returns from the function at once, so the guard, not the last lines,
        // ensures that later rows and tests start with motion on.
        const auto restore = qScopeGuard([] { KavloTokensObject::setMotionEnabled(true); });
        KavloTokensObject tokens;
        QVERIFY(KavloTokensObject::isMotionEnabled());
        // With a duration of 0 the check made while motion is off would prove nothing.
        QVERIFY(milliseconds > 0);
        QCOMPARE(tokens.animationDuration(name), milliseconds);
        QCOMPARE(tokens.fastDuration(), KavloAnimation::fast.milliseconds());
        // Taken while motion is on, to compare with the curve read after the switch.
        const QVariantList curve = tokens.animationBezier(name);

        KavloTokensObject::setMotionEnabled(false);
        QCOMPARE(tokens.animationDuration(name), 0);
        QCOMPARE(tokens.fastDuration(), 0);
        // The curves keep their shape: only their length is gone.
        QCOMPARE(tokens.animationBezier(name), curve);

        KavloTokensObject::setMotionEnabled(true);
        QCOMPARE(tokens.animationDuration(name), milliseconds);
        QCOMPARE(tokens.fastDuration(), KavloAnimation::fast.milliseconds());
    }

    void curvesHaveTheirShape()
    {
        // Ease-in-out is symmetric about the middle; ease-out is ahead of linear from the start.
        const auto inOut = KavloAnimation::fast.easingCurve();
        QVERIFY(qAbs(inOut.valueForProgress(0.5) - 0.5) < 0.01);
        QVERIFY(inOut.valueForProgress(0.2) < 0.2);
        // Symmetry means that points equally far from the middle add up to 1: if 0.2 gave 0.08,
        // 0.8 would have to give about 0.92.
        QVERIFY(qAbs(inOut.valueForProgress(0.2) + inOut.valueForProgress(0.8) - 1.0) < 0.01);
        const auto out = KavloAnimation::instant.easingCurve();
        QVERIFY(out.valueForProgress(0.2) > 0.2);
        QCOMPARE(out.valueForProgress(1.0), 1.0);
        // An under-damped spring passes its target; the lower the damping, the further.
        const auto peak = [](const KavloAnimationCurve &curve) {
            const auto easing = curve.easingCurve();
            qreal highest = 0;
            for (int i = 0; i <= 100; ++i)
                highest = std::max(highest, easing.valueForProgress(i / 100.0));
            return highest;
        };
        QVERIFY(peak(KavloAnimation::bounce) > peak(KavloAnimation::normal));
        // Progress 1.0 is the target, so a peak above it means the spring overshoots. With the
        // check before it, this holds for bounce too.
        QVERIFY(peak(KavloAnimation::normal) > 1.0);
    }

    void fullRadiusIsFiniteAndAliasesStayApart()
    {
        QCOMPARE(KavloRadius::full, 9999.0);
        QVERIFY(std::isfinite(KavloRadius::full));
        // The control and selection radii must equal lg and xl, so changing either of those sizes
        // changes its counterpart as well.
        QCOMPARE(KavloRadius::control, KavloRadius::lg);
        QCOMPARE(KavloRadius::selection, KavloRadius::xl);
    }

    // A line's width lands on whole device pixels: the design's fractions round to the nearest, never to
    // nothing, and at a fractional scale the logical width is what makes whole device pixels.
    void linesTakeWholeDevicePixels_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("drawn");
        QTest::newRow("one pixel at 1") << 1.0 << 1.0 << 1.0;
        QTest::newRow("a fraction above rounds down") << 1.2 << 1.0 << 1.0;
        QTest::newRow("a half rounds up") << 1.5 << 1.0 << 2.0;
        QTest::newRow("a hairline keeps one pixel") << 0.5 << 1.0 << 1.0;
        // 1.0 * 1.25 = 1.25 device pixels, which rounds to 1, and 1 / 1.25 = 0.8 logical.
        QTest::newRow("one pixel at 1.25") << 1.0 << 1.25 << 0.8;
        QTest::newRow("1.2 at 2.5 is three device pixels") << 1.2 << 2.5 << 1.2;
        // 1.0 * 1.5 = 1.5 rounds up to 2 device pixels, so the logical width grows to 2 / 1.5,
        // about 1.33.
        QTest::newRow("one at 1.5 is two device pixels") << 1.0 << 1.5 << 2.0 / 1.5;
        // The minimum of one device pixel applies to lines that have a width; zero must not become
        // a visible line.
        QTest::newRow("none stays none") << 0.0 << 1.0 << 0.0;
    }
    void linesTakeWholeDevicePixels()
    {
        QFETCH(double, width);
        QFETCH(double, ratio);
        QFETCH(double, drawn);
        const double crisp = KavloTokensObject::crispWidth(width, ratio);
        QVERIFY2(qAbs(crisp - drawn) < 1e-9, qPrintable(QString::number(crisp)));
        // Converts back to device pixels and checks for a whole number apart from the expected
        // value, with a tolerance because widths such as 2 / 1.5 have no exact binary form.
        const double devicePixels = crisp * ratio;
        QVERIFY(qAbs(devicePixels - std::round(devicePixels)) < 1e-9);
    }
};

KAVLO_TEST(TokensTest)

} // namespace TokensSuite
#include "TokensTest.moc"
