#include "KavloCore/Foundation/LocaleDateICU.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace kavlo::localedate {

ICUFormats abbreviatedICUFormats(const icu::Locale &where)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status))
        return {};
    // The pattern for these three fields as the locale writes them: no fixed pattern gives every
    // locale's order, separators and month words ("d. MMM y" in German, "y年M月d日" in Japanese).
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMMMd"), status);
    if (U_FAILURE(status))
        return {};
    auto date = std::make_unique<icu::SimpleDateFormat>(pattern, where, status);
    std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where));
    if (U_FAILURE(status) || !time)
        return {};
    ICUFormats formats { std::move(date), std::move(time), generator->getDateTimeFormat() };
    if (formats.dateTimeGlue.indexOf(u"{0}") < 0 || formats.dateTimeGlue.indexOf(u"{1}") < 0)
        formats.dateTimeGlue = icu::UnicodeString(u"{1}, {0}");
    return formats;
}

} // namespace kavlo::localedate
