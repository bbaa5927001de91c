/*
 * Picks the text to show for a failure, unwrapping an exception pointer first and then preferring
 * a KavloError's own description over what().
 */
#include "KavloCore/Foundation/FailureDescription.h"

#include "KavloCore/Foundation/KavloError.h"

namespace kavlo {

QString failureDescription(const std::exception_ptr &failure, const QString &otherwise)
{
    // Rethrowing a null pointer would be undefined behaviour, so no failure ends here.
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return failureDescription(error);
    } catch (...) {
        return otherwise;
    }
}

QString failureDescription(const std::exception &failure)
{
    if (const auto *kavloError = dynamic_cast<const KavloError *>(&failure))
        return kavloError->description();
    return QString::fromUtf8(failure.what());
}

} // namespace kavlo
