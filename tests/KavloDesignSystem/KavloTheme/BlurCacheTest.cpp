#include "KavloDesignSystem/KavloContentSurfaces/KavloAvatarImage.h"
#include "KavloDesignSystem/KavloTheme/KavloBlurCache.h"
#include "tests/support/KavloTest.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace BlurCacheSuite {

using namespace kavlo;

namespace {

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// The patch's alpha at the centre of device pixel (x, y), sampled as the scene graph's linear filter
// samples a scaled image.
double sampledAlpha(const KavloShadowPatch &patch, int x, int y)
{
    const QImage &image = patch.image;
    const double u = std::clamp((x + 0.5) / patch.scale - 0.5, 0.0, image.width() - 1.0);
    const double v = std::clamp((y + 0.5) / patch.scale - 0.5, 0.0, image.height() - 1.0);
    const int x0 = int(u), y0 = int(v);
    const int x1 = std::min(x0 + 1, image.width() - 1), y1 = std::min(y0 + 1, image.height() - 1);
    const double fx = u - x0, fy = v - y0;
    const double top = alphaAt(image, x0, y0) * (1 - fx) + alphaAt(image, x1, y0) * fx;
    const double bottom = alphaAt(image, x0, y1) * (1 - fx) + alphaAt(image, x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class BlurCacheTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { KavloBlurCache::clear(); }

    void aShapeIsBlurredOnceAndReused()
    {
        const QColor black(0, 0, 0, 90);
        const qint64 before = KavloBlurCache::renderCount();
        const auto first = KavloBlurCache::shadowPatch(QSize(484, 120), 22, 10, black);
        const auto again = KavloBlurCache::shadowPatch(QSize(484, 120), 22, 10, black);
        QCOMPARE(KavloBlurCache::renderCount(), before + 1);
        QCOMPARE(again.image.cacheKey(), first.image.cacheKey());
        // Longer or taller rectangles with the same corner and blur differ only in their stretched
        // middle, so they share the image.
        const auto longer = KavloBlurCache::shadowPatch(QSize(484, 300), 22, 10, black);
        QCOMPARE(longer.image.cacheKey(), first.image.cacheKey());
        QCOMPARE(KavloBlurCache::renderCount(), before + 1);
        // Another colour, radius or blur is another image.
        (void)KavloBlurCache::shadowPatch(QSize(484, 120), 22, 10, QColor(0, 0, 0, 30));
        (void)KavloBlurCache::shadowPatch(QSize(484, 120), 12, 10, black);
        (void)KavloBlurCache::shadowPatch(QSize(484, 120), 22, 16, black);
        QCOMPARE(KavloBlurCache::renderCount(), before + 4);
    }

    void theShadowFadesOutFromTheShape()
    {
        const auto patch = KavloBlurCache::shadowPatch(QSize(100, 40), 4, 12, QColor(0, 0, 0, 255));
        QCOMPARE(patch.margin, 18); // three sigmas of a blur radius of 12
        QCOMPARE(patch.scale, 2); // a blur this wide is kept at half resolution
        // The long side is drawn only as long as the corners and the blur need: 2 * (4 + 18) + 2.
        QCOMPARE(patch.shape, QSize(46, 40));
        QCOMPARE(patch.image.size(), QSize((46 + 36) / 2, (40 + 36) / 2));
        const int width = patch.shape.width() + 2 * patch.margin;
        const int middle = (patch.shape.height() + 2 * patch.margin) / 2;
        // Dense inside the shape, half way at its edge, nearly nothing at the blur's reach.
        QVERIFY(sampledAlpha(patch, width / 2, middle) > 200);
        const double edge = sampledAlpha(patch, patch.margin, middle);
        QVERIFY2(edge > 90 && edge < 170, QByteArray::number(edge));
        QVERIFY(sampledAlpha(patch, 0, middle) < 8);
        // Symmetric left to right.
        QVERIFY(qAbs(sampledAlpha(patch, 5, middle) - sampledAlpha(patch, width - 6, middle)) <= 2);
    }

    void aHalfResolutionShadowMatchesTheFullOne_data()
    {
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("corner");
        QTest::addColumn<QSize>("size");
        // The widths a glass surface, a raised button and a hovered one use, on shapes of each kind:
        // square corners, a small radius, a capsule, and a long panel whose middle stretches.
        QTest::newRow("blur 6, square") << 6 << 0 << QSize(90, 32);
        QTest::newRow("blur 8, capsule") << 8 << 16 << QSize(110, 32);
        QTest::newRow("blur 12, button") << 12 << 10 << QSize(96, 34);
        QTest::newRow("blur 16, odd sizes") << 16 << 9 << QSize(77, 41);
        QTest::newRow("blur 20, long panel") << 20 << 24 << QSize(600, 320);
    }

    void aHalfResolutionShadowMatchesTheFullOne()
    {
        QFETCH(int, blur);
        QFETCH(int, corner);
        QFETCH(QSize, size);
        // The darkest shadow colour the themes use.
        const QColor color(0, 0, 0, 87);
        const auto patch = KavloBlurCache::shadowPatch(size, corner, blur, color);
        QCOMPARE(patch.scale, 2);

        // The shadow drawn at full resolution, over the patch's own shape and margin.
        const int margin = patch.margin;
        const QSize full = patch.shape + QSize(2 * margin, 2 * margin);
        QImage reference(full, QImage::Format_Alpha8);
        reference.fill(0);
        {
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            const int radius = std::min({ corner, patch.shape.width() / 2, patch.shape.height() / 2 });
            painter.drawRoundedRect(QRectF(QPointF(margin, margin), QSizeF(patch.shape)), radius, radius);
        }
        KavloBlurCache::blurAlpha(reference, blur / 2.0);

        double worst = 0;
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x) {
                const double expected = reference.constScanLine(y)[x] * color.alpha() / 255.0;
                worst = std::max(worst, std::abs(sampledAlpha(patch, x, y) - expected));
            }
        }
        // Within two of 255 steps of opacity: no eye tells them apart.
        QVERIFY2(worst <= 2.0, QByteArray::number(worst));

        // The middle image pixel, which stretches along a longer side, matches its neighbours: no
        // seam where it meets the corners.
        if (patch.shape.width() < size.width()) {
            const int middle = (patch.image.width() - 1) / 2;
            for (int y = 0; y < patch.image.height(); ++y) {
                QVERIFY(qAbs(alphaAt(patch.image, middle, y) - alphaAt(patch.image, middle - 1, y)) <= 1);
                QVERIFY(qAbs(alphaAt(patch.image, middle, y) - alphaAt(patch.image, middle + 1, y)) <= 1);
            }
        }
    }

