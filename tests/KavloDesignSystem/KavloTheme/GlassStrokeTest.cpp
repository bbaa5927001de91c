/*
 * Checks a gradient stroke drawn just inside a rounded rectangle's edge, at two levels. Three of
 * the tests set up a stroke item outside a window, ask it for an image at a given size and pixel
 * ratio, and probe single pixels or compare whole images. The last loads a small scene and reads
 * the colours back from the window, to show that property changes reach the screen. The probed
 * rows and columns follow from the fixed geometry the image tests share.
 */
#include "KavloDesignSystem/KavloTheme/KavloGlassStroke.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/KavloTest.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTest>

namespace GlassStrokeSuite {

using namespace kavlo;
using kavlo::test::QuickFixture;

namespace {

// Coordinates are device pixels: at a ratio of 2.0, y = 3 lies 1.5 points below the top.
int strokeAlpha(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// The line width of 2 fixes the rows probed below: at ratio 1.0 the top stroke fills rows 0 and 1.
// Changing it here means moving those probes.
void configure(KavloGlassStroke &stroke, bool diagonal, bool fades, const QVariantList &colors)
{
    stroke.setCornerRadius(12);
    stroke.setLineWidth(2);
    stroke.setDiagonal(diagonal);
    stroke.setFadesDownward(fades);
    stroke.setColors(colors);
}

} // namespace

class GlassStrokeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The four rows cover each combination of the two flags.
    void theStrokeRunsInsideTheEdge_data()
    {
        QTest::addColumn<bool>("diagonal");
        QTest::addColumn<bool>("fades");
        QTest::newRow("edge highlight") << true << false;
        QTest::newRow("top rim") << false << true;
        QTest::newRow("diagonal, fading") << true << true;
        QTest::newRow("vertical") << false << false;
    }

    void theStrokeRunsInsideTheEdge()
    {
        QFETCH(bool, diagonal);
        QFETCH(bool, fades);
        KavloGlassStroke stroke;
        configure(stroke, diagonal, fades, { QColor(255, 255, 255, 230), QColor(255, 255, 255, 120) });
        const QImage image = stroke.strokeImage(QSizeF(120, 40), 1.0);
        QCOMPARE(image.size(), QSize(120, 40));
        // Along the top edge, away from the corners, two pixels deep; the middle stays clear.
        QVERIFY(strokeAlpha(image, 60, 0) > 100);
        // The threshold of 100 lies below the fainter colour's alpha of 120, so it holds wherever
        // the gradient stands at this column.
        QVERIFY(strokeAlpha(image, 60, 1) > 100);
        // Row 2, the first beyond the stroke, is left unchecked; by row 3 nothing may remain.
        QCOMPARE(strokeAlpha(image, 60, 3), 0);
        QCOMPARE(strokeAlpha(image, 60, 20), 0);
        // The corner is rounded: its outermost pixel is outside the shape.
        QCOMPARE(strokeAlpha(image, 0, 0), 0);
        // A downward fade leaves the bottom edge clear; without one it is stroked.
        if (fades)
            QVERIFY(strokeAlpha(image, 60, 39) < 8);
        else
            QVERIFY(strokeAlpha(image, 60, 39) > 60);
    }

