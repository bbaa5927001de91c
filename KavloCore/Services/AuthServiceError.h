#pragma once
//! The error of a sign-in that needs a confirmed e-mail address first.

#include "KavloCore/Foundation/KavloError.h"

#include <QString>

namespace kavlo {

class AuthServiceError final : public KavloError {
public:
    enum class Kind { emailConfirmationRequired };

    //! The description is the same for every address: the address is carried, never shown.
    [[nodiscard]] static AuthServiceError emailConfirmationRequired(QString email);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }
    //! The address that still needs confirming.
    [[nodiscard]] const QString &email() const noexcept { return m_email; }

private:
    AuthServiceError(Kind kind, QString description, QString email);

    Kind m_kind;
    QString m_email;
};

} // namespace kavlo
