#pragma once
//! Whether an attached file is shown as an image or as a document.

#include "KavloCore/Domain/AttachmentKind.h"

#include <QString>

#include <optional>

namespace kavlo {

//! `image` when the MIME type (trimmed, any letter case) starts with "image/", or else when the
//! file name (trimmed, any letter case) ends with a common image extension (".png", ".jpg",
//! ".jpeg", ".gif", ".webp", ".heic", ".heif", ".bmp", ".tif", ".tiff", ".svg"); otherwise
//! `document`. A MIME type that is not an image type does not stop the name from deciding.
[[nodiscard]] AttachmentKind resolveAttachmentKind(const std::optional<QString> &mimeType, const QString &fileName);

} // namespace kavlo
