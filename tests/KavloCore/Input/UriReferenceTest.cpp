/*
 * Exercises UriReference::parse, which takes a URI reference apart into host, path, query items
 * and fragment and decodes percent-encoding in the last three. Malformed text gives an empty
 * optional for the whole reference. Inside a reference that does parse, an absent part and an
 * empty one stay distinct: the first is std::nullopt, the second an empty string. One test runs
 * over a table of texts, the other takes a single dense query apart.
 */
#include "KavloCore/Input/UriReference.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace UriReferenceSuite {

using namespace kavlo::detail;
using namespace Qt::StringLiterals;

class UriReferenceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("host"); // "(none)" for no authority
        QTest::addColumn<QString>("path");
        const QString none = u"(none)"_s;
        QTest::newRow("bare word") << u"abc"_s << true << none << u"abc"_s;
        // User info and port are left out of host, the host keeps its letter case, and %20 in the
        // path comes back as a space.
        QTest::newRow("absolute with port and user")
            << u"https://u:p@Kavlo.app:8443/a%20b"_s << true << u"Kavlo.app"_s << u"/a b"_s;
        // The third slash follows the first two at once, so the authority is present but empty and
        // host is "", not absent.
        QTest::newRow("empty authority") << u"kavlo:///join"_s << true << QString() << u"/join"_s;
        QTest::newRow("no authority") << u"kavlo:join"_s << true << none << u"join"_s;
        QTest::newRow("IPv6 literal") << u"https://[2001:db8::1]/x"_s << true << u"[2001:db8::1]"_s << u"/x"_s;
        QTest::newRow("IPv6 with IPv4 tail")
            << u"https://[::ffff:192.0.2.1]"_s << true << u"[::ffff:192.0.2.1]"_s << QString();
        QTest::newRow("IPvFuture") << u"https://[v1.x:y]/"_s << true << u"[v1.x:y]"_s << u"/"_s;
        // A colon can mark a scheme only before the first slash, so here it is plain path text.
        QTest::newRow("colon after first segment") << u"a/b:c"_s << true << none << u"a/b:c"_s;
        QTest::newRow("empty") << QString() << true << none << QString();
        QTest::newRow("inner space") << u"a b"_s << false << none << QString();
        QTest::newRow("outside ASCII") << u"caf\u00E9"_s << false << none << QString();
        QTest::newRow("scheme starting with a digit") << u"1abc:x"_s << false << none << QString();
        QTest::newRow("empty scheme") << u":x"_s << false << none << QString();
        QTest::newRow("truncated percent-encoding") << u"a%4"_s << false << none << QString();
        // "::" stands for a run of zero groups. With two of them the length of each run would be
        // ambiguous.
        QTest::newRow("two IPv6 gaps") << u"https://[1::2::3]"_s << false << none << QString();
        QTest::newRow("nine IPv6 groups") << u"https://[1:2:3:4:5:6:7:8:9]"_s << false << none << QString();
        QTest::newRow("IPv4 tail with leading zero") << u"https://[::1.02.3.4]"_s << false << none << QString();
        QTest::newRow("port with letters") << u"https://kavlo.app:80a/"_s << false << none << QString();
        QTest::newRow("two at signs") << u"https://a@b@kavlo.app/"_s << false << none << QString();
        QTest::newRow("second #") << u"a#b#c"_s << false << none << QString();
        QTest::newRow("bracket in path") << u"a/[b]"_s << false << none << QString();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(QString, host);
        QFETCH(QString, path);
        const auto reference = UriReference::parse(text);
        QCOMPARE(reference.has_value(), parses);
        // Rows that must fail end here; their host and path columns are never compared.
        if (!reference)
            return;
        QCOMPARE(reference->host.value_or(u"(none)"_s), host);
        QCOMPARE(reference->path, path);
    }

    void queryItemsAndFragmentDecode()
    {
        const auto reference = UriReference::parse(u"x?a=1&b&=&c=%E2%82%AC+%2B&d=%C3#f%20g?h=%FF"_s);
        QVERIFY(reference);
        const auto &items = reference->queryItems;
        // The ampersands cut the query into five items: a=1, b, a lone "=", c and d.
        QCOMPARE(items.size(), 5);
        QCOMPARE(items[0].name, u"a"_s);
        QCOMPARE(items[0].value, u"1"_s);
        QCOMPARE(items[1].name, u"b"_s);
        QCOMPARE(items[1].value, std::nullopt); // no "=": no value, not an empty one
        QCOMPARE(items[2].name, QString());
        QCOMPARE(items[2].value, QString());
        QCOMPARE(items[3].value, u"\u20AC++"_s); // "+" stays "+", not a space
        QCOMPARE(items[4].value, std::nullopt); // %C3 alone is not UTF-8
        QCOMPARE(reference->fragment, std::nullopt); // neither is %FF
        // After the #, a question mark is ordinary fragment text and starts no query.
        QCOMPARE(UriReference::parse(u"x#f%20g?h"_s)->fragment, u"f g?h"_s);
        QCOMPARE(UriReference::parse(u"x"_s)->fragment, std::nullopt);
        QCOMPARE(UriReference::parse(u"x#"_s)->fragment, QString());
    }
};

KAVLO_TEST(UriReferenceTest)

} // namespace UriReferenceSuite
#include "UriReferenceTest.moc"
