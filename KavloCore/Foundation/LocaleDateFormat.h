#pragma once
//! Dates and times as the reader's locale writes them, from ICU's patterns for a set of fields:
//! QLocale has no such lookup, only its fixed long and short formats.

#include "KavloCore/Foundation/LocaleDateTable.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>
#include <unicode/uversion.h>

// ICU's namespace is versioned; its own macros name it.
U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace kavlo {

// Building ICU's formats loads its date machinery (several megabytes of its code and locale data,
// calendars, zones and number formats) and costs far more than formatting with them: keep one where
// many values are written. They are built with the first date written, not when the object is
// made, so a screen's helper made at start-up costs nothing until it shows a date. The abbreviated
// date and the short time of most locales need no ICU at all: the build read their patterns and
// words from ICU into a table (LocaleDateTable), and the wall clock comes from the QTimeZone. One
// thread only.
class LocaleDateFormat final {
public:
    //! Where the abbreviated date and the short time come from: the build's table where it holds the
    //! locale, else ICU; or ICU always (the table's check against ICU).
    enum class Source { tableOrICU, icu };

    LocaleDateFormat(const QLocale &locale, const QTimeZone &zone, Source source = Source::tableOrICU);
    LocaleDateFormat(const LocaleDateFormat &) = delete;
    LocaleDateFormat &operator=(const LocaleDateFormat &) = delete;
    ~LocaleDateFormat();

    //! False when ICU has no data for the locale; the texts are empty then, and callers fall back to
    //! QLocale's own formats. Builds the formats when none has been built yet.
    [[nodiscard]] bool isValid() const;
    //! The month abbreviated, the day and the year in the locale's own order, separators and month
    //! words ("Dec 10, 2026" in US English, "10. Dez. 2026" in German, "2026年12月10日" in Japanese).
    [[nodiscard]] QString abbreviatedDate(Timestamp time) const;
    //! The time of day in the locale's short style: hours and minutes, never seconds ("3:52 PM" in
    //! US English and in the C locale, "15:52" in German).
    [[nodiscard]] QString shortTime(Timestamp time) const;
    //! `abbreviatedDate`, or where ICU has no data for the locale, QLocale's short date of the
    //! moment's day in the zone: it still has the locale's order.
    [[nodiscard]] QString abbreviatedDateOrShortFormat(Timestamp time) const;
    //! `shortTime`, or where ICU has no data for the locale, QLocale's short time in the zone.
    [[nodiscard]] QString shortTimeOrShortFormat(Timestamp time) const;
    //! That date and the locale's short time, joined by the locale's own date-time pattern.
    [[nodiscard]] QString abbreviatedDateAndShortTime(Timestamp time) const;
    //! The locale's full date style ("Thursday, December 10, 2026" in US English); empty when ICU
    //! has no format for the locale. Builds that one format on first use.
    [[nodiscard]] QString fullDate(Timestamp time) const;

    //! The formats of `locale` and `zone` kept for the calling thread, for writers that are handed
    //! the locale and zone with each value (a calendar of thousands of rows, a handful of locales
    //! and zones in practice). Each is built, as any other, with the first text asked of it.
    [[nodiscard]] static const LocaleDateFormat &forThread(const QLocale &locale, const QTimeZone &zone);

private:
    void build() const;
    //! The format of one of ICU's date styles, built on first use; null without one.
    [[nodiscard]] const icu::DateFormat *fullFormat() const;

    [[nodiscard]] QString fromTable(std::u16string_view pattern, Timestamp time) const;

    QLocale m_locale;
    QTimeZone m_zone;
    Source m_source;
    // The locale's entry of the build's table, found by the first isValid(); ICU's formats are then
    // never built for these texts.
    mutable std::optional<LocaleDateTableEntry> m_table;
    // Built once, by the first isValid() (which every text asks first).
    mutable bool m_built = false;
    mutable std::unique_ptr<icu::DateFormat> m_date;
    mutable std::unique_ptr<icu::DateFormat> m_time;
    mutable QString m_dateTimeGlue; // "{1}" stands for the date, "{0}" for the time
    // The full date style, built by its first text.
    mutable bool m_fullBuilt = false;
    mutable std::unique_ptr<icu::DateFormat> m_full;
};

} // namespace kavlo
