/*
 * Boots the complete app model through its production factory, with test dependencies, and
 * observes it from outside as a user interface would. Each test first fixes the environment
 * settings that select the mode, then creates the session store and the model, and lets the event
 * loop run until the expected phase is reached. The demo tests compare the booted model with a
 * second filling of the demo data, and the last test points live mode at a local backend. Since
 * the environment belongs to the whole process, the settings object restores it when a test ends.
 */
#include "KavloCore/Async/ManualClock.h"
#include "KavloData/Mock/MockDemoData.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"
#include "tests/support/KavloTest.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/SessionStoreFixture.h"

#include <QSet>
#include <QTest>

#include <algorithm>

namespace ModelBootSuite {

using namespace kavlo;

namespace {

// ScopedSettings walks this list both to set and to restore, so a setting missing from it is
// neither cleared nor applied, even if a test passes a value for it. A new setting that influences
// the boot has to be added here, or the developer's own environment leaks into the tests.
const QStringList settingKeys {
    QStringLiteral("KAVLO_APP_MODE"),
    QStringLiteral("KAVLO_SCAFFOLD_SESSION"),
    QStringLiteral("KAVLO_SUPABASE_URL"),
    QStringLiteral("KAVLO_SUPABASE_ANON_KEY"),
    QStringLiteral("KAVLO_SUPABASE_ACCESS_TOKEN"),
    QStringLiteral("KAVLO_SUPABASE_REFRESH_TOKEN"),
    QStringLiteral("KAVLO_SUPABASE_REDIRECT_URL"),
    QStringLiteral("KAVLO_ALLOW_PREVIEW_FALLBACK"),
    QStringLiteral("KAVLO_POSTHOG_API_KEY"),
    QStringLiteral("KAVLO_POSTHOG_HOST"),
    QStringLiteral("KAVLO_CRASHLYTICS_ENABLED"),
    QStringLiteral("KAVLO_FIREBASE_GOOGLE_SERVICE_INFO_PLIST"),
};

// Sets the given settings and unsets every other one, for as long as it lives.
class ScopedSettings final {
public:
    // The old value is stored before the variable is overwritten. Variables that were not set get
    // no entry, which is how the destructor tells "unset again" from "set to an empty value".
    explicit ScopedSettings(const QHash<QString, QString> &values)
    {
        for (const QString &key : settingKeys) {
            const QByteArray name = key.toUtf8();
            if (qEnvironmentVariableIsSet(name.constData()))
                m_previous.insert(key, qEnvironmentVariable(name.constData()));
            if (values.contains(key))
                qputenv(name.constData(), values.value(key).toUtf8());
            else
                qunsetenv(name.constData());
        }
    }
    // Runs after the model is gone, because the tests declare the settings first and locals are
    // destroyed in reverse order. The model therefore sees the same settings for its whole life.
    ~ScopedSettings()
    {
        for (const QString &key : settingKeys) {
            const QByteArray name = key.toUtf8();
            if (m_previous.contains(key))
                qputenv(name.constData(), m_previous.value(key).toUtf8());
            else
                qunsetenv(name.constData());
        }
    }

private:
    QHash<QString, QString> m_previous;
};

//! The phases the model moves through, starting with the one it was made in.
void recordPhases(KavloAppModel &model, QList<KavloAppPhase> &phases)
{
    // Has to be called before the event loop runs, or the starting phase is missed. The list is
    // captured by reference, so later changes land in the caller's own list, and each signal adds
    // the phase current at that moment.
    phases = { model.appPhase() };
    QObject::connect(&model, &KavloAppModel::appPhaseChanged, &model, [&] { phases.append(model.appPhase()); });
}

//! The production assembly, with the saved session kept in a temporary store and time standing
//! still, so nothing of the machine's user is read.
KavloLiveServiceDependencies testDependencies(const test::SessionStoreFixture &session)
{
    KavloLiveServiceDependencies dependencies;
    dependencies.keychain = session.keychain;
    dependencies.settings = session.settings;
    dependencies.clock = std::make_shared<ManualClock>();
    return dependencies;
}

//! What can be compared of a message across two fillings of the demo data (whose ids, apart from
//! a few fixed ones, are new on each call).
QList<QPair<QUuid, QString>> authorsAndBodies(const QList<Message> &messages)
{
    // Sorting by author and then body removes any dependence on order. A list is used instead of a
    // set so that repeated rows count: a message shown twice makes the comparison fail.
    QList<QPair<QUuid, QString>> rows;
    for (const Message &message : messages)
        rows.append({ message.authorID(), message.body });
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Conversations are compared by id, unlike messages, so this needs conversation ids that stay the
// same between two fillings of the demo data. Order does not matter.
QSet<QUuid> ids(const QList<Conversation> &conversations)
{
    QSet<QUuid> result;
    for (const Conversation &conversation : conversations)
        result.insert(conversation.id());
    return result;
}

} // namespace

class ModelBootTest : public QObject {
    Q_OBJECT

private slots:
    void withoutSettingsTheDemoMemberIsSignedIn()
    {
        ScopedSettings settings({});
        const test::SessionStoreFixture session;
        const std::unique_ptr<KavloAppModel> model = KavloAppModel::systemDefault(testDependencies(session));
        QList<KavloAppPhase> phases;
        recordPhases(*model, phases);
        QCOMPARE(model->serviceMode(), KavloServiceMode::preview);
        // Nothing has run the event loop yet, so the model must still be in its first phase.
        // QTRY_COMPARE below then processes events until the phase matches or its timeout expires.
        QCOMPARE(model->appPhase(), KavloAppPhase::bootstrapping);
        QTRY_COMPARE(model->appPhase(), KavloAppPhase::ready);
        QCOMPARE(phases, (QList<KavloAppPhase> { KavloAppPhase::bootstrapping, KavloAppPhase::ready }));
        QCOMPARE(model->currentUser()->id(), MockDemoData::Seed::tovhalID);
        QCOMPARE(model->selectedWorkspaceID(), std::optional<QUuid>(MockDemoData::Seed::kavloWorkspaceID));
        QVERIFY(!model->isBootstrapping());
    }

