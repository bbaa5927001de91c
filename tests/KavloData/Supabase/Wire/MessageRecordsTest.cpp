/*
 * Covers messages, their attachments and mentions, and the small rows that hold a single time or
 * identifier. Rows are decoded from JSON text, and requests are encoded and compared either as
 * exact bytes or, for lists, after being parsed again. Optional request members that are unset are
 * left out, while empty strings and empty lists are written. Attachment size is the one member
 * whose bad values are forgiven; other required members still make a row fail.
 */
#include "KavloData/Supabase/Wire/MessageRecords.h"

#include "tests/KavloData/Supabase/Wire/WireTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace MessageRecordsSuite {

using namespace kavlo;
using kavlo::test::decodeFixture;
using kavlo::test::decodingError;
using kavlo::test::uuid;

namespace {

// The same three identifiers serve in several roles across the tests, for example author as the
// uploader and root as the message, so equal values in a fixture do not imply a relation.
const QUuid conversation = uuid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
const QUuid author = uuid("a3bb189e-8bf9-3888-9912-ace4e6543002");
const QUuid root = uuid("0e984725-c51c-4bf4-9960-e1c80e27aba0");

// Builds an attachment row with no bucket and a null MIME type. byteSizeMember is pasted in before
// the closing brace, so it must be empty or begin with a comma.
QByteArray attachmentRow(const QByteArray &byteSizeMember)
{
    return "{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"workspace_id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\","
           "\"conversation_id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"message_id\":\"0e984725-c51c-4bf4-9960-"
           "e1c80e27aba0\","
           "\"uploaded_by\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\",\"storage_object_path\":\"w/c/m/photo.png\","
           "\"mime_type\":null,\"created_at\":\"2024-03-05T14:07:09Z\""
        + byteSizeMember + "}";
}

} // namespace

