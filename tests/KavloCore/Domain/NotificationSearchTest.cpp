/*
 * Checks how notifications, notification events and search results are compared, hashed,
 * identified and converted to and from JSON. Fixed UUIDs and small builders supply the values, and
 * tests that run over many inputs take their rows from a slot of the same name ending in _data.
 * Rows hold plain text for destinations and for the type to decode, which the helpers turn into
 * values and template calls. The failure rows start from JSON encoded by the code under test and
 * alter one key, so a change to the encoded form reaches those rows too. The shared constants are
 * never modified, so the tests do not depend on the order they run in.
 */
#include "KavloCore/Domain/NotificationEvent.h"
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/NotificationType.h"
#include "KavloCore/Domain/SearchResult.h"
#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloCore/Domain/SearchResultKind.h"
#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloCore/Domain/DomainJsonSupport.h"
#include "tests/support/KavloTest.h"

#include <QSet>
#include <QTest>

namespace NotificationSearchSuite {

using namespace kavlo;
using namespace kavlo::domaintest;

namespace {

const QString workspaceText = u"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17"_qs;
const QString taskText = u"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65"_qs;
// The texts must stay above these lines, because constants in one source file are initialized from
// top to bottom. The result of parseUUID is dereferenced without a check, so each text has to be a
// valid UUID.
const QUuid workspaceW = *parseUUID(workspaceText);
const QUuid taskT = *parseUUID(taskText);
const QUuid notificationN = *parseUUID(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// Each call builds a fresh item with the same id, workspace, body, type, time and destination. Two
// results therefore differ only in the arguments passed, which lets a test attribute an inequality
// to one field.
NotificationItem notification(bool isUnread = true, const QString &title = u"Mentioned you"_qs)
{
    // The time has a fractional part, 123456 microseconds past the whole second, so the round
    // trips also cover a time that is not a whole number of seconds.
    return NotificationItem(notificationN, workspaceW, title, u"in #design"_qs, NotificationType::mention, isUnread,
        Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'123'456), SearchResultDestination::task(taskT));
}

// Turns the text in a data row into a destination. Both cases with a payload carry taskT, so rows
// that expect "task" or "conversation" must use that UUID. Names without a branch here give the
// dashboard.
SearchResultDestination destinationNamed(const QString &name)
{
    if (name == u"conversation")
        return SearchResultDestination::conversation(taskT);
    if (name == u"task")
        return SearchResultDestination::task(taskT);
    if (name == u"settings")
        return SearchResultDestination::settings();
    return SearchResultDestination::dashboard();
}

// Chooses the template argument at run time, since a data row can hold only the type's name. The
// decoded value is dropped because the caller is interested in the exception alone. A name without
// a branch aborts the run through qFatal, so a new type needs its own branch before a row can use
// it.
void decodeAs(const QString &type, const Json &json)
{
    if (type == u"SearchResultDestination")
        (void)fromJson<SearchResultDestination>(json);
    else if (type == u"NotificationItem")
        (void)fromJson<NotificationItem>(json);
    else if (type == u"NotificationEvent")
        (void)fromJson<NotificationEvent>(json);
    else if (type == u"SearchResult")
        (void)fromJson<SearchResult>(json);
    else
        qFatal("unknown type");
}

// Replaces the key, or adds it if absent, in a copy, so one base object can serve many rows. The
// result is text so that it fits the same column as the hand-written JSON.
QByteArray withKey(const Json &object, const char *key, const Json &value)
{
    Json copy = object;
    copy[key] = value;
    return QByteArray::fromStdString(copy.dump());
}

// Companion of withKey for rows about a missing key. The key has to exist in the object, or the
// row would hold the unchanged JSON and decode successfully.
QByteArray withoutKey(const Json &object, const char *key)
{
    Json copy = object;
    copy.erase(key);
    return QByteArray::fromStdString(copy.dump());
}

} // namespace

// Qt Test runs the private slots as tests and calls a matching _data slot first to fill the table.
// Because Q_OBJECT is used in a source file, the generated moc file has to be included at the end
// of it.
class NotificationSearchTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void notificationTypes_data()
    {
        QTest::addColumn<NotificationType>("type");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("mention") << NotificationType::mention << u"mention"_qs << u"at"_qs;
        QTest::newRow("directMessage") << NotificationType::directMessage << u"directMessage"_qs
                                       << u"bubble.left.and.bubble.right"_qs;
        QTest::newRow("threadReply") << NotificationType::threadReply << u"threadReply"_qs << u"text.bubble"_qs;
        QTest::newRow("taskAssigned") << NotificationType::taskAssigned << u"taskAssigned"_qs << u"checklist"_qs;
        QTest::newRow("dueSoon") << NotificationType::dueSoon << u"dueSoon"_qs << u"clock.badge.exclamationmark"_qs;
    }
    void notificationTypes()
    {
        QFETCH(NotificationType, type);
        QFETCH(QString, raw);
        QFETCH(QString, symbol);
        QCOMPARE(toRawValue(type), raw);
        QCOMPARE(id(type), raw);
        // The qualification is needed: the local variable that QFETCH declares is also called
        // symbol and hides the function.
        QCOMPARE(kavlo::symbol(type), symbol);
        // The lookup gives an optional, so the expected value is wrapped in one too. This is the
        // reverse of the first comparison: text back to the case it came from.
        QCOMPARE(fromRawValue<NotificationType>(raw), std::optional(type));
    }

