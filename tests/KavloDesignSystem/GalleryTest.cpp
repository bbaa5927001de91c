/*
 * Draws the gallery scene once in light and once in dark mode, saves each picture and compares
 * chosen pixels with colours worked out from the theme. The expected colours are built by stacking
 * translucent layers in floating point, in the order the surface blends them. The avatar has to be
 * set and a frame drawn before the window is grabbed, and all pixel checks read that one grab.
 */
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace GallerySuite {

using namespace kavlo;
using kavlo::test::QuickFixture;

namespace {

// An opaque colour with channels from 0 to 255, kept as doubles so that several layers can be
// stacked without rounding after each.
struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

// Drops the alpha, so a translucent colour has to go through over() to be weighted.
Rgb toRgb(const QColor &color)
{
    return { color.redF() * 255.0, color.greenF() * 255.0, color.blueF() * 255.0 };
}

// Normal "source over" compositing of a translucent colour onto an opaque one.
Rgb over(const Rgb &below, const QColor &above)
{
    // For example, black at alpha 0.14 over a channel of 200 gives 0 * 0.14 + 200 * 0.86 = 172.
    const double a = above.alphaF();
    const Rgb top = toRgb(above);
    return { top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a) };
}

// Blends each channel on its own, alpha included: t = 0 gives the first colour, t = 1 the second.
QColor mix(const QColor &first, const QColor &second, double t)
{
    return QColor::fromRgbF(float(first.redF() * (1 - t) + second.redF() * t),
        float(first.greenF() * (1 - t) + second.greenF() * t), float(first.blueF() * (1 - t) + second.blueF() * t),
        float(first.alphaF() * (1 - t) + second.alphaF() * t));
}

// Judges by the worst single channel, so a large error in one cannot be averaged away by the
// others. The text in *why is written on success too.
bool close(const QColor &pixel, const Rgb &expected, double tolerance, QByteArray *why)
{
    const Rgb actual = toRgb(pixel);
    const double worst
        = std::max({ qAbs(actual.r - expected.r), qAbs(actual.g - expected.g), qAbs(actual.b - expected.b) });
    *why = "pixel " + pixel.name().toLatin1() + " expected (" + QByteArray::number(expected.r, 'f', 1) + ", "
        + QByteArray::number(expected.g, 'f', 1) + ", " + QByteArray::number(expected.b, 'f', 1) + ")";
    return worst <= tolerance;
}

// The weights add up to 1, so the result stays between 0 and 255, with green counting most.
double luminance(const QColor &color)
{
    return 0.2126 * color.red() + 0.7152 * color.green() + 0.0722 * color.blue();
}

QByteArray galleryQml()
{
    QFile file(QStringLiteral(":/kavlo/tests/Gallery.qml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray avatarPng()
{
    QImage picture(96, 64, QImage::Format_RGB32);
    // Red runs from 40 to 135 and blue from 200 down to 74, so no channel leaves its range of 0 to
    // 255.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40 + x, 120, 200 - y * 2));
    QByteArray bytes;
    // The buffer writes into bytes through a pointer, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class GalleryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyControlInBothModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void everyControlInBothModes()
    {
        QFETCH(QString, mode);
        // Set before the fixture is built, so warnings raised while the QML loads count as
        // failures too.
        QTest::failOnWarning(kavlo::test::qmlWarnings());
        const bool dark = mode == QLatin1String("dark");
        QuickFixture fixture(galleryQml(), QSize(1360, 1560), mode);
        QVERIFY(fixture.root);
        QVERIFY(fixture.exposed);
        fixture.root->setProperty("avatarBytes", avatarPng());

        // Let the tooltips and buttons draw their first frame, then grab what a user would see.
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        const QImage shot = fixture.window.grabWindow().convertToFormat(QImage::Format_RGB32);
        // The checks below use item coordinates as pixel positions, which needs one pixel per
        // unit. A device pixel ratio of 2 would give 2720 by 3120 and fail here.
        QCOMPARE(shot.size(), QSize(1360, 1560));
        QDir().mkpath(QStringLiteral(KAVLO_GALLERY_OUTPUT_DIR));
        const QString path = QStringLiteral(KAVLO_GALLERY_OUTPUT_DIR "/gallery-%1.png").arg(mode);
        // Saved before the colour checks, so the picture is there to look at when one of them
        // fails.
        QVERIFY(shot.save(path));
        qInfo("gallery written to %s", qPrintable(path));

        const auto *theme = KavloThemeObject::instance();
        const auto scene = theme->theme().sceneBackground();
        const QColor accent = theme->accentColor();
        // In light mode both shades have alpha 0 and over() returns the scene colour unchanged, so
        // one formula serves both modes.
        const QColor shade = QColor::fromRgbF(0, 0, 0, dark ? 0.04f : 0.0f);
        const QColor shadeBottom = QColor::fromRgbF(0, 0, 0, dark ? 0.14f : 0.0f);
        QByteArray why;

        // The scene gradient runs from the top colour in the top-leading corner to the bottom colour
        // in the bottom-trailing one (under the dark shade in dark mode).
        const Rgb topLeft = over(toRgb(scene.topColor.resolved(accent)), shade);
        QVERIFY2(close(shot.pixelColor(1, 1), topLeft, 4, &why), why);
        const Rgb bottomRight = over(toRgb(scene.bottomColor.resolved(accent)), shadeBottom);
        QVERIFY2(close(shot.pixelColor(shot.width() - 2, shot.height() - 2), bottomRight, 4, &why), why);

        // A content surface blends its glass, sheen and overlay over the scene just above it.
        const auto *probe = fixture.find(QStringLiteral("probeSurface"));
        QVERIFY(probe);
        // x() and y() are relative to the parent item, so this holds only while the parent's
        // origin is the window's top-left corner.
        const int cx = int(probe->x() + probe->width() / 2);
        const int cy = int(probe->y() + probe->height() / 2);
        // The scene behind the surface cannot be read directly, so a pixel 40 above its top edge
        // stands in for it.
        const QColor sceneAbove = shot.pixelColor(cx, int(probe->y()) - 40);
        const QVariantMap look = theme->glassSurface(QStringLiteral("content"));
        // The order matters, since each layer covers part of the one before: glass fill, then
        // sheen, then overlay.
        Rgb expected = over(toRgb(sceneAbove), look.value(QStringLiteral("glassFill")).value<QColor>());
        // The sample is at half the surface's height, so the sheen is taken halfway between its
        // top and bottom colours.
        expected = over(expected,
            mix(look.value(QStringLiteral("sheenTop")).value<QColor>(),
                look.value(QStringLiteral("sheenBottom")).value<QColor>(), 0.5));
        expected = over(expected, look.value(QStringLiteral("nativeOverlayFill")).value<QColor>());
        QVERIFY2(close(shot.pixelColor(cx, cy), expected, 5, &why), why);

        // An overlay surface casts its shadow below itself; further down the scene is untouched.
        const auto *shadowed = fixture.find(QStringLiteral("probeShadow"));
        const int sx = int(shadowed->x() + shadowed->width() / 2);
        const int bottom = int(shadowed->y() + shadowed->height());
        const double inShadow = luminance(shot.pixelColor(sx, bottom + 8));
        const double clear = luminance(shot.pixelColor(sx, bottom + 80));
        // The difference is signed, so a glow instead of a shadow fails. Dark mode asks for less
        // because a dark scene has less light to lose: black at alpha 0.1 takes 20 from a
        // luminance of 200 but only 3 from 30.
        QVERIFY2(clear - inShadow >= (dark ? 2.0 : 8.0),
            QByteArray::number(inShadow) + " under the surface, " + QByteArray::number(clear) + " below");
    }
};

KAVLO_TEST(GalleryTest)

} // namespace GallerySuite
#include "GalleryTest.moc"
