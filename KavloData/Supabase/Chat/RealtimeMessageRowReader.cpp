/*
 * Reads a message row from JSON bytes, by a quick path first and the general decoder second.
 * `FlatObjectScanner` walks the bytes once and fills one `FlatValue` for each known key;
 * `readFlatMessageRow` then checks the kinds and converts them. Whatever the quick path does not
 * handle makes it give up without a verdict, and `readRealtimeMessageRow` decodes the same bytes
 * again from the start. So the quick path may refuse valid JSON, but what it accepts must mean
 * what the general decoder would read.
 */
#include "KavloData/Supabase/Chat/RealtimeMessageRowReader.h"

#include "KavloData/Supabase/Wire/WireDecoder.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo {

namespace {

// One member's value, with `kind` telling which of the other fields holds it. An unescaped text is
// valid only as long as the scanned bytes are.
struct FlatValue {
    enum class Kind { absent, text, integer, boolean, null };
    // Stays `absent` when the key never came, which keeps a missing member apart from an explicit
    // null.
    Kind kind = Kind::absent;
    // A text without escapes stays a view into the bytes; only an escaped one is copied.
    std::string_view raw;
    std::string unescaped;
    bool escaped = false;
    qint64 integer = 0;
    bool boolean = false;

    // Built on each call rather than stored, because moving a short `std::string` can move its
    // characters and would leave a stored view dangling.
    [[nodiscard]] std::string_view text() const { return escaped ? std::string_view(unescaped) : raw; }
};

// Indexes both `fieldKeys` and the scanned values, so the order here and there must change
// together; `count` stays last as the array size.
enum Field { id, conversationID, authorID, body, parentMessageID, replyCount, isEdited, createdAt, updatedAt, count };

constexpr std::array<std::string_view, count> fieldKeys { "id", "conversation_id", "author_id", "body",
    "parent_message_id", "reply_count", "is_edited", "created_at", "updated_at" };

// Good for one scan, as neither the position nor the other keys are reset. Each reader moves
// `m_at` past what it took; after a failure the position means nothing and the whole scan is
// dropped.
class FlatObjectScanner {
public:
    explicit FlatObjectScanner(QByteArrayView bytes)
        : m_at(bytes.data())
        , m_end(bytes.data() + bytes.size())
    {
    }

    //! Reads the whole object into `fields`; false when the bytes leave the simple shape.
    bool scan(std::array<FlatValue, count> &fields)
    {
        skipBlanks();
        if (!take('{'))
            return false;
        skipBlanks();
        // An empty object passes the scan and is refused later for its missing ids.
        if (take('}'))
            return atEnd();
        std::array<bool, count> seenKnown {};
        FlatValue keyText;
        FlatValue value;
        for (;;) {
            skipBlanks();
            if (!readText(keyText))
                return false;
            // Views the bytes or `keyText`, so it holds only until the next key is read.
            const std::string_view key = keyText.text();
            skipBlanks();
            if (!take(':'))
                return false;
            skipBlanks();
            if (!readValue(value))
                return false;
            std::size_t field = 0;
            while (field < count && fieldKeys[field] != key)
                ++field;
            if (field < count) {
                if (seenKnown[field])
                    return false; // a repeated key: the general reader decides which one counts
                seenKnown[field] = true;
                fields[field] = std::move(value);
            } else if (std::find(m_otherKeys.cbegin(), m_otherKeys.cend(), key) != m_otherKeys.cend()) {
                return false;
            } else {
                // Copied, since the buffer behind `key` is used again for the next one.
                m_otherKeys.emplace_back(key);
            }
            // A move leaves `kind` and `raw` as they were, so the next member starts from a fresh
            // value.
            value = FlatValue {};
            skipBlanks();
            // The loop then demands another key, so a comma before the closing brace fails.
            if (take(','))
                continue;
            if (take('}'))
                return atEnd();
            return false;
        }
    }

private:
    bool atEnd()
    {
        skipBlanks();
        return m_at == m_end;
    }

