#pragma once
//! One piece of a message body: plain text or a mention of a member, always shown verbatim.
// The chat model makes these and the design system's message text draws them, so the value sits in
// the core, where both reach it without the model linking Qt Quick; the design system gives it its
// QML name.

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace kavlo {

class KavloMessageSegment {
    Q_GADGET
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool isMention READ isMention CONSTANT)

public:
    KavloMessageSegment() = default;
    KavloMessageSegment(QString text, bool isMention)
        : m_text(std::move(text))
        , m_isMention(isMention)
    {
    }

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] bool isMention() const { return m_isMention; }

    friend bool operator==(const KavloMessageSegment &, const KavloMessageSegment &) = default;
    //! The text first, then the flag.
    friend size_t qHash(const KavloMessageSegment &segment, size_t seed = 0)
    {
        return qHashMulti(seed, segment.m_text, segment.m_isMention);
    }

private:
    QString m_text;
    bool m_isMention = false;
};

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::KavloMessageSegment)
