#include "KavloDesignSystem/KavloTheme/KavloBlurCache.h"

#include <QCache>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kavlo::KavloBlurCache {

namespace {

struct Key {
    int width;
    int height;
    int radius;
    int blur; // in 1/8 pixels
    QRgb color;

    friend bool operator==(const Key &, const Key &) = default;
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.radius, key.blur, key.color);
}

QCache<Key, KavloShadowPatch> &cache()
{
    // Cost in bytes; 48 MB holds far more shapes than a window shows at once.
    static QCache<Key, KavloShadowPatch> patches(48 * 1024 * 1024);
    return patches;
}

// Items ask for their images while the scene graph synchronises, which a threaded render loop does
// on its render thread; windows of one process share the cache.
QMutex &cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

qint64 &renders()
{
    static qint64 count = 0;
    return count;
}

// Three box widths whose repeated application approximates a Gaussian of `sigma`.
std::array<int, 3> boxesForGauss(double sigma)
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m
        = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
    std::array<int, 3> sizes {};
    for (int i = 0; i < 3; ++i)
        sizes[std::size_t(i)] = i < m ? lower : upper;
    return sizes;
}

// One running-sum box pass along lines of `count` samples spaced `stride` apart.
void boxPass(uchar *line, int count, int stride, int radius, std::vector<int> &scratch)
{
    if (radius <= 0 || count <= 0)
        return;
    scratch.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[std::size_t(i)] = line[i * stride];
    const int window = 2 * radius + 1;
    int sum = 0;
    auto at = [&](int i) { return (i < 0 || i >= count) ? 0 : scratch[std::size_t(i)]; };
    for (int i = -radius; i <= radius; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        line[i * stride] = uchar((sum + window / 2) / window);
        sum += at(i + radius + 1) - at(i - radius);
    }
}

} // namespace

void blurAlpha(QImage &alpha8, double sigma)
{
    if (sigma <= 0.0 || alpha8.isNull())
        return;
    Q_ASSERT(alpha8.format() == QImage::Format_Alpha8);
    const auto boxes = boxesForGauss(sigma);
    std::vector<int> scratch;
    const int width = alpha8.width();
    const int height = alpha8.height();
    const int bytesPerLine = int(alpha8.bytesPerLine());
    for (int box : boxes) {
        const int radius = (box - 1) / 2;
        for (int y = 0; y < height; ++y)
            boxPass(alpha8.scanLine(y), width, 1, radius, scratch);
        for (int x = 0; x < width; ++x)
            boxPass(alpha8.bits() + x, height, bytesPerLine, radius, scratch);
    }
}

KavloShadowPatch shadowPatch(QSize size, double cornerRadius, double blurRadius, const QColor &color)
{
    const int width = std::max(1, size.width());
    const int height = std::max(1, size.height());
    const double sigma = std::max(0.0, blurRadius) / 2.0;
    // Below a sigma of 3 device pixels the corner's edge is sharp enough that half a resolution would
    // show; above it the blur's own falloff is far smoother than the linear filter that scales it up.
    const int scale = sigma >= 3.0 ? 2 : 1;
    const auto roundUpToScale = [scale](int value) { return (value + scale - 1) / scale * scale; };
    // Whole image pixels of margin keep the shape on the image's pixel grid.
    const int margin = roundUpToScale(int(std::ceil(3.0 * sigma)));
    const int radius = int(std::lround(std::clamp(cornerRadius, 0.0, std::min(width, height) / 2.0)));
    // Beyond the corner and the blur's reach every row (column) of the shadow is the same, so a longer
    // side is drawn at this length and stretched by its middle image pixel, which must lie wholly in
    // that uniform stretch.
    const int uniformAfter = 2 * (roundUpToScale(radius) + margin) + scale;
    const QSize shape(std::min(width, uniformAfter), std::min(height, uniformAfter));

    const Key key { shape.width(), shape.height(), radius, int(std::lround(blurRadius * 8)), color.rgba() };
    QMutexLocker locker(&cacheMutex());
    if (const auto *hit = cache().object(key))
        return *hit;

    const auto imagePixels = [scale](int devicePixels) { return (devicePixels + scale - 1) / scale; };
    QImage mask(
        imagePixels(shape.width() + 2 * margin), imagePixels(shape.height() + 2 * margin), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 255));
        painter.scale(1.0 / scale, 1.0 / scale);
        painter.drawRoundedRect(QRectF(margin, margin, shape.width(), shape.height()), radius, radius);
    }
    blurAlpha(mask, sigma / scale);

    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb rgb = color.rgba();
    const int alpha = qAlpha(rgb);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *in = mask.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const int a = (in[x] * alpha + 127) / 255;
            out[x] = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), a));
        }
    }
    ++renders();
    auto *patch = new KavloShadowPatch { image, margin, shape, scale };
    const auto result = *patch;
    cache().insert(key, patch, int(std::min<qsizetype>(image.sizeInBytes(), 48 * 1024 * 1024)));
    return result;
}

void clear()
{
    QMutexLocker locker(&cacheMutex());
    cache().clear();
}

qint64 renderCount()
{
    QMutexLocker locker(&cacheMutex());
    return renders();
}

} // namespace kavlo::KavloBlurCache
