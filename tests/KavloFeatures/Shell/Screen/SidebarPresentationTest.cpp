/*
 * Checks the values a sidebar is laid out, painted and read aloud with: the two density sets, the
 * accessibility texts of a row, and the colours, radii and shadows a row takes from its selected
 * and hovered state. Most tests run from a table of expected values, where one table row is one
 * case. The discrete looks and the blend are tested apart but must agree, since a blend at its
 * ends has to give the numbers of the matching look. The tests share no state, so they may run in
 * any order or alone.
 */
#include "KavloFeatures/Shell/Screen/SidebarDensity.h"
#include "KavloFeatures/Shell/Screen/SidebarRowPresentation.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace SidebarPresentationSuite {

using namespace kavlo;

// Qt Test runs the private slots as tests and finds a table by name: the slot with the suffix
// _data runs first and fills the cases for its namesake. Rename both of a pair together, or the
// test loses its table.
class SidebarPresentationTest final : public QObject {
    Q_OBJECT

private slots:
    // The expected numbers are written out here instead of being read from SidebarDensity, so a
    // changed length fails until the table is changed too.
    void densityTable_data()
    {
        // The values are QVariant because one column has to hold both lengths and the subtitle
        // flag.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("regular");
        QTest::addColumn<QVariant>("compact");
        // The field name serves twice, as the case's name in the test output and as the key looked
        // up in the map, so it must match the key letter for letter.
        const auto row = [](const char *field, QVariant regular, QVariant compact) {
            QTest::newRow(field) << QString::fromLatin1(field) << regular << compact;
        };
        row("shellWidth", 248.0, 220.0);
        row("sectionSpacing", 18.0, 12.0);
        row("groupSpacing", 10.0, 6.0);
        row("rowSpacing", 4.0, 2.0);
        row("rowHorizontalPadding", 8.0, 6.0);
        row("rowVerticalPadding", 8.0, 6.0);
        row("rowMinHeight", 34.0, 28.0);
        row("rowIconSize", 13.0, 12.0);
        row("rowIconWidth", 18.0, 16.0);
        // The one flag among the lengths: compact rows drop their subtitles, which goes with their
        // smaller minimum height of 28 against 34.
        row("showsRowSubtitles", true, false);
        row("workspaceSpacing", 12.0, 8.0);
        row("workspacePadding", 14.0, 12.0);
        row("metricMinHeight", 72.0, 58.0);
        row("footerSpacing", 12.0, 8.0);
        row("avatarSize", 32.0, 28.0);
        row("avatarIconSize", 13.0, 12.0);
        // A row's frame includes its vertical padding: 34 + 2 x 8, and 28 + 2 x 6.
        row("rowFrameMinHeight", 50.0, 40.0);
    }

