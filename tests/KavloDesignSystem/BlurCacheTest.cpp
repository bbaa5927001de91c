#include "KavloDesignSystem/KavloContentSurfaces/KavloAvatarImage.h"
#include "KavloDesignSystem/KavloTheme/KavloBlurCache.h"
#include "tests/support/KavloTest.h"

#include <QBuffer>
#include <QTest>

using namespace kavlo;

namespace {

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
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
        const QImage &image = patch.image;
        QCOMPARE(patch.margin, 18); // three sigmas of a blur radius of 12
        // The long side is drawn only as long as the corners and the blur need: 2 * (4 + 18) + 1.
        QCOMPARE(patch.shape, QSize(45, 40));
        QCOMPARE(image.size(), QSize(45 + 36, 40 + 36));
        const int middle = image.height() / 2;
        // Dense inside the shape, half way at its edge, nearly nothing at the blur's reach.
        QVERIFY(alphaAt(image, image.width() / 2, middle) > 200);
        const int edge = alphaAt(image, patch.margin, middle);
        QVERIFY2(edge > 90 && edge < 170, QByteArray::number(edge));
        QVERIFY(alphaAt(image, 0, middle) < 8);
        // Symmetric left to right.
        QVERIFY(qAbs(alphaAt(image, 5, middle) - alphaAt(image, image.width() - 6, middle)) <= 2);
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
#include "BlurCacheTest.moc"
