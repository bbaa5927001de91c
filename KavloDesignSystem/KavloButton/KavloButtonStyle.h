#pragma once
//! The button's metrics and looks per variant, size, context and hover, and its accessibility label.

#include "KavloDesignSystem/KavloTheme/KavloColorValue.h"
#include "KavloDesignSystem/KavloTheme/KavloSurfaceRole.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeProtocol.h"
#include "KavloDesignSystem/Tokens/KavloTypography.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace kavlo {

enum class KavloButtonVariant { primary, secondary, ghost, destructive, icon, pill };
enum class KavloButtonSize { small, medium, large };
//! Where a button stands: anywhere (`standard`) or inside a toolbar action group.
enum class KavloButtonContext { standard, toolbarGroup };
enum class KavloControlShape { roundedRectangle, circle, capsule };

[[nodiscard]] std::optional<KavloButtonVariant> kavloButtonVariantFromRawValue(QStringView raw);
[[nodiscard]] std::optional<KavloButtonSize> kavloButtonSizeFromRawValue(QStringView raw);
[[nodiscard]] std::optional<KavloButtonContext> kavloButtonContextFromRawValue(QStringView raw);
[[nodiscard]] QString toRawValue(KavloControlShape shape);

struct KavloButtonMetrics {
    KavloTextStyle labelStyle = KavloTextStyle::subheadline;
    double labelTracking = 0;
    double symbolPointSize = 14;
    double height = 38;
    double horizontalPadding = 12;
    double minimumWidth = 0; //!< the height for icon buttons, so they are never narrower than high

    friend bool operator==(const KavloButtonMetrics &, const KavloButtonMetrics &) = default;
};

[[nodiscard]] KavloButtonMetrics kavloButtonMetrics(
    KavloButtonVariant variant, KavloButtonSize size, KavloButtonContext context);

//! What the button draws for a variant, context and hover state in a theme.
struct KavloButtonLook {
    KavloColorValue nativeForegroundColor; //!< text and symbols
    KavloColorValue foregroundColor; //!< the loading indicator
    std::optional<KavloSurfaceRole> surfaceRole; //!< none: no surface at all (a resting ghost button)
    KavloControlShape shape = KavloControlShape::roundedRectangle;
    double cornerRadius = 12;
    double intensity = 0; //!< k of the highlights
    double shadowOpacity = 0; //!< of black
    double shadowRadius = 0;
    double shadowY = 0;
    double edgeLineWidth = 1;
    std::array<KavloColorValue, 3> edgeStops {}; //!< diagonal gradient of the edge highlight
    KavloColorValue topStop; //!< top highlight, fading to clear downwards

    friend bool operator==(const KavloButtonLook &, const KavloButtonLook &) = default;
};

[[nodiscard]] KavloButtonLook kavloButtonLook(
    const KavloThemeProtocol &theme, KavloButtonVariant variant, KavloButtonContext context, bool hovered);

//! The label read by assistive technologies: the accessibility label, else the label, else the icon's
//! name with every "." read as a space, else "Button". Empty texts count as absent.
[[nodiscard]] QString kavloButtonAccessibilityLabel(
    const QString &accessibilityLabel, const QString &label, const QString &icon);

//! 1.01 (standard) or 1.02 (toolbar group) while hovered and enabled; 1 otherwise.
[[nodiscard]] double kavloButtonScale(KavloButtonContext context, bool hovered, bool enabled);

//! The button's look for QML: set the inputs, bind to the outputs (which change together with `changed`).
//!
//! `hoverAmount` is how far the button has gone from rest (0) to hovered (1): the button animates
//! that one number when the hover changes, and everything the hover changes follows it. Colours,
//! highlight strengths, the edge's width and the scale lie between the two looks; a surface that only
//! the hovered look has (a ghost button's) fades in whole; a surface that changes role (inside a
//! toolbar group) passes from one role to the other (`surfaceToRole`, `surfaceBlend`); and the rest
//! look's shadow fades into the hovered one's (`toShadow*`, `shadowBlend`), since a blurred shadow is
//! drawn once per look rather than at every step between.
class KavloButtonStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString variant READ variant WRITE setVariant NOTIFY changed)
    Q_PROPERTY(QString size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(QString context READ context WRITE setContext NOTIFY changed)
    Q_PROPERTY(double hoverAmount READ hoverAmount WRITE setHoverAmount NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY changed)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel WRITE setAccessibilityLabel NOTIFY changed)

    Q_PROPERTY(double height READ height NOTIFY changed)
    Q_PROPERTY(double horizontalPadding READ horizontalPadding NOTIFY changed)
    Q_PROPERTY(double minimumWidth READ minimumWidth NOTIFY changed)
    Q_PROPERTY(QString labelStyle READ labelStyle NOTIFY changed)
    Q_PROPERTY(double labelTracking READ labelTracking NOTIFY changed)
    Q_PROPERTY(double symbolPointSize READ symbolPointSize NOTIFY changed)
    Q_PROPERTY(bool showsLabel READ showsLabel NOTIFY changed)
    Q_PROPERTY(QColor nativeForegroundColor READ nativeForegroundColor NOTIFY changed)
    //! The content colour as drawn: shaded where needed to stay readable on the button's own surface.
    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY changed)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor NOTIFY changed)
    Q_PROPERTY(bool hasSurface READ hasSurface NOTIFY changed)
    Q_PROPERTY(QString surfaceRole READ surfaceRole NOTIFY changed)
    Q_PROPERTY(QString surfaceToRole READ surfaceToRole NOTIFY changed)
    Q_PROPERTY(double surfaceBlend READ surfaceBlend NOTIFY changed)
    Q_PROPERTY(double surfaceOpacity READ surfaceOpacity NOTIFY changed)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY changed)
    Q_PROPERTY(QString shape READ shape NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY changed)
    Q_PROPERTY(double shadowRadius READ shadowRadius NOTIFY changed)
    Q_PROPERTY(double shadowY READ shadowY NOTIFY changed)
    Q_PROPERTY(QColor toShadowColor READ toShadowColor NOTIFY changed)
    Q_PROPERTY(double toShadowRadius READ toShadowRadius NOTIFY changed)
    Q_PROPERTY(double toShadowY READ toShadowY NOTIFY changed)
    Q_PROPERTY(double shadowBlend READ shadowBlend NOTIFY changed)
    Q_PROPERTY(double edgeLineWidth READ edgeLineWidth NOTIFY changed)
    Q_PROPERTY(QVariantList edgeStops READ edgeStops NOTIFY changed)
    Q_PROPERTY(QVariantList topStops READ topStops NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)

