#pragma once
//! Writes a message body into a read-only TextEdit's document as coloured plain-text runs.

#include "KavloCore/Domain/KavloMessageSegment.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

//! The bubble's body is built run by run with QTextCursor::insertText, which never parses markup, so
//! "<b>" and "&amp;" in a message show exactly as typed. Mentions differ from plain runs only in colour.
//! `segments` takes KavloMessageSegment values or objects with `text` and `isMention`; when it is
//! empty, `bodyText` is shown as one plain run.
class KavloMessageText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(QVariantList segments READ segments WRITE setSegments NOTIFY changed)
    Q_PROPERTY(QString bodyText READ bodyText WRITE setBodyText NOTIFY changed)
    Q_PROPERTY(QColor plainColor READ plainColor WRITE setPlainColor NOTIFY changed)
    Q_PROPERTY(QColor mentionColor READ mentionColor WRITE setMentionColor NOTIFY changed)
    Q_PROPERTY(QString plainText READ plainText NOTIFY rebuilt)

public:
    explicit KavloMessageText(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QVariantList segments() const { return m_segmentValues; }
    void setSegments(const QVariantList &segments);
    QString bodyText() const { return m_bodyText; }
    void setBodyText(const QString &text);
    QColor plainColor() const { return m_plainColor; }
    void setPlainColor(const QColor &color);
    QColor mentionColor() const { return m_mentionColor; }
    void setMentionColor(const QColor &color);

    //! The runs to draw: the segments, or `bodyText` as one plain run when there are none.
    [[nodiscard]] QList<KavloMessageSegment> runs() const;
    //! What the document shows, as plain text.
    [[nodiscard]] QString plainText() const;

    //! Reads one segment from QML or C++: a KavloMessageSegment, or a map/object with text and isMention.
    [[nodiscard]] static KavloMessageSegment segmentFromVariant(const QVariant &value);

signals:
    void changed();
    void rebuilt();

private:
    void rebuild();

    QPointer<QQuickTextDocument> m_document;
    QVariantList m_segmentValues;
    QList<KavloMessageSegment> m_segments;
    QString m_bodyText;
    QColor m_plainColor = Qt::black;
    QColor m_mentionColor = Qt::blue;
};

} // namespace kavlo
