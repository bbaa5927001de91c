#include "KavloCore/Foundation/SpokenText.h"

namespace kavlo {

namespace {

//! Whether `text` ends with what ends a sentence: a full stop, a question or exclamation mark, an
//! ellipsis, or any of these in another script, as Unicode classes them.
bool endsSentence(const QString &text)
{
    static const QString enders = QStringLiteral(".!?\u2026\u3002\uFF01\uFF1F\uFF0E\u0964\u061F");
    return !text.isEmpty() && enders.contains(text.back());
}

} // namespace

QString spokenSentences(const QStringList &parts)
{
    QString spoken;
    for (const QString &part : parts) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!spoken.isEmpty())
            spoken += endsSentence(spoken) ? QStringLiteral(" ") : QStringLiteral(". ");
        spoken += trimmed;
    }
    return spoken;
}

} // namespace kavlo
