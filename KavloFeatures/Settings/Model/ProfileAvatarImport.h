#pragma once
//! Turns a picked picture file into the profile picture draft: the centred square as a small JPEG.

#include "KavloCore/Foundation/KavloError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QImage;

namespace kavlo {

class ProfileAvatarImportError final : public KavloError {
public:
    enum class Kind {
        invalidImage,
        imageTooLarge,
    };

    explicit ProfileAvatarImportError(Kind kind);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

    friend bool operator==(const ProfileAvatarImportError &a, const ProfileAvatarImportError &b)
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

//! What the picture picker answered: the picked files, or the picker's own failure text. A
//! cancelled pick is an empty list.
struct ProfileImagePickResult {
    QList<QUrl> urls;
    std::optional<QString> errorDescription;
};

namespace ProfileAvatarImport {

inline constexpr int canvasSide = 512;
inline constexpr int jpegQuality = 82;
//! 500 KiB, the "500 KB" the refusal names; exactly this many bytes is still accepted.
inline constexpr qsizetype maximumByteCount = 512000;

//! Encodes the finished canvas at the given quality; an empty result means it could not.
using JpegEncoder = std::function<QByteArray(const QImage &canvas, int quality)>;

//! Qt's own JPEG writer.
[[nodiscard]] QByteArray encodeJpeg(const QImage &canvas, int quality);

//! The JPEG bytes of the picture at `url`: upright as its EXIF orientation says, cut to the centred
//! square and scaled to fill a 512 by 512 opaque white canvas. Throws `ProfileAvatarImportError`:
//! `invalidImage` for a file that is not local, not readable as an image (also one whose decoded
//! size exceeds Qt's allocation limit) or cannot be encoded; `imageTooLarge` when the encoding
//! exceeds `maximumByteCount`.
[[nodiscard]] QByteArray preparedAvatarImageData(const QUrl &url, const JpegEncoder &encoder = encodeJpeg);

//! Applies a pick to the draft: the first file's bytes go to `accept`; every failure goes to
//! `reject` as the text to show, leaving the draft as it was. An empty pick changes nothing.
void handleProfileImageImport(const ProfileImagePickResult &result, const std::function<void(QByteArray)> &accept,
    const std::function<void(QString)> &reject, const JpegEncoder &encoder = encodeJpeg);

} // namespace ProfileAvatarImport

} // namespace kavlo
