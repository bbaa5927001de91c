#pragma once
//! Character-level helpers shared by the input formatters: user-perceived characters, the
//! Alphabetic and Numeric_Type properties, and hyphen clean-up.

#include <QString>
#include <QStringView>

#include <functional>

namespace kavlo::detail {

//! Calls `visit` with each user-perceived character (extended grapheme cluster) of `text`, in order.
void forEachCharacter(const QString &text, const std::function<void(QStringView)> &visit);

//! The number of user-perceived characters of `text`.
[[nodiscard]] qsizetype characterCount(const QString &text);

//! The first code point of `character`; an unpaired surrogate is returned as itself.
[[nodiscard]] char32_t firstCodePoint(QStringView character);

//! True when the code point has the Unicode Alphabetic property (any script).
[[nodiscard]] bool isLetter(char32_t codePoint);
//! True when the code point has a Unicode numeric type (decimal, digit or numeric).
[[nodiscard]] bool isNumber(char32_t codePoint);

//! A letter or a number as the input rules define them: judged by the character's first code point.
[[nodiscard]] bool isLetterOrNumber(QStringView character);

//! Every run of "-" replaced by one "-", then every character of `edges` removed from both ends.
[[nodiscard]] QString collapseHyphensAndTrim(QStringView text, QStringView edges);

} // namespace kavlo::detail
