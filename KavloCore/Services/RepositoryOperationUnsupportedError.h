#pragma once
//! The error of a service operation the active backend does not offer.

#include "KavloCore/Foundation/KavloError.h"

#include <QString>

namespace kavlo {

// Thrown only by the default bodies of the service interfaces.
class RepositoryOperationUnsupportedError final : public KavloError {
public:
    enum class Kind { unsupportedOperation };

    //! The description is `operation` followed by " is not supported by the active repository."
    //! (so an empty name leaves the leading space).
    [[nodiscard]] static RepositoryOperationUnsupportedError unsupportedOperation(QString operation);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }
    //! The operation's name, e.g. "Workspace archiving".
    [[nodiscard]] const QString &operation() const noexcept { return m_operation; }

private:
    RepositoryOperationUnsupportedError(Kind kind, QString operation);

    Kind m_kind;
    QString m_operation;
};

namespace detail {

//! Throws `RepositoryOperationUnsupportedError::unsupportedOperation(operation)`. Typed so a default
//! coroutine body can write `co_return unsupportedOperation<Workspace>(...)`: the error then reaches
//! the caller through `co_await`, like any other failure of the operation.
template <typename T = void> [[noreturn]] T unsupportedOperation(const QString &operation)
{
    throw RepositoryOperationUnsupportedError::unsupportedOperation(operation);
}

} // namespace detail

} // namespace kavlo
