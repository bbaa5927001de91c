#include "KavloCore/Async/CancellationError.h"

namespace kavlo {

CancellationError::CancellationError()
    : KavloError(QStringLiteral("The operation was cancelled."))
{
}

} // namespace kavlo
