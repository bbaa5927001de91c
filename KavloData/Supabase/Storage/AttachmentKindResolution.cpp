/*
 * Picks image or document from the declared type first and the file name second; the file's
 * content is never looked at.
 */
#include "KavloData/Supabase/Storage/AttachmentKindResolution.h"

#include <QStringList>

#include <algorithm>

namespace kavlo {

AttachmentKind resolveAttachmentKind(const std::optional<QString> &mimeType, const QString &fileName)
{
    // An image type decides alone, even for a name ending in ".pdf"; a missing type falls through
    // to the name.
    if (mimeType && mimeType->trimmed().toLower().startsWith(u"image/"))
        return AttachmentKind::image;
    // Files often arrive as "application/octet-stream"; their name still tells an image.
    static const QStringList imageExtensions
        = { QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".gif"),
              QStringLiteral(".webp"), QStringLiteral(".heic"), QStringLiteral(".heif"), QStringLiteral(".bmp"),
              QStringLiteral(".tif"), QStringLiteral(".tiff"), QStringLiteral(".svg") };
    const QString name = fileName.trimmed().toLower();
    // Only the end of the name counts: "photo.png.pdf" is a document, and so is a file named just
    // "png", without the dot.
    const bool isImageName = std::any_of(imageExtensions.cbegin(), imageExtensions.cend(),
        [&](const QString &extension) { return name.endsWith(extension); });
    return isImageName ? AttachmentKind::image : AttachmentKind::document;
}

} // namespace kavlo
