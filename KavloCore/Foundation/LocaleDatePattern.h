#pragma once
//! Writes a date or time pattern in ICU's syntax ("d. MMM y", "h:mm a") with a locale's month words
//! and day periods, for the few fields the program's abbreviated dates and short times use. Plain
//! C++ without Qt or ICU: the build's locale table generator checks it against ICU's own formats.

#include <array>
#include <string>
#include <string_view>

namespace kavlo::localedate {

//! A wall-clock moment: the calendar date and the time of day in the reader's zone.
struct Fields {
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;
    int hour = 0; // 0 to 23
    int minute = 0;
};

//! The locale's words the patterns may name: abbreviated month names as a date writes them (the
//! "format" context) and the abbreviated day periods.
struct Words {
    std::array<std::u16string_view, 12> abbreviatedMonths;
    std::u16string_view am;
    std::u16string_view pm;
};

//! Whether `pattern` names only fields `write` writes (year, month, day, hour in its four cycles,
//! minute, the day period) in the widths it writes them.
[[nodiscard]] bool isWritable(std::u16string_view pattern);

//! `pattern` with its fields written for `fields`; its quoted and other literal text as it stands.
//! Empty when the pattern is not writable.
[[nodiscard]] std::u16string write(std::u16string_view pattern, const Fields &fields, const Words &words);

} // namespace kavlo::localedate
