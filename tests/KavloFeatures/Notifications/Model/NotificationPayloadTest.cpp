/*
 * Checks how a push payload is turned into a route inside the app or into a deep link. Each JSON
 * fixture gets real ids in place of its markers, is converted to a variant map, normalised, and
 * only then resolved. The route is written as short text such as "W task T", so a table row can
 * state its whole outcome. The last tests build their maps directly, for shapes that the JSON
 * fixtures don't cover.
 */
#include "KavloFeatures/Notifications/Model/NotificationPayload.h"

#include "KavloCore/Foundation/Uuid.h"
#include "tests/support/KavloTest.h"

#include <QJsonDocument>
#include <QTest>

namespace NotificationPayloadSuite {

using namespace kavlo;

namespace {

// The ids are in lower case because `routeText` compares them with lower-case text.
const QString W = QStringLiteral("6f1d1a52-3d9e-4c61-9f0e-0e3b5a2c7d11");
const QString W2 = QStringLiteral("0b7c2d9a-51f4-4e3a-8c2b-7d6e5f4a3b21");
const QString C = QStringLiteral("a3c1e2f4-1111-4a2b-9c3d-4e5f6a7b8c9d");
const QString T = QStringLiteral("b4d2f3a5-2222-4b3c-8d4e-5f6a7b8c9d0e");

//! The fixture's JSON with the ids filled in, as the platform would hand the payload over.
QVariantMap payload(QString json)
{
    // "$W2" has to be replaced before "$W"; the other way round it would turn into the first
    // workspace's id followed by a stray 2.
    json.replace(QStringLiteral("$W2"), W2).replace(QStringLiteral("$W"), W);
    json.replace(QStringLiteral("$C"), C).replace(QStringLiteral("$T"), T);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // A fixture that doesn't parse would give an empty map and could pass as "none", so it aborts
    // the run instead.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(json));
    return document.toVariant().toMap();
}

// Gives the workspace, the destination's name and, where there is one, its id. An id other than
// the expected one shows as "?", so a mix-up fails the comparison.
QString routeText(const std::optional<PendingNotificationRoute> &route)
{
    if (!route)
        return QStringLiteral("none");
    // Any workspace other than the first reads as "W2".
    QString text = lowercaseUUIDString(route->workspaceID) == W ? QStringLiteral("W") : QStringLiteral("W2");
    text += u' ' + NotificationPayload::destinationName(route->destination);
    if (const auto id = route->destination.conversationID())
        text += lowercaseUUIDString(*id) == C ? QStringLiteral(" C") : QStringLiteral(" ?");
    if (const auto id = route->destination.taskID())
        text += lowercaseUUIDString(*id) == T ? QStringLiteral(" T") : QStringLiteral(" ?");
    return text;
}

} // namespace

class NotificationPayloadTest : public QObject {
    Q_OBJECT

private slots:
    void routes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");