    void skipBlanks()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    bool takeWord(std::string_view word)
    {
        // The length is checked first, so the comparison cannot read past the end.
        if (std::size_t(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    bool readValue(FlatValue &value)
    {
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '"':
            value.kind = FlatValue::Kind::text;
            return readText(value);
        case 't':
            value.kind = FlatValue::Kind::boolean;
            value.boolean = true;
            // Only the word itself is taken: in `truex` the `x` is left over and fails the search
            // for a comma or brace.
            return takeWord("true");
        case 'f':
            value.kind = FlatValue::Kind::boolean;
            value.boolean = false;
            return takeWord("false");
        case 'n':
            value.kind = FlatValue::Kind::null;
            return takeWord("null");
        default:
            // Nested objects and arrays land here too and fail for want of a digit.
            value.kind = FlatValue::Kind::integer;
            return readInteger(value.integer);
        }
    }

    //! A whole number of at most 18 digits (so it cannot overflow), in JSON's own form.
    bool readInteger(qint64 &result)
    {
        const bool negative = take('-');
        const char *const digits = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        const std::ptrdiff_t length = m_at - digits;
        // Eighteen nines still fit in 64 signed bits. `0` passes while `07` and a lone `-` do not;
        // longer numbers are left to the general decoder, even those that would fit.
        if (length == 0 || length > 18 || (length > 1 && *digits == '0'))
            return false;
        if (m_at != m_end && (*m_at == '.' || *m_at == 'e' || *m_at == 'E'))
            return false;
        qint64 value = 0;
        for (const char *d = digits; d != m_at; ++d)
            value = value * 10 + (*d - '0');
        result = negative ? -value : value;
        return true;
    }

    bool readText(FlatValue &value)
    {
        // The same value is filled again for every key, so an earlier escaped key must leave no
        // trace.
        value.escaped = false;
        value.unescaped.clear();
        if (!take('"'))
            return false;
        const char *const start = m_at;
        // Start of the stretch not yet copied to `unescaped`. For `a\nb`, the backslash copies
        // `a`, the escape adds a line feed, and the closing quote copies `b`.
        const char *run = m_at;
        bool ascii = true;
        while (m_at != m_end) {
            // Unsigned, so bytes from 0x80 up are not negative and do not pass for control
            // characters below.
            const unsigned char c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                if (value.escaped) {
                    value.unescaped.append(run, m_at);
                } else {
                    value.raw = std::string_view(start, std::size_t(m_at - start));
                }
                ++m_at;
                // The escapes accepted here add only ASCII, so pure ASCII text can skip the UTF-8
                // check.
                return ascii || isValidUtf8(value.text());
            }
            if (c < 0x20)
                return false; // a control character must be escaped
            if (c != '\\') {
                ascii = ascii && c < 0x80;
                ++m_at;
                continue;
            }
            value.escaped = true;
            value.unescaped.append(run, m_at);
            ++m_at;
            if (m_at == m_end)
                return false;
            switch (*m_at) {
            case '"':
            case '\\':
            case '/':
                value.unescaped.push_back(*m_at);
                break;
            case 'b':
                value.unescaped.push_back('\b');
                break;
            case 'f':
                value.unescaped.push_back('\f');
                break;
            case 'n':
                value.unescaped.push_back('\n');
                break;
            case 'r':
                value.unescaped.push_back('\r');
                break;
            case 't':
                value.unescaped.push_back('\t');
                break;
            default:
                return false; // "\u" and anything unknown
            }
            ++m_at;
            run = m_at;
        }
        return false;
    }

    // Needed because `QString::fromUtf8` replaces malformed bytes silently instead of failing.
    static bool isValidUtf8(std::string_view text)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            const unsigned char lead = static_cast<unsigned char>(text[i]);
            if (lead < 0x80) {
                ++i;
                continue;
            }
            int length = 0;
            unsigned int codePoint = 0;
            // 0xC0 and 0xC1 could only begin overlong two-byte forms, so the range starts at 0xC2.
            if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2;
                codePoint = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3;
                codePoint = lead & 0x0F;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4;
                codePoint = lead & 0x07;
            } else {
                return false;
            }
            if (i + std::size_t(length) > text.size())
                return false;
            for (int k = 1; k < length; ++k) {
                const unsigned char next = static_cast<unsigned char>(text[i + std::size_t(k)]);
                if ((next & 0xC0) != 0x80)
                    return false;
                // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
                codePoint = (codePoint << 6) | (next & 0x3F);
            }
            // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
            if ((length == 3 && codePoint < 0x800) || (length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF))
                || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return false;
            i += std::size_t(length);
        }
        return true;
    }

    const char *m_at;
    const char *m_end;
    // Other members are skipped, but a repeated one still makes the object unusual.
    std::vector<std::string> m_otherKeys;
};

