#pragma once
//! The one toast type of the model: what it shows, and when it goes away by itself.

#include <QMetaType>
#include <QString>

#include <chrono>

namespace kavlo {

class ToastDismissBehavior final {
public:
    enum class Kind { after, appDefault, persistent };

    //! Cleared once `duration` has passed.
    [[nodiscard]] static ToastDismissBehavior after(std::chrono::microseconds duration)
    {
        return ToastDismissBehavior(Kind::after, duration);
    }
    //! Cleared after the model's default delay.
    [[nodiscard]] static ToastDismissBehavior appDefault() { return ToastDismissBehavior(Kind::appDefault, {}); }
    //! Stays until replaced or dismissed.
    [[nodiscard]] static ToastDismissBehavior persistent() { return ToastDismissBehavior(Kind::persistent, {}); }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    //! The delay of `after`; zero for the other cases.
    [[nodiscard]] std::chrono::microseconds duration() const noexcept { return m_duration; }

    friend bool operator==(const ToastDismissBehavior &, const ToastDismissBehavior &) = default;

private:
    ToastDismissBehavior(Kind kind, std::chrono::microseconds duration)
        : m_kind(kind)
        , m_duration(duration)
    {
    }

    Kind m_kind;
    std::chrono::microseconds m_duration;
};

// Two toasts are the same toast when all four fields are equal; a timed dismissal clears only the
// toast it was started for. Every part of the model asks for its toasts with this one type; the
// factories name the dismissal where a part decides it.
struct ToastState {
    QString title;
    QString detail;
    QString symbol;
    ToastDismissBehavior dismissBehavior = ToastDismissBehavior::appDefault();

    //! Cleared once `duration` has passed.
    [[nodiscard]] static ToastState after(
        QString title, QString detail, QString symbol, std::chrono::microseconds duration)
    {
        return { std::move(title), std::move(detail), std::move(symbol), ToastDismissBehavior::after(duration) };
    }
    //! Stays until it is replaced or dismissed.
    [[nodiscard]] static ToastState persistent(QString title, QString detail, QString symbol)
    {
        return { std::move(title), std::move(detail), std::move(symbol), ToastDismissBehavior::persistent() };
    }

    friend bool operator==(const ToastState &, const ToastState &) = default;
};

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::ToastState)
