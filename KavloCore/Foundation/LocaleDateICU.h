#pragma once
//! ICU's formats for a locale's abbreviated date and short time, built one way for the program
//! (LocaleDateFormat) and for the build's locale table (tools/LocaleDateTableGenerator), which must
//! agree. Plain C++ over ICU, without Qt.

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kavlo::localedate {

struct ICUFormats {
    //! The locale's best pattern for the abbreviated month, the day and the year ("yMMMd").
    std::unique_ptr<icu::DateFormat> date;
    //! The locale's short time style.
    std::unique_ptr<icu::DateFormat> time;
    //! The locale's pattern joining a date and a time: "{1}" stands for the date, "{0}" for the time.
    icu::UnicodeString dateTimeGlue;
};

//! The formats of `where`, in ICU's default zone; none (null formats) when ICU has none for it.
[[nodiscard]] ICUFormats abbreviatedICUFormats(const icu::Locale &where);

} // namespace kavlo::localedate
