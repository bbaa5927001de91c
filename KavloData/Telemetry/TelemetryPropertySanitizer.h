#pragma once
//! The rules every telemetry provider applies to properties before they leave the process, and
//! the three entries that describe an error.

#include "KavloData/Telemetry/KavloTelemetry.h"

#include <QString>

#include <exception>

namespace kavlo {

class TelemetryPropertySanitizer final {
public:
    TelemetryPropertySanitizer() = delete;

    //! Keys longer than this are dropped.
    static constexpr qsizetype maximumKeyLength = 64;
    //! Values (and the error domain) are cut to this many user-perceived characters.
    static constexpr qsizetype maximumValueLength = 120;

    //! "abcdefghijklmnopqrstuvwxyz0123456789_": the only characters a key may hold.
    static constexpr QStringView validPropertyKeyCharacters = u"abcdefghijklmnopqrstuvwxyz0123456789_";

    //! Every character of `key` is in `validPropertyKeyCharacters`.
    [[nodiscard]] static bool isValidKey(const QString &key);
    //! `key` holds "token", "secret", "password", "authorization", "cookie", "api_key" or "apikey".
    [[nodiscard]] static bool isSensitiveKey(const QString &key);

    //! Each key trimmed, lower-cased, "-" made "_"; dropped when empty, longer than 64, not valid or
    //! sensitive. Each value trimmed, inner line feeds made spaces; dropped when empty, cut to 120
    //! user-perceived characters. Never adds an entry. When two keys become one, the later in the
    //! map's order wins.
    [[nodiscard]] static KavloTelemetryProperties sanitize(const KavloTelemetryProperties &properties);

    //! "error_domain" (the error's domain, cleaned like a value, "unknown" when empty), "error_code"
    //! (decimal) and "error_type" (the full type name, uncut). See `errorIdentity`.
    [[nodiscard]] static KavloTelemetryProperties errorMetadata(const std::exception &error);
};

} // namespace kavlo
