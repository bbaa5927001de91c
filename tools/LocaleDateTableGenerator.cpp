// Writes the locale date table KavloCore compiles in (LocaleDateTable): for each locale ICU knows,
// named by its language tag, the pattern of its abbreviated date (the best pattern for "yMMMd"), of
// its short time, its date-time glue and the month words and day periods those patterns name, from
// the formats LocaleDateFormat builds (localedate::abbreviatedICUFormats). A locale goes in only when LocaleDatePattern
// writes every month, day and time of day as ICU's own formats do (a pattern with other fields,
// other digits or another calendar stays with ICU at run time).
//
//   LocaleDateTableGenerator <output file>
//
// The file is rewritten only when its text changes, so a build does not recompile the table for
// nothing.

#include "KavloCore/Foundation/LocaleDateICU.h"
#include "KavloCore/Foundation/LocaleDatePattern.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uclean.h>
#include <vector>

namespace {

using kavlo::localedate::Fields;
using kavlo::localedate::Words;

std::u16string fromICU(const icu::UnicodeString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.getBuffer()), std::size_t(text.length()));
}

struct Entry {
    std::string tag;
    std::u16string date, time, glue;
    std::vector<std::u16string> months; // 12
    std::u16string am, pm;
};

// The moment `fields` names in UTC, as ICU's Gregorian calendar counts it.
UDate utcMoment(const Fields &fields)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::getGMT()->clone(), status);
    calendar.clear();
    calendar.set(fields.year, fields.month - 1, fields.day, fields.hour, fields.minute);
    return calendar.getTime(status);
}

bool writesAsICU(const icu::DateFormat &format, const std::u16string &pattern, const Words &words, const Fields &fields)
{
    icu::UnicodeString text;
    format.format(utcMoment(fields), text);
    return fromICU(text) == kavlo::localedate::write(pattern, fields, words);
}

// The entry for `tag`, built as LocaleDateFormat builds its ICU formats; none when ICU has no
// formats for it or LocaleDatePattern would write any text differently.
std::unique_ptr<Entry> entryFor(const std::string &tag)
{
    UErrorCode status = U_ZERO_ERROR;
    // Qt's C locale reaches ICU as the POSIX locale, by name.
    const icu::Locale where
        = tag == "en-US-u-va-posix" ? icu::Locale("en_US_POSIX") : icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status))
        return nullptr;
    const kavlo::localedate::ICUFormats formats = kavlo::localedate::abbreviatedICUFormats(where);
    auto *date = dynamic_cast<icu::SimpleDateFormat *>(formats.date.get());
    auto *time = dynamic_cast<icu::SimpleDateFormat *>(formats.time.get());
    if (!date || !time)
        return nullptr;
    date->setTimeZone(*icu::TimeZone::getGMT());
    time->setTimeZone(*icu::TimeZone::getGMT());

    auto entry = std::make_unique<Entry>();
    entry->tag = tag;
    icu::UnicodeString datePattern, timePattern;
    entry->date = fromICU(date->toPattern(datePattern));
    entry->time = fromICU(time->toPattern(timePattern));
    entry->glue = fromICU(formats.dateTimeGlue);
    if (!kavlo::localedate::isWritable(entry->date) || !kavlo::localedate::isWritable(entry->time))
        return nullptr;

    int32_t count = 0;
    const icu::UnicodeString *months = date->getDateFormatSymbols()->getMonths(
        count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    if (count != 12)
        return nullptr;
    for (int32_t i = 0; i < 12; ++i)
        entry->months.push_back(fromICU(months[i]));
    const icu::UnicodeString *periods = time->getDateFormatSymbols()->getAmPmStrings(count);
    if (count != 2)
        return nullptr;
    entry->am = fromICU(periods[0]);
    entry->pm = fromICU(periods[1]);

    Words words;
    for (std::size_t i = 0; i < 12; ++i)
        words.abbreviatedMonths[i] = entry->months[i];
    words.am = entry->am;
    words.pm = entry->pm;
    // Every month on days of one and two digits, in years whose short and long forms differ.
    for (const int year : { 1999, 2005, 2026 }) {
        for (int month = 1; month <= 12; ++month) {
            for (const int day : { 1, 9, 10, 28 }) {
                if (!writesAsICU(*date, entry->date, words, Fields { year, month, day, 12, 0 }))
                    return nullptr;
            }
        }
    }
    // Every hour, with minutes of one and two digits.
    for (int hour = 0; hour < 24; ++hour) {
        for (const int minute : { 0, 5, 30, 59 }) {
            if (!writesAsICU(*time, entry->time, words, Fields { 2026, 12, 10, hour, minute }))
                return nullptr;
        }
    }
    return entry;
}

// One pool of UTF-16 texts, each ending in a zero and stored once.
class TextPool {
public:
    std::uint32_t add(const std::u16string &text)
    {
        const auto found = m_offsets.find(text);
        if (found != m_offsets.end())
            return found->second;
        const auto offset = std::uint32_t(m_units.size());
        m_units.insert(m_units.end(), text.begin(), text.end());
        m_units.push_back(0);
        m_offsets.emplace(text, offset);
        return offset;
    }
    const std::vector<char16_t> &units() const { return m_units; }

private:
    std::vector<char16_t> m_units;
    std::map<std::u16string, std::uint32_t> m_offsets;
};

std::string tableText(const std::vector<std::unique_ptr<Entry>> &entries)
{
    TextPool pool;
    std::ostringstream rows;
    for (const auto &entry : entries) {
        rows << "    { " << pool.add(std::u16string(entry->tag.begin(), entry->tag.end())) << ", "
             << pool.add(entry->date) << ", " << pool.add(entry->time) << ", " << pool.add(entry->glue) << ", { ";
        for (const std::u16string &month : entry->months)
            rows << pool.add(month) << ", ";
        rows << "}, " << pool.add(entry->am) << ", " << pool.add(entry->pm) << " },\n";
    }
    std::ostringstream text;
    text << "// Written by LocaleDateTableGenerator from ICU " << U_ICU_VERSION << "; do not edit.\n"
         << "// " << entries.size() << " locales, sorted by language tag.\n\n"
         << "constexpr char16_t localeDateTexts[] = {";
    const std::vector<char16_t> &units = pool.units();
    for (std::size_t i = 0; i < units.size(); ++i)
        text << (i % 16 == 0 ? "\n    " : " ") << unsigned(units[i]) << ",";
    text << "\n};\n\nconstexpr LocaleDateRow localeDateRows[] = {\n" << rows.str() << "};\n";
    return text.str();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: LocaleDateTableGenerator <output file>\n");
        return 2;
    }
    std::set<std::string> tags { "en-US-u-va-posix" };
    int32_t count = 0;
    const icu::Locale *available = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode status = U_ZERO_ERROR;
        const std::string tag = available[i].toLanguageTag<std::string>(status);
        if (U_SUCCESS(status) && !tag.empty())
            tags.insert(tag);
    }
    std::vector<std::unique_ptr<Entry>> entries;
    for (const std::string &tag : tags) {
        if (auto entry = entryFor(tag))
            entries.push_back(std::move(entry));
    }
    // std::set sorts the tags by their bytes, the order the table is searched in.
    const std::string text = tableText(entries);
    std::ifstream existing(argv[1], std::ios::binary);
    const std::string previous((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
    if (previous != text) {
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::fprintf(stderr, "LocaleDateTableGenerator: cannot write %s\n", argv[1]);
            return 1;
        }
    }
    std::printf("LocaleDateTableGenerator: %zu of %zu locales written by the table\n", entries.size(), tags.size());
    u_cleanup();
    return 0;
}
