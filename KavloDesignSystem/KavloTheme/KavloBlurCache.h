//! Soft shadows and blurred shapes, rendered once per distinct shape, blur and colour and then reused.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace kavlo {

//! A blurred rounded rectangle laid out as a nine-patch: the middle row and column are uniform, so the
//! image stretches to any larger rectangle with the same corner radius without a visible seam.
//! A wide blur has no detail finer than a few pixels, so it is rendered at a fraction of the device
//! resolution and drawn scaled up with linear filtering: a quarter of the memory, the same look.
struct KavloShadowPatch {
    QImage image; //!< premultiplied ARGB; one image pixel covers `scale` device pixels each way
    int margin = 0; //!< how far the blur reaches beyond the shape, in device pixels
    QSize shape; //!< the size of the shape, in device pixels (image = (shape + 2 * margin) / scale)
    int scale = 1; //!< device pixels per image pixel
};

namespace KavloBlurCache {

//! The blurred image of a rounded rectangle (corner radius clamped to half the shorter side) of `size`
//! device pixels, filled with `color` and blurred by `blurRadius` (a Gaussian of sigma blurRadius / 2).
//! Long straight sides are shortened to the part that differs, so rectangles that differ only in
//! length share one image. A blur of 6 device pixels or more is rendered at half the resolution.
//! Cached: repeated calls with the same key return the same image.
[[nodiscard]] KavloShadowPatch shadowPatch(QSize size, double cornerRadius, double blurRadius, const QColor &color);

//! Blurs the alpha channel of an 8-bit alpha image in place (three box passes per axis).
void blurAlpha(QImage &alpha8, double sigma);

//! Empties the cache (the benchmark measures a cold cache this way).
void clear();
//! How many images have been rendered since start (a cache miss renders one).
[[nodiscard]] qint64 renderCount();

} // namespace KavloBlurCache

} // namespace kavlo
