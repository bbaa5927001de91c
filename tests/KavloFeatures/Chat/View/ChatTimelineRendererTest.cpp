// The rendered rows of timelines and threads: day groups, row fields, the rebuild-on-read cache.

#include "tests/KavloFeatures/Chat/View/ChatViewFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatTimelineRendererSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

namespace {

// The trailing Z in the given text makes Qt parse it as UTC. Text without an offset would be read
// as local time, and the instant would then depend on the machine's zone.
Timestamp utc(const char *text)
{
    return Timestamp::fromDateTime(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate));
}

// Conversation and time are the caller's choice, while the message and sender IDs are random. Two
// messages of equal time would therefore sort unpredictably, so callers give distinct times.
// Without a parent the message is a top-level one.
Message messageAtTime(const QUuid &conversationID, Timestamp createdAt, std::optional<QUuid> parent = std::nullopt)
{
    return Message(QUuid::createUuid(), conversationID, QUuid::createUuid(), QStringLiteral("body"), createdAt, 0,
        false, {}, std::nullopt, parent, {});
}

} // namespace

// Slots that need a renderer build a ChatViewFixture of their own, so no cache or selection
// carries over from one to the next. Qt Test runs a slot once per row of the _data slot of the
// same name. Because Q_OBJECT stands in a .cpp file, the .moc include at the end is needed for the
// class to link.
class ChatTimelineRendererTest final : public QObject {
    Q_OBJECT

private slots:
    // Each row straddles midnight in its own zone. For Berlin, 22:59:30Z is 23:59:30 on 1 March
    // and 23:00:30Z is 00:00:30 on 2 March; for New York, 04:59:30Z and 05:00:30Z give the same
    // two local times. Both non-UTC pairs fall on a single UTC date, so grouping by UTC day would
    // yield one group and fail.
    void dayGroupsSplitAtLocalMidnight_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("before"); // UTC instants a minute apart around the zone's midnight
        QTest::addColumn<QString>("after");
        QTest::newRow("UTC") << u"UTC"_qs << u"2024-03-01T23:59:30Z"_qs << u"2024-03-02T00:00:30Z"_qs;
        QTest::newRow("Berlin, UTC+1") << u"Europe/Berlin"_qs << u"2024-03-01T22:59:30Z"_qs
                                       << u"2024-03-01T23:00:30Z"_qs;
        QTest::newRow("New York, UTC-5") << u"America/New_York"_qs << u"2024-03-02T04:59:30Z"_qs
                                         << u"2024-03-02T05:00:30Z"_qs;
    }

    void dayGroupsSplitAtLocalMidnight()
    {
        // QFETCH finds a column by its variable's name and type, so these must match the addColumn
        // calls in the _data slot.
        QFETCH(QString, zone);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QTimeZone timeZone(zone.toLatin1());
        // An ID that the system's zone data does not know gives an invalid QTimeZone. Stopping
        // here keeps that apart from a grouping failure.
        QVERIFY(timeZone.isValid());
        ChatViewFixture f;
        f.renderer.setTimeZone(timeZone);
        // The names speak of the time of day, not of the order: `late` is just before midnight and
        // so is the older message, `early` just after it.
        const Message late = messageAtTime(f.general.id(), utc(before.toLatin1().constData()));
        const Message early = messageAtTime(f.general.id(), utc(after.toLatin1().constData()));
        // The newer message is delivered first, so the ascending order checked below cannot come
        // from arrival order.
        f.apply({ ConversationEvent::messageCreated(early), ConversationEvent::messageCreated(late) });

        const QList<ChatRenderedMessageDayGroup> groups = f.renderer.selectedConversationDayGroups();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].rows.size(), 1);
        QCOMPARE(groups[0].rows[0].id, late.id());
        QCOMPARE(groups[1].rows[0].id, early.id());
        // Each day key is that zone's midnight.
        const QDateTime secondDay
            = QDateTime::fromMSecsSinceEpoch(groups[1].day.microsecondsSinceEpoch() / 1000, timeZone);
        // The day key is an instant in microseconds, hence the division by 1000 for Qt's
        // milliseconds. In the Berlin row the key of 2 March is 2024-03-01T23:00:00Z, which reads
        // as 00:00 on 2 March only when expressed in that zone.
        QCOMPARE(secondDay.time(), QTime(0, 0));
        QCOMPARE(secondDay.date(), QDate(2024, 3, 2));
    }

    // Both messages carry at(5), so time cannot order them and the ID has to. QUuid parsing
    // ignores letter case, so the mixed case of the two IDs has no part in the result: aaaaaaaa
    // sorts before bbbbbbbb.
    void rowsOfEqualTimesFollowTheirIDs()
    {
        ChatViewFixture f;
        const Message first(QUuid::fromString(u"AAAAAAAA-0000-0000-0000-000000000000"_qs), f.general.id(),
            QUuid::createUuid(), QString(), at(5), 0, false, {}, {});
        const Message second(QUuid::fromString(u"bbbbbbbb-0000-0000-0000-000000000000"_qs), f.general.id(),
            QUuid::createUuid(), QString(), at(5), 0, false, {}, {});
        // Delivered in the opposite of the expected order, so a renderer that merely kept arrival
        // order would fail.
        f.apply({ ConversationEvent::messageCreated(second), ConversationEvent::messageCreated(first) });
        const auto groups = f.renderer.selectedConversationDayGroups();
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].rows[0].id, first.id());
        QCOMPARE(groups[0].rows[1].id, second.id());
    }

    void emptyConversationHasAnEmptyState()
    {
        ChatViewFixture f;
        // The fixture installs `random` with no messages, so this is a known but empty
        // conversation, unlike the case in nothingSelectedBuildsNothing, where no conversation is
        // selected.
        f.host.selectedConversation = f.random.id();
        QVERIFY(f.renderer.selectedConversationDayGroups().isEmpty());
        QCOMPARE(f.renderer.selectedConversationRenderedMessageCount(), 0);
        QCOMPARE(f.renderer.selectedConversationLastMessageID(), std::nullopt);
    }

    void timelineShowsTopLevelMessagesOrAllRepliesWhenThereAreNone()
    {
        ChatViewFixture f;
        // No message with this ID is ever delivered, so both replies point at a root that is not
        // loaded. Without the fallback the timeline would be blank although messages exist.
        const QUuid missingRoot = QUuid::createUuid();
        const Message reply1 = message(f.general.id(), 5, missingRoot);
        const Message reply2 = message(f.general.id(), 6, missingRoot);
        f.apply({ ConversationEvent::messageCreated(reply1), ConversationEvent::messageCreated(reply2) });
        QCOMPARE(f.renderer.selectedConversationRenderedMessageCount(), 2);
        QCOMPARE(f.renderer.selectedConversationLastMessageID(), reply2.id());
        // A reply shown through the fallback is still a reply, so it offers no thread of its own.
        QVERIFY(!f.renderer.renderedMessageRow(reply1.id())->canThreadReply);

        // This message is not the replies' parent, since its ID differs from missingRoot. One
        // top-level message of any kind is enough to end the fallback, and the replies then lose
        // their rows: the count falls from 2 to 1.
        const Message root = message(f.general.id(), 7);
        f.apply({ ConversationEvent::messageCreated(root) });
        QCOMPARE(f.renderer.selectedConversationRenderedMessageCount(), 1);
        QCOMPARE(f.renderer.selectedMessages().first().id(), root.id());
        QVERIFY(!f.renderer.renderedMessageRow(reply1.id()));
    }

    void readsBuildOnceUntilMarkedStale()
    {
        ChatViewFixture f;
        const Message m = message(f.general.id(), 5);
        f.apply({ ConversationEvent::messageCreated(m) });
        // Counts below are relative to this value, so builds made during setup would not disturb
        // them.
        const qint64 start = f.renderer.rowModelBuildInvocationCount();
        (void)f.renderer.selectedConversationDayGroups();
        (void)f.renderer.selectedConversationDayGroups();
        // Two reads cost one build; the second is answered from the cache.
        QCOMPARE(f.renderer.rowModelBuildInvocationCount(), start + 1);
        f.apply({ ConversationEvent::messageCreated(message(f.general.id(), 6)) });
        QCOMPARE(f.renderer.selectedConversationRenderedMessageCount(), 2);
        // The new event made the cached state stale, and the event with the read after it cost a
        // single build.
        QCOMPARE(f.renderer.rowModelBuildInvocationCount(), start + 2);

        f.renderer.markAllConversationRenderStateDirty();
        // Marking drops the cached state at once, before any read. The build itself waits for the
        // next read, which brings the count to start + 3.
        QVERIFY(!f.renderer.isConversationRenderStateCached(f.general.id()));
        (void)f.renderer.selectedMessages();
        QCOMPARE(f.renderer.rowModelBuildInvocationCount(), start + 3);
    }

    // Only what is shown is kept: the rendered state and the text segments of a conversation the user
    // left go with it (and come back built anew when it is shown again), so what the renderer holds
    // does not grow with the conversations visited.
    void aConversationLeftGivesItsStateBack()
    {
        ChatViewFixture f;
        const Message inGeneral = message(f.general.id(), 5);
        const Message inRandom = message(f.random.id(), 6);
        f.apply({ ConversationEvent::messageCreated(inGeneral), ConversationEvent::messageCreated(inRandom) });
        QCOMPARE(f.renderer.selectedMessages().first().id(), inGeneral.id());
        QVERIFY(f.renderer.isConversationRenderStateCached(f.general.id()));

        // Only the fake host's field changes and nobody is notified. The renderer finds out at its
        // next read, so the read on the following line has to come before the cache checks.
        f.host.selectedConversation = f.random.id();
        QCOMPARE(f.renderer.selectedMessages().first().id(), inRandom.id());
        QVERIFY(f.renderer.isConversationRenderStateCached(f.random.id()));
        QVERIFY(!f.renderer.isConversationRenderStateCached(f.general.id()));
        // One key is left: the body segments of the `general` message went together with its
        // rendered state.
        QCOMPARE(f.renderer.segmentCache().messageBodyByMessageID().keys(), QList<QUuid> { inRandom.id() });

        f.host.selectedConversation = f.general.id();
        QCOMPARE(f.renderer.selectedMessages().first().id(), inGeneral.id());
        QVERIFY(!f.renderer.isConversationRenderStateCached(f.random.id()));
    }

    void nothingSelectedBuildsNothing()
    {
        ChatViewFixture f;
        f.host.selectedConversation.reset();
        QVERIFY(f.renderer.selectedConversationDayGroups().isEmpty());
        QVERIFY(f.renderer.selectedThreadRenderedRows().isEmpty());
        QCOMPARE(f.renderer.selectedThreadRootRenderedRow(), std::nullopt);
        // An absolute zero: neither the fixture's setup nor reads without a selection build any
        // rows.
        QCOMPARE(f.renderer.rowModelBuildInvocationCount(), 0);
    }

    void rowFields()
    {
        ChatViewFixture f;
        const UserProfile ann = profile(u"Ann"_qs, u"ann"_qs);
        // The member list and the task titles are plain fields of the fake and announce no change,
        // so they are filled in before the first read builds the rows.
        f.view.memberList = { ann };
        const Message known(
            QUuid::createUuid(), f.general.id(), ann.id(), u"<b>hi</b> @ann &amp;"_qs, at(5), 0, false, {}, {});
        const Message stranger = message(f.general.id(), 6);
        f.view.taskTitlesByMessageID.insert(known.id(), u"Ship it"_qs);
        f.apply({ ConversationEvent::messageCreated(known), ConversationEvent::messageCreated(stranger) });

        const ChatRenderedMessageRow row = *f.renderer.renderedMessageRow(known.id());
        QCOMPARE(row.authorName, u"Ann"_qs);
        QCOMPARE(row.bodyText, u"<b>hi</b> @ann &amp;"_qs);
        // The body is cut into "<b>hi</b> ", "@ann" and " &amp;". Tags and entities are left as
        // typed, both in bodyText and in the segments.
        QCOMPARE(row.bodySegments.size(), 3);
        QCOMPARE(row.bodySegments[0].text(), u"<b>hi</b> "_qs);
        QCOMPARE(row.linkedTaskTitle, u"Ship it"_qs);
        QCOMPARE(row.deliveryState, MessageDeliveryState::delivered());
        // This author is not in memberList, where Ann is the sole entry, so the profile lookup
        // finds nothing and the row falls back to a fixed name.
        QCOMPARE(f.renderer.renderedMessageRow(stranger.id())->authorName, u"Unknown"_qs);
        QCOMPARE(f.renderer.renderedMessageRow(stranger.id())->linkedTaskTitle, std::nullopt);
    }

    void threadActionsFollowTheOpenThreadAndTheSelection()
    {
        ChatViewFixture f;
        const Message root = message(f.general.id(), 5);
        f.apply({ ConversationEvent::messageCreated(root) });
        ChatRenderedMessageRow row = *f.renderer.renderedMessageRow(root.id());
        QVERIFY(row.canThreadReply);
        // A root without replies whose thread is closed can be replied to, but shows no thread row
        // yet.
        QVERIFY(!row.canShowThreadAction);

        f.engine->openThread(root.id());
        // `row` is a copy taken before the thread was opened, so it has to be fetched again to
        // show the change.
        row = *f.renderer.renderedMessageRow(root.id());
        QVERIFY(row.isOpenThread);
        QVERIFY(row.canShowThreadAction);
        // The panel's root offers the reply in its (open) thread, without a thread row under it.
        const ChatRenderedMessageRow panelRoot = *f.renderer.selectedThreadRootRenderedRow();
        QCOMPARE(panelRoot.id, root.id());
        QVERIFY(panelRoot.canThreadReply);
        QVERIFY(panelRoot.isOpenThread);
        QVERIFY(!panelRoot.canShowThreadAction);

        // Built for a conversation that is not on screen: no thread actions.
        QVERIFY(!f.renderer.makeRenderedMessageRow(root, f.random.id(), true).canThreadReply);
    }

    // The detail line is the trimmed caption if anything is left of it, otherwise the size. "  Q3
    // report \n" becomes "Q3 report" and its 10 bytes are not shown; a caption of three spaces
    // counts as none, so 1500 bytes appear, rounded up, as "2 KB"; a size of -5 is shown as zero.
    // The kind travels as an int and is cast back in attachments().
    void attachments_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<qint64>("byteSize");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("detail");
        QTest::newRow("document with caption") << int(AttachmentKind::document) << u"  Q3 report \n"_qs << qint64(10)
                                               << true << u"doc.text"_qs << u"Q3 report"_qs;
        QTest::newRow("image, blank caption")
            << int(AttachmentKind::image) << u"   "_qs << qint64(1500) << true << u"photo"_qs << u"2 KB"_qs;
        QTest::newRow("negative size, not stored")
            << int(AttachmentKind::document) << QString() << qint64(-5) << false << u"doc.text"_qs << u"Zero KB"_qs;
    }

    void attachments()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(qint64, byteSize);
        QFETCH(bool, stored);
        QFETCH(QString, symbol);
        QFETCH(QString, detail);
        // `stored` sets bucket and path together: an attachment has either both or neither, and
        // canOpen is expected to follow.
        const MessageAttachment attachment(QUuid::createUuid(), AttachmentKind(kind), u"file"_qs, caption, byteSize,
            stored ? std::optional(u"bucket"_qs) : std::nullopt,
            stored ? std::optional(u"path/file"_qs) : std::nullopt);
        // The C locale is passed in so that the size text does not vary with the machine's
        // settings.
        const ChatRenderedAttachment rendered = renderedAttachment(attachment, QLocale::c());
        QCOMPARE(rendered.symbol, symbol);
        QCOMPARE(rendered.detail, detail);
        QCOMPARE(rendered.title, u"file"_qs);
        QCOMPARE(rendered.canOpen, stored);
    }

    void pruneKeepsSegmentsOfLoadedMessages()
    {
        ChatViewFixture f;
        const Message root = message(f.general.id(), 5);
        f.apply({ ConversationEvent::messageCreated(root) });
        (void)f.renderer.selectedConversationDayGroups();
        // The stray message is never given to the engine. Making a row for it directly still
        // caches its segments, which is why the cache holds 2 entries before the prune, and just
        // the engine's own message afterwards.
        const Message stray = message(f.random.id(), 1);
        (void)f.renderer.makeRenderedMessageRow(stray, f.random.id(), false);
        QCOMPARE(f.renderer.segmentCache().messageBodyByMessageID().size(), 2);
        f.renderer.pruneMessagePresentationCaches();
        QCOMPARE(f.renderer.segmentCache().messageBodyByMessageID().keys(), QList<QUuid> { root.id() });
    }
};

KAVLO_TEST(ChatTimelineRendererTest)

} // namespace ChatTimelineRendererSuite
#include "ChatTimelineRendererTest.moc"
