#pragma once
//! A toast that the tasks and administration parts ask the model to show.

#include <QString>

#include <chrono>
#include <optional>

namespace kavlo {

// Every toast of these parts names its own dismissal: a fixed time, or none (it stays until it is
// replaced). The model turns it into its ToastState.
struct ToastRequest {
    QString title;
    QString detail;
    QString symbol;
    //! Absent: the toast is persistent.
    std::optional<std::chrono::milliseconds> dismissAfter;

    [[nodiscard]] static ToastRequest after(
        QString title, QString detail, QString symbol, std::chrono::milliseconds dismissAfter)
    {
        return { std::move(title), std::move(detail), std::move(symbol), dismissAfter };
    }
    [[nodiscard]] static ToastRequest persistent(QString title, QString detail, QString symbol)
    {
        return { std::move(title), std::move(detail), std::move(symbol), std::nullopt };
    }

    friend bool operator==(const ToastRequest &, const ToastRequest &) = default;
};

} // namespace kavlo