    void aNarrowBlurKeepsFullResolution()
    {
        // A raised button's resting shadow: sharp enough that half a resolution would show.
        const auto patch = KavloBlurCache::shadowPatch(QSize(96, 34), 10, 4, QColor(0, 0, 0, 40));
        QCOMPARE(patch.scale, 1);
        QCOMPARE(patch.image.size(), patch.shape + QSize(2 * patch.margin, 2 * patch.margin));
    }

    void avatarBytesDecodeOnceAndBadBytesFallBackSilently()
    {
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        const QByteArray bytes = png(picture);
        const qint64 before = KavloAvatarDecoder::decodeCount();
        QVERIFY(!KavloAvatarDecoder::decode(bytes).isNull());
        QVERIFY(!KavloAvatarDecoder::decode(QByteArray(bytes)).isNull());
        QCOMPARE(KavloAvatarDecoder::decodeCount(), before + 1);

        QVERIFY(KavloAvatarDecoder::decode(QByteArrayLiteral("not an image at all")).isNull());
        QVERIFY(KavloAvatarDecoder::decode(bytes.left(20)).isNull());
        QVERIFY(KavloAvatarDecoder::decode({}).isNull());
    }

    void avatarsFillTheCircle()
    {
        // A wide picture fills the circle; the overflow is cut evenly on both sides.
        QImage wide(200, 50, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        for (int x = 0; x < 75; ++x)
            for (int y = 0; y < 50; ++y)
                wide.setPixel(x, y, qRgb(255, 0, 0));
        for (int x = 125; x < 200; ++x)
            for (int y = 0; y < 50; ++y)
                wide.setPixel(x, y, qRgb(255, 0, 0));
        const QImage circle = KavloAvatarDecoder::circleCrop(wide, 40);
        QCOMPARE(circle.size(), QSize(40, 40));
        QCOMPARE(QColor(circle.pixel(20, 20)), QColor(Qt::blue)); // the centre is the middle of the picture
        QCOMPARE(QColor(circle.pixel(20, 2)), QColor(Qt::blue)); // filled top to bottom, no letterbox
        QCOMPARE(qAlpha(circle.pixel(0, 0)), 0); // cut to a circle
    }
};

KAVLO_TEST(BlurCacheTest)

} // namespace BlurCacheSuite
#include "BlurCacheTest.moc"
