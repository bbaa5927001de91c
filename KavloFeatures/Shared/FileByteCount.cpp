/*
 * Formats a byte count as a short decimal size: counts under 1000 return early as fixed English
 * text, larger ones are divided by 1000 until they fit a unit and are then printed by the locale.
 */
#include "KavloFeatures/Shared/FileByteCount.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kavlo {

QString formattedFileByteCount(qint64 byteCount, const QLocale &locale)
{
    const qint64 bytes = std::max<qint64>(byteCount, 0);
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    // Kilobytes without decimals, megabytes with one, larger units with two; trailing zeros dropped.
    static const std::array<std::pair<const char *, int>, 6> units { { { "KB", 0 }, { "MB", 1 }, { "GB", 2 },
        { "TB", 2 }, { "PB", 2 }, { "EB", 2 } } };
    double value = double(bytes) / 1000.0;
    std::size_t unit = 0;
    // The test uses the rounded value, so 999600 bytes (999.6, which would print as 1000 KB) moves
    // on to 0.9996 and ends as "1 MB".
    while (unit + 1 < units.size()) {
        const double scale = std::pow(10.0, units[unit].second);
        if (std::round(value * scale) / scale < 1000.0)
            break;
        value /= 1000.0;
        ++unit;
    }
    QString number = locale.toString(value, 'f', units[unit].second);
    // KB has no decimals, so its zeros are significant: stripping them would turn "500" into "5".
    if (units[unit].second > 0) {
        const QString decimal = locale.decimalPoint();
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(decimal))
            number.chop(decimal.size());
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit].first);
}

} // namespace kavlo
