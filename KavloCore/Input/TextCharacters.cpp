/*
 * Splits text with Qt's grapheme finder, asks ICU for letter and number properties, and tidies
 * hyphens. Counting reuses the splitting walk, and the letter-or-number test sees a cluster only
 * through its first code point.
 */
#include "KavloCore/Input/TextCharacters.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace kavlo::detail {

void forEachCharacter(const QString &text, const std::function<void(QStringView)> &visit)
{
    if (text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // The finder always reports the end of the text as a boundary; guard against a finder
        // that stops early so no text is ever skipped.
        if (end <= start)
            end = text.size();
        visit(QStringView(text).sliced(start, end - start));
        start = end;
    }
}

qsizetype characterCount(const QString &text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&count](QStringView) { ++count; });
    return count;
}

char32_t firstCodePoint(QStringView character)
{
    if (character.isEmpty())
        return 0;
    const QChar first = character.front();
    // Code points above U+FFFF take two UTF-16 units: D83D DE00 becomes U+1F600.
    if (first.isHighSurrogate() && character.size() > 1 && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, character[1]);
    return first.unicode();
}

bool isLetter(char32_t codePoint)
{
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_ALPHABETIC);
}

bool isNumber(char32_t codePoint)
{
    // Wider than the digits 0 to 9: "½" and "Ⅷ" have a numeric type too.
    return u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetterOrNumber(QStringView character)
{
    // "e" with a combining accent is judged as "e". An empty view gives 0, which is neither letter
    // nor number.
    const char32_t codePoint = firstCodePoint(character);
    return isLetter(codePoint) || isNumber(codePoint);
}

QString collapseHyphensAndTrim(QStringView text, QStringView edges)
{
    QString collapsed;
    collapsed.reserve(text.size());
    for (const QChar c : text) {
        // Looks at the output, not the input, so "a---b" becomes "a-b".
        if (c == u'-' && collapsed.endsWith(u'-'))
            continue;
        collapsed.append(c);
    }
    qsizetype begin = 0;
    qsizetype end = collapsed.size();
    // When the text holds nothing but edge characters, begin meets end and the result is empty.
    while (begin < end && edges.contains(collapsed[begin]))
        ++begin;
    while (end > begin && edges.contains(collapsed[end - 1]))
        --end;
    return collapsed.sliced(begin, end - begin);
}

} // namespace kavlo::detail
