#include "KavloCore/Foundation/LocaleDatePattern.h"

#include <optional>

namespace kavlo::localedate {

namespace {

bool isPatternLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::u16string number(int value, int width)
{
    std::u16string digits;
    do {
        digits.insert(digits.begin(), char16_t(u'0' + value % 10));
        value /= 10;
    } while (value > 0);
    if (int(digits.size()) < width)
        digits.insert(0, std::size_t(width) - digits.size(), u'0');
    return digits;
}

// The text of one field, `count` letters long; nothing when this writer has no such field.
std::optional<std::u16string> field(char16_t letter, int count, const Fields &fields, const Words &words)
{
    switch (letter) {
    case u'y':
        // "yy" is the year's last two digits; any other width pads the whole year.
        return count == 2 ? number(fields.year % 100, 2) : number(fields.year, count);
    case u'M':
        if (count <= 2)
            return number(fields.month, count);
        if (count == 3 && fields.month >= 1 && fields.month <= 12)
            return std::u16string(words.abbreviatedMonths[std::size_t(fields.month - 1)]);
        return std::nullopt;
    case u'd':
        return count <= 2 ? std::optional(number(fields.day, count)) : std::nullopt;
    case u'H':
        return count <= 2 ? std::optional(number(fields.hour, count)) : std::nullopt;
    case u'h':
        return count <= 2 ? std::optional(number(fields.hour % 12 == 0 ? 12 : fields.hour % 12, count)) : std::nullopt;
    case u'K':
        return count <= 2 ? std::optional(number(fields.hour % 12, count)) : std::nullopt;
    case u'k':
        return count <= 2 ? std::optional(number(fields.hour == 0 ? 24 : fields.hour, count)) : std::nullopt;
    case u'm':
        return count <= 2 ? std::optional(number(fields.minute, count)) : std::nullopt;
    case u'a':
        return count <= 3 ? std::optional(std::u16string(fields.hour < 12 ? words.am : words.pm)) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Walks the pattern as ICU reads it: letters in runs are fields, text between single quotes is
// literal ('' is one quote, in or out of a quoted run), anything else stands as it is.
std::optional<std::u16string> written(std::u16string_view pattern, const Fields &fields, const Words &words)
{
    std::u16string text;
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                text += u'\'';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        if (quoted || !isPatternLetter(c)) {
            text += c;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < pattern.size() && pattern[end] == c)
            ++end;
        const std::optional<std::u16string> value = field(c, int(end - i), fields, words);
        if (!value)
            return std::nullopt;
        text += *value;
        i = end;
    }
    return text;
}

} // namespace

bool isWritable(std::u16string_view pattern)
{
    return written(pattern, Fields {}, Words {}).has_value();
}

std::u16string write(std::u16string_view pattern, const Fields &fields, const Words &words)
{
    return written(pattern, fields, words).value_or(std::u16string());
}

} // namespace kavlo::localedate
