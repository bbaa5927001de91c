#pragma once
//! The day headers of the chat timeline: the month abbreviated, the day and the year, in the order
//! and words of the reader's locale ("Dec 10, 2026" in US English, "10 Dec 2026" in British English).

#include "KavloCore/Foundation/LocaleDateFormat.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace kavlo {

// Made once per locale and zone and kept: building the locale's pattern loads locale data and
// costs far more than formatting a day with it.
class ChatDayHeaderText final {
public:
    ChatDayHeaderText(const QLocale &locale, const QTimeZone &zone);
    ChatDayHeaderText(const ChatDayHeaderText &) = delete;
    ChatDayHeaderText &operator=(const ChatDayHeaderText &) = delete;
    ~ChatDayHeaderText();

    //! The header of the calendar day that `day` falls on in the zone.
    [[nodiscard]] QString text(Timestamp day) const;

private:
    QLocale m_locale;
    QTimeZone m_zone;
    LocaleDateFormat m_format;
};

} // namespace kavlo
