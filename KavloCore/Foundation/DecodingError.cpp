/*
 * Turns the kind, path and detail of a decoding failure into one readable sentence, and keeps the
 * parts for code that needs them. The text is built once, at construction, so a changed path needs
 * a new error.
 */
#include "KavloCore/Foundation/DecodingError.h"

namespace kavlo {

namespace {

// A TypeMismatch at path profile, id with the detail "Expected a string but found a number" gives:
// The data couldn't be read. The field "profile.id" has the wrong type: Expected a string but
// found a number.
QString describe(DecodingError::Kind kind, const QStringList &path, const QString &detail)
{
    QString what;
    switch (kind) {
    case DecodingError::Kind::KeyNotFound:
        what = QStringLiteral("is missing");
        break;
    case DecodingError::Kind::ValueNotFound:
        what = QStringLiteral("is null");
        break;
    case DecodingError::Kind::TypeMismatch:
        what = QStringLiteral("has the wrong type");
        break;
    case DecodingError::Kind::DataCorrupted:
        what = QStringLiteral("is not valid");
        break;
    }
    const QString where
        = path.isEmpty() ? QStringLiteral("The value") : QStringLiteral("The field \"%1\"").arg(path.join(u'.'));
    // Both markers are filled in one pass, so a "%2" inside a key is left as it is.
    QString text = QStringLiteral("The data couldn't be read. %1 %2").arg(where, what);
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    // Some details already end in a full stop; this avoids a second one.
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

} // namespace

// The base is initialised first, so describe reads the path and detail before they are moved into
// the members.
DecodingError::DecodingError(Kind kind, QStringList codingPath, QString debugDescription)
    : KavloError(describe(kind, codingPath, debugDescription))
    , m_kind(kind)
    , m_codingPath(std::move(codingPath))
    , m_debugDescription(std::move(debugDescription))
{
}

DecodingError DecodingError::prefixed(const QString &key) const
{
    QStringList path = m_codingPath;
    path.prepend(key);
    return DecodingError(m_kind, std::move(path), m_debugDescription);
}

} // namespace kavlo
