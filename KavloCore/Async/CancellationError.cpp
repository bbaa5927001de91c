/*
 * Tells a cancelled wait from other failures by rethrowing the captured exception and seeing which
 * handler catches it.
 */
#include "KavloCore/Async/CancellationError.h"

namespace kavlo {

CancellationError::CancellationError()
    : KavloError(QStringLiteral("The operation was cancelled."))
{
}

bool isCancellation(const std::exception_ptr &failure)
{
    // Rethrowing a null `exception_ptr` is undefined behaviour.
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kavlo