    void theDemoWorkspaceOpensWithItsConversationsAndFirstPages()
    {
        ScopedSettings settings({});
        const test::SessionStoreFixture session;
        const std::unique_ptr<KavloAppModel> model = KavloAppModel::systemDefault(testDependencies(session));
        QTRY_COMPARE(model->appPhase(), KavloAppPhase::ready);

        // The demo data is filled again from a different base time than the model's. That does no
        // harm, because the comparison uses authors and bodies, and times serve only to order
        // messages within this filling.
        const KavloMockStore::Contents demo = MockDemoData::contents(Timestamp());
        const QList<Conversation> expected = demo.conversationsByWorkspace.value(MockDemoData::Seed::kavloWorkspaceID);
        // With an empty list the loop below would check nothing and the test would pass without
        // proving anything.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(ids(model->chat().conversations()->conversations()), ids(expected));
        for (const Conversation &conversation : expected) {
            // A first page holds the newest timeline messages (replies live in their threads).
            QList<Message> roots;
            for (const Message &message : demo.messagesByConversation.value(conversation.id())) {
                if (!message.parentMessageID)
                    roots.append(message);
            }
            std::sort(roots.begin(), roots.end(),
                [](const Message &a, const Message &b) { return a.createdAt < b.createdAt; });
            // Takes the last page of the ascending list. If a page held 50 messages, 53 roots
            // would start at index 3, while 20 roots would give max(0, -30) = 0 and keep them all.
            const QList<Message> newest = roots.mid(std::max<qsizetype>(0, roots.size() - messagePageSize));
            // First pages arrive per conversation and may come after the ready phase, so each one
            // is waited for before its messages are read.
            QTRY_VERIFY(model->chat().isFirstPageLoaded(conversation.id()));
            QCOMPARE(
                authorsAndBodies(model->chat().messagesByConversation(conversation.id())), authorsAndBodies(newest));
            // Strictly more than one page is required: a timeline that fills the page exactly has
            // nothing older to offer.
            QCOMPARE(
                model->chat().messagePagination(conversation.id()).hasOlderMessages, roots.size() > messagePageSize);
        }
    }

    void theDemoMemberOwnsTheWorkspaceWithItsProjectsAndTasks()
    {
        ScopedSettings settings({});
        const test::SessionStoreFixture session;
        const std::unique_ptr<KavloAppModel> model = KavloAppModel::systemDefault(testDependencies(session));
        QTRY_COMPARE(model->appPhase(), KavloAppPhase::ready);
        QCOMPARE(model->workspaceAdministration()->viewerRole(), WorkspaceRole::owner);
        QCOMPARE(model->tasksController()->projects().size(), 2);
        QCOMPARE(model->tasksController()->projectsModel()->rowCount(), 2);
        // Four tasks: in progress due in two days, to do in four, review in one, and one done.
        const TasksController &tasks = *model->tasksController();
        // Of the four tasks the finished one drops out, leaving three open. Due soon are the two
        // that fall due in one and two days; the one due in four days is open and upcoming but too
        // far off for that count.
        QCOMPARE(model->tasksController()->tasks().size(), 4);
        QCOMPARE(tasks.openTaskCount(), 3);
        QCOMPARE(tasks.activeTasks().size(), 3);
        QCOMPARE(tasks.upcomingTasks().size(), 3);
        QCOMPARE(tasks.dueSoonTaskCount(), 2);
        // Booting also selects a task, the first of the list, so a detail view has something to
        // show straight away.
        QCOMPARE(
            model->tasksController()->selectedTaskID(), std::optional(model->tasksController()->tasks().first().id()));
        // Both notifications of the workspace are unread.
        QCOMPARE(model->workspaceNotifications()->list()->values().size(), 2);
        QCOMPARE(model->workspaceNotifications()->list()->unreadCount(), 2);
    }

