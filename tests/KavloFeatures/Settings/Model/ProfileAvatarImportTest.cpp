/*
 * Sends generated picture files through the avatar import and looks at the pixels, sizes and
 * errors that come out. Helpers put bytes together by hand for a small PNG that decodes to a huge
 * picture and for a JPEG that carries an orientation. A test writes its bytes to a temporary
 * folder and passes the file's URL on, then decodes the JPEG it gets back or takes the kind of the
 * error thrown. The encoder is a parameter of the import, so a lambda in its place can look at the
 * canvas or return bytes of a chosen length.
 */
#include "KavloFeatures/Settings/Model/ProfileAvatarImport.h"

#include "tests/support/KavloTest.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace ProfileAvatarImportSuite {

using namespace kavlo;

namespace {

// Compares channel by channel with some slack, because JPEG is lossy and scaling blends
// neighbouring pixels. With a tolerance of 40, rgb(215, 30, 20) still passes for pure red, while
// blue is far outside.
bool isNear(QRgb actual, QColor expected, int tolerance = 40)
{
    return qAbs(qRed(actual) - expected.red()) <= tolerance && qAbs(qGreen(actual) - expected.green()) <= tolerance
        && qAbs(qBlue(actual) - expected.blue()) <= tolerance;
}

QString describe(QRgb rgb)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
}

// Three bands along the longer side: the outer ones must be cut away, the middle one fills the
// canvas.
QImage banded(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    const int side = qMin(width, height);
    // For 900 by 300 the side is 300 and the red square starts at x 300, y 0, with a blue band of
    // 300 on either side. A square picture comes out red all over.
    painter.fillRect(QRect((width - side) / 2, (height - side) / 2, side, side), Qt::red);
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // For JPEG, 95 keeps the colours close to those painted. PNG is lossless, so there the number
    // affects the compression alone.
    image.save(&buffer, format, 95);
    return bytes;
}

// The CRC-32 that PNG asks for, worked out bit by bit: it starts from all ones and is inverted at
// the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        // Subtracting the low bit from zero gives all ones when it is set and zero when it is not,
        // so the polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the most significant byte first, whatever the host's own order: 64
// becomes 00 00 00 40.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // The length counts the data alone, but the checksum covers the type as well: the 13 bytes of
    // IHDR give a length of 13 and a checksum over 17 bytes.
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// A well-formed 2-bit palette PNG of one colour. It stays small on disk while its decoded size
// grows with the side (one byte per pixel once unpacked), which is what a decompression bomb is.
QByteArray palettePng(quint32 side)
{
    QByteArray header = bigEndian32(side) + bigEndian32(side);
    // Two bits a pixel and colour type 3, the palette kind, followed by the standard compression
    // and filter methods and no interlacing.
    header.append(char(2)).append(char(3)).append(char(0)).append(char(0)).append(char(0));
    const QByteArray palette = QByteArray::fromHex("ff0000");
    // One filter byte, then four pixels to a byte, rounded up. A side of 17000 gives 1 + 4250 =
    // 4251 bytes a row, about 72 million for the picture before compression.
    const qsizetype rowBytes = 1 + (qsizetype(side) * 2 + 7) / 8;
    // Zeros mean no filter on the row and palette entry 0 for its pixels. They also compress
    // extremely well, which keeps the file small.
    const QByteArray raw(rowBytes * side, '\0');
    const QByteArray zlib = qCompress(raw, 9).mid(4); // qCompress prefixes the length
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header) + pngChunk("PLTE", palette)
        + pngChunk("IDAT", zlib) + pngChunk("IEND", {});
}

// The JPEG with an EXIF block that says "rotate 90 degrees clockwise to show" (orientation 6).
QByteArray withExifOrientation6(const QByteArray &jpeg)
{
    const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008"
                                                "0001"
                                                "011200030000000100060000"
                                                "00000000");
    // The length is passed because the literal holds zero bytes, at which a plain conversion from
    // a C string would stop.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    // A JPEG segment's length counts its own two bytes but not the marker before it. The payload
    // is 6 + 26 = 32 bytes here, so 34 is written, high byte first.
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff));
    segment += payload;
    // The segment goes straight behind the two-byte start marker, ahead of what the encoder wrote.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

class ProfileAvatarImportTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Ends the run on a failed or short write, since a helper that merely returned would let the
    // test go on with a broken fixture. Writing a name again replaces the earlier file. The file
    // is closed on return, before the caller uses the URL.
    QUrl write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture %s", qPrintable(name));
        return QUrl::fromLocalFile(file.fileName());
    }

    // A failed load leaves a null image, which cannot match the 512 by 512 that the size checks
    // ask for.
    static QImage decoded(const QByteArray &jpeg)
    {
        QImage image;
        image.loadFromData(jpeg, "JPEG");
        return image.convertToFormat(QImage::Format_RGB32);
    }

    // Gives the kind of error the import throws. An import that succeeds ends the run, so success
    // cannot be mistaken for a kind, and exceptions of an unrelated type pass through to the
    // caller.
    static ProfileAvatarImportError::Kind failureOf(
        const QUrl &url, const ProfileAvatarImport::JpegEncoder &encoder = ProfileAvatarImport::encodeJpeg)
    {
        try {
            (void)ProfileAvatarImport::preparedAvatarImageData(url, encoder);
        } catch (const ProfileAvatarImportError &error) {
            return error.kind();
        }
        qFatal("the import was expected to fail");
    }

