/*
 * Maps an attachment kind to fixed strings: a raw value, which is also its id, and a symbol name.
 */
#include "KavloCore/Domain/AttachmentKind.h"

namespace kavlo {

QString toRawValue(AttachmentKind kind)
{
    // No default label, so compilers can warn about an enumerator without a case.
    switch (kind) {
    case AttachmentKind::image:
        return QStringLiteral("image");
    case AttachmentKind::document:
        return QStringLiteral("document");
    }
    Q_UNREACHABLE();
    return {};
}

QString id(AttachmentKind kind)
{
    return toRawValue(kind);
}

QString symbol(AttachmentKind kind)
{
    switch (kind) {
    case AttachmentKind::image:
        return QStringLiteral("photo");
    case AttachmentKind::document:
        return QStringLiteral("doc.text");
    }
    // A value outside the cases above asserts in debug builds and is undefined behaviour in
    // release.
    Q_UNREACHABLE();
    return {};
}

} // namespace kavlo
