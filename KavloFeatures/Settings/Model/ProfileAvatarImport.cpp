#include "KavloFeatures/Settings/Model/ProfileAvatarImport.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace kavlo {

namespace {

QString describe(ProfileAvatarImportError::Kind kind)
{
    switch (kind) {
    case ProfileAvatarImportError::Kind::invalidImage:
        return QStringLiteral("Choose a valid image file.");
    case ProfileAvatarImportError::Kind::imageTooLarge:
        return QStringLiteral("Choose a smaller image. Profile pictures must be under 500 KB after compression.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

ProfileAvatarImportError::ProfileAvatarImportError(Kind kind)
    : KavloError(describe(kind))
    , m_kind(kind)
{
}

QByteArray ProfileAvatarImport::encodeJpeg(const QImage &canvas, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(canvas))
        return {};
    return bytes;
}

QByteArray ProfileAvatarImport::preparedAvatarImageData(const QUrl &url, const JpegEncoder &encoder)
{
    using Kind = ProfileAvatarImportError::Kind;
    if (!url.isLocalFile())
        throw ProfileAvatarImportError(Kind::invalidImage);

    // The reader keeps Qt's allocation limit: a small file that claims a huge size is refused
    // before anything is allocated. Auto-transform applies the EXIF orientation, so a phone
    // photo taken upright is cropped upright.
    QImageReader reader(url.toLocalFile());
    reader.setAutoTransform(true);
    const QImage source = reader.read();
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        throw ProfileAvatarImportError(Kind::invalidImage);

    // JPEG has no alpha: the canvas starts opaque white, so transparent areas come out white, not
    // black, and the picture is drawn over it.
    QImage canvas(canvasSide, canvasSide, QImage::Format_RGB32);
    if (canvas.isNull())
        throw ProfileAvatarImportError(Kind::invalidImage);
    canvas.fill(Qt::white);
    {
        const qreal side = qMin(source.width(), source.height());
        const QRectF square((source.width() - side) * 0.5, (source.height() - side) * 0.5, side, side);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRectF(0, 0, canvasSide, canvasSide), source, square);
    }

    const QByteArray jpeg = encoder(canvas, jpegQuality);
    if (jpeg.isEmpty())
        throw ProfileAvatarImportError(Kind::invalidImage);
    if (jpeg.size() > maximumByteCount)
        throw ProfileAvatarImportError(Kind::imageTooLarge);
    return jpeg;
}

void ProfileAvatarImport::handleProfileImageImport(const ProfileImagePickResult &result,
    const std::function<void(QByteArray)> &accept, const std::function<void(QString)> &reject,
    const JpegEncoder &encoder)
{
    if (result.errorDescription) {
        reject(*result.errorDescription);
        return;
    }
    if (result.urls.isEmpty())
        return;
    QByteArray bytes;
    try {
        bytes = preparedAvatarImageData(result.urls.front(), encoder);
    } catch (const ProfileAvatarImportError &error) {
        reject(error.description());
        return;
    }
    accept(std::move(bytes));
}

} // namespace kavlo
