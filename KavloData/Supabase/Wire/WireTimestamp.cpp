#include "KavloData/Supabase/Wire/WireTimestamp.h"

#include <cstdint>

namespace kavlo {

namespace {

constexpr std::int64_t microsPerSecond = 1'000'000;
constexpr std::int64_t secondsPerDay = 86'400;

// Floor division of `a` by a positive `b`, with the remainder in [0, b). The remainder comes from
// `%`, never from `a - q * b`, which would overflow for the earliest representable times.
struct FloorDivision {
    std::int64_t quotient;
    std::int64_t remainder;
};

constexpr FloorDivision floorDivide(std::int64_t a, std::int64_t b)
{
    std::int64_t quotient = a / b;
    std::int64_t remainder = a % b;
    if (remainder < 0) {
        quotient -= 1;
        remainder += b;
    }
    return { quotient, remainder };
}

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// Days since 1970-01-01 to a proleptic Gregorian date and back (H. Hinnant's civil algorithms),
// exact over the whole range of `Timestamp`, with no table and no platform calendar.
constexpr CivilDate civilFromDays(std::int64_t days)
{
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153; // March is 0
    const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    return { yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(civilFromDays(-1).year == 1969 && civilFromDays(-1).month == 12 && civilFromDays(-1).day == 31);
static_assert(daysFromCivil(2000, 3, 1) == 11'017);

constexpr bool isLeapYear(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int daysInMonth(std::int64_t year, int month)
{
    constexpr int lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

constexpr bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A forward-only reader over the text; every read either consumes what it matched or fails.
class Scanner {
public:
    explicit Scanner(QStringView text)
        : m_text(text)
    {
    }

    [[nodiscard]] bool atEnd() const { return m_pos == m_text.size(); }
    [[nodiscard]] bool peek(char16_t c) const { return !atEnd() && m_text[m_pos] == QChar(c); }

    bool literal(char16_t c)
    {
        if (!peek(c))
            return false;
        ++m_pos;
        return true;
    }

    //! Exactly `count` ASCII digits.
    bool number(int count, int &value)
    {
        if (m_text.size() - m_pos < count)
            return false;
        int result = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = m_text[m_pos + i];
            if (!isAsciiDigit(c))
                return false;
            result = result * 10 + (c.unicode() - u'0');
        }
        m_pos += count;
        value = result;
        return true;
    }

    //! One or more ASCII digits read as a fraction of a second, in whole microseconds: digits after
    //! the ninth are dropped, and the nanoseconds are rounded to microseconds, halves up (the
    //! fraction is never negative, so up is away from zero). The result can be a whole second.
    bool fractionMicros(std::int64_t &micros)
    {
        std::int64_t nanos = 0;
        int digits = 0;
        while (!atEnd() && isAsciiDigit(m_text[m_pos])) {
            if (digits < 9) {
                nanos = nanos * 10 + (m_text[m_pos].unicode() - u'0');
                ++digits;
            }
            ++m_pos;
        }
        if (digits == 0)
            return false;
        for (; digits < 9; ++digits)
            nanos *= 10;
        micros = nanos / 1000 + (nanos % 1000 >= 500 ? 1 : 0);
        return true;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

struct LocalDateTime {
    std::int64_t seconds; // since 1970-01-01T00:00:00 of the text's own zone
};

// "yyyy-MM-dd" `separator` "HH:mm:ss", every field in its calendar range.
std::optional<LocalDateTime> readDateTime(Scanner &scanner, char16_t separator)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!scanner.number(4, year) || !scanner.literal(u'-') || !scanner.number(2, month) || !scanner.literal(u'-')
        || !scanner.number(2, day) || !scanner.literal(separator) || !scanner.number(2, hour) || !scanner.literal(u':')
        || !scanner.number(2, minute) || !scanner.literal(u':') || !scanner.number(2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return LocalDateTime { daysFromCivil(year, month, day) * secondsPerDay + hour * 3600 + minute * 60 + second };
}

// The zone to the end of the text: "Z", or "+"/"-" with hh, then optionally mm and ss, each
// optionally after a ":". Gives the offset east of UTC in seconds.
std::optional<int> readZoneToEnd(Scanner &scanner)
{
    int offset = 0;
    if (scanner.literal(u'Z')) {
        offset = 0;
    } else {
        int sign = 0;
        if (scanner.literal(u'+'))
            sign = 1;
        else if (scanner.literal(u'-'))
            sign = -1;
        else
            return std::nullopt;
        int hours = 0, minutes = 0, seconds = 0;
        if (!scanner.number(2, hours) || hours > 23)
            return std::nullopt;
        if (!scanner.atEnd()) {
            const bool extended = scanner.literal(u':');
            if (!scanner.number(2, minutes) || minutes > 59)
                return std::nullopt;
            if (!scanner.atEnd()) {
                if (extended && !scanner.literal(u':'))
                    return std::nullopt;
                if (!scanner.number(2, seconds) || seconds > 59)
                    return std::nullopt;
            }
        }
        offset = sign * (hours * 3600 + minutes * 60 + seconds);
    }
    if (!scanner.atEnd())
        return std::nullopt;
    return offset;
}

Timestamp makeTimestamp(LocalDateTime local, int zoneOffsetSeconds, std::int64_t fractionMicros)
{
    // Years are four digits, so these sums stay far inside the 64-bit range.
    return Timestamp::fromMicrosecondsSinceEpoch(
        (local.seconds - zoneOffsetSeconds) * microsPerSecond + fractionMicros);
}

// "yyyy-MM-dd'T'HH:mm:ss" followed by a zone, nothing before or after.
std::optional<Timestamp> parseWholeSecondsISO8601(QStringView text)
{
    Scanner scanner(text);
    const auto local = readDateTime(scanner, u'T');
    if (!local)
        return std::nullopt;
    const auto zone = readZoneToEnd(scanner);
    if (!zone)
        return std::nullopt;
    return makeTimestamp(*local, *zone, 0);
}

} // namespace

QString iso8601Timestamp(Timestamp time)
{
    const auto [seconds, fraction] = floorDivide(time.microsecondsSinceEpoch(), microsPerSecond);
    const auto [days, secondOfDay] = floorDivide(seconds, secondsPerDay);
    const CivilDate date = civilFromDays(days);
    return QString::asprintf("%04lld-%02d-%02dT%02d:%02d:%02d.%06dZ", static_cast<long long>(date.year), date.month,
        date.day, int(secondOfDay / 3600), int(secondOfDay / 60 % 60), int(secondOfDay % 60), int(fraction));
}

std::optional<Timestamp> parseISO8601DateWithFractionalSeconds(QStringView text)
{
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return std::nullopt;
    qsizetype zone = -1;
    for (qsizetype i = point + 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'Z' || c == u'+' || c == u'-') {
            zone = i;
            break;
        }
    }
    if (zone < 0)
        return std::nullopt;
    const QStringView fraction = text.sliced(point + 1, zone - point - 1);
    if (fraction.isEmpty())
        return std::nullopt;
    for (const QChar c : fraction) {
        if (!isAsciiDigit(c))
            return std::nullopt;
    }
    // The text without its fraction must be a whole-seconds timestamp.
    QString base;
    base.reserve(point + text.size() - zone);
    base.append(text.first(point)).append(text.sliced(zone));
    const auto whole = parseWholeSecondsISO8601(base);
    if (!whole)
        return std::nullopt;
    std::int64_t micros = 0;
    Scanner fractionScanner(fraction);
    fractionScanner.fractionMicros(micros);
    return Timestamp::fromMicrosecondsSinceEpoch(whole->microsecondsSinceEpoch() + micros);
}

std::optional<Timestamp> parseSQLTimestampDate(QStringView text)
{
    Scanner scanner(text);
    const auto local = readDateTime(scanner, u' ');
    if (!local)
        return std::nullopt;
    // The backend writes as many fraction digits as the value needs (trailing zeros dropped), so
    // any length is read, not only six.
    std::int64_t micros = 0;
    if (scanner.literal(u'.') && !scanner.fractionMicros(micros))
        return std::nullopt;
    const auto zone = readZoneToEnd(scanner);
    if (!zone)
        return std::nullopt;
    return makeTimestamp(*local, *zone, micros);
}

std::optional<Timestamp> parseISO8601Date(QStringView text)
{
    if (auto time = parseISO8601DateWithFractionalSeconds(text))
        return time;
    // An internet date-time with a fraction is already read above, to the microsecond; what is
    // left of the ISO 8601 forms is the one without a fraction.
    if (auto time = parseWholeSecondsISO8601(text))
        return time;
    return parseSQLTimestampDate(text);
}

} // namespace kavlo
