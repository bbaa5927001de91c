/*
 * Pins down how the conversation records behave as values: their texts, equality, hashing and JSON
 * form. Small factory functions build a fully known conversation, attachment and message, and the
 * tests change copies of them, so no test depends on another. Equality is checked field by field
 * first, because the round-trip tests compare records with the same operator and would miss a
 * field it ignores. The JSON tests then go both ways: handwritten objects must survive decoding
 * and encoding, and malformed ones must fail with the expected kind of error and the path to the
 * offending key.
 */
#include "KavloCore/Domain/AttachmentKind.h"
#include "KavloCore/Domain/ChannelDraft.h"
#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/ConversationEvent.h"
#include "KavloCore/Domain/ConversationKind.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/MessageAttachment.h"
#include "KavloCore/Domain/MessageDeliveryState.h"
#include "KavloCore/Domain/MessageDraft.h"
#include "KavloCore/Domain/MessagePage.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloCore/Domain/DomainJsonSupport.h"
#include "tests/support/KavloTest.h"

#include <QSet>
#include <QTest>

#include <variant>

namespace ConversationValuesSuite {

using namespace kavlo;
using namespace kavlo::domaintest;
using namespace std::chrono_literals;

namespace {

// The ids differ from one another, so a constructor or decoder that swaps two of them is noticed.
// They contain hexadecimal letters, without which the upper-case test could not tell the two
// spellings apart.
const QUuid conversationC = *parseUUID(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const QUuid workspaceW = *parseUUID(u"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17");
const QUuid userU = *parseUUID(u"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65");
const QUuid userV = *parseUUID(u"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D");
const QUuid messageM = *parseUUID(u"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B");
const QUuid attachmentA = *parseUUID(u"C0FFEE00-1234-4ABC-9DEF-0123456789AB");
const QUuid taskT = *parseUUID(u"DEADBEEF-0000-4000-8000-00000000CAFE");

// The last digits are not zeros, so a conversion that rounds to milliseconds or seconds changes
// the value and breaks the round trips.
const Timestamp t0 = Timestamp::fromMicrosecondsSinceEpoch(1'718'000'000'123'456);

// "Café" with a precomposed and with a decomposed acute accent: canonically equivalent texts.
const QString cafePrecomposed = u"Caf\u00E9"_qs;
// This text has five UTF-16 units and the precomposed one has four, so a plain unit-by-unit
// comparison calls them different.
const QString cafeDecomposed = u"Cafe\u0301"_qs;

// Returns a fresh record on each call, which a test may change freely. The archive date is left
// out, so the conversation starts as not archived, and the two participants differ so that their
// order can be tested.
Conversation conversation()
{
    return Conversation(conversationC, workspaceW, u"design"_qs, u"Pixels and plans"_qs, ConversationKind::channel,
        false, { userU, userV }, 3, t0);
}

// Every optional field is filled, so that clearing one is a real change in the equality test and
// losing one shows up in the round trip.
MessageAttachment attachment()
{
    return MessageAttachment(attachmentA, AttachmentKind::image, u"mock.png"_qs, u"First pass"_qs, 2048,
        u"message-attachments"_qs, u"w/c/mock.png"_qs, u"image/png"_qs, userU, t0);
}

// Carries a linked task but no parent message, so one optional id is covered as present and the
// other as absent. The nested attachment lets tests reach a field two levels down.
Message message()
{
    return Message(messageM, conversationC, userU, u"Ship it, @Ben"_qs, t0, 2, false, { attachment() }, taskT,
        std::nullopt, { userV });
}

// Every field of a record changed on its own: a field left out of equality shows up as "equal".
template <typename T> using Mutations = QList<std::pair<const char *, std::function<void(T &)>>>;

// Applies each mutation to its own copy of the base, so changes never add up and one ignored field
// cannot hide behind another. A mutation must really alter the value: setting a field to what it
// already holds would fail here even with a correct operator.
template <typename T> void verifyEachFieldTakesPartInEquality(const T &base, const Mutations<T> &mutations)
{
    for (const auto &[field, mutate] : mutations) {
        T changed = base;
        mutate(changed);
        // The field name is the failure message, since the comparison alone would not tell which
        // mutation went unnoticed.
        QVERIFY2(!(changed == base), field);
    }
}

} // namespace

class ConversationValuesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order of the cases, the raw values and the titles are separate promises. The raw value
    // "directMessage" is what the JSON tests below read and write, while the title "Direct
    // Messages" is not accepted as a raw value.
    void kindTexts()
    {
        QCOMPARE(allCases<ConversationKind>.size(), size_t(2));
        QCOMPARE(allCases<ConversationKind>[0], ConversationKind::channel);
        QCOMPARE(allCases<ConversationKind>[1], ConversationKind::directMessage);
        QCOMPARE(toRawValue(ConversationKind::directMessage), u"directMessage"_qs);
        QCOMPARE(id(ConversationKind::directMessage), u"directMessage"_qs);
        QCOMPARE(title(ConversationKind::channel), u"Channels"_qs);
        QCOMPARE(title(ConversationKind::directMessage), u"Direct Messages"_qs);
        QCOMPARE(symbol(ConversationKind::channel), u"number"_qs);
        QCOMPARE(symbol(ConversationKind::directMessage), u"person.crop.circle"_qs);

        QCOMPARE(allCases<AttachmentKind>.size(), size_t(2));
        QCOMPARE(allCases<AttachmentKind>[0], AttachmentKind::image);
        QCOMPARE(allCases<AttachmentKind>[1], AttachmentKind::document);
        QCOMPARE(toRawValue(AttachmentKind::document), u"document"_qs);
        QCOMPARE(id(AttachmentKind::image), u"image"_qs);
        QCOMPARE(symbol(AttachmentKind::image), u"photo"_qs);
        QCOMPARE(symbol(AttachmentKind::document), u"doc.text"_qs);
    }

    void kindsFromRawValues_data()
    {
        QTest::addColumn<QString>("text");
        // An int column can express "no value" as -1 beside the real cases, so one comparison
        // covers both outcomes.
        QTest::addColumn<int>("kind"); // -1: no value
        QTest::newRow("channel") << u"channel"_qs << int(ConversationKind::channel);
        QTest::newRow("directMessage") << u"directMessage"_qs << int(ConversationKind::directMessage);
        // From here on the rows are near misses. Matching is exact: no case folding, no trimming
        // and no aliases, so each of them must give no value.
        QTest::newRow("capitalised") << u"Channel"_qs << -1;
        QTest::newRow("title") << u"Direct Messages"_qs << -1;
        QTest::newRow("backend text") << u"direct_message"_qs << -1;
        QTest::newRow("backend short text") << u"dm"_qs << -1;
        QTest::newRow("surrounding blank") << u" channel"_qs << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void kindsFromRawValues()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        const std::optional<ConversationKind> found = fromRawValue<ConversationKind>(text);
        // An absent result is mapped to the same -1 as in the table. For "Channel" the lookup
        // finds nothing, and -1 is compared with -1.
        QCOMPARE(found ? int(*found) : -1, kind);
    }

    void attachmentKindsFromRawValues()
    {
        QCOMPARE(fromRawValue<AttachmentKind>(u"image"), std::optional(AttachmentKind::image));
        QCOMPARE(fromRawValue<AttachmentKind>(u"document"), std::optional(AttachmentKind::document));
        // The attachment kinds follow the same exact matching, so a capital letter is enough to
        // miss.
        QCOMPARE(fromRawValue<AttachmentKind>(u"Image"), std::nullopt);
        QCOMPARE(fromRawValue<AttachmentKind>(u"file"), std::nullopt);
    }

    // Being archived depends on whether a date is present, not on how it compares with the current
    // time. That is why the past and the future rows expect the same answer.
    void isArchived_data()
    {
        QTest::addColumn<bool>("hasDate");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("archived");
        QTest::newRow("absent") << false << qint64(0) << false;
        QTest::newRow("past") << true << qint64((t0 - 24h).microsecondsSinceEpoch()) << true;
        QTest::newRow("future") << true << qint64((t0 + 24h * 365).microsecondsSinceEpoch()) << true;
        // Zero microseconds is a real date. This row fails if the code takes a zero timestamp for
        // a missing one.
        QTest::newRow("epoch itself") << true << qint64(0) << true;
    }
    void isArchived()
    {
        QFETCH(bool, hasDate);
        QFETCH(qint64, micros);
        QFETCH(bool, archived);
        // The base conversation has no archive date, so the "absent" row simply leaves it alone
        // and its micros value is not used.
        Conversation value = conversation();
        if (hasDate)
            value.archivedAt = Timestamp::fromMicrosecondsSinceEpoch(micros);
        QCOMPARE(value.isArchived(), archived);
    }

    // The message and task attachments share one rule; check both against the same table.
    void hasPersistedStorage_data()
    {
        QTest::addColumn<std::optional<QString>>("bucket");
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<bool>("persisted");
        // Absent and empty are separate inputs in this table. Both mean that nothing is stored,
        // but they reach the rule by different ways: no optional value, or a value holding an
        // empty text.
        const std::optional<QString> absent;
        QTest::newRow("both present") << std::optional(u"files"_qs) << std::optional(u"a/b.png"_qs) << true;
        QTest::newRow("neither") << absent << absent << false;
        QTest::newRow("bucket only") << std::optional(u"files"_qs) << absent << false;
        QTest::newRow("path only") << absent << std::optional(u"a/b.png"_qs) << false;
        QTest::newRow("empty bucket") << std::optional(QString()) << std::optional(u"a/b.png"_qs) << false;
        QTest::newRow("empty path") << std::optional(u"files"_qs) << std::optional(QString()) << false;
        // Only emptiness counts, so a single blank is a usable name. Trimming the texts before the
        // check would turn this row and the next to false.
        QTest::newRow("blank bucket counts") << std::optional(u" "_qs) << std::optional(u"a/b.png"_qs) << true;
        QTest::newRow("both blank count") << std::optional(u"  "_qs) << std::optional(u"\t"_qs) << true;
    }
    void hasPersistedStorage()
    {
        QFETCH(std::optional<QString>, bucket);
        QFETCH(std::optional<QString>, path);
        QFETCH(bool, persisted);
        // The remaining optional arguments are left out, which shows that the answer rests on
        // bucket and path alone and needs neither an uploader nor a date.
        const MessageAttachment forMessage(
            attachmentA, AttachmentKind::document, u"a.pdf"_qs, QString(), 1, bucket, path);
        QCOMPARE(forMessage.hasPersistedStorage(), persisted);
        const TaskAttachment forTask(
            attachmentA, workspaceW, taskT, AttachmentKind::document, u"a.pdf"_qs, QString(), 1, bucket, path);
        QCOMPARE(forTask.hasPersistedStorage(), persisted);
    }

    // The constructors may be called without their trailing arguments. What is left out has to
    // stay absent rather than become an empty text, a null id or a zero date, since those would
    // count as values when written to JSON.
    void constructionLeavesOptionalsAbsent()
    {
        const Conversation value(
            conversationC, workspaceW, u"x"_qs, QString(), ConversationKind::directMessage, true, {}, 0, t0);
        QCOMPARE(value.archivedAt, std::nullopt);
        const MessageAttachment file(attachmentA, AttachmentKind::image, u"a.png"_qs, QString(), 0);
        QVERIFY(
            !file.storageBucket && !file.storageObjectPath && !file.mimeType && !file.uploadedByID && !file.createdAt);
        const Message timeline(messageM, conversationC, userU, u"hi"_qs, t0, 0, false, {}, {});
        QVERIFY(!timeline.linkedTaskID && !timeline.parentMessageID);
        // The draft is built without a reply target and the page without a cursor, so both must
        // read as having none.
        QCOMPARE(MessageDraft(u"hi"_qs, {}, {}).replyToMessageID, std::nullopt);
        QCOMPARE(MessagePage({}, false).nextBefore, std::nullopt);
    }

    // The ids are read through accessors, while body and isEdited are open fields. Editing the
    // open ones must leave the ids as the constructor set them.
    void identifyingFieldsAreFixedAndReadable()
    {
        Message value = message();
        value.body = u"edited"_qs;
        value.isEdited = true;
        QCOMPARE(value.id(), messageM);
        QCOMPARE(value.conversationID(), conversationC);
        QCOMPARE(value.authorID(), userU);
        QCOMPARE(conversation().workspaceID(), workspaceW);
    }

    // Each table lists the fields of one record with a change that affects that field alone. A
    // field added to a record needs a row here, because nothing else in this test would notice
    // that it is missing from equality.
    void everyFieldTakesPartInEquality()
    {
        verifyEachFieldTakesPartInEquality<Conversation>(conversation(),
            {
                { "id",
                    [](Conversation &v) {
                        // The id cannot be assigned, so the record is built again with another
                        // one. All other arguments are copied from the old value, archivedAt
                        // included, or the difference could come from them instead.
                        v = Conversation(userU, v.workspaceID(), v.name, v.topic, v.kind, v.isPrivate, v.participantIDs,
                            v.unreadCount, v.lastActivityAt, v.archivedAt);
                    } },
                { "workspaceID",
                    [](Conversation &v) {
                        // userU serves only as an id that differs from workspaceW; what it stands
                        // for elsewhere does not matter to the comparison.
                        v = Conversation(v.id(), userU, v.name, v.topic, v.kind, v.isPrivate, v.participantIDs,
                            v.unreadCount, v.lastActivityAt, v.archivedAt);
                    } },
                { "name", [](Conversation &v) { v.name = u"general"_qs; } },
                { "topic", [](Conversation &v) { v.topic.clear(); } },
                { "kind", [](Conversation &v) { v.kind = ConversationKind::directMessage; } },
                { "isPrivate", [](Conversation &v) { v.isPrivate = true; } },
                { "participantIDs order",
                    [](Conversation &v) {
                        // The same two ids in reverse order must count as a change, so the
                        // participants are compared as a sequence and not as a set.
                        v.participantIDs = { userV, userU };
                    } },
                { "unreadCount", [](Conversation &v) { v.unreadCount = 4; } },
                { "lastActivityAt", [](Conversation &v) { v.lastActivityAt += 1us; } },
                { "archivedAt", [](Conversation &v) { v.archivedAt = t0; } },
            });
        verifyEachFieldTakesPartInEquality<MessageAttachment>(attachment(),
            {
                { "id",
                    [](MessageAttachment &v) {
                        // The optional fields are handed on as they are. Dropping one here would
                        // make the attachments differ even if the id were ignored.
                        v = MessageAttachment(userU, v.kind, v.name, v.caption, v.byteSize, v.storageBucket,
                            v.storageObjectPath, v.mimeType, v.uploadedByID, v.createdAt);
                    } },
                { "kind", [](MessageAttachment &v) { v.kind = AttachmentKind::document; } },
                { "name", [](MessageAttachment &v) { v.name = u"b.png"_qs; } },
                { "caption", [](MessageAttachment &v) { v.caption.clear(); } },
                { "byteSize", [](MessageAttachment &v) { v.byteSize = 2049; } },
                { "storageBucket", [](MessageAttachment &v) { v.storageBucket.reset(); } },
                { "storageObjectPath", [](MessageAttachment &v) { v.storageObjectPath = u"w/c/other.png"_qs; } },
                { "mimeType", [](MessageAttachment &v) { v.mimeType.reset(); } },
                { "uploadedByID", [](MessageAttachment &v) { v.uploadedByID = userV; } },
                { "createdAt", [](MessageAttachment &v) { v.createdAt.reset(); } },
            });
        verifyEachFieldTakesPartInEquality<Message>(message(),
            {
                { "id",
                    [](Message &v) {
                        // The constructor takes the mentioned users last, after the two optional
                        // ids, so those have to be passed explicitly even when one of them is
                        // absent.
                        v = Message(userV, v.conversationID(), v.authorID(), v.body, v.createdAt, v.replyCount,
                            v.isEdited, v.attachments, v.linkedTaskID, v.parentMessageID, v.mentionedUserIDs);
                    } },
                { "conversationID",
                    [](Message &v) {
                        // Three neighbouring arguments are ids of the same type, so the compiler
                        // cannot catch a mix-up. The separate rows for message, conversation and
                        // author check that each one counts.
                        v = Message(v.id(), userV, v.authorID(), v.body, v.createdAt, v.replyCount, v.isEdited,
                            v.attachments, v.linkedTaskID, v.parentMessageID, v.mentionedUserIDs);
                    } },
                { "authorID",
                    [](Message &v) {
                        v = Message(v.id(), v.conversationID(), userV, v.body, v.createdAt, v.replyCount, v.isEdited,
                            v.attachments, v.linkedTaskID, v.parentMessageID, v.mentionedUserIDs);
                    } },
                { "body", [](Message &v) { v.body += u'!'; } },
                { "createdAt", [](Message &v) { v.createdAt -= 1us; } },
                { "replyCount", [](Message &v) { v.replyCount = 0; } },
                { "isEdited", [](Message &v) { v.isEdited = true; } },
                { "attachment inside", [](Message &v) { v.attachments[0].caption = u"Second pass"_qs; } },
                { "attachments", [](Message &v) { v.attachments.clear(); } },
                { "linkedTaskID", [](Message &v) { v.linkedTaskID.reset(); } },
                { "parentMessageID", [](Message &v) { v.parentMessageID = messageM; } },
                { "mentionedUserIDs", [](Message &v) { v.mentionedUserIDs.append(userV); } },
            });
        // The page row for messages changes a reply count inside the first message, from 2 to 9.
        // The list keeps its length, so comparing sizes alone would not be enough.
        const MessagePage page({ message() }, true, t0);
        verifyEachFieldTakesPartInEquality<MessagePage>(page,
            {
                { "messages", [](MessagePage &v) { v.messages[0].replyCount = 9; } },
                { "hasMore", [](MessagePage &v) { v.hasMore = false; } },
                { "nextBefore", [](MessagePage &v) { v.nextBefore.reset(); } },
            });
        // Two different users are mentioned, because reversing a list of equal ids would change
        // nothing and make the order row fail.
        const MessageDraft draft(u"hi"_qs, { attachment() }, messageM, { userU, userV });
        verifyEachFieldTakesPartInEquality<MessageDraft>(draft,
            {
                { "body", [](MessageDraft &v) { v.body = u"ho"_qs; } },
                { "attachments", [](MessageDraft &v) { v.attachments.clear(); } },
                { "replyToMessageID", [](MessageDraft &v) { v.replyToMessageID.reset(); } },
                { "mentionedUserIDs order",
                    [](MessageDraft &v) {
                        // The order of mentions is part of the draft's value, as it is for the
                        // participants of a conversation.
                        v.mentionedUserIDs = { userV, userU };
                    } },
            });
        const ChannelDraft channel(u"design"_qs, u"Pixels"_qs, false, { userU, userV });
        // The name row changes "design" to "Design", so channel names are compared with their
        // case.
        verifyEachFieldTakesPartInEquality<ChannelDraft>(channel,
            {
                { "name", [](ChannelDraft &v) { v.name = u"Design"_qs; } },
                { "topic", [](ChannelDraft &v) { v.topic.clear(); } },
                { "isPrivate", [](ChannelDraft &v) { v.isPrivate = true; } },
                { "memberIDs order",
                    [](ChannelDraft &v) {
                        v.memberIDs = { userV, userU };
                    } },
            });
    }

    // Texts that differ only in how an accent is encoded count as equal, at the top level of a
    // record as well as inside nested and optional fields.
    void canonicallyEquivalentTextIsEqual()
    {
        Conversation a = conversation();
        Conversation b = conversation();
        a.name = cafePrecomposed;
        b.name = cafeDecomposed;
        QCOMPARE(a, b);
        // Equal values must have equal hashes. A hash over the raw text would differ here, and a
        // QSet could then keep both as separate entries.
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(b.name, cafeDecomposed); // stored as given, only compared canonically

        Message m = message();
        Message n = message();
        // This text sits in an optional field of an attachment inside a message, so the rule has
        // to be carried through the list, the attachment and the optional.
        m.attachments[0].mimeType = cafePrecomposed;
        n.attachments[0].mimeType = cafeDecomposed;
        QCOMPARE(m, n);
        QCOMPARE(qHash(m), qHash(n));
        // The set needs both halves of the contract to merge the two messages: the same hash to
        // find the entry and equality to recognise it.
        QCOMPARE(QSet<Message>({ m, n }).size(), 1);

        // The body becomes "SHIP IT, @BEN" while the attachments still match canonically, so the
        // case of the body is the one thing that separates the messages.
        n.body = n.body.toUpper(); // equivalence is canonical, not case-blind
        QVERIFY(m != n);
    }

    void deliveryStates()
    {
        // A failure with an empty text is listed beside the plain states, because it must stay a
        // failure and not collapse into one of them. The two other failures differ in their text
        // alone.
        const QList<MessageDeliveryState> distinct { MessageDeliveryState::sending(), MessageDeliveryState::delivered(),
            MessageDeliveryState::failed(u"Timed out"_qs), MessageDeliveryState::failed(u"Offline"_qs),
            MessageDeliveryState::failed(QString()) };
        // Compares each state with every state, itself included. Only the pairs on the diagonal
        // may be equal, and since both (i, j) and (j, i) occur, the operator is also checked for
        // symmetry.
        for (qsizetype i = 0; i < distinct.size(); ++i) {
            for (qsizetype j = 0; j < distinct.size(); ++j)
                QCOMPARE(distinct[i] == distinct[j], i == j);
        }
        QCOMPARE(MessageDeliveryState::sending(), MessageDeliveryState::sending());
        // The description follows the canonical text rule too, for equality and for the hash,
        // although it lives inside a state and not in a plain field.
        QCOMPARE(MessageDeliveryState::failed(cafePrecomposed), MessageDeliveryState::failed(cafeDecomposed));
        QCOMPARE(
            qHash(MessageDeliveryState::failed(cafePrecomposed)), qHash(MessageDeliveryState::failed(cafeDecomposed)));
        QCOMPARE(MessageDeliveryState::failed(u"Timed out"_qs).errorDescription(), std::optional(u"Timed out"_qs));
        // A state that carries no description answers with an absent value here, unlike the event
        // accessors, which throw.
        QCOMPARE(MessageDeliveryState::sending().errorDescription(), std::nullopt);
        QCOMPARE(MessageDeliveryState::delivered().kind(), MessageDeliveryState::Kind::delivered);
    }

    void conversationEvents()
    {
        Message updated = message();
        // The reply count goes from 2 to 3, so this message differs from the one of the factory in
        // a single field.
        updated.replyCount = 3;
        // Neighbouring entries differ in one respect: the case, an id, a count, a flag or a date
        // that may be absent. If equality ignored that part, two entries would become equal and
        // the loop below would report them.
        const QList<ConversationEvent> distinct {
            ConversationEvent::conversationUpserted(conversation()),
            ConversationEvent::conversationRemoved(conversationC),
            ConversationEvent::conversationRemoved(workspaceW),
            ConversationEvent::messageCreated(message()),
            ConversationEvent::messageUpdated(message()), // same message, other case
            ConversationEvent::messageUpdated(updated),
            ConversationEvent::readStateUpdated(conversationC, 0, t0),
            ConversationEvent::readStateUpdated(conversationC, 0, std::nullopt), // differs only in lastReadAt
            ConversationEvent::readStateUpdated(conversationC, 1, t0),
            ConversationEvent::typingStateChanged(conversationC, userU, true, t0 + 6s),
            ConversationEvent::typingStateChanged(conversationC, userU, true, std::nullopt),
            ConversationEvent::typingStateChanged(conversationC, userU, false, t0 + 6s),
            ConversationEvent::typingStateChanged(conversationC, userV, true, t0 + 6s),
        };
        // The message names both positions, so "3 vs 4" points to the created and the updated
        // event that carry the same message.
        for (qsizetype i = 0; i < distinct.size(); ++i) {
            for (qsizetype j = 0; j < distinct.size(); ++j)
                QVERIFY2((distinct[i] == distinct[j]) == (i == j), qPrintable(u"%1 vs %2"_qs.arg(i).arg(j)));
        }

        // The two conversations differ only in how the accent of the name is encoded. Wrapping
        // them in an event must not lose the canonical comparison or the matching hash.
        Conversation renamed = conversation();
        renamed.name = cafeDecomposed;
        Conversation same = conversation();
        same.name = cafePrecomposed;
        QCOMPARE(ConversationEvent::conversationUpserted(renamed), ConversationEvent::conversationUpserted(same));
        QCOMPARE(qHash(ConversationEvent::conversationUpserted(renamed)),
            qHash(ConversationEvent::conversationUpserted(same)));
        // No entry may vanish in the set. Chance hash collisions would do no harm, since the set
        // falls back on equality, which the loop has already checked.
        QCOMPARE(QSet<ConversationEvent>(distinct.cbegin(), distinct.cend()).size(), distinct.size());
    }

    // Reads each payload back through its accessor. conversationID() serves several kinds of
    // event, so it is checked for typing, read state and removal separately.
    void conversationEventPayloads()
    {
        const auto typing = ConversationEvent::typingStateChanged(conversationC, userV, true, t0 + 6s);
        QCOMPARE(typing.kind(), ConversationEvent::Kind::typingStateChanged);
        QCOMPARE(typing.conversationID(), conversationC);
        QCOMPARE(typing.userID(), userV);
        QVERIFY(typing.isTyping());
        QCOMPARE(typing.expiresAt(), std::optional(t0 + 6s));

        // The count of 7 and the missing date show that an absent lastReadAt stays absent and is
        // not replaced by a default.
        const auto read = ConversationEvent::readStateUpdated(conversationC, 7, std::nullopt);
        QCOMPARE(read.conversationID(), conversationC);
        QCOMPARE(read.unreadCount(), qint64(7));
        QCOMPARE(read.lastReadAt(), std::nullopt);

        // workspaceW is used as the id here so that a result fixed to the usual conversation would
        // be noticed.
        QCOMPARE(ConversationEvent::conversationRemoved(workspaceW).conversationID(), workspaceW);
        QCOMPARE(ConversationEvent::messageUpdated(message()).message(), message());
        QCOMPARE(ConversationEvent::conversationUpserted(conversation()).conversation(), conversation());

        // A payload the case does not carry is never made up.
        QVERIFY_THROWS_EXCEPTION(std::bad_variant_access, (void)read.userID());
        // The cast to void discards the result on purpose: only the exception matters, and an
        // unused value might otherwise cause a warning.
        QVERIFY_THROWS_EXCEPTION(std::bad_variant_access, (void)typing.message());
        // This event holds a whole conversation, not a separate id, so conversationID() throws
        // even though an id could be found inside the payload.
        QVERIFY_THROWS_EXCEPTION(
            std::bad_variant_access, (void)ConversationEvent::conversationUpserted(conversation()).conversationID());
    }

    // Handwritten JSON with the exact keys: decoding and encoding again must give the same object,
    // so a misspelt or missing key fails here even though a value round trip would pass.
    void jsonForm_data()
    {
        // A test table cannot hold a C++ type, so each row names it as text and the test function
        // picks the matching template. A new type needs a branch there as well.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        // The archive date of -5 lies five microseconds before the epoch. Negative timestamps must
        // be read and written as they are.
        QTest::newRow("Conversation") << u"Conversation"_qs
                                      << QByteArray(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
            "workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","name":"design","topic":"","kind":"directMessage",
            "isPrivate":true,"participantIDs":["0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65","A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D"],
            "unreadCount":12,"lastActivityAt":1718000000123456,"archivedAt":-5})");
        // The key is left out, so the encoder must leave it out as well. Writing archivedAt as
        // null would give a different object and fail the comparison.
        QTest::newRow("Conversation without archivedAt")
            << u"Conversation"_qs << QByteArray(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
            "workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","name":"design","topic":"t","kind":"channel",
            "isPrivate":false,"participantIDs":[],"unreadCount":0,"lastActivityAt":0})");
        // The blanks around the name and the repeated member must both survive. A draft that
        // trimmed its text or removed duplicates while being decoded would not give back this
        // object.
        QTest::newRow("ChannelDraft") << u"ChannelDraft"_qs << QByteArray(R"({"name":" design ","topic":"t",
            "isPrivate":true,"memberIDs":["0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65","0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65"]})");
        // The size is 2^53 + 1, which a double cannot hold: it would be rounded to
        // 9007199254740992. The row therefore fails if the number passes through floating point on
        // its way.
        QTest::newRow("MessageAttachment")
            << u"MessageAttachment"_qs << QByteArray(R"({"id":"C0FFEE00-1234-4ABC-9DEF-0123456789AB",
            "kind":"document","name":"spec.pdf","caption":"","byteSize":9007199254740993,"storageBucket":"b",
            "storageObjectPath":"p/spec.pdf","mimeType":"application/pdf","uploadedByID":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65",
            "createdAt":1})");
        // All the optional keys are missing, and the size is zero. None of the missing keys may
        // appear in the output, while the zero must still be written.
        QTest::newRow("MessageAttachment minimal")
            << u"MessageAttachment"_qs << QByteArray(R"({"id":"C0FFEE00-1234-4ABC-9DEF-0123456789AB",
            "kind":"image","name":"a.png","caption":"c","byteSize":0})");
        // Both optional ids are present and the attachment is a minimal one, so the message and
        // the record nested in it apply their rules for optional keys independently.
        QTest::newRow("Message") << u"Message"_qs << QByteArray(R"({"id":"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B",
            "conversationID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","authorID":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65",
            "body":"hi","createdAt":1718000000123456,"replyCount":0,"isEdited":true,
            "attachments":[{"id":"C0FFEE00-1234-4ABC-9DEF-0123456789AB","kind":"image","name":"a.png","caption":"","byteSize":5}],
            "linkedTaskID":"DEADBEEF-0000-4000-8000-00000000CAFE","parentMessageID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
            "mentionedUserIDs":["A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D"]})");
        // An empty body, a zero date and empty lists are values, not absences, so their keys have
        // to be written again. Only the two optional ids stay out.
        QTest::newRow("Message of the timeline")
            << u"Message"_qs << QByteArray(R"({"id":"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B",
            "conversationID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","authorID":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65",
            "body":"","createdAt":0,"replyCount":4,"isEdited":false,"attachments":[],"mentionedUserIDs":[]})");
        QTest::newRow("MessagePage") << u"MessagePage"_qs
                                     << QByteArray(R"({"messages":[{"id":"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B",
            "conversationID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","authorID":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65",
            "body":"","createdAt":7,"replyCount":0,"isEdited":false,"attachments":[],"mentionedUserIDs":[]}],
            "hasMore":true,"nextBefore":7})");
        // Without a next cursor the key is omitted, but the empty list of messages is still
        // written.
        QTest::newRow("MessagePage empty") << u"MessagePage"_qs << QByteArray(R"({"messages":[],"hasMore":false})");
        QTest::newRow("MessageDraft reply") << u"MessageDraft"_qs << QByteArray(R"({"body":"ok","attachments":[],
            "replyToMessageID":"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B","mentionedUserIDs":[]})");
        // The same user is mentioned twice, and both entries must come back. There is no reply
        // target, so that key is missing on both sides.
        QTest::newRow("MessageDraft") << u"MessageDraft"_qs << QByteArray(R"({"body":"ok","attachments":[],
            "mentionedUserIDs":["A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D","A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D"]})");
        // A delivery state is an object with one key that names the case. A case without a payload
        // still has an empty object as its value, not null or true.
        QTest::newRow("sending") << u"MessageDeliveryState"_qs << QByteArray(R"({"sending":{}})");
        QTest::newRow("delivered") << u"MessageDeliveryState"_qs << QByteArray(R"({"delivered":{}})");
        QTest::newRow("failed") << u"MessageDeliveryState"_qs
                                << QByteArray(R"({"failed":{"errorDescription":"Timed out"}})");
    }
    void jsonForm()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        // The row's text is parsed first, so its line breaks and indentation play no part in the
        // comparison.
        const Json object = parseJson(json);
        Json written;
        if (type == u"Conversation")
            written = reencode<Conversation>(object);
        else if (type == u"ChannelDraft")
            written = reencode<ChannelDraft>(object);
        else if (type == u"MessageAttachment")
            written = reencode<MessageAttachment>(object);
        else if (type == u"Message")
            written = reencode<Message>(object);
        else if (type == u"MessagePage")
            written = reencode<MessagePage>(object);
        else if (type == u"MessageDraft")
            written = reencode<MessageDraft>(object);
        else if (type == u"MessageDeliveryState")
            written = reencode<MessageDeliveryState>(object);
        else
            QFAIL("unknown type");
        // Both sides are compared as text, so a failure prints the two objects and shows which key
        // or value differs.
        QCOMPARE(QString::fromStdString(written.dump()), QString::fromStdString(object.dump()));
    }

    void valuesRoundTrip()
    {
        Conversation archived = conversation();
        archived.name = cafeDecomposed;
        archived.archivedAt = t0;
        // This check alone would accept a name that was normalised on the way, because equality is
        // canonical. The next line compares the plain text for that reason.
        QCOMPARE(roundTrip(archived), archived);
        QCOMPARE(roundTrip(archived).name, cafeDecomposed); // text keeps its composition
        QCOMPARE(roundTrip(conversation()), conversation());
        QCOMPARE(roundTrip(message()), message());
        const MessagePage page({ message(), message() }, true, t0);
        QCOMPARE(roundTrip(page), page);
        // The repeated mention checks that a round trip keeps duplicates, just as the handwritten
        // rows do.
        const MessageDraft draft(u"hi"_qs, { attachment() }, messageM, { userU, userU });
        QCOMPARE(roundTrip(draft), draft);
        const ChannelDraft channel(u"design"_qs, QString(), true, { userV, userU });
        QCOMPARE(roundTrip(channel), channel);
        // The failure with an empty text is included to make sure that it comes back as a failure
        // with a description and not as another state.
        for (const auto &state : { MessageDeliveryState::sending(), MessageDeliveryState::delivered(),
                 MessageDeliveryState::failed(cafeDecomposed), MessageDeliveryState::failed(QString()) })
            QCOMPARE(roundTrip(state), state);
    }

    void uuidsAreWrittenInUpperCase()
    {
        // A round trip cannot see the case of the letters, since both spellings read as the same
        // id. The written text is therefore examined directly, once for a plain field and once
        // inside a list.
        const Json written = toJson(message());
        QCOMPARE(
            QString::fromStdString(written.at("id").get<std::string>()), u"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B"_qs);
        QCOMPARE(QString::fromStdString(written.at("mentionedUserIDs").at(0).get<std::string>()),
            u"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D"_qs);
        // Lower-case text still reads as the same UUID.
        Json lower = written;
        lower["id"] = "5b1d4e2a-9c3f-4d6e-8a7b-1c2d3e4f5a6b";
        // Only the message id was replaced; the other ids keep their upper-case text, so the two
        // spellings may be mixed in one object.
        QCOMPARE(fromJson<Message>(lower), message());
    }

    // Reading accepts a missing key and a null alike as "no task", whereas writing knows only the
    // missing key. An empty text is refused.
    void linkedTaskIDAbsentNullOrEmpty()
    {
        Message value = message();
        value.linkedTaskID.reset();
        const Json written = toJson(value);
        QVERIFY(!written.contains("linkedTaskID"));
        QVERIFY(!written.contains("parentMessageID"));

        Json withNull = written;
        // A null is harmless here because the field is optional. For a required field the same
        // null is an error, as the failure table shows with unreadCount.
        withNull["linkedTaskID"] = nullptr;
        QCOMPARE(fromJson<Message>(withNull).linkedTaskID, std::nullopt);
        QCOMPARE(fromJson<Message>(written).linkedTaskID, std::nullopt);

        // An empty text is not an absent value: it is no UUID, and the message does not decode.
        Json withEmpty = written;
        withEmpty["linkedTaskID"] = "";
        // The helper hands back the error that the decoding raised. It has to be checked for
        // presence before its kind and path are read.
        const auto error = decodingFailure([&] { (void)fromJson<Message>(withEmpty); });
        QVERIFY(error);
        QCOMPARE(error->kind(), DecodingError::Kind::DataCorrupted);
        // The path names the optional key, so the error comes from the bad text itself and is not
        // swallowed as an absent value.
        QCOMPARE(error->codingPath(), QStringList { u"linkedTaskID"_qs });
    }

    void conversationKeys()
    {
        const Json full = toJson(conversation());
        QVERIFY(!full.contains("archivedAt"));
        QVERIFY(!full.contains("isArchived")); // derived, never written

        Json extra = full;
        extra["isArchived"] = true; // keys that name no field are ignored
        extra["colour"] = "blue";
        // The extra keys must neither raise an error nor change the record.
        QCOMPARE(fromJson<Conversation>(extra), conversation());
        // The archive state follows from archivedAt, which is missing, so the written true has no
        // effect.
        QVERIFY(!fromJson<Conversation>(extra).isArchived());

        Json lacking = full;
        // unreadCount has no default when it is missing: the conversation fails to decode rather
        // than starting from zero.
        lacking.erase("unreadCount");
        const auto error = decodingFailure([&] { (void)fromJson<Conversation>(lacking); });
        QVERIFY(error);
        QCOMPARE(error->kind(), DecodingError::Kind::KeyNotFound);
        QCOMPARE(error->codingPath(), QStringList { u"unreadCount"_qs });

        const Json attachmentJson = toJson(attachment());
        QVERIFY(!attachmentJson.contains("hasPersistedStorage"));
    }

    void decodingFailures_data()
    {
        // Each row expects a kind of error and a path. The kind separates a missing key, a null, a
        // wrong JSON type and an unusable value; the path leads from the outermost key to the
        // place of the fault.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DecodingError::Kind>("kind");
        QTest::addColumn<QStringList>("path");
        using K = DecodingError::Kind;
        // The head ends after a comma with the object still open. Each row adds the remaining keys
        // and the closing brace, so the rows show only the part in which they differ.
        const QByteArray conversationHead = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
            "workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","name":"design","topic":"",)";
        // The key is there but holds null, which is reported as a missing value and not as a
        // missing key.
        QTest::newRow("unreadCount null") << u"Conversation"_qs << conversationHead + R"("kind":"channel",
            "isPrivate":false,"participantIDs":[],"unreadCount":null,"lastActivityAt":0})"
                                          << K::ValueNotFound << QStringList { u"unreadCount"_qs };
        // The text has the right JSON type but matches no case, so this is corrupted data and not
        // a type mismatch.
        QTest::newRow("kind capitalised") << u"Conversation"_qs << conversationHead + R"("kind":"Channel",
            "isPrivate":false,"participantIDs":[],"unreadCount":0,"lastActivityAt":0})"
                                          << K::DataCorrupted << QStringList { u"kind"_qs };
        QTest::newRow("kind is the backend's text")
            << u"Conversation"_qs << conversationHead + R"("kind":"direct_message",
            "isPrivate":false,"participantIDs":[],"unreadCount":0,"lastActivityAt":0})"
            << K::DataCorrupted << QStringList { u"kind"_qs };
        // Positions in a list appear in the path as "Index 0", counted from zero, after the key of
        // the list.
        QTest::newRow("participant null") << u"Conversation"_qs << conversationHead + R"("kind":"channel",
            "isPrivate":false,"participantIDs":[null],"unreadCount":0,"lastActivityAt":0})"
                                          << K::ValueNotFound << QStringList { u"participantIDs"_qs, u"Index 0"_qs };
        // 1.5 is a number, so the type fits, but it is no whole count. It must be refused as
        // corrupted data and not be cut down to 1.
        QTest::newRow("unreadCount fractional") << u"Conversation"_qs << conversationHead + R"("kind":"channel",
            "isPrivate":false,"participantIDs":[],"unreadCount":1.5,"lastActivityAt":0})"
                                                << K::DataCorrupted << QStringList { u"unreadCount"_qs };
        // The fault lies in the outermost value, before any key was entered, so the path is empty.
        QTest::newRow("conversation not an object")
            << u"Conversation"_qs << QByteArray("[]") << K::TypeMismatch << QStringList {};
        // The path goes through the list and its index to the inner key. An error that named only
        // "kind" would not tell which record it belongs to.
        QTest::newRow("nested attachment kind")
            << u"Message"_qs << QByteArray(R"({"id":"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B",
            "conversationID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","authorID":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65",
            "body":"hi","createdAt":0,"replyCount":0,"isEdited":false,
            "attachments":[{"id":"C0FFEE00-1234-4ABC-9DEF-0123456789AB","kind":"Image","name":"a.png","caption":"","byteSize":5}],
            "mentionedUserIDs":[]})")
            << K::DataCorrupted << QStringList { u"attachments"_qs, u"Index 0"_qs, u"kind"_qs };
        // The list of mentions is required even when it is empty, so leaving it out is an error
        // and does not mean "nobody".
        QTest::newRow("message without mentions")
            << u"Message"_qs << QByteArray(R"({"id":"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B",
            "conversationID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","authorID":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65",
            "body":"hi","createdAt":0,"replyCount":0,"isEdited":false,"attachments":[]})")
            << K::KeyNotFound << QStringList { u"mentionedUserIDs"_qs };
        // A text is not converted to a number, even if it consists of digits.
        QTest::newRow("attachment byteSize as text")
            << u"MessageAttachment"_qs << QByteArray(R"({"id":"C0FFEE00-1234-4ABC-9DEF-0123456789AB",
            "kind":"image","name":"a.png","caption":"","byteSize":"5"})")
            << K::TypeMismatch << QStringList { u"byteSize"_qs };
        // The cursor is optional, but that covers only a missing or null value. One of the wrong
        // type still fails instead of being taken as no cursor.
        QTest::newRow("page cursor as text") << u"MessagePage"_qs << QByteArray(R"({"messages":[],"hasMore":false,
            "nextBefore":"yesterday"})") << K::TypeMismatch
                                             << QStringList { u"nextBefore"_qs };
        QTest::newRow("draft without attachments")
            << u"MessageDraft"_qs << QByteArray(R"({"body":"x","mentionedUserIDs":[]})") << K::KeyNotFound
            << QStringList { u"attachments"_qs };
        QTest::newRow("channel draft isPrivate null") << u"ChannelDraft"_qs << QByteArray(R"({"name":"x","topic":"",
            "isPrivate":null,"memberIDs":[]})") << K::ValueNotFound
                                                      << QStringList { u"isPrivate"_qs };
    }
    void decodingFailures()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        QFETCH(DecodingError::Kind, kind);
        QFETCH(QStringList, path);
        const Json object = parseJson(json);
        // The decoding runs inside a lambda, so QFAIL leaves just the lambda. For an unknown type
        // no decoding error arises, and the check after it fails too.
        const auto error = decodingFailure([&] {
            if (type == u"Conversation")
                (void)fromJson<Conversation>(object);
            else if (type == u"Message")
                (void)fromJson<Message>(object);
            else if (type == u"MessageAttachment")
                (void)fromJson<MessageAttachment>(object);
            else if (type == u"MessagePage")
                (void)fromJson<MessagePage>(object);
            else if (type == u"MessageDraft")
                (void)fromJson<MessageDraft>(object);
            else if (type == u"ChannelDraft")
                (void)fromJson<ChannelDraft>(object);
            else
                QFAIL("unknown type");
        });
        QVERIFY2(error, "decoding succeeded");
        QCOMPARE(error->kind(), kind);
        QCOMPARE(error->codingPath(), path);
    }

    void deliveryStateTaggedForm_data()
    {
        QTest::addColumn<QByteArray>("json");
        // For example, "failed:Offline" stands for a failure with the text "Offline", and
        // "!mismatch:sending" for a type mismatch at the key "sending". The test function takes
        // these texts apart again.
        QTest::addColumn<QString>("decoded"); // "failed:<text>", or "!" followed by the expected failure
        QTest::newRow("sending") << QByteArray(R"({"sending":{}})") << u"sending"_qs;
        // A case without a payload needs an object as its value, but what the object contains is
        // ignored.
        QTest::newRow("payload contents of a bare case are not read")
            << QByteArray(R"({"delivered":{"x":1}})") << u"delivered"_qs;
        QTest::newRow("failed") << QByteArray(R"({"failed":{"errorDescription":"Offline","extra":true}})")
                                << u"failed:Offline"_qs;
        // Only keys that name a case are counted. Here one of the two does, so the state is valid;
        // in the following rows the count is two or zero, and both are refused.
        QTest::newRow("unknown key beside a case") << QByteArray(R"({"sending":{},"retrying":{}})") << u"sending"_qs;
        QTest::newRow("two cases") << QByteArray(R"({"sending":{},"delivered":{}})") << u"!keys"_qs;
        QTest::newRow("no keys") << QByteArray(R"({})") << u"!keys"_qs;
        // Case names are matched exactly, so "Sending" counts as unknown and leaves no key at all.
        QTest::newRow("only unknown keys") << QByteArray(R"({"Sending":{}})") << u"!keys"_qs;
        // Unlike an optional field, a payload cannot be null: the key counts as the chosen case,
        // and its value then has the wrong type.
        QTest::newRow("payload null") << QByteArray(R"({"sending":null})") << u"!mismatch:sending"_qs;
        QTest::newRow("payload true") << QByteArray(R"({"delivered":true})") << u"!mismatch:delivered"_qs;
        QTest::newRow("payload text") << QByteArray(R"({"failed":"Offline"})") << u"!mismatch:failed"_qs;
        // Within the payload the text is required, and the same distinction applies as for
        // records: a missing key and a null are different errors.
        QTest::newRow("failed without text") << QByteArray(R"({"failed":{}})") << u"!missing"_qs;
        QTest::newRow("failed text null") << QByteArray(R"({"failed":{"errorDescription":null}})") << u"!null"_qs;
        // The top-level value is a text and not an object, so no key follows the colon and the
        // expected path is empty.
        QTest::newRow("bare case name") << QByteArray(R"("sending")") << u"!mismatch:"_qs;
    }
    void deliveryStateTaggedForm()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, decoded);
        const Json object = parseJson(json);
        if (!decoded.startsWith(u'!')) {
            // No exception is expected on this path. In the last branch mid(7) skips the seven
            // characters of "failed:", so "failed:Offline" leaves "Offline".
            const MessageDeliveryState state = fromJson<MessageDeliveryState>(object);
            if (decoded == u"sending")
                QCOMPARE(state, MessageDeliveryState::sending());
            else if (decoded == u"delivered")
                QCOMPARE(state, MessageDeliveryState::delivered());
            else
                QCOMPARE(state, MessageDeliveryState::failed(decoded.mid(7)));
            // Leaves the success rows here, so everything below deals with rows that must fail.
            return;
        }
        const auto error = decodingFailure([&] { (void)fromJson<MessageDeliveryState>(object); });
        QVERIFY2(error, "decoding succeeded");
        if (decoded == u"!keys") {
            QCOMPARE(error->kind(), DecodingError::Kind::TypeMismatch);
            // A wrong number of keys and a wrong payload type share the same kind, so the
            // description is what tells them apart.
            QCOMPARE(error->debugDescription(), u"Invalid number of keys found, expected one."_qs);
            QCOMPARE(error->codingPath(), QStringList());
        } else if (decoded.startsWith(u"!mismatch:")) {
            QCOMPARE(error->kind(), DecodingError::Kind::TypeMismatch);
            // "!mismatch:" has ten characters, so "!mismatch:failed" leaves "failed". An empty
            // rest stands for a fault at the top level.
            const QString key = decoded.mid(10);
            QCOMPARE(error->codingPath(), key.isEmpty() ? QStringList() : QStringList { key });
        } else if (decoded == u"!missing") {
            QCOMPARE(error->kind(), DecodingError::Kind::KeyNotFound);
            // The path includes the case name, because the payload is an object of its own below
            // that key.
            QCOMPARE(error->codingPath(), (QStringList { u"failed"_qs, u"errorDescription"_qs }));
        } else {
            // Handles "!null", the one notation left over. A new notation in the table needs its
            // own branch, or it would be checked as a null.
            QCOMPARE(error->kind(), DecodingError::Kind::ValueNotFound);
            QCOMPARE(error->codingPath(), (QStringList { u"failed"_qs, u"errorDescription"_qs }));
        }
    }

    // Compares the exact output, which the round trips cannot do: an encoder and a decoder that
    // shared the same wrong key would still agree with each other.
    void deliveryStateWrittenForm()
    {
        QCOMPARE(toJson(MessageDeliveryState::sending()).dump(), std::string(R"({"sending":{}})"));
        QCOMPARE(toJson(MessageDeliveryState::delivered()).dump(), std::string(R"({"delivered":{}})"));
        QCOMPARE(toJson(MessageDeliveryState::failed(u"Timed out"_qs)).dump(),
            std::string(R"({"failed":{"errorDescription":"Timed out"}})"));
    }
};

KAVLO_TEST(ConversationValuesTest)

} // namespace ConversationValuesSuite
#include "ConversationValuesTest.moc"