QString qtext(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

//! The same 36-character form `parseUUID` reads (hyphens at 8, 13, 18 and 23, hexadecimal digits
//! of either case elsewhere), read straight from the bytes.
std::optional<QUuid> uuidOf(const FlatValue &value)
{
    if (value.kind != FlatValue::Kind::text)
        return std::nullopt;
    const std::string_view text = value.text();
    if (text.size() != 36)
        return std::nullopt;
    std::array<uchar, 16> bytes {};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int digit = hexValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        // Two digits share a byte, the higher first: `a3` becomes 0x0A, then 0xA3. The 32 digits
        // left beside four hyphens fill the 16 bytes exactly.
        bytes[nibble / 2] = uchar((bytes[nibble / 2] << 4) | digit);
        ++nibble;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

std::optional<Timestamp> timeOf(const FlatValue &value)
{
    if (value.kind != FlatValue::Kind::text)
        return std::nullopt;
    return parseISO8601Date(qtext(value.text()));
}

} // namespace

// An empty result means only that the general decoder must look, not that the row is bad.
std::optional<MessageRow> readFlatMessageRow(QByteArrayView bytes)
{
    std::array<FlatValue, count> fields;
    // The values outlive the scanner but may point into `bytes`, so they are converted before this
    // function returns.
    if (!FlatObjectScanner(bytes).scan(fields))
        return std::nullopt;
    MessageRow row;
    const std::optional<QUuid> rowID = uuidOf(fields[id]);
    const std::optional<QUuid> conversation = uuidOf(fields[conversationID]);
    const std::optional<QUuid> author = uuidOf(fields[authorID]);
    // An empty body is accepted; a missing or null one is not.
    if (!rowID || !conversation || !author || fields[body].kind != FlatValue::Kind::text)
        return std::nullopt;
    row.id = *rowID;
    row.conversationID = *conversation;
    row.authorID = *author;
    row.body = qtext(fields[body].text());
    const FlatValue &parent = fields[parentMessageID];
    // Missing and null both mean no parent, while any other value that is not a UUID refuses the
    // whole row rather than dropping the link.
    if (parent.kind != FlatValue::Kind::absent && parent.kind != FlatValue::Kind::null) {
        const std::optional<QUuid> parentID = uuidOf(parent);
        if (!parentID)
            return std::nullopt;
        row.parentMessageID = *parentID;
    }
    // No defaults are filled in here: a row without its count or flag goes to the general decoder.
    if (fields[replyCount].kind != FlatValue::Kind::integer || fields[isEdited].kind != FlatValue::Kind::boolean)
        return std::nullopt;
    row.replyCount = fields[replyCount].integer;
    row.isEdited = fields[isEdited].boolean;
    const std::optional<Timestamp> created = timeOf(fields[createdAt]);
    const std::optional<Timestamp> updated = timeOf(fields[updatedAt]);
    if (!created || !updated)
        return std::nullopt;
    row.createdAt = *created;
    row.updatedAt = *updated;
    return row;
}

std::optional<MessageRow> readRealtimeMessageRow(QByteArrayView bytes)
{
    if (std::optional<MessageRow> row = readFlatMessageRow(bytes))
        return row;
    // A decoding error becomes an empty result, so the caller has one answer to test for an
    // unreadable row.
    try {
        return makeJSONDecoder().decode<MessageRow>(bytes);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace kavlo
