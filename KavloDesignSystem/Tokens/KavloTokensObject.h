#pragma once
//! The tokens as QML reads them: `KavloTokens.radius.bubble`, `KavloTokens.font("body")`, ...

#include "KavloDesignSystem/Tokens/KavloRadiusTokens.h"

#include <QFont>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

class KavloTokensObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KavloTokens)
    QML_SINGLETON
    Q_PROPERTY(kavlo::KavloRadiusTokens radius READ radius CONSTANT)
    Q_PROPERTY(QVariantMap spacing READ spacing CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(int fastDuration READ fastDuration CONSTANT)
    Q_PROPERTY(QVariantList fastBezier READ fastBezier CONSTANT)
    //! The keyboard focus ring's stroke, and the clear gap between it and its control's edge.
    Q_PROPERTY(double focusRingWidth READ focusRingWidth CONSTANT)
    Q_PROPERTY(double focusRingGap READ focusRingGap CONSTANT)

public:
    explicit KavloTokensObject(QObject *parent = nullptr);

    KavloRadiusTokens radius() const { return {}; }
    QVariantMap spacing() const { return m_spacing; }
    QString iconFamily() const;
    int fastDuration() const;
    QVariantList fastBezier() const;
    static constexpr double focusRingWidth() { return 2; }
    static constexpr double focusRingGap() { return 2; }
    //! A line's width as drawn on a screen of `devicePixelRatio`: the design's width rounded to whole
    //! device pixels, at least one (none for a width of none). A line of whole pixels, on whole pixels,
    //! is one crisp row of them in its own colour; any part of a pixel blends it with what lies beside.
    Q_INVOKABLE static double crispWidth(double width, double devicePixelRatio);

    //! A text style by its case name ("body", "caption1", ...), as a font with its letter spacing. An
    //! unknown name is logged and answers as `body`.
    Q_INVOKABLE QFont font(const QString &style) const;
    Q_INVOKABLE double lineHeight(const QString &style) const;
    //! One line of the style's font as text sets it: the height of a single-line text.
    Q_INVOKABLE double naturalLineHeight(const QString &style) const;
    //! The extra space between the lines of a multi-line text: the line height less the font's size.
    Q_INVOKABLE double lineSpacing(const QString &style) const;
    Q_INVOKABLE double tracking(const QString &style) const;
    //! The system font at a point size and weight ("regular", "medium", "semibold", "bold"): symbols
    //! and the few texts that name a size instead of a style.
    Q_INVOKABLE QFont systemFont(double pointSize, const QString &weight) const;
    //! A named animation ("instant", "fast", "normal", "slow", "expressive", "bounce"): its length in
    //! milliseconds and its Bézier control points for `easing.bezierCurve`.
    Q_INVOKABLE int animationDuration(const QString &name) const;
    Q_INVOKABLE QVariantList animationBezier(const QString &name) const;

    //! Motion on (the program's only setting) or off: with motion off every duration above is 0 ms, so
    //! a change shows on the next frame instead of at the end of its animation. Tests turn it off so
    //! that they wait for what they check, never for an animation. QML reads the durations when it
    //! binds them: switch before loading QML.
    static void setMotionEnabled(bool enabled);
    [[nodiscard]] static bool isMotionEnabled();

private:
    QVariantMap m_spacing;
};

} // namespace kavlo
