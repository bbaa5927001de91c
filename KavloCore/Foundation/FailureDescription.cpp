#include "KavloCore/Foundation/FailureDescription.h"

#include "KavloCore/Foundation/KavloError.h"

namespace kavlo {

QString failureDescription(const std::exception_ptr &failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const KavloError &error) {
        return error.description();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("The operation could not be completed.");
    }
}

} // namespace kavlo
