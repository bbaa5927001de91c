#pragma once
//! Enumerations with raw value texts: `toRawValue(e)`, `fromRawValue<E>(text)` and `allCases<E>`.
//!
//! An enumeration takes part by declaring, beside its `enum class`,
//!     [[nodiscard]] QString toRawValue(E value);
//!     template <> inline constexpr std::array<E, N> allCases<E> = {...};   // declared order
//! `fromRawValue<E>` then finds the case whose raw value equals the text exactly (letter case
//! included), and the domain JSON form writes and reads the raw value text.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kavlo {

//! Every case of `E`, in declared order; each enumeration specialises it.
template <typename E> inline constexpr std::array<E, 0> allCases {};

template <typename E>
concept RawValueEnum = std::is_enum_v<E> && requires(E value)
{
    {
        toRawValue(value)
        } -> std::convertible_to<QString>;
};

template <RawValueEnum E> [[nodiscard]] std::optional<E> fromRawValue(QStringView text)
{
    for (const E value : allCases<E>) {
        if (toRawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace kavlo
