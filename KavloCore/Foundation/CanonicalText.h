#pragma once
//! Field comparison and hashing for value types whose text compares by canonical equivalence:
//! a precomposed and a decomposed spelling of the same characters are equal and hash equally.
//! Text is stored unchanged; only comparison and hashing see the NFC form.

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace kavlo {

[[nodiscard]] inline bool canonicallyEqual(const QString &a, const QString &b)
{
    // Most texts are equal byte for byte or differ outright; normalise only when that can matter.
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

template <typename T> [[nodiscard]] bool canonicallyEqual(const T &a, const T &b)
{
    return a == b;
}

template <typename T> [[nodiscard]] bool canonicallyEqual(const std::optional<T> &a, const std::optional<T> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || canonicallyEqual(*a, *b);
}

template <typename T> [[nodiscard]] bool canonicallyEqual(const QList<T> &a, const QList<T> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!canonicallyEqual(a[i], b[i]))
            return false;
    }
    return true;
}

// The `using ::qHash` lines keep Qt's own overloads (bool, integers, QString) visible next to the
// kavlo ones (Timestamp, domain values), which would otherwise hide them.

[[nodiscard]] inline size_t canonicalHash(const QString &text, size_t seed)
{
    using ::qHash;
    return qHash(text.normalized(QString::NormalizationForm_C), seed);
}

template <typename T> [[nodiscard]] size_t canonicalHash(const T &value, size_t seed)
{
    using ::qHash;
    return qHash(value, seed);
}

template <typename T> [[nodiscard]] size_t canonicalHash(const std::optional<T> &value, size_t seed)
{
    using ::qHash;
    return value ? canonicalHash(*value, qHash(true, seed)) : qHash(false, seed);
}

template <typename T> [[nodiscard]] size_t canonicalHash(const QList<T> &list, size_t seed)
{
    using ::qHash;
    seed = qHash(list.size(), seed);
    for (const auto &element : list)
        seed = canonicalHash(element, seed);
    return seed;
}

//! Equality of records, field after field in declaration order:
//!     return fieldsEqual(a.id, b.id, a.name, b.name, ...);
template <typename... Pairs> [[nodiscard]] bool fieldsEqual(const Pairs &...);

namespace detail {
inline bool fieldsEqualImpl()
{
    return true;
}
template <typename T, typename... Rest> bool fieldsEqualImpl(const T &a, const T &b, const Rest &...rest)
{
    return canonicallyEqual(a, b) && fieldsEqualImpl(rest...);
}
} // namespace detail

template <typename... Pairs> bool fieldsEqual(const Pairs &...pairs)
{
    static_assert(sizeof...(Pairs) % 2 == 0, "fieldsEqual takes pairs of fields");
    return detail::fieldsEqualImpl(pairs...);
}

//! The hash of a record over the same fields in the same order: `fieldsHash(seed, a.id, a.name)`.
template <typename... Fields> [[nodiscard]] size_t fieldsHash(size_t seed, const Fields &...fields)
{
    ((seed = canonicalHash(fields, seed)), ...);
    return seed;
}

} // namespace kavlo
