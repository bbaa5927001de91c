#include "KavloCore/Foundation/LocaleDateTable.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kavlo {

namespace {

// Offsets into localeDateTexts, each text ending in a zero.
struct LocaleDateRow {
    std::uint32_t tag, date, time, glue;
    std::uint32_t months[12];
    std::uint32_t am, pm;
};

// Written into the build folder by LocaleDateTableGenerator: localeDateTexts and localeDateRows,
// sorted by tag. Offsets rather than pointers keep it free of relocations, so the program's start
// touches only the few pages a lookup reads.
#include "LocaleDateTableData.inc"

std::u16string_view textAt(std::uint32_t offset)
{
    return std::u16string_view(localeDateTexts + offset);
}

// Compares an ASCII tag of the table with `tag`, byte by byte.
int compareTag(std::u16string_view stored, std::string_view tag)
{
    const std::size_t common = std::min(stored.size(), tag.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = unsigned(stored[i]);
        const auto b = unsigned(static_cast<unsigned char>(tag[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return stored.size() == tag.size() ? 0 : (stored.size() < tag.size() ? -1 : 1);
}

} // namespace

std::optional<LocaleDateTableEntry> localeDateTableEntry(std::string_view languageTag)
{
    const auto found = std::lower_bound(std::begin(localeDateRows), std::end(localeDateRows), languageTag,
        [](const LocaleDateRow &row, std::string_view tag) { return compareTag(textAt(row.tag), tag) < 0; });
    if (found == std::end(localeDateRows) || compareTag(textAt(found->tag), languageTag) != 0)
        return std::nullopt;
    LocaleDateTableEntry entry { textAt(found->date), textAt(found->time), textAt(found->glue), {} };
    for (std::size_t i = 0; i < 12; ++i)
        entry.words.abbreviatedMonths[i] = textAt(found->months[i]);
    entry.words.am = textAt(found->am);
    entry.words.pm = textAt(found->pm);
    return entry;
}

} // namespace kavlo
