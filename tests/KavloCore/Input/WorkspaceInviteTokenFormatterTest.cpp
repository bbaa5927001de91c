/*
 * Three ways of getting a workspace invite token out of input are tested. normalize drops whatever
 * isn't a letter or number, lower-cases the rest and returns an empty string if fewer than 24
 * remain. normalizeJoinInput takes typed text, which may be a bare token or a link carrying the
 * token in its query or fragment. normalizeIncomingJoinURL takes a QUrl and also checks scheme,
 * host and join endpoint. In all three an empty string means that no usable token was found.
 */
#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace WorkspaceInviteTokenFormatterSuite {

using namespace kavlo;
using namespace Qt::StringLiterals;

namespace {
// 24 letters and digits once the hyphens are dropped and the letters lower-cased.
const QString typedToken = u"K7Q2-M9X4-P1R8-T6W3-Z5Y0-A2B4"_s;
const QString token = u"k7q2m9x4p1r8t6w3z5y0a2b4"_s;
} // namespace

class WorkspaceInviteTokenFormatterTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        // 24 is the lower limit: these 23 letters give nothing, and the next row with one more
        // passes.
        QTest::newRow("23 letters and digits") << u"abcdefghijklmnopqrstuvw"_s << QString();
        QTest::newRow("24 letters and digits") << u"abcdefghijklmnopqrstuvwx"_s << u"abcdefghijklmnopqrstuvwx"_s;
        QTest::newRow("upper case, groups, spaces around") << u"  "_s + typedToken + u"\n"_s << token;
        QTest::newRow("spaces between groups") << u"k7q2 m9x4 p1r8 t6w3 z5y0 a2b4"_s << token;
        // The raw text has 45 characters, but the 22 dots go before counting, and 23 letters are
        // too few.
        QTest::newRow("24 punctuation-separated, 23 kept")
            << u"a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w"_s << QString();
        QTest::newRow("other scripts count and stay") << u"日本語のトークンです日本語のトークンです日本語のト"_s
                                                      << u"日本語のトークンです日本語のトークンです日本語のト"_s;
        QTest::newRow("Cyrillic lower-cased") << u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧ"_s << u"абвгдежзийклмнопрстуфхцч"_s;
        // Each x is replaced by e plus a combining accent. That makes 46 UTF-16 units but still 23
        // letters, one short of the limit.
        QTest::newRow("decomposed letters count once each")
            << QString(23, u'x').replace(u"x"_s, u"e\u0301"_s) << QString();
        // 21 letters plus an Arabic-Indic digit, a fraction and a superscript make 24, so number
        // characters beyond 0 to 9 count too.
        QTest::newRow("numbers of other kinds")
            << u"abcdefghijklmnopqrstu\u0663\u00BD\u00B2"_s << u"abcdefghijklmnopqrstu\u0663\u00BD\u00B2"_s;
        QTest::newRow("symbols and emoji dropped") << u"abcdefghijkl\U0001F600mnopqrstuvw$"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("white space only") << u" \t\u3000 "_s << QString();
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(WorkspaceInviteTokenFormatter::normalize(text), normalized);
    }

    void normalizeHasNoUpperLimit()
    {
        const QString text = QString(200000, u'Z');
        QCOMPARE(WorkspaceInviteTokenFormatter::normalize(text), QString(200000, u'z'));
    }

    void normalizeJoinInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("bare token with spaces around") << u"  "_s + typedToken + u"  "_s << token;
        QTest::newRow("bare token in groups with inner spaces") << u"k7q2 m9x4 p1r8 t6w3 z5y0 a2b4"_s << token;
        QTest::newRow("bare token in another script") << u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧ"_s << u"абвгдежзийклмнопрстуфхцч"_s;
        QTest::newRow("app join link") << u"kavlo://join?invite="_s + typedToken << token;
        QTest::newRow("any scheme and host") << u"https://example.com/welcome?invite="_s + typedToken << token;
        QTest::newRow("relative reference") << u"join?invite="_s + token << token;
        QTest::newRow("item name Invite") << u"kavlo://join?Invite="_s + token << token;
        QTest::newRow("item name INVITE_TOKEN") << u"kavlo://join?x=1&INVITE_TOKEN="_s + token << token;
        QTest::newRow("item name token") << u"https://kavlo.app/join?token="_s + token << token;
        // Position in the query decides, not the name: invite=zzz would be too short, but token
        // comes first and is used.
        QTest::newRow("first matching item wins") << u"kavlo://join?token="_s + token + u"&invite=zzz"_s << token;
        QTest::newRow("percent-encoded value")
            << u"kavlo://join?invite=%D0%B0%D0%B1%D0%B2%D0%B3%D0%B4%D0%B5%D0%B6%D0%B7"
               "%D0%B8%D0%B9%D0%BA%D0%BB%D0%BC%D0%BD%D0%BE%D0%BF%D1%80%D1%81%D1%82"
               "%D1%83%D1%84%D1%85%D1%86%D1%87"_s
            << u"абвгдежзийклмнопрстуфхцч"_s;
        QTest::newRow("token after # in query form") << u"https://kavlo.app/join#invite="_s + token << token;
        // %20 decodes to a space in front of "invite". Without trimming, the item name wouldn't
        // match.
        QTest::newRow("fragment trimmed before reading") << u"https://kavlo.app/join#%20invite="_s + token << token;
        QTest::newRow("fragment with several items") << u"kavlo://join#a=b&token="_s + token << token;
        QTest::newRow("link without invite item") << u"https://kavlo.app/join?foo=bar"_s << QString();
        QTest::newRow("token in a path segment") << u"https://kavlo.app/join/"_s + token << QString();
        // The slash makes this a link rather than a bare token. Otherwise dropping the slash would
        // leave 4 + 24 = 28 letters and digits, enough to pass as a token.
        QTest::newRow("slash only") << u"team/"_s + token << QString();
        QTest::newRow("invite item without value") << u"kavlo://join?invite"_s << QString();
        // The search stops at the first item whose name matches, even if it has no value, so the
        // good token after it isn't reached.
        QTest::newRow("valueless first match hides later items")
            << u"kavlo://join?invite&token="_s + token << QString();
        // "abc" is found but has 3 letters, below 24. A match in the query settles the result, so
        // the fragment isn't read.
        QTest::newRow("short token does not fall back to the fragment")
            << u"kavlo://join?invite=abc#invite="_s + token << QString();
        QTest::newRow("fragment not in query form") << u"https://kavlo.app/join#"_s + token << QString();
        // A space inside makes the link malformed. It must not be read as a bare token instead,
        // since its letters and digits alone would exceed 24.
        QTest::newRow("link with an inner space")
            << u"https://kavlo.app/join?invite="_s + token + u" now"_s << QString();
        QTest::newRow("link with a character outside ASCII")
            << u"https://kavlo.app/jöin?invite="_s + token << QString();
        QTest::newRow("link with a broken percent-encoding") << u"kavlo://join?invite=%G0"_s + token << QString();
        QTest::newRow("link with an unclosed IPv6 host") << u"https://[::1/join?invite="_s + token << QString();
        QTest::newRow("value that is not UTF-8") << u"kavlo://join?invite=%FF"_s + token << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("white space only") << u"\n \t"_s << QString();
        QTest::newRow("question mark only") << u"?"_s << QString();
    }
    void normalizeJoinInput()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(WorkspaceInviteTokenFormatter::normalizeJoinInput(text), normalized);
    }

    void normalizeJoinInputVeryLongLink()
    {
        const QString longToken = QString(100000, u'a');
        // 50000 ampersands make a long run of empty items to step over before invite.
        const QString link = u"kavlo://join?"_s + QString(50000, u'&') + u"invite="_s + longToken;
        QCOMPARE(WorkspaceInviteTokenFormatter::normalizeJoinInput(link), longToken);
        QCOMPARE(WorkspaceInviteTokenFormatter::normalizeJoinInput(link + u" "_s + link), QString());
    }

    void normalizeIncomingJoinURL_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<std::optional<QString>>("appURLScheme");
        QTest::addColumn<QString>("normalized");
        const std::optional<QString> kavlo = u"kavlo"_s;
        QTest::newRow("app scheme, host join") << QUrl(u"kavlo://join?invite="_s + token) << kavlo << token;
        QTest::newRow("app scheme in another letter case")
            << QUrl(u"KaVLo://JOIN?invite="_s + typedToken) << kavlo << token;
        // The given scheme is trimmed and lower-cased before the comparison, because QUrl reports
        // schemes in lower case.
        QTest::newRow("given scheme trimmed and lower-cased")
            << QUrl(u"kavlo://join?invite="_s + token) << std::optional(u" Kavlo "_s) << token;
        QTest::newRow("app scheme, first path segment join")
            << QUrl(u"kavlo://open/join?invite="_s + token) << kavlo << token;
        // With no authority there is no host, so "join" is found as the first segment of a path
        // without a leading slash.
        QTest::newRow("app scheme without authority") << QUrl(u"kavlo:join?invite="_s + token) << kavlo << token;
        QTest::newRow("app scheme, token after #") << QUrl(u"kavlo://join#invite="_s + token) << kavlo << token;
        // QUrl's default tolerant parsing encodes the spaces as %20, so this link passes although
        // normalizeJoinInput refuses a typed link with a raw space.
        QTest::newRow("app scheme, space encoded by the URL")
            << QUrl(u"kavlo://join?invite=k7q2 m9x4 p1r8 t6w3 z5y0 a2b4"_s) << kavlo << token;
        QTest::newRow("another scheme") << QUrl(u"other://join?invite="_s + token) << kavlo << QString();
        QTest::newRow("app scheme, not a join endpoint")
            << QUrl(u"kavlo://auth?invite="_s + token) << kavlo << QString();
        QTest::newRow("app scheme, token in the path") << QUrl(u"kavlo://join/"_s + token) << kavlo << QString();
        QTest::newRow("trusted https host") << QUrl(u"https://kavlo.app/join?invite="_s + token) << kavlo << token;
        // The path segment is compared without regard to letter case, and a slash after the
        // endpoint does no harm.
        QTest::newRow("trusted host in upper case")
            << QUrl(u"https://KAVLO.APP/Join/?invite="_s + token) << kavlo << token;
        QTest::newRow("trusted https host, no app scheme")
            << QUrl(u"https://kavlo.app/join?invite="_s + token) << std::optional<QString>() << token;
        QTest::newRow("no app scheme: app links refused")
            << QUrl(u"kavlo://join?invite="_s + token) << std::optional<QString>() << QString();
        // A blank scheme counts as none, so app links are refused. Links over https don't depend
        // on it, as the row without an app scheme shows.
        QTest::newRow("blank app scheme: app links refused")
            << QUrl(u"kavlo://join?invite="_s + token) << std::optional(u"  "_s) << QString();
        QTest::newRow("untrusted host") << QUrl(u"https://evil.example/join?invite="_s + token) << kavlo << QString();
        // The whole host has to match; "kavlo.app" at the start of a longer name isn't enough.
        QTest::newRow("look-alike host") << QUrl(u"https://kavlo.app.evil.example/join?invite="_s + token) << kavlo
                                         << QString();
        QTest::newRow("plain http") << QUrl(u"http://kavlo.app/join?invite="_s + token) << kavlo << QString();
        QTest::newRow("first segment joinus")
            << QUrl(u"https://kavlo.app/joinus?invite="_s + token) << kavlo << QString();
        // An app link may name join as its host or first path segment; an https link only as its
        // first segment.
        QTest::newRow("join not the first segment")
            << QUrl(u"https://kavlo.app/app/join?invite="_s + token) << kavlo << QString();
        QTest::newRow("trusted join link without token") << QUrl(u"https://kavlo.app/join"_s) << kavlo << QString();
        QTest::newRow("invalid URL") << QUrl(u"https://[::1/join?invite="_s + token) << kavlo << QString();
        QTest::newRow("empty URL") << QUrl() << kavlo << QString();
    }
    void normalizeIncomingJoinURL()
    {
        QFETCH(QUrl, url);
        QFETCH(std::optional<QString>, appURLScheme);
        QFETCH(QString, normalized);
        // Hosts are written in lower case, the form in which QUrl returns them for the lookup.
        const QSet<QString> trustedHosts { u"kavlo.app"_s, u"www.kavlo.app"_s };
        QCOMPARE(WorkspaceInviteTokenFormatter::normalizeIncomingJoinURL(url, appURLScheme, trustedHosts), normalized);
    }
};

KAVLO_TEST(WorkspaceInviteTokenFormatterTest)

} // namespace WorkspaceInviteTokenFormatterSuite
#include "WorkspaceInviteTokenFormatterTest.moc"