// Has no fields and no set-up slot; what the slots share is limited to the constants and the
// helper above.
class MessageRecordsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messageRow()
    {
        // The emoji is raw UTF-8 in the JSON and a UTF-16 literal in the expectation, so this
        // source has to be saved and compiled as UTF-8 for the two to agree.
        const auto row = decodeFixture<MessageRow>(
            "{\"id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\",\"conversation_id\":\"6f9619ff-8b86-d011-b42d-"
            "00c04fc964ff\","
            "\"author_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\",\"body\":\"Ship it 🚀\",\"parent_message_id\":null,"
            "\"reply_count\":3,\"is_edited\":true,\"created_at\":\"2024-03-05T14:07:09.123456+00:00\","
            "\"updated_at\":\"2024-03-05T15:00:00Z\",\"workspace_id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\"}");
        QCOMPARE(row.id, root);
        QCOMPARE(row.conversationID, conversation);
        QCOMPARE(row.authorID, author);
        QCOMPARE(row.body, u"Ship it 🚀"_qs);
        QCOMPARE(row.parentMessageID, std::nullopt);
        QCOMPARE(row.replyCount, qint64(3));
        QCOMPARE(row.isEdited, true);
        // The fraction is checked to the microsecond; storing the time in milliseconds would lose
        // the last three digits, 456.
        QCOMPARE(row.createdAt, test::utc(2024, 3, 5, 14, 7, 9, 123456));
        QCOMPARE(row.updatedAt, test::utc(2024, 3, 5, 15, 0, 0));
    }

    void sendBodies()
    {
        // A message without a parent has no parent_message_id key at all, whereas the empty
        // mention and attachment lists are sent as [].
        SendMessageAndMarkReadRPCRequest topLevel { conversation, author, u"hello"_qs, std::nullopt, {}, {} };
        QCOMPARE(encodeWireBody(topLevel),
            QByteArray("{\"conversation_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                       "\"author_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\",\"body\":\"hello\","
                       "\"mentioned_user_ids\":[],\"attachments\":[]}"));

        // The unset MIME type vanishes from the payload but the empty caption is written as "", so
        // the two ways of having no value are not interchangeable.
        const SendMessageAttachmentRPCPayload file { author, u"message-attachments"_qs, u"w/c/m/a.pdf"_qs, std::nullopt,
            u"a.pdf"_qs, QString(), 2048 };
        SendMessageAndMarkReadRPCRequest reply { conversation, author, u"re"_qs, root, { author }, { file } };
        QCOMPARE(encodeWireBody(reply),
            QByteArray("{\"conversation_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                       "\"author_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\",\"body\":\"re\","
                       "\"parent_message_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                       "\"mentioned_user_ids\":[\"A3BB189E-8BF9-3888-9912-ACE4E6543002\"],"
                       "\"attachments\":[{\"uploaded_by\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\","
                       "\"storage_bucket\":\"message-attachments\",\"storage_object_path\":\"w/c/m/a.pdf\","
                       "\"file_name\":\"a.pdf\",\"caption\":\"\",\"byte_size\":2048}]}"));
    }

    void olderPathBodies()
    {
        // This body has neither mentions nor attachments; those go out as separate lists of insert
        // requests, which the rest of the slot checks.
        QCOMPARE(encodeWireBody(MessageInsertRequest { conversation, author, u"x"_qs, root }),
            QByteArray("{\"conversation_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                       "\"author_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\",\"body\":\"x\","
                       "\"parent_message_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\"}"));

        // The two attachments leave out opposite optional members: the first has no uploader, the
        // second no MIME type.
        const MessageAttachmentInsertRequest first { conversation, root, std::nullopt, u"b"_qs, u"p1"_qs,
            u"image/png"_qs, u"one.png"_qs, u"c"_qs, 1 };
        const MessageAttachmentInsertRequest second { conversation, root, author, u"b"_qs, u"p2"_qs, std::nullopt,
            u"two.txt"_qs, QString(), 0 };
        // The encoded list is parsed again so that single members can be tested, including that a
        // key is absent and not merely null.
        const Json attachments = parseWireJson(encodeWireBody(QList { first, second }));
        QVERIFY(attachments.is_array());
        QCOMPARE(attachments.size(), std::size_t(2));
        QVERIFY(!attachments[0].contains("uploaded_by"));
        QVERIFY(attachments[0]["mime_type"] == Json("image/png"));
        QVERIFY(attachments[1]["uploaded_by"] == Json("A3BB189E-8BF9-3888-9912-ACE4E6543002"));
        QVERIFY(!attachments[1].contains("mime_type"));
        QVERIFY(!attachments[1].contains("workspace_id"));

        // The fields are filled in the order message, conversation, mentioned user. Each row names
        // a different user, so the third can be told apart by its last value.
        const QList<MessageMentionInsertRequest> mentions { { root, conversation, author },
            { root, conversation, root }, { root, conversation, conversation } };
        const Json mentionBody = parseWireJson(encodeWireBody(mentions));
        QCOMPARE(mentionBody.size(), std::size_t(3));
        // This text is a dump of the parsed object, with its keys in alphabetical order. It
        // therefore checks names and values, and does not show the order in which the encoder
        // wrote them.
        QCOMPARE(mentionBody[2].dump(),
            std::string("{\"conversation_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                        "\"mentioned_user_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                        "\"message_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\"}"));
    }

    // A bad size must not cost the user the attachment.
    void attachmentSizesAreReadTolerantly_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<qint64>("size");
        QTest::newRow("2048") << QByteArray(",\"byte_size\":2048") << qint64(2048);
        // A float with no fractional part counts as a whole number, so 2048.0 gives 2048, while
        // 20.5 below gives 0 and is not cut to 20.
        QTest::newRow("whole float") << QByteArray(",\"byte_size\":2048.0") << qint64(2048);
        QTest::newRow("missing") << QByteArray() << qint64(0);
        QTest::newRow("null") << QByteArray(",\"byte_size\":null") << qint64(0);
        // Numeric text is not converted: "2048" gives 0. An unread count sent as text fails its
        // row instead, so the two rules must be kept apart.
        QTest::newRow("numeric text") << QByteArray(",\"byte_size\":\"2048\"") << qint64(0);
        QTest::newRow("fraction") << QByteArray(",\"byte_size\":20.5") << qint64(0);
        QTest::newRow("negative") << QByteArray(",\"byte_size\":-5") << qint64(0);
        QTest::newRow("zero") << QByteArray(",\"byte_size\":0") << qint64(0);
        // The number is greater than the largest qint64, 9223372036854775807, and has to become 0
        // instead of wrapping round or stopping at the limit.
        QTest::newRow("beyond 64 bits") << QByteArray(",\"byte_size\":99999999999999999999") << qint64(0);
        QTest::newRow("object") << QByteArray(",\"byte_size\":{}") << qint64(0);
    }
    void attachmentSizesAreReadTolerantly()
    {
        QFETCH(QByteArray, member);
        QFETCH(qint64, size);
        // The checks after the size run for each data row too, proving that a bad size leaves the
        // other members intact.
        const auto row = decodeFixture<MessageAttachmentRow>(attachmentRow(member));
        QCOMPARE(row.byteSize, size);
        QCOMPARE(row.mimeType, std::nullopt);
        QCOMPARE(row.storageBucket, std::nullopt);
        QCOMPARE(row.storageObjectPath, u"w/c/m/photo.png"_qs);
    }

    void attachmentRowStillNeedsItsRequiredFields()
    {
        // The tolerance stops at the size: renaming the key of the path or of the uploader leaves
        // a required member missing, and the row fails.
        QVERIFY(decodingError<MessageAttachmentRow>(attachmentRow({}).replace("\"storage_object_path\"", "\"path\"")));
        QVERIFY(decodingError<MessageAttachmentRow>(attachmentRow({}).replace("\"uploaded_by\"", "\"uploader\"")));
    }

    void mentionAndProjectionRows()
    {
        // A mention row needs its three identifiers here; its own id and creation time may be
        // missing.
        const auto mention
            = decodeFixture<MessageMentionRow>("{\"message_id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\","
                                               "\"conversation_id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\","
                                               "\"mentioned_user_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\"}");
        QCOMPARE(mention.id, std::nullopt);
        QCOMPARE(mention.createdAt, std::nullopt);
        QCOMPARE(mention.mentionedUserID, author);

        // The list is decoded from a JSON array. The fraction .000001 is one microsecond, the
        // smallest step that test::utc takes.
        const auto created
            = decodeFixture<QList<MessageTimestampRow>>("[{\"created_at\":\"2024-03-05T14:07:09.000001Z\"}]");
        QCOMPARE(created.size(), 1);
        QCOMPARE(created[0].createdAt, test::utc(2024, 3, 5, 14, 7, 9, 1));
        // A space in place of the T and an offset of just "+00" are accepted as well.
        const auto updated
            = decodeFixture<QList<MessageUpdateTimestampRow>>("[{\"updated_at\":\"2024-03-05 14:07:09+00\"}]");
        QCOMPARE(updated[0].updatedAt, test::utc(2024, 3, 5, 14, 7, 9));
        const auto ids = decodeFixture<QList<IdentifierRow>>("[{\"id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\"}]");
        QCOMPARE(ids[0].id, author);
        // A time given as a number is refused, and one bad element fails the whole list instead of
        // being skipped.
        QVERIFY(decodingError<QList<MessageTimestampRow>>("[{\"created_at\":1709647629}]"));
    }
};

KAVLO_TEST(MessageRecordsTest)

} // namespace MessageRecordsSuite
#include "MessageRecordsTest.moc"