    void aMessageSentFromTheComposerEndsDelivered()
    {
        ScopedSettings settings({});
        const test::SessionStoreFixture session;
        const std::unique_ptr<KavloAppModel> model = KavloAppModel::systemDefault(testDependencies(session));
        QTRY_COMPARE(model->appPhase(), KavloAppPhase::ready);
        const QUuid conversationID = MockDemoData::Seed::designConversationID;
        model->selectConversation(conversationID);
        QCOMPARE(model->selection(), SidebarSelection::conversation(conversationID));

        // The surrounding blanks and the line break are there on purpose: the sent message is
        // looked up by its trimmed body, so sending has to strip them.
        model->chatComposer()->setComposerText(QStringLiteral("  Shipping the @lenna build today \n"));
        QVERIFY(model->chatComposer()->canSendMessageInSelectedConversation());
        model->chatComposer()->sendMessage();
        QCOMPARE(model->chatComposer()->composerText(), QString());

        // Searches by body on each call, so the same lambda reads the row as it stands before and
        // after the backend's answer, without relying on the id staying the same.
        const auto sentRow = [&]() -> std::optional<Message> {
            for (const Message &message : model->chat().messagesByConversation(conversationID)) {
                if (message.body == QStringLiteral("Shipping the @lenna build today"))
                    return message;
            }
            return std::nullopt;
        };
        // Returns nullopt when no state is recorded, so a missing entry cannot pass for any of the
        // real kinds.
        const auto stateOf = [&](const QUuid &messageID) -> std::optional<MessageDeliveryState::Kind> {
            const auto state = model->chat().messageDeliveryStates().constFind(messageID);
            if (state == model->chat().messageDeliveryStates().cend())
                return std::nullopt;
            return state->kind();
        };
        // Shown at once, before the backend has answered.
        QVERIFY(sentRow());
        QCOMPARE(sentRow()->authorID(), MockDemoData::Seed::tovhalID);
        // No events are processed between sendMessage and this line, so the answer cannot have
        // arrived and the state has to be sending.
        QCOMPARE(stateOf(sentRow()->id()), MessageDeliveryState::Kind::sending);

        // An empty list of pending sends marks the end of the exchange. The row is then fetched
        // again, because the earlier copy would not show the delivered state or the resolved
        // mention.
        QTRY_VERIFY(model->chat().pendingMessageSends().isEmpty());
        const std::optional<Message> delivered = sentRow();
        QVERIFY(delivered);
        QCOMPARE(stateOf(delivered->id()), MessageDeliveryState::Kind::delivered);
        QCOMPARE(delivered->mentionedUserIDs, QList<QUuid> { MockDemoData::Seed::lennaID });
        QVERIFY(!model->toasts()->toast());
    }

    void liveModeWithoutASavedSessionAsksForSignIn()
    {
        test::LoopbackBackend backend;
        QVERIFY(backend.isListening());
        // Selects live mode with the local backend's address and supplies neither an access nor a
        // refresh token. With an empty session store as well, nothing can restore a login, and the
        // boot ends at sign-in.
        ScopedSettings settings({
            { QStringLiteral("KAVLO_APP_MODE"), QStringLiteral("live") },
            { QStringLiteral("KAVLO_SUPABASE_URL"), backend.baseUrl().toString() },
            { QStringLiteral("KAVLO_SUPABASE_ANON_KEY"), QStringLiteral("anon-key") },
        });
        const test::SessionStoreFixture session;
        const std::unique_ptr<KavloAppModel> model = KavloAppModel::systemDefault(testDependencies(session));
        QList<KavloAppPhase> phases;
        recordPhases(*model, phases);
        QCOMPARE(model->serviceMode(), KavloServiceMode::liveScaffold);
        QTRY_COMPARE(model->appPhase(), KavloAppPhase::authenticationRequired);
        QCOMPARE(
            phases, (QList<KavloAppPhase> { KavloAppPhase::bootstrapping, KavloAppPhase::authenticationRequired }));
        QVERIFY(!model->currentUser());
        QVERIFY(model->serviceAccess().canSignInWithSupabase());
    }
};

KAVLO_TEST(ModelBootTest)

} // namespace ModelBootSuite
#include "ModelBootTest.moc"
