#include "KavloData/Mock/MockText.h"

#include "KavloCore/Foundation/Uuid.h"

#include <QCollator>
#include <QLocale>

#include <optional>

namespace kavlo::detail {

namespace {

// Building a collator is far dearer than a comparison, and sorting compares often; keep one and
// rebuild it when the default locale changes.
const QCollator &collator()
{
    struct Cached {
        QLocale locale;
        QCollator collator;
    };
    static std::optional<Cached> cache;
    const QLocale current;
    if (!cache || cache->locale != current) {
        QCollator made(current);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        cache.emplace(Cached { current, std::move(made) });
    }
    return cache->collator;
}

} // namespace

int localizedCaseInsensitiveCompare(const QString &a, const QString &b)
{
    return collator().compare(a, b);
}

int compareIDText(const QUuid &a, const QUuid &b)
{
    return localizedCaseInsensitiveCompare(uppercaseUUIDString(a), uppercaseUUIDString(b));
}

QString localizedLowercase(const QString &text)
{
    return QLocale().toLower(text);
}

} // namespace kavlo::detail
