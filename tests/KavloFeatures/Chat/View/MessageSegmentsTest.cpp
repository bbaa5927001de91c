// Message bodies cut into plain text and mentions, and the cache that cuts each body once.

#include "KavloFeatures/Chat/View/MessageSegments.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace MessageSegmentsSuite {

using namespace kavlo;

namespace {

// "m:" marks a mention, "t:" plain text.
QStringList described(const QList<KavloMessageSegment> &segments)
{
    // Kind and text are folded into one string per segment, so a single list comparison checks
    // both and a failure prints them readably.
    QStringList out;
    for (const KavloMessageSegment &segment : segments)
        out.append((segment.isMention() ? QStringLiteral("m:") : QStringLiteral("t:")) + segment.text());
    return out;
}

// Conversation and sender are random at each call. Two messages made with equal ID and body
// therefore differ elsewhere, and a cache hit between them shows that those other fields do not
// count.
Message messageWithBody(const QUuid &id, const QString &body)
{
    return Message(
        id, QUuid::createUuid(), QUuid::createUuid(), body, Timestamp::fromMicrosecondsSinceEpoch(0), 0, false, {}, {});
}

} // namespace

class MessageSegmentsTest final : public QObject {
    Q_OBJECT

private slots:
    // In every row the expected pieces, joined without their prefixes, give back the body: cutting
    // loses and alters nothing.
    void segments_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("expected");
        const QString letters35 = QString(35, u'a');
        QTest::newRow("mention between text")
            << u"hello @bob!"_qs << QStringList { u"t:hello "_qs, u"m:@bob"_qs, u"t:!"_qs };
        QTest::newRow("only a mention") << u"@bob"_qs << QStringList { u"m:@bob"_qs };
        // An "@" right after a letter starts no mention. The row "at after handle" rests on the
        // same rule: in "@a@b" the second "@" follows a letter and stays text.
        QTest::newRow("e-mail address") << u"write to dana@example.com"_qs
                                        << QStringList { u"t:write to dana@example.com"_qs };
        // An empty body still gives one empty text segment, not an empty list.
        QTest::newRow("empty body") << QString() << QStringList { u"t:"_qs };
        QTest::newRow("lone at") << u"@"_qs << QStringList { u"t:@"_qs };
        QTest::newRow("at and space") << u"@ bob"_qs << QStringList { u"t:@ bob"_qs };
        // The first "@" has no handle after it and stays text; the second follows a character that
        // is no letter, so it may start a mention.
        QTest::newRow("double at") << u"@@bob"_qs << QStringList { u"t:@"_qs, u"m:@bob"_qs };
        // A handle takes at most 30 characters after the "@"; the remaining 5 letters become plain
        // text.
        QTest::newRow("35 letters") << (u"@"_qs + letters35)
                                    << QStringList { u"m:@"_qs + letters35.left(30), u"t:"_qs + letters35.mid(30) };
        // A full stop counts as part of the handle, even at the end of a sentence.
        QTest::newRow("trailing full stop") << u"thanks @dana."_qs << QStringList { u"t:thanks "_qs, u"m:@dana."_qs };
        QTest::newRow("at after handle") << u"@a@b"_qs << QStringList { u"m:@a"_qs, u"t:@b"_qs };
        QTest::newRow("non-ASCII letter ends the handle")
            << u"@zo\u00EB"_qs << QStringList { u"m:@zo"_qs, u"t:\u00EB"_qs };
        QTest::newRow("unknown handle is still a mention") << u"@nobody"_qs << QStringList { u"m:@nobody"_qs };
        QTest::newRow("match ending inside a grapheme cluster")
            << u"hi @bob\u0301 and @ann"_qs << QStringList { u"t:hi @bob\u0301 and "_qs, u"m:@ann"_qs };
        QTest::newRow("markup stays text")
            << u"<b>bold</b> &amp; @ann"_qs << QStringList { u"t:<b>bold</b> &amp; "_qs, u"m:@ann"_qs };
        QTest::newRow("markup only") << u"<b>x</b>&amp;"_qs << QStringList { u"t:<b>x</b>&amp;"_qs };
    }

    void segments()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, expected);
        QCOMPARE(described(mentionSegments(body)), expected);
    }

    void uniquedKeepsFirstOccurrences()
    {
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(uniqued(QList<QUuid> { a, b, a, c, b }), (QList<QUuid> { a, b, c }));
    }

    void cacheCutsEachBodyOnce()
    {
        MessageSegmentCache cache;
        const QUuid id = QUuid::createUuid();
        const QList<KavloMessageSegment> first = cache.bodySegments(messageWithBody(id, u"hi @ann"_qs));
        const QList<KavloMessageSegment> again = cache.bodySegments(messageWithBody(id, u"hi @ann"_qs));
        // The cached list itself comes back: nothing was cut the second time.
        QVERIFY(again.isSharedWith(first));
        // Same ID, different body: the stored body no longer matches, so it is cut again and the
        // entry is replaced. `first` keeps its old list, because QList shares its data until one
        // side changes.
        const QList<KavloMessageSegment> edited = cache.bodySegments(messageWithBody(id, u"hi @bob"_qs));
        QVERIFY(!edited.isSharedWith(first));
        QCOMPARE(described(edited), (QStringList { u"t:hi "_qs, u"m:@bob"_qs }));
        QCOMPARE(cache.messageBodyByMessageID().value(id), u"hi @bob"_qs);
    }

    void pruneKeepsOnlyGivenIDs()
    {
        MessageSegmentCache cache;
        const QUuid kept = QUuid::createUuid(), dropped = QUuid::createUuid();
        (void)cache.bodySegments(messageWithBody(kept, u"a"_qs));
        (void)cache.bodySegments(messageWithBody(dropped, u"b"_qs));
        cache.prune({ kept });
        // Both maps must lose the same IDs. A body left without its segments, or the reverse,
        // would leave the cache inconsistent.
        QCOMPARE(cache.mentionSegmentsByMessageID().keys(), QList<QUuid> { kept });
        QCOMPARE(cache.messageBodyByMessageID().keys(), QList<QUuid> { kept });
    }
};

KAVLO_TEST(MessageSegmentsTest)

} // namespace MessageSegmentsSuite
#include "MessageSegmentsTest.moc"