    // Runs once per field and looks it up in both sets through the compact setting, so a swapped
    // setting fails as well as a wrong number.
    void densityTable()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, regular);
        QFETCH(QVariant, compact);
        const QVariantMap regularValues = SidebarDensity::forCompactSetting(false).toVariantMap();
        const QVariantMap compactValues = SidebarDensity::forCompactSetting(true).toVariantMap();
        // A missing key would give an invalid QVariant and read like a wrong value; this check
        // names the absent field instead.
        QVERIFY2(regularValues.contains(field), qPrintable(field));
        QCOMPARE(regularValues.value(field), regular);
        QCOMPARE(compactValues.value(field), compact);
    }

    // Part way through a change of density every length lies between the two sets, and the
    // subtitles fade as their room closes; at the ends the sets stand as they are.
    void densityBetweenTheSets()
    {
        const QVariantMap regular = SidebarDensity::regular().toVariantMap();
        const QVariantMap compact = SidebarDensity::compact().toVariantMap();
        // Whole maps are compared at 0 and 1, so a key present only in the blended map, or missing
        // from it, fails too.
        QCOMPARE(SidebarDensity::variantMapBetween(SidebarDensity::regular(), SidebarDensity::compact(), 0), regular);
        QCOMPARE(SidebarDensity::variantMapBetween(SidebarDensity::regular(), SidebarDensity::compact(), 1), compact);
        const QVariantMap half
            = SidebarDensity::variantMapBetween(SidebarDensity::regular(), SidebarDensity::compact(), 0.5);
        // Halfway is the plain mean of the two sets: (248 + 220) / 2 = 234, and for the row frame
        // (50 + 40) / 2 = 45.
        QCOMPARE(half.value(QStringLiteral("shellWidth")).toDouble(), 234.0);
        QCOMPARE(half.value(QStringLiteral("rowFrameMinHeight")).toDouble(), 45.0);
        QCOMPARE(half.value(QStringLiteral("rowIconSize")).toDouble(), 12.5);
        QCOMPARE(half.value(QStringLiteral("rowSubtitleAmount")).toDouble(), 0.5);
        // Still shown, fading: a subtitle leaves only at the end of the change.
        QCOMPARE(half.value(QStringLiteral("showsRowSubtitles")).toBool(), true);
        QCOMPARE(regular.value(QStringLiteral("rowSubtitleAmount")).toDouble(), 1.0);
        QCOMPARE(compact.value(QStringLiteral("rowSubtitleAmount")).toDouble(), 0.0);
    }

    // Equality decides whether two sets count as the same density. A default-constructed set must
    // equal the regular one, so code that names no density gets the regular lengths.
    void densitiesCompareByEveryField()
    {
        QCOMPARE(SidebarDensity {}, SidebarDensity::regular());
        QVERIFY(SidebarDensity::regular() != SidebarDensity::compact());
        SidebarDensity almost = SidebarDensity::compact();
        // Compact has 12 here, so this single field, set to the regular set's value, is the only
        // difference and must be enough to make the sets unequal.
        almost.avatarIconSize = 13;
        QVERIFY(almost != SidebarDensity::compact());
    }

    // Subtitle and badge are optional so that the table can tell an absent value from an empty
    // text or a zero count; the cases show that both are left out of the spoken value alike.
    void accessibilityTexts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("subtitle");
        QTest::addColumn<std::optional<qint64>>("badge");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("description");
        // Given its full type because a streamed value must have exactly its column's type; a bare
        // std::nullopt would not.
        const std::optional<QString> none;
        // With no value to read, the description is the hint alone, without a leading full stop or
        // space.
        QTest::newRow("plain") << QStringLiteral("Dashboard") << none << std::optional<qint64>() << false << QString()
                               << QStringLiteral("Open Dashboard.") << QStringLiteral("Open Dashboard.");
        QTest::newRow("subtitle") << QStringLiteral("Dashboard") << std::optional(QStringLiteral("Workspace overview"))
                                  << std::optional<qint64>() << false << QStringLiteral("Workspace overview")
                                  << QStringLiteral("Open Dashboard.")
                                  << QStringLiteral("Workspace overview. Open Dashboard.");
        // The empty subtitle must not leave a separator behind: the value starts at "2 unread",
        // not at a comma.
        QTest::newRow("empty subtitle is left out")
            << QStringLiteral("Tasks") << std::optional(QString()) << std::optional<qint64>(2) << false
            << QStringLiteral("2 unread") << QStringLiteral("Open Tasks.") << QStringLiteral("2 unread. Open Tasks.");
        QTest::newRow("badge 0 is not read")
            << QStringLiteral("general") << none << std::optional<qint64>(0) << false << QString()
            << QStringLiteral("Open general.") << QStringLiteral("Open general.");
        // Two separators are at work: parts of the value are joined by a comma, value and hint by
        // a full stop. Once selected, the hint no longer names the title, as there is nothing left
        // to open.
        QTest::newRow("selected with badge")
            << QStringLiteral("design") << none << std::optional<qint64>(5) << true
            << QStringLiteral("5 unread, Selected") << QStringLiteral("Current selection.")
            << QStringLiteral("5 unread, Selected. Current selection.");
        // Fixes the order of the parts: subtitle, unread count, selection.
        QTest::newRow("all three") << QStringLiteral("Tasks") << std::optional(QStringLiteral("3 open items"))
                                   << std::optional<qint64>(3) << true
                                   << QStringLiteral("3 open items, 3 unread, Selected")
                                   << QStringLiteral("Current selection.")
                                   << QStringLiteral("3 open items, 3 unread, Selected. Current selection.");
    }

    // The description is built from the expected value and hint, not from the results of the two
    // calls before it, so its check covers only the joining.
    void accessibilityTexts()
    {
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, subtitle);
        QFETCH(std::optional<qint64>, badge);
        QFETCH(bool, selected);
        QFETCH(QString, value);
        QFETCH(QString, hint);
        QFETCH(QString, description);
        QCOMPARE(SidebarRowPresentation::accessibilityValue(subtitle, badge, selected), value);
        QCOMPARE(SidebarRowPresentation::accessibilityHint(title, selected), hint);
        QCOMPARE(SidebarRowPresentation::accessibilityDescription(value, hint), description);
    }

    // One count feeds both functions, which treat it differently: the subtitle prints any number
    // as it is, while the badge exists only for counts above zero.
    void subtitlesAndBadges_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("tasksSubtitle");
        QTest::addColumn<std::optional<qint64>>("badge");
        QTest::newRow("none") << qint64(0) << QStringLiteral("0 open items") << std::optional<qint64>();
        QTest::newRow("one, no singular") << qint64(1) << QStringLiteral("1 open items") << std::optional<qint64>(1);
        // Large counts are neither capped nor given a thousands separator.
        QTest::newRow("many") << qint64(1234) << QStringLiteral("1234 open items") << std::optional<qint64>(1234);
        // A negative count gives no badge, just as zero does, yet the subtitle still prints it
        // with its sign.
        QTest::newRow("negative count") << qint64(-2) << QStringLiteral("-2 open items") << std::optional<qint64>();
    }

    void subtitlesAndBadges()
    {
        QFETCH(qint64, count);
        QFETCH(QString, tasksSubtitle);
        QFETCH(std::optional<qint64>, badge);
        QCOMPARE(SidebarRowPresentation::tasksSubtitle(count), tasksSubtitle);
        QCOMPARE(SidebarRowPresentation::unreadBadge(count), badge);
        // These two do not depend on the count; they are simply repeated for each case.
        QCOMPARE(SidebarRowPresentation::newChannelSubtitle(true), QStringLiteral("Create a channel"));
        QCOMPARE(SidebarRowPresentation::newChannelSubtitle(false), QStringLiteral("Owner/admin only"));
    }

    // Covers all four combinations of the two flags. The badge radius follows selection alone (11
    // or 12), whereas the outline needs both flags.
    void rowLookByState_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("badgeText");
        QTest::addColumn<QString>("badgeRole");
        QTest::addColumn<double>("badgeRadius");
        QTest::addColumn<bool>("outline");
        QTest::addColumn<QString>("background");
        QTest::addColumn<double>("intensity");
        QTest::addColumn<double>("lightShadow");
        QTest::addColumn<double>("darkShadow");
        QTest::addColumn<double>("blur");
        QTest::addColumn<double>("offset");
        QTest::newRow("selected, hovered")
            << true << true << QStringLiteral("accent") << QStringLiteral("textPrimary") << QStringLiteral("pill")
            << 11.0 << true << QStringLiteral("selection") << 1.14 << 0.07 << 0.2 << 8.0 << 4.0;
        QTest::newRow("selected") << true << false << QStringLiteral("accent") << QStringLiteral("textPrimary")
                                  << QStringLiteral("pill") << 11.0 << false << QStringLiteral("selection") << 1.0
                                  << 0.045 << 0.14 << 6.0 << 3.0;
        QTest::newRow("hovered") << false << true << QStringLiteral("textPrimary") << QStringLiteral("textPrimary")
                                 << QStringLiteral("pill") << 12.0 << false << QStringLiteral("chrome") << 0.72 << 0.03
                                 << 0.09 << 4.0 << 2.0;
        // A row in neither state has no highlight and no shadow, so these numbers are all zero,
        // but its badge keeps a radius and a role of its own.
        QTest::newRow("neither") << false << false << QStringLiteral("textSecondary") << QStringLiteral("textSecondary")
                                 << QStringLiteral("elevated") << 12.0 << false << QString() << 0.0 << 0.0 << 0.0 << 0.0
                                 << 0.0;
    }

    void rowLookByState()
    {
        QFETCH(bool, selected);
        QFETCH(bool, hovered);
        const SidebarRowLook look = SidebarRowPresentation::look(selected, hovered);
        // QTEST compares with the column of the given name, so these columns need no QFETCH; the
        // field's type must be the column's type.
        QTEST(look.iconColor, "icon");
        QTEST(look.badgeForeground, "badgeText");
        QTEST(look.badgeRole, "badgeRole");
        QTEST(look.badgeRadius, "badgeRadius");
        QTEST(look.badgeOutline, "outline");
        QTEST(look.backgroundRole, "background");
        QTEST(look.highlightIntensity, "intensity");
        QTEST(look.shadowOpacityLight, "lightShadow");
        QTEST(look.shadowOpacityDark, "darkShadow");
        QTEST(look.shadowRadius, "blur");
        QTEST(look.shadowY, "offset");
    }

    // At the ends of a change of hover or selection a row is exactly one state's look; part way it
    // is that much of each state.
    void rowBlendMixesTheFourStates_data()
    {
        // The two inputs are amounts from 0 to 1 here, not flags. The expected numbers fit a
        // weighting of the four states by the products of these amounts and their complements.
        QTest::addColumn<double>("selected");
        QTest::addColumn<double>("hovered");
        QTest::addColumn<double>("background");
        QTest::addColumn<double>("selection");
        QTest::addColumn<double>("intensity");
        QTest::addColumn<double>("badgeRadius");
        QTest::addColumn<double>("outline");
        // Nothing is painted behind this row, so the 0.72 stands in the table without being
        // compared.
        QTest::newRow("neither") << 0.0 << 0.0 << 0.0 << 0.0 << 0.72 << 12.0 << 0.0;
        QTest::newRow("hovered") << 0.0 << 1.0 << 1.0 << 0.0 << 0.72 << 12.0 << 0.0;
        QTest::newRow("selected") << 1.0 << 0.0 << 1.0 << 1.0 << 1.0 << 11.0 << 0.0;
        QTest::newRow("selected and hovered") << 1.0 << 1.0 << 1.0 << 1.0 << 1.14 << 11.0 << 1.0;
        // The background fades in with the hovered look, not a look between none and it.
        QTest::newRow("half hovered") << 0.0 << 0.5 << 0.5 << 0.0 << 0.72 << 12.0 << 0.0;
        // Hovering a selected row: the highlight strengthens and the badge's outline fades in.
        QTest::newRow("selected, half hovered") << 1.0 << 0.5 << 1.0 << 1.0 << 1.07 << 11.0 << 0.5;
        // Selecting the hovered row: the glass passes from chrome to selection.
        QTest::newRow("hovered, half selected") << 0.5 << 1.0 << 1.0 << 0.5 << 0.93 << 11.5 << 0.5;
    }
    // Intensity and shadow shares are relative to the visible background: at half hover the
    // opacity is 0.5, yet the intensity is the full 0.72 and the shadow shares still add up to 1.
    void rowBlendMixesTheFourStates()
    {
        QFETCH(double, selected);
        QFETCH(double, hovered);
        QFETCH(double, background);
        QFETCH(double, selection);
        QFETCH(double, intensity);
        QFETCH(double, badgeRadius);
        QFETCH(double, outline);
        const SidebarRowBlend blend = SidebarRowPresentation::blend(selected, hovered);
        // qFuzzyCompare has a relative tolerance, which is useless when a value is 0; adding 1 to
        // both sides gives it something to scale by. The radius and intensity checks do without,
        // as their expected values are well above zero.
        QVERIFY(qFuzzyCompare(1 + blend.backgroundOpacity, 1 + background));
        QVERIFY(qFuzzyCompare(1 + blend.backgroundSelection, 1 + selection));
        // Without a background there is no highlight to see, so its intensity is left open.
        if (blend.backgroundOpacity > 0)
            QVERIFY(qFuzzyCompare(blend.highlightIntensity, intensity));
        QVERIFY(qFuzzyCompare(blend.badgeRadius, badgeRadius));
        QVERIFY(qFuzzyCompare(1 + blend.badgeOutlineOpacity, 1 + outline));
        // The three background states' shadows share the background between them.
        if (blend.backgroundOpacity > 0)
            QVERIFY(qFuzzyCompare(blend.hoveredShadow + blend.selectedShadow + blend.selectedHoveredShadow, 1.0));
    }

    // Each highlight strength is the intensity times a factor that depends on the light or dark
    // scheme. Light at 1.14, the intensity of a selected and hovered row, gives a primary edge of
    // 1.14 x 0.82 = 0.9348.
    void highlightScalesWithIntensity()
    {
        const SidebarRowHighlight light = SidebarRowPresentation::highlight(1.14, false);
        QVERIFY(qFuzzyCompare(light.edgePrimary, 1.14 * 0.82));
        QVERIFY(qFuzzyCompare(light.edgeSecondary, 1.14 * 0.28));
        QVERIFY(qFuzzyCompare(light.edgeShade, 1.14 * 0.08));
        QVERIFY(qFuzzyCompare(light.topPrimary, 1.14 * 0.78));
        // The hovered row's intensity, 0.72, happens to equal the dark factor of the primary edge,
        // so the first product below is not a slip: one 0.72 is the argument, the other the
        // factor.
        const SidebarRowHighlight dark = SidebarRowPresentation::highlight(0.72, true);
        QVERIFY(qFuzzyCompare(dark.edgePrimary, 0.72 * 0.72));
        QVERIFY(qFuzzyCompare(dark.edgeSecondary, 0.72 * 0.34));
        QVERIFY(qFuzzyCompare(dark.edgeShade, 0.72 * 0.24));
        QVERIFY(qFuzzyCompare(dark.topPrimary, 0.72 * 0.65));
    }
};

KAVLO_TEST(SidebarPresentationTest)

} // namespace SidebarPresentationSuite
#include "SidebarPresentationTest.moc"
