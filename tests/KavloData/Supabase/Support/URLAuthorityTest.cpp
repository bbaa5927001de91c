/*
 * Checks how a URL's port is worked out and when two URLs count as the same authority, meaning
 * equal scheme, host and port. Each test slot runs once per row added by the slot of the same name
 * ending in _data, and parses the strings into QUrl values itself. The rows set spellings that
 * must be equal, such as capitals or a written-out default port, against near misses that differ
 * in a single part.
 */
#include "KavloData/Supabase/Support/URLAuthority.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace URLAuthoritySuite {

using namespace kavlo;

class URLAuthorityTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizedPort_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<int>>("port");
        QTest::newRow("explicit") << QStringLiteral("https://h:8443") << std::optional(8443);
        QTest::newRow("https default") << QStringLiteral("https://h/x") << std::optional(443);
        QTest::newRow("http default, capitals") << QStringLiteral("HTTP://h") << std::optional(80);
        // A scheme with no known default port gives an empty optional, not QUrl's own -1 for a
        // missing port.
        QTest::newRow("other scheme") << QStringLiteral("com.tovhal.kavlo://auth") << std::optional<int>();
        QTest::newRow("no scheme") << QStringLiteral("//h/x") << std::optional<int>();
    }
    void normalizedPort()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<int>, port);
        QCOMPARE(kavlo::normalizedPort(QUrl(url)), port);
    }

    void matchesURLAuthority_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("matches");
        // 443 is the default for https, so both sides come out as https, p.supabase.co and 443.
        QTest::newRow("explicit default port") << QStringLiteral("https://p.supabase.co:443/auth/v1/verify")
                                               << QStringLiteral("https://p.supabase.co") << true;
        QTest::newRow("host and scheme in capitals")
            << QStringLiteral("HTTPS://P.Supabase.CO") << QStringLiteral("https://p.supabase.co") << true;
        QTest::newRow("paths, queries and user info ignored") << QStringLiteral("https://user:pw@p.supabase.co/a?b=c#d")
                                                              << QStringLiteral("https://p.supabase.co/x/") << true;
        QTest::newRow("another host") << QStringLiteral("https://evil.example")
                                      << QStringLiteral("https://p.supabase.co") << false;
        // The expected host is a plain string suffix of this one, so a comparison by ending would
        // wrongly accept it.
        QTest::newRow("a host that only ends alike")
            << QStringLiteral("https://evilp.supabase.co") << QStringLiteral("https://p.supabase.co") << false;
        // Writing 443 on the http side makes host and port equal, which leaves the scheme alone to
        // decide.
        QTest::newRow("http against https")
            << QStringLiteral("http://p.supabase.co:443") << QStringLiteral("https://p.supabase.co") << false;
        QTest::newRow("another port") << QStringLiteral("https://p.supabase.co:8443")
                                      << QStringLiteral("https://p.supabase.co") << false;
        // Parts missing on both sides compare as equal; the differing paths do not count.
        QTest::newRow("both without scheme, host and port") << QStringLiteral("a/b") << QStringLiteral("c") << true;
        QTest::newRow("host missing on one side") << QStringLiteral("https:/x") << QStringLiteral("https://h") << false;
    }
    void matchesURLAuthority()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QFETCH(bool, matches);
        QCOMPARE(kavlo::matchesURLAuthority(QUrl(url), QUrl(expected)), matches);
    }
};

KAVLO_TEST(URLAuthorityTest)

} // namespace URLAuthoritySuite
#include "URLAuthorityTest.moc"
