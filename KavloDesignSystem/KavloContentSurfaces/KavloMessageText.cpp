/*
 * Turns a message's segments, or its body text when there are none, into coloured runs inside a
 * QQuickTextDocument. Each setter returns early on an unchanged value, otherwise stores it,
 * rewrites the whole document through rebuild() and then emits changed(). Until a document is set,
 * rebuild() does nothing, so the properties can arrive in any order: setDocument() draws whatever
 * has been stored by then.
 */
#include "KavloDesignSystem/KavloContentSurfaces/KavloMessageText.h"

#include <QJSValue>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace kavlo {

KavloMessageText::KavloMessageText(QObject *parent)
    : QObject(parent)
{
}

// A map without "text" or "isMention" gives an empty text or false, and a value that is no map
// gives an empty plain segment, so odd input from QML still yields one segment per entry.
KavloMessageSegment KavloMessageText::segmentFromVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<KavloMessageSegment>())
        return value.value<KavloMessageSegment>();
    QVariant plain = value;
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        plain = value.value<QJSValue>().toVariant();
    const QVariantMap map = plain.toMap();
    return KavloMessageSegment(
        map.value(QStringLiteral("text")).toString(), map.value(QStringLiteral("isMention")).toBool());
}

void KavloMessageText::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    m_document = document;
    rebuild();
    emit changed();
}

void KavloMessageText::setSegments(const QVariantList &segments)
{
    QList<KavloMessageSegment> parsed;
    parsed.reserve(segments.size());
    for (const auto &value : segments)
        parsed.append(segmentFromVariant(value));
    m_segmentValues = segments;
    // The parsed segments are compared, not the variants, so a new list with equal content leaves
    // the document, and any selection in it, alone.
    if (parsed == m_segments)
        return;
    m_segments = parsed;
    rebuild();
    emit changed();
}

void KavloMessageText::setBodyText(const QString &text)
{
    if (text == m_bodyText)
        return;
    m_bodyText = text;
    rebuild();
    emit changed();
}

void KavloMessageText::setPlainColor(const QColor &color)
{
    if (color == m_plainColor)
        return;
    m_plainColor = color;
    rebuild();
    emit changed();
}

void KavloMessageText::setMentionColor(const QColor &color)
{
    if (color == m_mentionColor)
        return;
    m_mentionColor = color;
    rebuild();
    emit changed();
}

QList<KavloMessageSegment> KavloMessageText::runs() const
{
    if (!m_segments.isEmpty())
        return m_segments;
    return { KavloMessageSegment(m_bodyText, false) };
}

QString KavloMessageText::plainText() const
{
    if (!m_document || !m_document->textDocument())
        return {};
    return m_document->textDocument()->toPlainText();
}

void KavloMessageText::rebuild()
{
    if (!m_document || !m_document->textDocument())
        return;
    QTextDocument *document = m_document->textDocument();
    // The document is rewritten from scratch: with segments "Hi " (plain) and "@Ann" (mention) it
    // ends up holding "Hi @Ann", the last four characters in the mention colour.
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const auto &run : runs()) {
        QTextCharFormat format;
        format.setForeground(run.isMention() ? m_mentionColor : m_plainColor);
        // insertText takes the characters as they are: no markup, entities or links are read.
        cursor.insertText(run.text(), format);
    }
    cursor.endEditBlock();
    emit rebuilt();
}

} // namespace kavlo