public:
    explicit KavloButtonStyle(QObject *parent = nullptr);

    QString variant() const { return m_variant; }
    void setVariant(const QString &variant);
    QString size() const { return m_size; }
    void setSize(const QString &size);
    QString context() const { return m_context; }
    void setContext(const QString &context);
    double hoverAmount() const { return m_hoverAmount; }
    void setHoverAmount(double amount);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QString icon() const { return m_icon; }
    void setIcon(const QString &icon);
    QString accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(const QString &label);

    double height() const { return m_metrics.height; }
    double horizontalPadding() const { return m_metrics.horizontalPadding; }
    double minimumWidth() const { return m_metrics.minimumWidth; }
    QString labelStyle() const { return toRawValue(m_metrics.labelStyle); }
    double labelTracking() const { return m_metrics.labelTracking; }
    double symbolPointSize() const { return m_metrics.symbolPointSize; }
    bool showsLabel() const;
    QColor nativeForegroundColor() const;
    QColor labelColor() const;
    QColor foregroundColor() const;
    bool hasSurface() const { return m_hover.surfaceRole.has_value(); }
    //! The surface the button starts from: the rest look's, or the hovered one's when only it has one.
    QString surfaceRole() const;
    //! The role the surface changes to while hovered, or empty when it keeps its role.
    QString surfaceToRole() const;
    double surfaceBlend() const { return surfaceToRole().isEmpty() ? 0.0 : m_hoverAmount; }
    double surfaceOpacity() const { return m_rest.surfaceRole ? 1.0 : m_hoverAmount; }
    double cornerRadius() const { return m_hover.cornerRadius; }
    QString shape() const { return toRawValue(m_hover.shape); }
    //! The first look's shadow (the rest look's, or the hovered one's when only it has a surface).
    QColor shadowColor() const;
    double shadowRadius() const { return fromLook().shadowRadius; }
    double shadowY() const { return fromLook().shadowY; }
    //! The hovered look's shadow, drawn at `shadowBlend` over the first.
    QColor toShadowColor() const;
    double toShadowRadius() const { return m_hover.shadowRadius; }
    double toShadowY() const { return m_hover.shadowY; }
    double shadowBlend() const { return m_rest.surfaceRole ? m_hoverAmount : 1.0; }
    double edgeLineWidth() const;
    QVariantList edgeStops() const;
    QVariantList topStops() const;
    double scale() const;
    double opacity() const { return m_enabled ? 1.0 : 0.45; }
    QString accessibleName() const { return kavloButtonAccessibilityLabel(m_accessibilityLabel, m_label, m_icon); }

signals:
    void changed();

private:
    void recompute();
    KavloButtonVariant parsedVariant() const;
    KavloButtonContext parsedContext() const;
    //! The look the surface's values start from: at rest, or hovered when only that has a surface.
    const KavloButtonLook &fromLook() const { return m_rest.surfaceRole ? m_rest : m_hover; }
    //! `rest` and `hovered` resolved and mixed by the hover amount, the rest look's value taken from
    //! the hovered one where the rest look has no surface.
    QColor surfaceColor(const KavloColorValue &rest, const KavloColorValue &hovered) const;

    QString m_variant = QStringLiteral("primary");
    QString m_size = QStringLiteral("medium");
    QString m_context = QStringLiteral("standard");
    double m_hoverAmount = 0;
    bool m_enabled = true;
    QString m_label;
    QString m_icon;
    QString m_accessibilityLabel;
    KavloButtonMetrics m_metrics;
    KavloButtonLook m_rest;
    KavloButtonLook m_hover;
};

} // namespace kavlo