    void aVerticalFadeIsTheFadedStroke()
    {
        // The rim folds its colours and its fade into one gradient instead of masking the stroke:
        // the result must be the masked stroke's.
        const QVariantList colors { QColor(255, 250, 240, 200), QColor(180, 200, 255, 90), QColor(0, 0, 0, 40) };
        KavloGlassStroke folded;
        configure(folded, false, true, colors);
        KavloGlassStroke plain;
        configure(plain, false, false, colors);
        const QSize size(90, 64);
        const QImage image = folded.strokeImage(QSizeF(size), 1.0);
        QImage masked = plain.strokeImage(QSizeF(size), 1.0);
        {
            // The inner block ends the painter before the pixels of the image are read.
            QPainter painter(&masked);
            QLinearGradient fade(0, 0, 0, size.height());
            fade.setColorAt(0, QColor(255, 255, 255, 255));
            fade.setColorAt(1, QColor(255, 255, 255, 0));
            // DestinationIn keeps the stroke's own colours and scales them by the fade's alpha, so
            // the white of the gradient stops never shows.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(QRect(QPoint(0, 0), size), fade);
        }
        // Holds the largest difference in one channel of one pixel, so a single stray pixel fails
        // the test instead of being averaged away.
        int worst = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = image.pixel(x, y), b = masked.pixel(x, y);
                worst = std::max({ worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                    qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b)) });
            }
        }
        QVERIFY2(worst <= 3, QByteArray::number(worst));
    }

    void theImageCoversTheItemInDevicePixels()
    {
        KavloGlassStroke stroke;
        configure(stroke, true, false, { QColor(255, 255, 255, 255) });
        const QImage dense = stroke.strokeImage(QSizeF(120, 40), 2.0);
        QCOMPARE(dense.size(), QSize(240, 80));
        QCOMPARE(dense.devicePixelRatio(), 2.0);
        // Two points wide is four device pixels.
        QVERIFY(strokeAlpha(dense, 120, 3) > 200);
        QCOMPARE(strokeAlpha(dense, 120, 5), 0);

        // A fractional width gets one more pixel, and the right edge stays where the item ends.
        const QImage fractional = stroke.strokeImage(QSizeF(100.5, 40), 1.0);
        QCOMPARE(fractional.size(), QSize(101, 40));
        // The item ends at 100.5, so its right stroke spans 98.5 to 100.5: column 99 is fully
        // covered, column 100 only half, which gives an alpha near 128.
        QVERIFY(strokeAlpha(fractional, 99, 20) > 200);
        const int halfCovered = strokeAlpha(fractional, 100, 20);
        QVERIFY2(halfCovered > 60 && halfCovered < 200, QByteArray::number(halfCovered));
    }

    void theWindowDrawsTheStrokeAndItsChanges()
    {
        QuickFixture fixture(R"(
            import QtQuick
            import Kavlo.DesignSystem
            Rectangle {
                width: 200; height: 100
                color: "black"
                KavloGlassStroke {
                    objectName: "stroke"
                    x: 20; y: 20; width: 160; height: 60
                    cornerRadius: 12
                    lineWidth: 2
                    diagonal: false
                    colors: ["#ff0000"]
                }
            }
        )",
            QSize(200, 100));
        QVERIFY(fixture.root);
        QVERIFY(fixture.exposed);
        auto *stroke = fixture.find<KavloGlassStroke>(QStringLiteral("stroke"));
        QVERIFY(stroke);
        // Grabs the window anew at each call, so the QTRY checks below see later frames while they
        // retry.
        const auto pixelAt = [&fixture](int x, int y) { return fixture.window.grabWindow().pixelColor(x, y); };
        QCOMPARE(pixelAt(100, 20), QColor(255, 0, 0));
        QCOMPARE(pixelAt(100, 50), QColor(Qt::black));

        // New colours and a new size are drawn on the next frame.
        stroke->setColors({ QColor(0, 0, 255) });
        QTRY_COMPARE(pixelAt(100, 20), QColor(0, 0, 255));
        stroke->setHeight(40);
        // With y at 20 and a height of 40, the last row is 59; the old bottom row, 79, must be
        // black again.
        QTRY_COMPARE(pixelAt(100, 59), QColor(0, 0, 255));
        QCOMPARE(pixelAt(100, 79), QColor(Qt::black));
        // Without colours nothing is drawn.
        stroke->setColors({});
        QTRY_COMPARE(pixelAt(100, 20), QColor(Qt::black));
    }
};

KAVLO_TEST(GlassStrokeTest)

} // namespace GlassStrokeSuite
#include "GlassStrokeTest.moc"