    void closedVocabulariesAreExactAndOrdered()
    {
        const std::array types { NotificationType::mention, NotificationType::directMessage,
            NotificationType::threadReply, NotificationType::taskAssigned, NotificationType::dueSoon };
        // Comparing whole arrays fixes the order as well as the members. Adding, removing or
        // moving a case means changing this list on purpose.
        QVERIFY(allCases<NotificationType> == types);
        const std::array kinds { SearchResultKind::conversation, SearchResultKind::task, SearchResultKind::person,
            SearchResultKind::workspace };
        QVERIFY(allCases<SearchResultKind> == kinds);
        // Goes from case to id and back, so the id of a kind must also be its raw value.
        for (const SearchResultKind kind : kinds)
            QCOMPARE(fromRawValue<SearchResultKind>(id(kind)), std::optional(kind));

        // The backend's own spellings are mapped elsewhere; these types accept only their case names.
        for (const auto *text : { u"DirectMessage", u"direct_message", u"directmessage", u" mention", u"" })
            QCOMPARE(fromRawValue<NotificationType>(QStringView(text)), std::nullopt);
        // A capital letter or a plural is enough for rejection; there is no case folding or alias.
        QCOMPARE(fromRawValue<SearchResultKind>(u"Task"), std::nullopt);
        QCOMPARE(fromRawValue<SearchResultKind>(u"people"), std::nullopt);
    }

    void destinationKeys()
    {
        // Parsing from lower-case text and expecting the upper-case key shows that the key is
        // written from the UUID value and not from the text it was read from.
        const auto conversation = SearchResultDestination::conversation(*parseUUID(taskText.toLower()));
        QCOMPARE(conversation.stableKey(), u"conversation:"_qs + taskText);
        // The prefix "conversation:" has 13 characters and the UUID text without braces has 36,
        // which gives 49. For "task:" it is 5 + 36 = 41.
        QCOMPARE(conversation.stableKey().size(), 49);
        QCOMPARE(SearchResultDestination::task(taskT).stableKey().size(), 41);
        QCOMPARE(SearchResultDestination::dashboard().stableKey(), u"dashboard"_qs);
        QCOMPARE(SearchResultDestination::settings().stableKey(), u"settings"_qs);
    }

