/*
 * Splits a URI reference into scheme, authority, path, query and fragment in one pass from left to
 * right, with `position` at the start of the unread rest. Each part's characters are checked
 * before it is decoded, and that order matters: the percent decoder takes two digits after a "%"
 * without looking, and casts other characters to single bytes. A part with a wrong character or
 * shape fails the whole parse, while escapes that do not decode to UTF-8 do not.
 */
#include "KavloCore/Input/UriReference.h"

#include <QByteArray>
#include <QStringDecoder>

namespace kavlo::detail {
namespace {

bool isAlpha(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool isUnreserved(QChar c)
{
    return isAlpha(c) || isDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~';
}
bool isSubDelim(QChar c)
{
    return QStringView(u"!$&'()*+,;=").contains(c);
}
int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    // Needs a hexadecimal digit. Setting bit 0x20 folds upper case onto lower: "F" (0x46) becomes
    // "f" (0x66), and 0x66 - 0x61 + 10 is 15.
    return (c.unicode() | 0x20) - u'a' + 10;
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or part of "%" HEXDIG HEXDIG.
bool isValidComponent(QStringView text, QStringView extra)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%') {
            // A cut-off escape fails on the length: in "a%4", i is 1 and i + 2 equals the size, 3.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && !extra.contains(c)) {
            return false;
        }
    }
    return true;
}

bool isDecOctet(QStringView text)
{
    // "0" passes but "01" does not. Three digits at most also keep the value below 1000, so it
    // cannot overflow.
    if (text.isEmpty() || text.size() > 3 || (text.size() > 1 && text.front() == u'0'))
        return false;
    int value = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= 255;
}

bool isIPv4Address(QStringView text)
{
    const auto parts = text.split(u'.');
    // Empty pieces are kept by the split, so "1.2.3." has four parts and fails on its empty last
    // one.
    if (parts.size() != 4)
        return false;
    for (const auto part : parts) {
        if (!isDecOctet(part))
            return false;
    }
    return true;
}

// Counts the 16-bit groups of one side of an IPv6 address; an IPv4 tail counts as two.
bool countIPv6Groups(QStringView text, bool allowIPv4Tail, int &count)
{
    count = 0;
    // An empty side is no error: "::1" has nothing left of the gap. Without a gap, the count of 0
    // fails the caller's test for 8.
    if (text.isEmpty())
        return true;
    const auto pieces = text.split(u':');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const auto piece = pieces[i];
        if (allowIPv4Tail && i == pieces.size() - 1 && piece.contains(u'.')) {
            if (!isIPv4Address(piece))
                return false;
            count += 2;
            continue;
        }
        // An empty piece comes from a stray colon, as in "1:".
        if (piece.isEmpty() || piece.size() > 4)
            return false;
        for (const QChar c : piece) {
            if (!isHexDigit(c))
                return false;
        }
        ++count;
    }
    return true;
}

bool isIPv6Address(QStringView text)
{
    const qsizetype gap = text.indexOf(u"::");
    if (gap < 0) {
        int count = 0;
        return countIPv6Groups(text, true, count) && count == 8;
    }
    // Searching from gap + 1 rather than gap + 2 also catches the overlapping second "::" in
    // ":::".
    if (text.indexOf(u"::", gap + 1) >= 0)
        return false;
    int left = 0;
    int right = 0;
    // An IPv4 tail can only end the address, so the left side may not have one. The gap stands for
    // at least one group, which leaves at most 7 written ones.
    return countIPv6Groups(text.first(gap), false, left) && countIPv6Groups(text.sliced(gap + 2), true, right)
        && left + right <= 7;
}

bool isIPvFuture(QStringView text)
{
    if (text.size() < 4 || (text.front() != u'v' && text.front() != u'V'))
        return false;
    const qsizetype dot = text.indexOf(u'.');
    // The dot needs at least one version digit before it: in "v.ab" it is at index 1 and fails.
    if (dot < 2)
        return false;
    for (const QChar c : text.sliced(1, dot - 1)) {
        if (!isHexDigit(c))
            return false;
    }
    const auto rest = text.sliced(dot + 1);
    // "%" is refused separately because the component check would accept a well-formed escape.
    return !rest.isEmpty() && !rest.contains(u'%') && isValidComponent(rest, u":");
}

QByteArray percentDecodedBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            // Validated earlier: two hexadecimal digits follow.
            bytes.append(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            // The earlier checks let only ASCII through, so the cast loses nothing.
            bytes.append(static_cast<char>(text[i].unicode()));
        }
    }
    return bytes;
}

