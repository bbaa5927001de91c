#include "KavloData/Telemetry/KavloErrorIdentity.h"

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloCore/Services/AuthServiceError.h"
#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Mock/MockAuthServiceError.h"
#include "KavloData/Mock/MockConversationRepositoryError.h"
#include "KavloData/Mock/MockTaskRepositoryError.h"
#include "KavloData/Mock/MockUploadServiceError.h"
#include "KavloData/Supabase/Client/NetworkTransportError.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeTransportError.h"
#include "KavloData/Supabase/Session/SupabaseSessionStoreError.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <optional>
#include <typeinfo>

namespace kavlo {

namespace {

QString demangled(const std::type_info &type)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && name)
        return QString::fromUtf8(name.get());
    return QString::fromUtf8(type.name());
}

// The case number of the first listed type the error is, read from its `kind()`.
template <typename... Errors> std::optional<int> caseOfKind(const std::exception &error)
{
    std::optional<int> code;
    (
        [&] {
            if (code)
                return;
            if (const auto *typed = dynamic_cast<const Errors *>(&error))
                code = int(typed->kind());
        }(),
        ...);
    return code;
}

// Every error type of the core and data layers that has more than one case. A type left out (a
// type of one case among them) reports 0, which is still fixed per type and case.
int caseCode(const std::exception &error)
{
    if (const auto *transport = dynamic_cast<const NetworkTransportError *>(&error))
        return int(transport->code());
    return caseOfKind<SupabaseLiveError, SupabaseRealtimeTransportError, SupabaseSessionStoreError, DecodingError,
        AuthServiceError, RepositoryOperationUnsupportedError, WorkspaceSetupRepositoryError, MockAccessError,
        MockAuthServiceError, MockConversationRepositoryError, MockTaskRepositoryError, MockUploadServiceError>(error)
        .value_or(0);
}

} // namespace

KavloErrorIdentity errorIdentity(const std::exception &error)
{
    KavloErrorIdentity identity;
    identity.typeName = demangled(typeid(error));
    identity.domain = identity.typeName;
    identity.code = caseCode(error);
    return identity;
}

KavloErrorIdentity errorIdentity(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return errorIdentity(exception);
    } catch (...) {
        KavloErrorIdentity identity;
        if (const std::type_info *type = abi::__cxa_current_exception_type())
            identity.typeName = demangled(*type);
        identity.domain = identity.typeName;
        return identity;
    }
}

} // namespace kavlo
