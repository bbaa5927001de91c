#pragma once
//! Fixes the default locale for as long as it lives, then puts the previous one back.

#include <QLocale>

namespace kavlo::test {

// Held by a test class whose texts or orders follow the locale (collation, lower-casing, number
// formats), so the results do not depend on the machine's locale.
class PinnedLocale final {
public:
    explicit PinnedLocale(const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
        : m_previous(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~PinnedLocale() { QLocale::setDefault(m_previous); }

    PinnedLocale(const PinnedLocale &) = delete;
    PinnedLocale &operator=(const PinnedLocale &) = delete;

private:
    QLocale m_previous;
};

} // namespace kavlo::test
