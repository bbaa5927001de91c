#pragma once
//! The error of every JSON decoder: what went wrong and where (the coding path).

#include "KavloCore/Foundation/KavloError.h"

#include <QStringList>

namespace kavlo {

class DecodingError final : public KavloError {
public:
    enum class Kind {
        KeyNotFound, // a required key is absent
        ValueNotFound, // a required value is null
        TypeMismatch, // a value of the wrong JSON kind
        DataCorrupted, // the right kind, but an unusable value (unknown raw value, bad text)
    };

    DecodingError(Kind kind, QStringList codingPath, QString debugDescription);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }
    [[nodiscard]] const QStringList &codingPath() const noexcept { return m_codingPath; }
    [[nodiscard]] const QString &debugDescription() const noexcept { return m_debugDescription; }

    //! The same error one level deeper: `key` is put in front of the coding path. Decoders of
    //! nested values catch and rethrow with this so the path names the whole route to the field.
    [[nodiscard]] DecodingError prefixed(const QString &key) const;

private:
    Kind m_kind;
    QStringList m_codingPath;
    QString m_debugDescription;
};

} // namespace kavlo
