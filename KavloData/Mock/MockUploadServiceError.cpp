/*
 * Pairs each failure case with the text shown to the user: the text goes to the base error, the
 * case is kept for comparison and hashing.
 */
#include "KavloData/Mock/MockUploadServiceError.h"

#include <QString>

namespace kavlo {

namespace {

QString message(MockUploadServiceError::Kind kind)
{
    switch (kind) {
    case MockUploadServiceError::Kind::invalidDownloadURL:
        return QStringLiteral("The preview attachment URL is invalid.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

MockUploadServiceError::MockUploadServiceError(Kind kind)
    : KavloError(message(kind))
    , m_kind(kind)
{
}

} // namespace kavlo