        // Keys are matched without regard to case or surrounding spaces, and the kind without
        // regard to case.
        QTest::newRow("keys and kind in any case")
            << R"({"Workspace_ID": "$W", "Kind": "Conversation", " Conversation_ID ": "$C"})"
            << "W conversation C";
        // Both levels are complete, and the nested one is taken whole: workspace, kind and id.
        QTest::newRow("nested kavlo wins")
            << R"({"kavlo": {"workspace_id": "$W2", "kind": "task", "id": "$T"}, "workspace_id": "$W", "kind": "dashboard"})"
            << "W2 task T";
        // The `kavlo` level names no workspace and is passed over with its task. `data` has one,
        // so it wins over the outer level.
        QTest::newRow("kavlo without workspace falls back to data")
            << R"({"kavlo": {"kind": "task", "id": "$T"}, "data": {"workspace_id": "$W2", "kind": "settings"}, "workspace_id": "$W"})"
            << "W2 settings";
        // The nested task is not combined with the outer workspace; the outer level is resolved
        // from its own keys, which gives the conversation.
        QTest::newRow("nested levels never borrow the outer workspace")
            << R"({"kavlo": {"kind": "task", "id": "$T"}, "workspace_id": "$W", "conversation_id": "$C"})"
            << "W conversation C";
        // The camel-case spelling of the key counts too, and a workspace with nothing else leads
        // to its dashboard.
        QTest::newRow("workspace only") << R"({"workspaceId": "$W"})"
                                        << "W dashboard";
        QTest::newRow("task id only") << R"({"workspace_id": "$W", "task_id": "$T"})"
                                      << "W task T";
        // A task that can't be identified gives no route at all, whereas an unreadable
        // conversation id further down still leads to the dashboard.
        QTest::newRow("task kind without an id") << R"({"workspace_id": "$W", "kind": "task"})"
                                                 << "none";
        QTest::newRow("task kind with task_id") << R"({"workspace_id": "$W", "kind": "task", "task_id": "$T"})"
                                                << "W task T";
        // The kind may carry the id after a colon, with no separate id key.
        QTest::newRow("prefixed conversation") << R"({"workspace_id": "$W", "kind": "conversation:$C"})"
                                               << "W conversation C";
        QTest::newRow("prefixed task") << R"({"workspace_id": "$W", "destination_kind": " TASK:$T "})"
                                       << "W task T";
        // Every occurrence of a prefix goes before the rest is read, not only the leading one.
        QTest::newRow("prefixed conversation, prefix repeated")
            << R"({"workspace_id": "$W", "kind": "conversation:conversation:$C"})"
            << "W conversation C";
        QTest::newRow("prefixed task, prefix repeated") << R"({"workspace_id": "$W", "kind": "Task:TASK:task:$T"})"
                                                        << "W task T";
        // Taking the prefix out of the middle joins the two halves into the conversation's id
        // again.
        QTest::newRow("prefixed conversation, prefix inside the id")
            << R"({"workspace_id": "$W", "kind": "conversation:a3c1e2f4-1111-conversation:4a2b-9c3d-4e5f6a7b8c9d"})"
            << "W conversation C";
        // Without "conversation:" the rest is "task:" and an id, which is no valid id. It isn't
        // tried again as a task, so the dashboard is left.
        QTest::newRow("conversation prefix before a task prefix")
            << R"({"workspace_id": "$W", "kind": "conversation:task:$T"})"
            << "W dashboard";
        QTest::newRow("prefix with a bad id") << R"({"workspace_id": "$W", "kind": "conversation:not-a-uuid"})"
                                              << "W dashboard";
        QTest::newRow("unknown kind") << R"({"workspace_id": "$W", "kind": "mention"})"
                                      << "W dashboard";
        // The kind inside the destination map outranks the one beside it.
        QTest::newRow("destination map")
            << R"({"workspace_id": "$W", "kind": "conversation", "destination": {"kind": "task", "id": "$T"}})"
            << "W task T";
        // A destination given as plain text is read as the kind.
        QTest::newRow("destination as kind") << R"({"workspace_id": "$W", "destination": "settings"})"
                                             << "W settings";
        // With no kind to decide, `conversation_id` is preferred to `task_id`, and the bare `id`
        // is not used.
        QTest::newRow("no kind prefers the conversation")
            << R"({"workspace_id": "$W", "task_id": "$T", "conversation_id": "$C", "id": "$T"})"
            << "W conversation C";
        // Numbers are not converted to text, so this payload counts as having no workspace.
        QTest::newRow("a number as workspace id") << R"({"workspace_id": 42, "kind": "dashboard"})"
                                                  << "none";
        // The numeric `id` is skipped rather than ending the search, so `conversation_id` is still
        // found.
        QTest::newRow("a number as id")
            << R"({"workspace_id": "$W", "kind": "conversation", "id": 7, "conversation_id": "$C"})"
            << "W conversation C";
        // A kind that isn't text counts as absent, and the task id then decides.
        QTest::newRow("a Boolean as kind") << R"({"workspace_id": "$W", "kind": true, "task_id": "$T"})"
                                           << "W task T";
        // QUuid itself accepts an id in braces, so the plain form has to be required separately.
        QTest::newRow("a bad workspace id") << R"({"workspace_id": "{$W}"})"
                                            << "none";
        QTest::newRow("nothing") << R"({"aps": {"alert": "hi"}})"
                                 << "none";
    }

