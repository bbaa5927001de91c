#pragma once
//! The text field's colours and labels by state: error, focused, hovered, at rest.

#include "KavloDesignSystem/KavloTheme/KavloColorValue.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeProtocol.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kavlo {

enum class KavloTextFieldSurfaceStyle { glass, solid };

[[nodiscard]] std::optional<KavloTextFieldSurfaceStyle> kavloTextFieldSurfaceStyleFromRawValue(QStringView raw);

struct KavloTextFieldState {
    bool hasError = false;
    bool focused = false;
    bool hovered = false;
    bool hasText = false;
    KavloTextFieldSurfaceStyle surfaceStyle = KavloTextFieldSurfaceStyle::glass;
};

//! The first state that holds decides the colours: an error, then focus, then hover, then rest. The
//! border's width follows focus alone.
struct KavloTextFieldLook {
    KavloColorValue labelColor;
    KavloColorValue iconColor;
    KavloColorValue borderColor;
    double borderWidth = 1;
    bool showsFloatingLabel = false; //!< once there is text or focus
    bool showsInFieldPlaceholder = true; //!< never together with the floating label
    KavloColorValue solidFill; //!< the background of the solid style

    friend bool operator==(const KavloTextFieldLook &, const KavloTextFieldLook &) = default;
};

[[nodiscard]] KavloTextFieldLook kavloTextFieldLook(const KavloThemeProtocol &theme, const KavloTextFieldState &state);

//! The field's look for QML. `focusAmount` is how far the field has gone from unfocused (0) to
//! focused (1): the field animates that one number when the focus changes, and everything that comes
//! with the focus (the label shown or hidden, the colours, the border's width, the in-field
//! placeholder) lies between the two looks. Hover, error and text take effect at once at both ends.
//! `error` is shown under the field; `refused` draws the field in error without a line of its own
//! (its form shows the refusal in a line of its own).
class KavloTextFieldStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY changed)
    Q_PROPERTY(QString helperText READ helperText WRITE setHelperText NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder WRITE setPlaceholder NOTIFY changed)
    Q_PROPERTY(double focusAmount READ focusAmount WRITE setFocusAmount NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(bool hasText READ hasText WRITE setHasText NOTIFY changed)
    Q_PROPERTY(QString surfaceStyle READ surfaceStyle WRITE setSurfaceStyle NOTIFY changed)
    Q_PROPERTY(bool refused READ refused WRITE setRefused NOTIFY changed)

    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY changed)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY changed)
    Q_PROPERTY(double borderWidth READ borderWidth NOTIFY changed)
    Q_PROPERTY(bool showsFloatingLabel READ showsFloatingLabel NOTIFY changed)
    //! How much of the floating label shows (its opacity and its share of the height, with the
    //! spacing under it): 1 once there is text or focus.
    Q_PROPERTY(double floatingLabelAmount READ floatingLabelAmount NOTIFY changed)
    //! The in-field placeholder's opacity: 1 while the field is empty and unfocused.
    Q_PROPERTY(double inFieldPlaceholderAmount READ inFieldPlaceholderAmount NOTIFY changed)
    Q_PROPERTY(QString floatingLabel READ floatingLabel NOTIFY changed)
    Q_PROPERTY(QString inFieldPlaceholder READ inFieldPlaceholder NOTIFY changed)
    Q_PROPERTY(bool showsFooter READ showsFooter NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
    Q_PROPERTY(QColor footerColor READ footerColor NOTIFY changed)
    Q_PROPERTY(bool usesGlass READ usesGlass NOTIFY changed)
    Q_PROPERTY(QColor solidFill READ solidFill NOTIFY changed)

public:
    explicit KavloTextFieldStyle(QObject *parent = nullptr);

    QString error() const { return m_error; }
    void setError(const QString &error);
    QString helperText() const { return m_helperText; }
    void setHelperText(const QString &text);
    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &text);
    double focusAmount() const { return m_focusAmount; }
    void setFocusAmount(double amount);
    bool hovered() const { return m_state.hovered; }
    void setHovered(bool hovered);
    bool hasText() const { return m_state.hasText; }
    void setHasText(bool hasText);
    QString surfaceStyle() const { return m_surfaceStyle; }
    void setSurfaceStyle(const QString &style);
    bool refused() const { return m_refused; }
    void setRefused(bool refused);

    QColor labelColor() const;
    QColor iconColor() const;
    QColor borderColor() const;
    double borderWidth() const;
    bool showsFloatingLabel() const { return floatingLabelAmount() > 0; }
    double floatingLabelAmount() const;
    //! The placeholder in capitals, whatever the user's locale.
    QString floatingLabel() const { return m_placeholder.toUpper(); }
    QString inFieldPlaceholder() const { return inFieldPlaceholderAmount() > 0 ? m_placeholder : QString(); }
    double inFieldPlaceholderAmount() const;
    bool showsFooter() const { return !m_error.isEmpty() || !m_helperText.isEmpty(); }
    QString footerText() const { return m_error.isEmpty() ? m_helperText : m_error; }
    QColor footerColor() const;
    bool usesGlass() const { return m_state.surfaceStyle == KavloTextFieldSurfaceStyle::glass; }
    QColor solidFill() const;

signals:
    void changed();

private:
    void recompute();
    //! A colour of the unfocused look and the same of the focused one, mixed by the focus amount.
    QColor mixed(KavloColorValue KavloTextFieldLook::*colour) const;

    QString m_error;
    QString m_helperText;
    QString m_placeholder;
    QString m_surfaceStyle = QStringLiteral("glass");
    KavloTextFieldState m_state;
    double m_focusAmount = 0;
    KavloTextFieldLook m_unfocused;
    KavloTextFieldLook m_focused;
    bool m_refused = false;
};

} // namespace kavlo
