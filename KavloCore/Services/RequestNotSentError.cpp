/*
 * Wraps an earlier failure and takes over its description.
 */
#include "KavloCore/Services/RequestNotSentError.h"

#include "KavloCore/Foundation/FailureDescription.h"

namespace kavlo {

// The base reads `underlying` before the member takes it by move.
RequestNotSentError::RequestNotSentError(std::exception_ptr underlying)
    : KavloError(failureDescription(underlying, QString()))
    , m_underlying(std::move(underlying))
{
}

} // namespace kavlo
