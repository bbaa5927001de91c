// Text colours against what is drawn behind them, as the palette composites it: each surface over
// every colour of the scene beneath it. Every text token keeps 4.5:1 in both themes, tertiary text
// (dates, hints, captions, small headings) and error lines too, and the tokens keep their order, a
// visible step apart: primary reads strongest, then secondary, then tertiary. Colours the screens make
// readable through KavloColor::readableText reach their ratio after it. (What the screens draw, glass,
// shadows and all, is measured from their frames by the screens window test.)

#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloSurfaceRole.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ReadabilitySuite {

using namespace kavlo;

namespace {

constexpr const char *kTextRoles[] = { "sidebar", "header", "chrome", "pill", "elevated", "selection", "inspector",
    "composer", "content", "messageIncoming", "messageOutgoing", "taskCard" };

QColor token(const QString &name)
{
    const auto *theme = KavloThemeObject::instance();
    if (name == QLatin1String("textPrimary"))
        return theme->textPrimary();
    if (name == QLatin1String("textSecondary"))
        return theme->textSecondary();
    if (name == QLatin1String("textTertiary"))
        return theme->textTertiary();
    if (name == QLatin1String("error"))
        return theme->error();
    if (name == QLatin1String("accent"))
        return theme->accentTint();
    qFatal("unknown token %s", qPrintable(name));
    return {};
}

// One row of a (foreground, background, theme, minimum ratio) table.
void addRow(const QString &name, const char *foreground, const char *background, const char *theme, double minimum)
{
    QTest::newRow(qPrintable(name)) << QString::fromLatin1(foreground) << QString::fromLatin1(background)
                                    << QString::fromLatin1(theme) << minimum;
}

// The opaque colours behind text on `background`: a surface role (a "floating:" prefix stands on the
// frosted base of sheets, popovers and menus), or such a surface under the accent tint of a chosen
// row ("tinted:" prefix).
QList<QColor> backgroundsOf(const QString &background)
{
    const auto *theme = KavloThemeObject::instance();
    QString role = background;
    const bool tinted = role.startsWith(QLatin1String("tinted:"));
    if (tinted)
        role = role.mid(7);
    const bool floating = role.startsWith(QLatin1String("floating:"));
    if (floating)
        role = role.mid(9);
    QList<QColor> colours = theme->surfaceBackdrops(*kavloSurfaceRoleFromRawValue(role), floating);
    if (tinted) {
        for (QColor &colour : colours)
            colour = KavloColor::composited(theme->accentSoftTint(), colour);
    }
    return colours;
}

double leastContrast(const QColor &text, const QList<QColor> &backgrounds)
{
    double least = 21;
    for (const QColor &background : backgrounds) {
        QColor shown = KavloColor::composited(text, background);
        shown.setAlphaF(1);
        least = std::min(least, KavloColor::contrastRatio(shown, background));
    }
    return least;
}

} // namespace

class ReadabilityTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { KavloThemeObject::instance()->setAccentOverride(QColor(10, 132, 255)); }
    void cleanup()
    {
        KavloThemeObject::instance()->setModeOverride({});
        KavloThemeObject::instance()->setAccentOverride({});
    }

    void contrastFollowsTheDefinition_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(0, 0, 0) << QColor(255, 255, 255) << 21.0;
        QTest::newRow("order does not matter") << QColor(255, 255, 255) << QColor(0, 0, 0) << 21.0;
        QTest::newRow("same colour") << QColor(120, 127, 140) << QColor(120, 127, 140) << 1.0;
        QTest::newRow("mid grey on white") << QColor(118, 118, 118) << QColor(255, 255, 255) << 4.54;
    }
    void contrastFollowsTheDefinition()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(KavloColor::contrastRatio(first, second) - ratio) < 0.01,
            qPrintable(QString::number(KavloColor::contrastRatio(first, second))));
    }

    // (token, background, theme, minimum ratio): the tokens as the screens draw them, unchanged.
    void tokensReadOnWhatIsBehindThem_data()
    {
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<double>("minimum");
        for (const char *theme : { "light", "dark" }) {
            for (const char *role : kTextRoles) {
                addRow(QString::asprintf("primary on %s, %s", role, theme), "textPrimary", role, theme,
                    KavloColor::bodyTextContrast);
                addRow(QString::asprintf("secondary on %s, %s", role, theme), "textSecondary", role, theme,
                    KavloColor::bodyTextContrast);
                addRow(QString::asprintf("tertiary on %s, %s", role, theme), "textTertiary", role, theme,
                    KavloColor::bodyTextContrast);
            }
            for (const char *role : { "floating:overlay", "floating:elevated" }) {
                addRow(QString::asprintf("primary on %s, %s", role, theme), "textPrimary", role, theme,
                    KavloColor::bodyTextContrast);
                addRow(QString::asprintf("secondary on %s, %s", role, theme), "textSecondary", role, theme,
                    KavloColor::bodyTextContrast);
                addRow(QString::asprintf("tertiary on %s, %s", role, theme), "textTertiary", role, theme,
                    KavloColor::bodyTextContrast);
            }
            // An error line (a refused save, a failed send, a field's error) stands on a page, a panel,
            // a sheet or a popover, never inside a chosen row or a message's bubble.
            for (const char *role : kTextRoles) {
                if (QByteArray(role) != "selection" && !QByteArray(role).startsWith("message"))
                    addRow(QString::asprintf("error on %s, %s", role, theme), "error", role, theme,
                        KavloColor::bodyTextContrast);
            }
            for (const char *role : { "floating:overlay", "floating:elevated" })
                addRow(QString::asprintf("error on %s, %s", role, theme), "error", role, theme,
                    KavloColor::bodyTextContrast);
            // A chosen row (a selected project, a picker's current row) lays the accent tint under
            // its dates and hints.
            addRow(QString::asprintf("tertiary on an accent-tinted row, %s", theme), "textTertiary", "tinted:window",
                theme, KavloColor::bodyTextContrast);
            addRow(QString::asprintf("primary on a tinted picker row, %s", theme), "textPrimary",
                "tinted:floating:elevated", theme, KavloColor::bodyTextContrast);
        }
    }
    void tokensReadOnWhatIsBehindThem()
    {
        QFETCH(QString, foreground);
        QFETCH(QString, background);
        QFETCH(QString, theme);
        QFETCH(double, minimum);
        KavloThemeObject::instance()->setModeOverride(theme);
        const double least = leastContrast(token(foreground), backgroundsOf(background));
        QVERIFY2(least >= minimum, qPrintable(QStringLiteral("%1:1").arg(least, 0, 'f', 2)));
    }

    // The design's hierarchy: on every surface, over every colour of the scene, in both themes, primary
    // text reads stronger than secondary and secondary stronger than tertiary, each a visible step from
    // its neighbour: the two colours as drawn on the same surface at least `textTierStep` apart.
    void textTokensKeepTheirHierarchy_data()
    {
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("theme");
        for (const char *theme : { "light", "dark" }) {
            for (const char *role : kTextRoles)
                QTest::addRow("%s, %s", role, theme) << QString::fromLatin1(role) << QString::fromLatin1(theme);
            for (const char *role : { "floating:overlay", "floating:elevated", "tinted:window" })
                QTest::addRow("%s, %s", role, theme) << QString::fromLatin1(role) << QString::fromLatin1(theme);
        }
    }
    void textTokensKeepTheirHierarchy()
    {
        QFETCH(QString, background);
        QFETCH(QString, theme);
        KavloThemeObject::instance()->setModeOverride(theme);
        for (const QColor &behind : backgroundsOf(background)) {
            const double primary = leastContrast(token(QStringLiteral("textPrimary")), { behind });
            const double secondary = leastContrast(token(QStringLiteral("textSecondary")), { behind });
            const double tertiary = leastContrast(token(QStringLiteral("textTertiary")), { behind });
            QVERIFY2(primary > secondary && secondary > tertiary,
                qPrintable(QStringLiteral("over %1: primary %2:1, secondary %3:1, tertiary %4:1")
                               .arg(behind.name())
                               .arg(primary, 0, 'f', 2)
                               .arg(secondary, 0, 'f', 2)
                               .arg(tertiary, 0, 'f', 2)));
            const auto drawn = [&behind](const char *name) {
                QColor shown = KavloColor::composited(token(QString::fromLatin1(name)), behind);
                shown.setAlphaF(1);
                return shown;
            };
            const double upperStep = KavloColor::contrastRatio(drawn("textPrimary"), drawn("textSecondary"));
            const double lowerStep = KavloColor::contrastRatio(drawn("textSecondary"), drawn("textTertiary"));
            QVERIFY2(upperStep >= KavloColor::textTierStep && lowerStep >= KavloColor::textTierStep,
                qPrintable(QStringLiteral("over %1: primary to secondary %2:1, secondary to tertiary %3:1")
                               .arg(behind.name())
                               .arg(upperStep, 0, 'f', 2)
                               .arg(lowerStep, 0, 'f', 2)));
        }
    }

    // Colours too light (or dark) for their background as they stand, which the screens pass through
    // readableOn: a destructive label's error red, a focused field's accent label, accent labels on
    // glass. After it they read, and they keep their hue.
    void readableColoursReachTheirRatio_data()
    {
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<double>("minimum");
        for (const char *theme : { "light", "dark" }) {
            addRow(QString::asprintf("destructive label on a pill, %s", theme), "error", "pill", theme,
                KavloColor::bodyTextContrast);
            addRow(QString::asprintf("error line on a sheet, %s", theme), "error", "floating:overlay", theme,
                KavloColor::bodyTextContrast);
            addRow(QString::asprintf("focused field label, %s", theme), "accent", "floating:overlay", theme,
                KavloColor::bodyTextContrast);
            addRow(QString::asprintf("accent label on elevated glass, %s", theme), "accent", "elevated", theme,
                KavloColor::bodyTextContrast);
            addRow(QString::asprintf("accent check mark on a tinted row, %s", theme), "accent",
                "tinted:floating:elevated", theme, KavloColor::nonTextContrast);
        }
    }
    void readableColoursReachTheirRatio()
    {
        QFETCH(QString, foreground);
        QFETCH(QString, background);
        QFETCH(QString, theme);
        QFETCH(double, minimum);
        KavloThemeObject::instance()->setModeOverride(theme);
        const QColor preferred = token(foreground);
        const QList<QColor> backgrounds = backgroundsOf(background);
        const QColor readable = KavloColor::readableText(preferred, backgrounds, minimum);
        const double least = leastContrast(readable, backgrounds);
        QVERIFY2(least >= minimum, qPrintable(QStringLiteral("%1:1").arg(least, 0, 'f', 2)));
        if (readable != preferred)
            QVERIFY2(qAbs(readable.hslHueF() - preferred.hslHueF()) < 0.03, qPrintable(readable.name()));
        // Already readable colours come back untouched.
        QCOMPARE(KavloColor::readableText(readable, backgrounds, minimum), readable);
    }

    // The theme's lookup the controls call gives the same answer for a role.
    void theThemeMakesLabelsReadableOnTheirSurface()
    {
        auto *theme = KavloThemeObject::instance();
        for (const char *mode : { "light", "dark" }) {
            theme->setModeOverride(QString::fromLatin1(mode));
            const QColor label = theme->readableOn(theme->error(), QStringLiteral("pill"));
            QVERIFY(leastContrast(label, theme->surfaceBackdrops(KavloSurfaceRole::pill, false))
                >= KavloColor::bodyTextContrast);
            QCOMPARE(theme->readableOn(theme->textPrimary(), QStringLiteral("pill")), theme->textPrimary());
        }
    }
};

KAVLO_TEST(ReadabilityTest)

} // namespace ReadabilitySuite
#include "ReadabilityTest.moc"