    void routes()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        // Resolving expects normalised keys, so the normalising step must come first, as it does
        // in each test here.
        const QVariantMap normalized = NotificationPayload::normalizedNotificationPayload(payload(json));
        QCOMPARE(routeText(NotificationPayload::resolvedNotificationRoute(normalized)), expected);
    }

    void deepLinks_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // "" for none

        QTest::newRow("deep link") << R"({"Deep_Link": " com.tovhal.kavlo://join?invite=abc "})"
                                   << "com.tovhal.kavlo://join?invite=abc";
        // The `deep_link_url` key is preferred although `url` is written first in the JSON.
        QTest::newRow("listed order") << R"({"url": "https://b.example/", "deep_link_url": "https://a.example/"})"
                                      << "https://a.example/";
        // QUrl's tolerant parsing could take such text for a relative path, so the row pins that
        // no link comes back.
        QTest::newRow("not a URL") << R"({"link": "not a link"})"
                                   << "";
        QTest::newRow("a number") << R"({"url": 5})"
                                  << "";
        QTest::newRow("blank") << R"({"url": "  "})"
                               << "";
    }

    void deepLinks()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const auto link
            = NotificationPayload::deepLink(NotificationPayload::normalizedNotificationPayload(payload(json)));
        QCOMPARE(link ? link->toString() : QString(), expected);
    }

    void payloadKeysAreNormalisedAndSorted()
    {
        const QVariantMap normalized = NotificationPayload::normalizedNotificationPayload(
            payload(QStringLiteral(R"({"id": "x", "APS": {"Badge": 1}})")));
        // Only the top-level keys are listed, lower-cased, sorted and joined by commas; the nested
        // `badge` is normalised but not named.
        QCOMPARE(NotificationPayload::payloadKeys(normalized), QStringLiteral("aps,id"));
        QVERIFY(normalized.value(QStringLiteral("aps")).toMap().contains(QStringLiteral("badge")));
    }

    void hashesAreNormalisedLikeMaps()
    {
        // Parsed JSON yields maps only, so the nested hash is built by hand; its keys must be
        // normalised like a map's for the workspace to be found.
        QVariantHash nested;
        nested.insert(QStringLiteral("Workspace_Id"), W);
        nested.insert(QStringLiteral("KIND"), QStringLiteral("settings"));
        QVariantMap outer;
        outer.insert(QStringLiteral("Kavlo"), nested);
        const auto route
            = NotificationPayload::resolvedNotificationRoute(NotificationPayload::normalizedNotificationPayload(outer));
        QCOMPARE(routeText(route), QStringLiteral("W settings"));
    }

    void deeplyNestedPayloadsEndWithoutARoute()
    {
        // A valid workspace id lies under 200 nested `kavlo` maps. Such depth must end in no
        // route, not in unbounded recursion.
        QVariantMap inner { { QStringLiteral("workspace_id"), W } };
        for (int level = 0; level < 200; ++level)
            inner = QVariantMap { { QStringLiteral("kavlo"), inner } };
        const auto route
            = NotificationPayload::resolvedNotificationRoute(NotificationPayload::normalizedNotificationPayload(inner));
        QCOMPARE(route, std::nullopt);
    }
};

KAVLO_TEST(NotificationPayloadTest)

} // namespace NotificationPayloadSuite
#include "NotificationPayloadTest.moc"
