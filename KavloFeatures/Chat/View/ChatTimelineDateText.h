#pragma once
//! The dates and times the chat timeline writes: a day header names the month abbreviated, the day
//! and the year, and a message its time of day in the locale's short style (hours and minutes), in
//! the order and words of the reader's locale ("Dec 10, 2026" and "3:52 PM" in US English,
//! "10 Dec 2026" and "15:52" in British English).

#include "KavloCore/Foundation/LocaleDateFormat.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace kavlo {

// Made once per locale and zone and kept: building the locale's pattern loads locale data and
// costs far more than formatting a day with it.
class ChatTimelineDateText final {
public:
    ChatTimelineDateText(const QLocale &locale, const QTimeZone &zone);
    ChatTimelineDateText(const ChatTimelineDateText &) = delete;
    ChatTimelineDateText &operator=(const ChatTimelineDateText &) = delete;
    ~ChatTimelineDateText();

    //! The header of the calendar day that `day` falls on in the zone.
    [[nodiscard]] QString dayHeader(Timestamp day) const;
    //! The time of day of a message written at `time`, in the zone.
    [[nodiscard]] QString messageTime(Timestamp time) const;

private:
    LocaleDateFormat m_format;
};

} // namespace kavlo
