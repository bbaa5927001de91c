/*
 * Turns an operation's name into an error that carries both the name and a sentence built from it.
 */
#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"

namespace kavlo {

RepositoryOperationUnsupportedError RepositoryOperationUnsupportedError::unsupportedOperation(QString operation)
{
    return RepositoryOperationUnsupportedError(Kind::unsupportedOperation, std::move(operation));
}

// The base is built first, so it reads `operation` before the move empties it.
RepositoryOperationUnsupportedError::RepositoryOperationUnsupportedError(Kind kind, QString operation)
    : KavloError(operation + QStringLiteral(" is not supported by the active repository."))
    , m_kind(kind)
    , m_operation(std::move(operation))
{
}

} // namespace kavlo