    void destinationEquality()
    {
        QVERIFY(SearchResultDestination::task(taskT) == SearchResultDestination::task(taskT));
        // The same UUID under a different case is a different destination, so the case has to take
        // part in the comparison along with the payload.
        QVERIFY(SearchResultDestination::task(taskT) != SearchResultDestination::conversation(taskT));
        QVERIFY(SearchResultDestination::task(taskT) != SearchResultDestination::task(workspaceW));
        QVERIFY(SearchResultDestination::dashboard() != SearchResultDestination::settings());
        // The nil UUID is a real payload, not "no payload".
        QVERIFY(SearchResultDestination::task(QUuid()) != SearchResultDestination::dashboard());
        // Five elements go in and the task destination appears twice, so four remain. This needs
        // qHash to agree with equality, or the duplicate could survive.
        const QSet<SearchResultDestination> set { SearchResultDestination::dashboard(),
            SearchResultDestination::settings(), SearchResultDestination::task(taskT),
            SearchResultDestination::conversation(taskT), SearchResultDestination::task(taskT) };
        QCOMPARE(set.size(), 4);
        // Each payload accessor answers only for its own case and is empty for the others, so a
        // caller can test the optional and need not look at the case first.
        QCOMPARE(SearchResultDestination::task(taskT).taskID(), std::optional(taskT));
        QCOMPARE(SearchResultDestination::task(taskT).conversationID(), std::nullopt);
        QCOMPARE(SearchResultDestination::dashboard().taskID(), std::nullopt);
    }

