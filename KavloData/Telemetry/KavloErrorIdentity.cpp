/*
 * Gives an error a type name, a domain equal to it and, for a KavloError, its case code. The
 * exception_ptr form rethrows to reach the object and then uses the same path.
 */
#include "KavloData/Telemetry/KavloErrorIdentity.h"

#include "KavloCore/Foundation/KavloError.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace kavlo {

namespace {

QString demangled(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && name)
        return QString::fromUtf8(name.get());
    return QString::fromUtf8(type.name());
}

} // namespace

KavloErrorIdentity errorIdentity(const std::exception &error)
{
    KavloErrorIdentity identity;
    // typeid on a polymorphic reference gives the thrown type, not std::exception.
    identity.typeName = demangled(typeid(error));
    identity.domain = identity.typeName;
    // Each error type names its own cases: nothing here has to list them.
    if (const auto *kavloError = dynamic_cast<const KavloError *>(&error))
        identity.code = kavloError->caseCode();
    return identity;
}

KavloErrorIdentity errorIdentity(const std::exception_ptr &error)
{
    // Rethrowing a null pointer is undefined, so it gets an empty identity.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return errorIdentity(exception);
    } catch (...) {
        KavloErrorIdentity identity;
        // Reached by throws outside std::exception: `throw 42` is named "int".
        if (const std::type_info *type = abi::__cxa_current_exception_type())
            identity.typeName = demangled(*type);
        identity.domain = identity.typeName;
        return identity;
    }
}

} // namespace kavlo
