#pragma once
//! How reports name an error: a domain, an integer code and the error's type name, read the same
//! way everywhere (telemetry, and the reason codes of broken change streams).

#include <QString>

#include <exception>

namespace kavlo {

// Kavlo's own errors (`KavloError`) report the demangled name of their type as the domain
// ("kavlo::SupabaseLiveError") and their `caseCode()` as the code (the position of `kind()` among
// the type's cases), so each case of each type has one fixed domain and code; a transport failure
// reports Qt's network error number. Any other exception reports its demangled type as the domain
// and the code 0. A thrown value that is no exception at all reports the name
// of its type too. The description is never read: it may hold what the user typed.
struct KavloErrorIdentity {
    QString domain;
    int code = 0;
    //! The demangled, fully qualified name of the error's own (dynamic) type.
    QString typeName;
};

[[nodiscard]] KavloErrorIdentity errorIdentity(const std::exception &error);
//! The identity of the stored error; a null pointer gives an empty domain and type name.
[[nodiscard]] KavloErrorIdentity errorIdentity(const std::exception_ptr &error);

} // namespace kavlo