    // The expected text is the workspace UUID, kind, title, subtitle and destination key, each as
    // Base64 of its UTF-8 bytes, joined by dots. Padding stays: "task" has 4 bytes and so gives 8
    // characters ending in "==", while the 36-byte UUID text gives 48 with no padding.
    void derivedIdentifier_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<SearchResultKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("expected");
        QTest::newRow("task, padding kept")
            << workspaceText << SearchResultKind::task << u"Fix login"_qs << u"Mobile"_qs << u"task"_qs
            << u"N0QzQTFDNTItOTBCNC00RThGLUE2QzEtMkI1RDBFOUY0QTE3.dGFzaw==.Rml4IGxvZ2lu."
               "TW9iaWxl.dGFzazowRjZFMkIxOS01OEMzLTREN0EtOUUyMS1CNEM4RDA3QTNGNjU="_qs;
        // The expected text equals that of the row above, because the workspace is parsed to a
        // UUID first and the case of the input is lost there.
        QTest::newRow("lower-case workspace text")
            << workspaceText.toLower() << SearchResultKind::task << u"Fix login"_qs << u"Mobile"_qs << u"task"_qs
            << u"N0QzQTFDNTItOTBCNC00RThGLUE2QzEtMkI1RDBFOUY0QTE3.dGFzaw==."
               "Rml4IGxvZ2lu.TW9iaWxl.dGFzazowRjZFMkIxOS01OEMzLTREN0EtOUUyMS1"
               "CNEM4RDA3QTNGNjU="_qs;
        // An empty subtitle still has its place: its segment is empty and two dots stand side by
        // side. Dropping it would shift the destination into the subtitle's position.
        QTest::newRow("empty subtitle")
            << workspaceText << SearchResultKind::workspace << u"Ops"_qs << QString() << u"dashboard"_qs
            << u"N0QzQTFDNTItOTBCNC00RThGLUE2QzEtMkI1RDBFOUY0QTE3.d29ya3NwYWNl.T3Bz..ZGFzaGJvYXJk"_qs;
        // "Zoë" as UTF-8 (5A 6F C3 AB), a title with dots, and the settings destination.
        QTest::newRow("non-ASCII and dots")
            << workspaceText << SearchResultKind::person << u"Zo\u00EB"_qs << u"a.b"_qs << u"settings"_qs
            << u"N0QzQTFDNTItOTBCNC00RThGLUE2QzEtMkI1RDBFOUY0QTE3.cGVyc29u.Wm/Dqw==."
               "YS5i.c2V0dGluZ3M="_qs;
    }
    void derivedIdentifier()
    {
        QFETCH(QString, workspace);
        QFETCH(SearchResultKind, kind);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, destination);
        QFETCH(QString, expected);
        const SearchResult result(
            std::nullopt, *parseUUID(workspace), kind, title, subtitle, destinationNamed(destination));
        // The identifier is that of the values the result was made with, whatever changed since.
        SearchResult edited = result;
        edited.title += u", edited"_qs;
        edited.subtitle = u"other"_qs;
        // Picks a kind that differs from the row's own, so the edit is a real change for each row.
        edited.kind = kind == SearchResultKind::task ? SearchResultKind::person : SearchResultKind::task;
        edited.destination = SearchResultDestination::settings();
        // The id must survive the edits above, so it has to be stored at construction. Computing
        // it on each call from the public fields would fail here.
        QCOMPARE(edited.id(), expected);
        QCOMPARE(result.id(), expected);
        // Four dots mean five segments. The Base64 alphabet has no dot, so a dot inside the text,
        // as in "a.b", cannot add another separator.
        QCOMPARE(result.id().count(u'.'), 4);
        // Stored unchanged beside the identifier.
        QCOMPARE(result.title, title);
        QCOMPARE(result.subtitle, subtitle);
    }

    // Changes one input at a time against a common base and expects another id. A new input to the
    // derivation needs its own line here.
    void identifierDependsOnEveryInput()
    {
        auto derive = [](SearchResultKind kind, const QString &title, const QString &subtitle,
                          const SearchResultDestination &destination) {
            return SearchResult(std::nullopt, workspaceW, kind, title, subtitle, destination).id();
        };
        const QString base = derive(SearchResultKind::task, u"A"_qs, u"B"_qs, SearchResultDestination::task(taskT));
        // Repeating the same inputs must give the same id; without this, the inequalities below
        // would also pass for an id made at random.
        QCOMPARE(derive(SearchResultKind::task, u"A"_qs, u"B"_qs, SearchResultDestination::task(taskT)), base);
        QVERIFY(derive(SearchResultKind::task, u"A"_qs, u"B"_qs, SearchResultDestination::conversation(taskT)) != base);
        QVERIFY(derive(SearchResultKind::conversation, u"A"_qs, u"B"_qs, SearchResultDestination::task(taskT)) != base);
        // Without separate segments "A.B" + "" and "A" + ".B" could collide.
        QVERIFY(derive(SearchResultKind::task, u"AB"_qs, QString(), SearchResultDestination::task(taskT))
            != derive(SearchResultKind::task, u"A"_qs, u"B"_qs, SearchResultDestination::task(taskT)));
        // Built by hand because the lambda always uses workspaceW, and here the workspace is the
        // input that changes.
        QVERIFY(SearchResult(
                    std::nullopt, taskT, SearchResultKind::task, u"A"_qs, u"B"_qs, SearchResultDestination::task(taskT))
                    .id()
            != base);
    }

    void givenIdentifierIsKeptAsIs()
    {
        // QString() becomes an optional that holds an empty string, which differs from
        // std::nullopt. Only std::nullopt asks for a derived id, so an empty id that was given
        // stays empty.
        const SearchResult empty(
            QString(), workspaceW, SearchResultKind::task, u"A"_qs, u"B"_qs, SearchResultDestination::dashboard());
        QCOMPARE(empty.id(), QString());
        const SearchResult spaced(u"  row-7 "_qs, workspaceW, SearchResultKind::task, u" A "_qs, u"B"_qs,
            SearchResultDestination::dashboard());
        QCOMPARE(spaced.id(), u"  row-7 "_qs);
        QCOMPARE(spaced.title, u" A "_qs);

        // Identity takes part in equality: the same content under a given and a derived id differs.
        const SearchResult derived(
            std::nullopt, workspaceW, SearchResultKind::task, u"A"_qs, u"B"_qs, SearchResultDestination::dashboard());
        QVERIFY(empty != derived);
        // Passing the derived text in as a given id makes the two equal, so a result's equality
        // does not depend on how its id came about.
        QVERIFY(SearchResult(derived.id(), workspaceW, SearchResultKind::task, u"A"_qs, u"B"_qs,
                    SearchResultDestination::dashboard())
            == derived);
    }

    // "ë" can be one code point, U+00EB, or "e" followed by U+0308. Both spellings must compare
    // equal, and equal values must also have equal hashes, or a QSet or QHash could keep both or
    // miss a lookup.
    void canonicallyEquivalentTextIsEqual()
    {
        const NotificationItem precomposed = notification(true, u"Zo\u00EB"_qs);
        const NotificationItem decomposed = notification(true, u"Zoe\u0308"_qs);
        QVERIFY(precomposed == decomposed);
        QCOMPARE(qHash(precomposed), qHash(decomposed));
        // An event has to pass the comparison and the hash on to the item it holds; comparing its
        // raw text here would bring the difference back.
        QVERIFY(NotificationEvent::notificationUpserted(precomposed)
            == NotificationEvent::notificationUpserted(decomposed));
        QCOMPARE(qHash(NotificationEvent::notificationUpserted(precomposed)),
            qHash(NotificationEvent::notificationUpserted(decomposed)));

        // Both results are given the id "r", since the id takes part in equality. That leaves the
        // spelling of the title as the only difference.
        const SearchResult a(u"r"_qs, workspaceW, SearchResultKind::person, u"Zo\u00EB"_qs, QString(),
            SearchResultDestination::settings());
        const SearchResult b(u"r"_qs, workspaceW, SearchResultKind::person, u"Zoe\u0308"_qs, QString(),
            SearchResultDestination::settings());
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
    }

    // These items share one id and are still unequal when another field differs, so a change such
    // as read to unread can be noticed by comparison. To find the same notification again, compare
    // ids.
    void notificationIdentityIsNotEquality()
    {
        QVERIFY(notification(true) != notification(false));
        NotificationItem moved = notification();
        moved.destination = SearchResultDestination::conversation(taskT);
        QVERIFY(moved != notification());
        // Putting the old destination back restores equality: only the present values count, not
        // that the item was modified.
        moved.destination = SearchResultDestination::task(taskT);
        QVERIFY(moved == notification());
    }

    void notificationEvents()
    {
        const auto upsert = NotificationEvent::notificationUpserted(notification());
        const auto removal = NotificationEvent::notificationRemoved(notificationN);
        QCOMPARE(upsert.kind(), NotificationEvent::Kind::notificationUpserted);
        QVERIFY(upsert.notification() == notification());
        // The upsert does contain an id inside its item, but notificationID() answers only for a
        // removal. Code that needs the id of either event has to look at the kind first.
        QCOMPARE(upsert.notificationID(), std::nullopt);
        QCOMPARE(removal.kind(), NotificationEvent::Kind::notificationRemoved);
        QCOMPARE(removal.notificationID(), std::optional(notificationN));
        QVERIFY(!removal.notification().has_value());

        QVERIFY(removal == NotificationEvent::notificationRemoved(notificationN));
        QVERIFY(removal != NotificationEvent::notificationRemoved(workspaceW));
        QVERIFY(upsert != NotificationEvent::notificationUpserted(notification(false)));
        QVERIFY(upsert != removal); // same notification id, different case
        // The removal is inserted twice, so three elements leave two. The parentheses around the
        // braced list are needed, because the preprocessor would otherwise split the macro's
        // arguments at its commas.
        QCOMPARE(
            QSet<NotificationEvent>({ upsert, removal, NotificationEvent::notificationRemoved(notificationN) }).size(),
            2);
    }

    // Fixes the written form: an object with one key, the case name. Its value is an empty object
    // for a bare case, "_0" for an unlabelled payload, and "notificationID" for a removal. Both
    // sides go through dump(), so spacing in the literals does not matter.
    void taggedJsonForms()
    {
        QCOMPARE(dumped(toJson(SearchResultDestination::dashboard())), dumped(parseJson(R"({"dashboard":{}})")));
        QCOMPARE(dumped(toJson(SearchResultDestination::settings())), dumped(parseJson(R"({"settings":{}})")));
        QCOMPARE(dumped(toJson(SearchResultDestination::conversation(*parseUUID(taskText.toLower())))),
            dumped(parseJson(R"({"conversation":{"_0":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65"}})")));
        QCOMPARE(dumped(toJson(SearchResultDestination::task(taskT))),
            dumped(parseJson(R"({"task":{"_0":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65"}})")));
        QCOMPARE(dumped(toJson(NotificationEvent::notificationRemoved(notificationN))),
            dumped(parseJson(R"({"notificationRemoved":{"notificationID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})")));

        const Json upsert = toJson(NotificationEvent::notificationUpserted(notification()));
        QCOMPARE(upsert.size(), size_t(1));
        QCOMPARE(upsert["notificationUpserted"].size(), size_t(1));
        QCOMPARE(dumped(upsert["notificationUpserted"]["_0"]), dumped(toJson(notification())));

        const Json item = toJson(notification());
        QCOMPARE(dumped(item["destination"]),
            dumped(parseJson(R"({"task":{"_0":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65"}})")));
        QCOMPARE(dumped(item["type"]), dumped(Json("mention")));
        QCOMPARE(dumped(item["workspaceID"]), dumped(Json("7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17")));
        // One key for each of the eight constructor arguments. The count catches an extra key,
        // which the checks of single keys above would let through.
        QCOMPARE(item.size(), size_t(8));
    }

    void jsonRoundTrips()
    {
        for (const auto &destination :
            { SearchResultDestination::dashboard(), SearchResultDestination::conversation(taskT),
                SearchResultDestination::task(taskT), SearchResultDestination::settings() })
            QVERIFY(roundTrip(destination) == destination);
        QVERIFY(roundTrip(notification()) == notification());
        const auto upsert = NotificationEvent::notificationUpserted(notification(false));
        QVERIFY(roundTrip(upsert) == upsert);
        const auto removal = NotificationEvent::notificationRemoved(notificationN);
        QVERIFY(roundTrip(removal) == removal);

        // The derived identifier travels as written and is not derived again on reading.
        const SearchResult derived(std::nullopt, workspaceW, SearchResultKind::task, u"Fix login"_qs, u"Mobile"_qs,
            SearchResultDestination::task(taskT));
        QVERIFY(roundTrip(derived) == derived);
        // A plain round trip cannot tell a stored id from one derived again, since both give the
        // same text. Replacing the id with a value no derivation would give does show it.
        const Json tampered = parseJson(withKey(toJson(derived), "id", "custom"));
        QCOMPARE(fromJson<SearchResult>(tampered).id(), u"custom"_qs);
        // An empty id in the JSON is also kept and does not trigger derivation.
        const Json emptyID = parseJson(withKey(toJson(derived), "id", ""));
        QCOMPARE(fromJson<SearchResult>(emptyID).id(), QString());
    }

    void taggedDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dashboard") << QByteArray(R"({"dashboard":{}})") << u"dashboard"_qs;
        QTest::newRow("payload of a bare case is not read") << QByteArray(R"({"settings":{"_0":1}})") << u"settings"_qs;
        // Only known case names count towards the rule of exactly one key, so "inbox" neither
        // fails the decoding nor makes this two cases.
        QTest::newRow("unknown key ignored") << QByteArray(R"({"dashboard":{},"inbox":{}})") << u"dashboard"_qs;
        QTest::newRow("lower-case uuid") << QByteArray(R"({"task":{"_0":"0f6e2b19-58c3-4d7a-9e21-b4c8d07a3f65"}})")
                                         << u"task"_qs;
        QTest::newRow("conversation") << QByteArray(R"({"conversation":{"_0":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65"}})")
                                      << u"conversation"_qs;
    }
    void taggedDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QVERIFY(fromJson<SearchResultDestination>(parseJson(json)) == destinationNamed(expected));
    }

    // Each row gives the kind of error and the path of keys from the root to the value that
    // failed. An empty path means the root itself. The kind is stored as an int and compared as
    // one.
    void decodingFailures_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("detail"); // the error's debug description when it matters
        using K = DecodingError::Kind;
        const QString keyCount = u"Invalid number of keys found, expected one."_qs;
        const QString destination = u"SearchResultDestination"_qs;
        const QString event = u"NotificationEvent"_qs;

        QTest::newRow("empty object") << destination << QByteArray("{}") << int(K::TypeMismatch) << QStringList {}
                                      << keyCount;
        QTest::newRow("two cases") << destination << QByteArray(R"({"dashboard":{},"settings":{}})")
                                   << int(K::TypeMismatch) << QStringList {} << keyCount;
        // The object has two keys, but neither is a known case: names are case-sensitive and "_0"
        // belongs one level down. The count is therefore zero, with the same message as for an
        // empty object.
        QTest::newRow("only unknown keys") << destination << QByteArray(R"({"Dashboard":{},"_0":{}})")
                                           << int(K::TypeMismatch) << QStringList {} << keyCount;
        // The contents of a bare case are ignored, yet its value must still be an object. Null is
        // a type mismatch here, unlike a null payload further down, which is reported as a missing
        // value.
        QTest::newRow("bare case holding null") << destination << QByteArray(R"({"dashboard":null})")
                                                << int(K::TypeMismatch) << QStringList { u"dashboard"_qs } << QString();
        QTest::newRow("bare case holding true") << destination << QByteArray(R"({"dashboard":true})")
                                                << int(K::TypeMismatch) << QStringList { u"dashboard"_qs } << QString();
        QTest::newRow("bare case holding text") << destination << QByteArray(R"({"settings":"settings"})")
                                                << int(K::TypeMismatch) << QStringList { u"settings"_qs } << QString();
        QTest::newRow("case name as a string")
            << destination << QByteArray(R"("dashboard")") << int(K::TypeMismatch) << QStringList {} << QString();
        // For a missing key the path ends with the key that was looked for, although it is not in
        // the JSON.
        QTest::newRow("task without payload") << destination << QByteArray(R"({"task":{}})") << int(K::KeyNotFound)
                                              << QStringList { u"task"_qs, u"_0"_qs } << QString();
        QTest::newRow("task with labelled payload")
            << destination << QByteArray(R"({"task":{"taskID":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65"}})")
            << int(K::KeyNotFound) << QStringList { u"task"_qs, u"_0"_qs } << QString();
        // The value is a string as required but not a UUID, so the error is corrupted data and not
        // a type mismatch.
        QTest::newRow("conversation with bad uuid")
            << destination << QByteArray(R"({"conversation":{"_0":"0F6E"}})") << int(K::DataCorrupted)
            << QStringList { u"conversation"_qs, u"_0"_qs } << QString();
        QTest::newRow("conversation with null uuid")
            << destination << QByteArray(R"({"conversation":{"_0":null}})") << int(K::ValueNotFound)
            << QStringList { u"conversation"_qs, u"_0"_qs } << QString();

        const Json item = toJson(notification());
        const QByteArray itemText = QByteArray::fromStdString(item.dump());
        QTest::newRow("event without cases")
            << event << QByteArray(R"({"notificationID":"x"})") << int(K::TypeMismatch) << QStringList {} << keyCount;
        // Both payloads are valid, so only the number of cases can cause the error. The +
        // operators bind tighter than <<, so the joined pieces fill a single column.
        QTest::newRow("event with both cases") << event
                                               << QByteArray(R"({"notificationUpserted":{"_0":)") + itemText
                + R"(},"notificationRemoved":{"notificationID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})"
                                               << int(K::TypeMismatch) << QStringList {} << keyCount;
        QTest::newRow("upsert without item")
            << event << QByteArray(R"({"notificationUpserted":{}})") << int(K::KeyNotFound)
            << QStringList { u"notificationUpserted"_qs, u"_0"_qs } << QString();
        QTest::newRow("removal with unlabelled id")
            << event << QByteArray(R"({"notificationRemoved":{"_0":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})")
            << int(K::KeyNotFound) << QStringList { u"notificationRemoved"_qs, u"notificationID"_qs } << QString();
        // The path runs through the event into the item, so an inner decoder has to extend the
        // outer path and not start a new one. The two closing braces end the "_0" wrapper and the
        // event.
        QTest::newRow("upsert with a broken item")
            << event << QByteArray(R"({"notificationUpserted":{"_0":)") + withoutKey(item, "isUnread") + "}}"
            << int(K::KeyNotFound) << QStringList { u"notificationUpserted"_qs, u"_0"_qs, u"isUnread"_qs } << QString();

        const QString notificationType = u"NotificationItem"_qs;
        QTest::newRow("item without destination")
            << notificationType << withoutKey(item, "destination") << int(K::KeyNotFound)
            << QStringList { u"destination"_qs } << QString();
        QTest::newRow("item with backend type text")
            << notificationType << withKey(item, "type", "direct_message") << int(K::DataCorrupted)
            << QStringList { u"type"_qs } << QString();
        QTest::newRow("item with null createdAt")
            << notificationType << withKey(item, "createdAt", nullptr) << int(K::ValueNotFound)
            << QStringList { u"createdAt"_qs } << QString();
        // Inside an item, the destination's own error keeps its message and only gains the outer
        // key in its path.
        QTest::newRow("item with empty destination")
            << notificationType << withKey(item, "destination", Json::object()) << int(K::TypeMismatch)
            << QStringList { u"destination"_qs } << keyCount;
        QTest::newRow("item with broken destination")
            << notificationType << withKey(item, "destination", parseJson(R"({"task":{"_0":7}})"))
            << int(K::TypeMismatch) << QStringList { u"destination"_qs, u"task"_qs, u"_0"_qs } << QString();

        const Json result = toJson(SearchResult(
            std::nullopt, workspaceW, SearchResultKind::task, u"A"_qs, u"B"_qs, SearchResultDestination::dashboard()));
        const QString searchResult = u"SearchResult"_qs;
        // Derivation belongs to construction only. Decoding without an id must fail, so that an id
        // lost on the way is not silently replaced.
        QTest::newRow("result without id is not derived")
            << searchResult << withoutKey(result, "id") << int(K::KeyNotFound) << QStringList { u"id"_qs } << QString();
        QTest::newRow("result with null id") << searchResult << withKey(result, "id", nullptr) << int(K::ValueNotFound)
                                             << QStringList { u"id"_qs } << QString();
        QTest::newRow("result with capitalised kind")
            << searchResult << withKey(result, "kind", "Task") << int(K::DataCorrupted) << QStringList { u"kind"_qs }
            << QString();
        QTest::newRow("result without subtitle") << searchResult << withoutKey(result, "subtitle")
                                                 << int(K::KeyNotFound) << QStringList { u"subtitle"_qs } << QString();
    }
    void decodingFailures()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QStringList, path);
        QFETCH(QString, detail);
        try {
            decodeAs(type, parseJson(json));
            // Reached only if decodeAs returns normally, so a row whose JSON has become acceptable
            // fails here and does not pass unnoticed.
            QFAIL("decoding succeeded");
        } catch (const DecodingError &error) {
            QCOMPARE(int(error.kind()), kind);
            QCOMPARE(error.codingPath(), path);
            // An empty detail means the row leaves the wording open; only the rows about the
            // number of keys fix the message.
            if (!detail.isEmpty())
                QCOMPARE(error.debugDescription(), detail);
        }
    }
};

KAVLO_TEST(NotificationSearchTest)

} // namespace NotificationSearchSuite
#include "NotificationSearchTest.moc"
