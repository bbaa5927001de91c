#pragma once
//! UUID text helpers: the upper-case form (bodies, domain JSON, derived ids), the lower-case form
//! (query filters, realtime topics) and a strict parser.

#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

//! "E621E1F8-C36C-495A-93FC-0C247A3E6E5F": 36 characters, upper-case hexadecimal.
[[nodiscard]] QString uppercaseUUIDString(const QUuid &uuid);
//! "e621e1f8-c36c-495a-93fc-0c247a3e6e5f": 36 characters, lower-case hexadecimal.
[[nodiscard]] QString lowercaseUUIDString(const QUuid &uuid);
//! "E621E1F8": the first 8 characters of the upper-case form, the tag a row's fallback name ends in
//! ("Member E621E1F8") when the backend left the name blank.
[[nodiscard]] QString shortUUIDString(const QUuid &uuid);
//! Parses only the 36-character hyphenated form (either letter case). The nil UUID is a valid
//! value, so failure is an empty optional, never `QUuid::isNull()`.
[[nodiscard]] std::optional<QUuid> parseUUID(QStringView text);

} // namespace kavlo
