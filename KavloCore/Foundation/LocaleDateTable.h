#pragma once
//! ICU's abbreviated date and short time of each locale, read from ICU when the program is built
//! (tools/LocaleDateTableGenerator): the patterns, the date-time glue and the words they name. Only
//! locales whose every text LocaleDatePattern writes as ICU does are in it; the others are left to
//! ICU at run time. Reading the table loads none of ICU's machinery, which costs several megabytes.

#include "KavloCore/Foundation/LocaleDatePattern.h"

#include <optional>
#include <string_view>

namespace kavlo {

struct LocaleDateTableEntry {
    std::u16string_view datePattern; // the best pattern for "yMMMd"
    std::u16string_view timePattern; // the short time style
    std::u16string_view dateTimeGlue; // "{1}" stands for the date, "{0}" for the time
    localedate::Words words;
};

//! The entry of the locale ICU knows by this language tag ("de", "en-GB"; the POSIX locale is
//! "en-US-u-va-posix"); none when the table does not hold it.
[[nodiscard]] std::optional<LocaleDateTableEntry> localeDateTableEntry(std::string_view languageTag);

} // namespace kavlo