// Absent when the decoded bytes are not UTF-8. A leading byte-order mark is kept as text.
std::optional<QString> percentDecoded(QStringView text)
{
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // The conversion runs as the result becomes a QString, so hasError has an answer only after
    // this line.
    QString decoded = decoder.decode(percentDecodedBytes(text));
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString percentDecodedLeniently(QStringView text)
{
    // Malformed UTF-8 turns into replacement characters here, so a host or path with such bytes
    // still gets a text.
    return QString::fromUtf8(percentDecodedBytes(text));
}

bool parseAuthority(QStringView authority, UriReference &reference)
{
    QStringView hostPort = authority;
    // Splits at the first "@"; a second one lands in the host or port, whose checks refuse it. The
    // user part is checked but not kept.
    if (const qsizetype at = authority.indexOf(u'@'); at >= 0) {
        if (!isValidComponent(authority.first(at), u":"))
            return false;
        hostPort = authority.sliced(at + 1);
    }
    QStringView host;
    QStringView port;
    if (hostPort.startsWith(u'[')) {
        // The closing bracket must be found before any port, since an IPv6 address has colons of
        // its own. "[::1]:80" gives the host "[::1]", brackets kept, and the port "80".
        const qsizetype close = hostPort.indexOf(u']');
        if (close < 0)
            return false;
        const auto literal = hostPort.sliced(1, close - 1);
        if (!isIPv6Address(literal) && !isIPvFuture(literal))
            return false;
        host = hostPort.first(close + 1);
        const auto rest = hostPort.sliced(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return false;
            port = rest.sliced(1);
        }
    } else {
        const qsizetype colon = hostPort.indexOf(u':');
        host = colon < 0 ? hostPort : hostPort.first(colon);
        if (colon >= 0)
            port = hostPort.sliced(colon + 1);
        if (!isValidComponent(host, {}))
            return false;
    }
    // An empty port, as in "host:", passes. The digits are only checked; neither their value nor
    // their number is limited.
    for (const QChar c : port) {
        if (!isDigit(c))
            return false;
    }
    reference.host = percentDecodedLeniently(host);
    return true;
}

QList<UriQueryItem> parseQueryItems(QStringView query)
{
    QList<UriQueryItem> items;
    // Splitting before decoding keeps an escaped "%26" or "%3D" as data inside its item. An empty
    // query still gives one item, with an empty name.
    for (const auto piece : query.split(u'&')) {
        // Only the first "=" separates: "a=b=c" has the value "b=c". Without any "=", the value is
        // not assigned, which sets "a" apart from "a=".
        const qsizetype equals = piece.indexOf(u'=');
        UriQueryItem item;
        item.name = percentDecoded(equals < 0 ? piece : piece.first(equals));
        if (equals >= 0)
            item.value = percentDecoded(piece.sliced(equals + 1));
        items.append(std::move(item));
    }
    return items;
}

} // namespace

std::optional<UriReference> UriReference::parse(QStringView text)
{
    UriReference reference;
    qsizetype position = 0;

    // scheme ":" — only when the colon comes before any "/", "?" or "#".
    const qsizetype firstDelimiter = [&] {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u':' || text[i] == u'/' || text[i] == u'?' || text[i] == u'#')
                return i;
        }
        return text.size();
    }();
    // In "a/b:c" the slash comes first, so there is no scheme and the colon belongs to the path.
    if (firstDelimiter < text.size() && text[firstDelimiter] == u':') {
        const auto scheme = text.first(firstDelimiter);
        if (scheme.isEmpty() || !isAlpha(scheme.front()))
            return std::nullopt; // a relative path's first segment may not contain ":"
        for (const QChar c : scheme) {
            if (!isAlpha(c) && !isDigit(c) && c != u'+' && c != u'-' && c != u'.')
                return std::nullopt;
        }
        reference.scheme = scheme.toString();
        position = firstDelimiter + 1;
    }

    // Gives the text's size when no stop follows, which makes the later tests for "?" and "#" fail
    // quietly.
    auto endOfPart = [&](qsizetype from, QStringView stops) {
        for (qsizetype i = from; i < text.size(); ++i) {
            if (stops.contains(text[i]))
                return i;
        }
        return text.size();
    };

    if (text.sliced(position).startsWith(u"//")) {
        const qsizetype end = endOfPart(position + 2, u"/?#");
        if (!parseAuthority(text.sliced(position + 2, end - position - 2), reference))
            return std::nullopt;
        position = end;
    }

    const qsizetype pathEnd = endOfPart(position, u"?#");
    const auto path = text.sliced(position, pathEnd - position);
    if (!isValidComponent(path, u":@/"))
        return std::nullopt;
    reference.path = percentDecodedLeniently(path);
    position = pathEnd;

    if (position < text.size() && text[position] == u'?') {
        // Only "#" ends the query; a further "?" is part of it.
        const qsizetype queryEnd = endOfPart(position + 1, u"#");
        const auto query = text.sliced(position + 1, queryEnd - position - 1);
        if (!isValidComponent(query, u":@/?"))
            return std::nullopt;
        reference.queryItems = parseQueryItems(query);
        position = queryEnd;
    }

    if (position < text.size()) { // text[position] == '#'
        // Runs to the end of the text; a second "#" is not among the accepted characters and fails
        // the parse.
        const auto fragment = text.sliced(position + 1);
        if (!isValidComponent(fragment, u":@/?"))
            return std::nullopt;
        reference.fragment = percentDecoded(fragment);
    }
    return reference;
}

} // namespace kavlo::detail
