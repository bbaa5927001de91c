/*
 * Passes days and message times to one formatter built in the constructor, so another locale or
 * zone needs a new object.
 */
#include "KavloFeatures/Chat/View/ChatTimelineDateText.h"

namespace kavlo {

ChatTimelineDateText::ChatTimelineDateText(const QLocale &locale, const QTimeZone &zone)
    : m_format(locale, zone)
{
}

ChatTimelineDateText::~ChatTimelineDateText() = default;

QString ChatTimelineDateText::dayHeader(Timestamp day) const
{
    return m_format.abbreviatedDateOrShortFormat(day);
}

QString ChatTimelineDateText::messageTime(Timestamp time) const
{
    return m_format.shortTimeOrShortFormat(time);
}

} // namespace kavlo