private slots:
    // Runs ahead of the _data functions, one of which already writes files into this folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void keepsTheCentredSquare_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");

        QTest::newRow("landscape") << 900 << 300;
        QTest::newRow("portrait") << 300 << 900;
        QTest::newRow("square") << 700 << 700;
        // The centre is 20 by 20 here, so the import has to enlarge as well as cut.
        QTest::newRow("smaller than the canvas") << 60 << 20;
        QTest::newRow("one pixel") << 1 << 1;
        // The centre is 50 by 50 at x 9975. Scaling the whole strip to the canvas height before
        // cutting would need a picture 204800 pixels wide.
        QTest::newRow("extreme strip") << 20000 << 50;
    }

    void keepsTheCentredSquare()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const QUrl url = write(QStringLiteral("banded.png"), encoded(banded(width, height), "PNG"));

        const QImage canvas = decoded(ProfileAvatarImport::preparedAvatarImageData(url));

        QCOMPARE(canvas.size(), QSize(512, 512));
        // Every edge of the canvas comes from the centred square; a strip left in shows blue.
        for (const QPoint point : { QPoint(2, 2), QPoint(509, 2), QPoint(2, 509), QPoint(509, 509), QPoint(256, 256),
                 QPoint(2, 256), QPoint(509, 256), QPoint(256, 2), QPoint(256, 509) }) {
            QVERIFY2(isNear(canvas.pixel(point), Qt::red),
                qPrintable(
                    QStringLiteral("(%1, %2) is %3").arg(point.x()).arg(point.y()).arg(describe(canvas.pixel(point)))));
        }
    }

    void transparencyBecomesWhite()
    {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The scale to the canvas is 8, so the blue square covers 192 to 319 there: 256 lies
        // inside it and 20 far outside. The temporary painter ends with this statement, before the
        // image is encoded.
        QPainter(&image).fillRect(QRect(24, 24, 16, 16), QColor(0, 0, 255, 255));
        const QUrl url = write(QStringLiteral("transparent.png"), encoded(image, "PNG"));

        const QImage canvas = decoded(ProfileAvatarImport::preparedAvatarImageData(url));

        QVERIFY2(isNear(canvas.pixel(20, 20), Qt::white), qPrintable(describe(canvas.pixel(20, 20))));
        QVERIFY2(isNear(canvas.pixel(256, 256), Qt::blue), qPrintable(describe(canvas.pixel(256, 256))));
    }

    void followsTheExifOrientation()
    {
        // Stored landscape, left half red and right half blue; shown upright it is portrait with
        // red on top. Without the orientation the crop would put red left and blue right.
        QImage stored(80, 40, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        QPainter(&stored).fillRect(QRect(0, 0, 40, 40), Qt::red);
        const QUrl url = write(QStringLiteral("phone.jpg"), withExifOrientation6(encoded(stored, "JPEG")));

        const QImage canvas = decoded(ProfileAvatarImport::preparedAvatarImageData(url));

        // Upright the picture is 40 by 80 with red in the upper 40 rows. The centred square takes
        // rows 20 to 59, which puts the seam in the middle of the canvas: y 40 is red and y 470 is
        // blue.
        QVERIFY2(isNear(canvas.pixel(256, 40), Qt::red), qPrintable(describe(canvas.pixel(256, 40))));
        QVERIFY2(isNear(canvas.pixel(256, 470), Qt::blue), qPrintable(describe(canvas.pixel(256, 470))));
    }

    void encodesTheCanvasAtQuality82()
    {
        const QUrl url = write(QStringLiteral("square.png"), encoded(banded(40, 40), "PNG"));
        QSize seenSize;
        int seenQuality = -1;
        bool seenOpaque = false;

        (void)ProfileAvatarImport::preparedAvatarImageData(url, [&](const QImage &canvas, int quality) {
            seenSize = canvas.size();
            seenQuality = quality;
            // A canvas without an alpha channel has its background settled before the encoder gets
            // it.
            seenOpaque = !canvas.hasAlphaChannel();
            return QByteArray("jpeg");
        });

        QCOMPARE(seenSize, QSize(512, 512));
        QCOMPARE(seenQuality, 82);
        QVERIFY(seenOpaque);
    }

    void byteLimit_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("accepted");

        // 500 times 1024. The limit itself still passes; the first refused size is one byte more.
        QTest::newRow("at the limit") << qsizetype(512000) << true;
        QTest::newRow("one byte over") << qsizetype(512001) << false;
    }

    void byteLimit()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, accepted);
        const QUrl url = write(QStringLiteral("limit.png"), encoded(banded(40, 40), "PNG"));
        // The bytes need not be a JPEG, because it is their number that decides here.
        const auto encoder = [size](const QImage &, int) { return QByteArray(size, 'j'); };

        if (accepted) {
            QCOMPARE(ProfileAvatarImport::preparedAvatarImageData(url, encoder).size(), size);
        } else {
            QCOMPARE(failureOf(url, encoder), ProfileAvatarImportError::Kind::imageTooLarge);
            QCOMPARE(ProfileAvatarImportError(ProfileAvatarImportError::Kind::imageTooLarge).description(),
                QStringLiteral("Choose a smaller image. Profile pictures must be under 500 KB after compression."));
        }
    }

    void refusesWhatIsNotAPicture_data()
    {
        QTest::addColumn<QUrl>("url");

        // The rows carry URLs, so their files are written while the table is built. The name
        // gone.png is left unwritten for the missing file.
        QTest::newRow("text file") << write(QStringLiteral("notes.txt"), "just some words\n");
        QTest::newRow("text named as a picture") << write(QStringLiteral("fake.png"), "not really a picture");
        QTest::newRow("empty file") << write(QStringLiteral("empty.jpg"), {});
        QTest::newRow("missing file") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.png")));
        QTest::newRow("remote") << QUrl(QStringLiteral("https://example.com/face.png"));
        // Decoded at one byte a pixel, 17000 by 17000 would take 289 million bytes.
        QTest::newRow("decompression bomb") << write(QStringLiteral("bomb.png"), palettePng(17000));
    }

    void refusesWhatIsNotAPicture()
    {
        QFETCH(QUrl, url);
        QCOMPARE(failureOf(url), ProfileAvatarImportError::Kind::invalidImage);
    }

    void bombFixtureIsAWellFormedPicture()
    {
        // The bomb above is refused for its size, not for a fault of the generator.
        const QUrl url = write(QStringLiteral("small-bomb.png"), palettePng(64));
        QVERIFY(isNear(decoded(ProfileAvatarImport::preparedAvatarImageData(url)).pixel(256, 256), Qt::red));
    }

    void anEncoderThatFailsIsAnInvalidImage()
    {
        const QUrl url = write(QStringLiteral("ok.png"), encoded(banded(40, 40), "PNG"));
        // Empty bytes are how an encoder reports failure. They would pass the size limit, so the
        // import has to look for them separately.
        QCOMPARE(failureOf(url, [](const QImage &, int) { return QByteArray(); }),
            ProfileAvatarImportError::Kind::invalidImage);
    }

    void handlingAPick_data()
    {
        QTest::addColumn<bool>("pickerFailed");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<QString>("rejection"); // empty: none

        QTest::newRow("picture") << false << QStringList { QStringLiteral("face.png") } << true << QString();
        QTest::newRow("first of several")
            << false << QStringList { QStringLiteral("face.png"), QStringLiteral("x.txt") } << true << QString();
        // The first file decides; the good picture behind it is not tried.
        QTest::newRow("not a picture") << false << QStringList { QStringLiteral("x.txt"), QStringLiteral("face.png") }
                                       << false << QStringLiteral("Choose a valid image file.");
        // Cancelling and a failed picker both come without files. The error text tells them apart,
        // and cancelling has to call neither callback.
        QTest::newRow("cancelled") << false << QStringList() << false << QString();
        QTest::newRow("picker failed") << true << QStringList() << false << QStringLiteral("The folder is unreadable.");
    }

    void handlingAPick()
    {
        QFETCH(bool, pickerFailed);
        QFETCH(QStringList, files);
        QFETCH(bool, accepts);
        QFETCH(QString, rejection);
        const QUrl face = write(QStringLiteral("face.png"), encoded(banded(30, 30), "PNG"));
        const QUrl text = write(QStringLiteral("x.txt"), "text");
        ProfileImagePickResult result;
        for (const QString &file : files)
            result.urls.append(file == QStringLiteral("face.png") ? face : text);
        if (pickerFailed)
            result.errorDescription = QStringLiteral("The folder is unreadable.");

        // Lists rather than flags, so a callback that ran twice would fail the test as well.
        QList<QByteArray> accepted;
        QStringList rejected;
        ProfileAvatarImport::handleProfileImageImport(
            result, [&](QByteArray bytes) { accepted.append(bytes); }, [&](QString text) { rejected.append(text); });

        QCOMPARE(accepted.size(), accepts ? 1 : 0);
        if (accepts)
            QCOMPARE(decoded(accepted.front()).size(), QSize(512, 512));
        // An empty rejection column stands for no call at all, not for a call with an empty text.
        QCOMPARE(rejected, rejection.isEmpty() ? QStringList() : QStringList { rejection });
    }
};

KAVLO_TEST(ProfileAvatarImportTest)

} // namespace ProfileAvatarImportSuite
#include "ProfileAvatarImportTest.moc"
