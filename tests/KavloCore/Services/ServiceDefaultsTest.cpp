/*
 * Checks what the repository interfaces do by themselves when a backend implements only the
 * operations it must. Small fakes supply those operations and record how they are called. Each
 * test starts a default through test::observe, waits until the task has finished, and then reads
 * the value or the error it ended with. Operations without a fallback must fail through the task
 * under their own name, while the others lean on operations the backend does have or give an empty
 * answer.
 */
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloCore/Services/WorkspaceRepository.h"
#include "tests/KavloCore/Async/Observed.h"
#include "tests/support/IdleServices.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <functional>

namespace ServiceDefaultsSuite {

using namespace kavlo;
using namespace Qt::StringLiterals;

namespace {

// The three IDs differ, so a default that hands on the wrong argument shows up in a comparison.
const QUuid workspaceID = QUuid::fromString(u"11111111-1111-4111-8111-111111111111"_s);
const QUuid conversationID = QUuid::fromString(u"22222222-2222-4222-8222-222222222222"_s);
const QUuid otherID = QUuid::fromString(u"33333333-3333-4333-8333-333333333333"_s);

// A type known only to this file: when a test sees it come out of a default, the backend's own
// error has been passed on, neither replaced nor wrapped.
class BackendDown final : public KavloError {
public:
    BackendDown()
        : KavloError(u"The backend is down."_s)
    {
    }
};

// All fields except the ID and the body are fixed, so building a message again from the same two
// values gives one that matches the stored message in a QCOMPARE.
Message makeMessage(const QUuid &id, const QString &body)
{
    return Message(id, conversationID, otherID, body, Timestamp::fromMicrosecondsSinceEpoch(0), 0, false, {}, {});
}

// Each of these provides exactly the operations without a default. Writes these tests never make
// are noted in `writes` (see IdleServices.h), which every test checks at its end.

class MinimalWorkspaceRepository final : public WorkspaceRepository {
public:
    QCoro::Task<QList<Workspace>> workspaces(QUuid, std::stop_token) override { co_return {}; }
    QCoro::Task<QList<WorkspaceMembership>> memberships(QUuid, std::stop_token) override { co_return {}; }
    QCoro::Task<QList<UserProfile>> members(QUuid) override { co_return {}; }
    QCoro::Task<std::optional<QString>> inviteToken(QUuid) override { co_return std::nullopt; }
    QCoro::Task<Workspace> createWorkspace(WorkspaceSetupDraft draft) override
    {
        writes.append(u"createWorkspace"_s);
        co_return Workspace(QUuid::createUuid(), draft.name, draft.slug, draft.tagline.value_or(QString()),
            draft.heroTitle.value_or(QString()));
    }
    QCoro::Task<Workspace> joinWorkspace(QString) override
    {
        writes.append(u"joinWorkspace"_s);
        co_return Workspace(QUuid::createUuid(), QString(), QString(), QString(), QString());
    }

    // Names of the write operations that were called, in call order. Empty is the expected state
    // at the end of a test.
    QStringList writes;
};

// Left open for derivation, unlike its neighbours, because OwnLookupConversationRepository
// replaces one more operation on top of it.
class MinimalConversationRepository : public test::IdleConversationRepository {
public:
    // Handed out whatever conversation is asked for; the argument is checked through
    // messagesAskedFor instead.
    QList<Message> stored;
    bool failMessages = false;
    QList<QUuid> messagesAskedFor;

    QCoro::Task<QList<Message>> messages(QUuid conversation) override
    {
        // Noted before the possible throw, so a failing call is on record too. As this is a
        // coroutine, the exception ends up in the task and reaches whoever awaits it.
        messagesAskedFor.append(conversation);
        if (failMessages)
            throw BackendDown();
        co_return stored;
    }
    QCoro::Task<> markConversationRead(QUuid, QUuid) override { co_return; }
};

// A backend with its own message lookup, which the default source lookup must use.
class OwnLookupConversationRepository final : public MinimalConversationRepository {
public:
    // Does not touch messages(), so an entry in messagesAskedFor would show that a lookup had gone
    // round this override.
    QCoro::Task<std::optional<Message>> message(QUuid, QUuid id) override
    {
        co_return makeMessage(id, u"from the backend's own lookup"_s);
    }
};

class MinimalTaskRepository final : public test::IdleTaskRepository {
public:
    QList<int> limitsAskedFor;

    QCoro::Task<> deleteTask(QUuid, QUuid) override { co_return; }
    QCoro::Task<QList<TaskActivityEntry>> taskActivityEntries(QUuid, QUuid, int limit) override
    {
        limitsAskedFor.append(limit);
        co_return {};
    }
};

// One fresh set of fakes for each row, so an operation can only be blamed for its own writes.
struct Repositories {
    MinimalWorkspaceRepository workspaces;
    MinimalConversationRepository conversations;
    MinimalTaskRepository tasks;

    // Runs when the test's locals are destroyed, after the checks in its body. The joined names
    // tell which write an unsupported operation made before it failed.
    ~Repositories()
    {
        const QStringList writes = workspaces.writes + conversations.writes + tasks.writes;
        QVERIFY2(writes.isEmpty(), qPrintable(writes.join(u", ")));
    }
};

// Gives operations with different result types the one type that UnsupportedCase::start can hold.
// The task is taken by value, so it lives in this coroutine's frame until it is done. An exception
// from the await carries on into the returned task, and T may be void because the result is never
// named.
template <typename T> QCoro::Task<> discardResult(QCoro::Task<T> task)
{
    co_await task;
}

struct UnsupportedCase {
    // Serves as the row name and as the start of the expected error text: "Channel restore" must
    // give "Channel restore is not supported by the active repository."
    QString description;
    // Starts the operation. A default that threw here, instead of through the task, fails the test.
    std::function<QCoro::Task<>(Repositories &)> start;
};

QList<UnsupportedCase> unsupportedCases()
{
    // Captured by copy in the lambdas below, since they are called after this function has
    // returned.
    const ProjectDraft project(u"Launch"_s, u"Ship it"_s, u"blue"_s);
    return {
        { u"Workspace member role resolution"_s,
            [](Repositories &r) { return discardResult(r.workspaces.workspaceMembers(workspaceID)); } },
        { u"Workspace member role updates"_s,
            [](Repositories &r) {
                return discardResult(r.workspaces.updateMemberRole(workspaceID, otherID, WorkspaceRole::admin));
            } },
        { u"Workspace member removal"_s,
            [](Repositories &r) { return discardResult(r.workspaces.removeMember(workspaceID, otherID)); } },
        { u"Leaving workspaces"_s,
            [](Repositories &r) { return discardResult(r.workspaces.leaveWorkspace(workspaceID)); } },
        { u"Workspace archiving"_s,
            [](Repositories &r) { return discardResult(r.workspaces.archiveWorkspace(workspaceID)); } },
        { u"Workspace restore"_s,
            [](Repositories &r) { return discardResult(r.workspaces.restoreWorkspace(workspaceID)); } },
        { u"Archived workspace management"_s,
            [](Repositories &r) { return discardResult(r.workspaces.archivedWorkspacesManageableByCurrentUser()); } },
        { u"Channel archiving"_s,
            [](Repositories &r) {
                return discardResult(r.conversations.archiveChannel(conversationID, workspaceID));
            } },
        { u"Channel restore"_s,
            [](Repositories &r) {
                return discardResult(r.conversations.restoreChannel(conversationID, workspaceID));
            } },
        { u"Thread message pagination"_s,
            [](Repositories &r) {
                return discardResult(r.conversations.threadMessagesPage(conversationID, otherID, std::nullopt, 30));
            } },
        { u"Typing state updates"_s,
            [](Repositories &r) {
                return discardResult(r.conversations.setTypingState(conversationID, otherID, true));
            } },
        { u"Project creation"_s,
            [project](Repositories &r) { return discardResult(r.tasks.createProject(workspaceID, project)); } },
        { u"Project updates"_s,
            [project](
                Repositories &r) { return discardResult(r.tasks.updateProject(otherID, workspaceID, project)); } },
        { u"Project deletion"_s,
            [](Repositories &r) { return discardResult(r.tasks.deleteProject(otherID, workspaceID)); } },
    };
}

} // namespace

class ServiceDefaultsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row holds only an index, and the test looks the case up in a list it builds anew. Both
    // calls build the list in the same order, so an index means the same operation in each.
    void unsupportedDefaultsFailWithTheirOperationName_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = unsupportedCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].description.toUtf8().constData()) << i;
    }
    void unsupportedDefaultsFailWithTheirOperationName()
    {
        QFETCH(int, index);
        // A copy, because the list is a temporary that is gone after this statement.
        const UnsupportedCase unsupported = unsupportedCases().at(index);
        // Declared before the observation, so it is destroyed after it.
        Repositories repositories;
        const auto observed = test::observe(unsupported.start(repositories));
        QTRY_VERIFY(observed->finished);
        QVERIFY(observed->threw<RepositoryOperationUnsupportedError>());
        QCOMPARE(observed->errorText(), unsupported.description + u" is not supported by the active repository."_s);
    }

    void messageDefaultFindsTheFirstWithTheID()
    {
        MinimalConversationRepository repository;
        const QUuid wanted = QUuid::fromString(u"44444444-4444-4444-8444-444444444444"_s);
        // A message with another ID comes first, so the search has to move on, and two share the
        // wanted ID, so taking the last match would return "second".
        repository.stored
            = { makeMessage(otherID, u"other"_s), makeMessage(wanted, u"first"_s), makeMessage(wanted, u"second"_s) };

        const auto found = test::observe(repository.message(conversationID, wanted));
        QTRY_VERIFY(found->finished);
        QVERIFY(!found->error);
        QCOMPARE(found->value.value(), std::optional(makeMessage(wanted, u"first"_s)));
        QCOMPARE(repository.messagesAskedFor, QList<QUuid> { conversationID });

        // No stored message has this ID. Finding nothing is an empty optional, not an error.
        const auto missing = test::observe(repository.message(conversationID, workspaceID));
        QTRY_VERIFY(missing->finished);
        QVERIFY(!missing->error);
        QCOMPARE(missing->value.value(), std::optional<Message>());
    }

    void messageDefaultPassesOnTheFailureOfMessages()
    {
        MinimalConversationRepository repository;
        repository.failMessages = true;
        using Lookup = QCoro::Task<std::optional<Message>> (ConversationRepository::*)(QUuid, QUuid);
        // The second lookup fails through a chain of two defaults: sourceLookupMessage asks
        // message, which asks messages. The error has to come through both unchanged.
        for (const Lookup lookup : { &ConversationRepository::message, &ConversationRepository::sourceLookupMessage }) {
            const auto observed = test::observe((repository.*lookup)(conversationID, otherID));
            QTRY_VERIFY(observed->finished);
            QVERIFY(observed->threw<BackendDown>());
            QCOMPARE(observed->errorText(), u"The backend is down."_s);
        }
    }

    void sourceLookupDefaultUsesTheImplementationsOwnLookup()
    {
        OwnLookupConversationRepository repository;
        const auto observed = test::observe(repository.sourceLookupMessage(conversationID, otherID));
        QTRY_VERIFY(observed->finished);
        QVERIFY(!observed->error);
        QCOMPARE(observed->value->value().body, u"from the backend's own lookup"_s);
        // The body alone shows which answer was used; this also rules out a needless read of the
        // whole conversation.
        QVERIFY(repository.messagesAskedFor.isEmpty());
    }

    void archivedChannelsDefaultIsEmpty()
    {
        MinimalConversationRepository repository;
        // The null ID is included to show that the default does not look at its argument: it gives
        // an empty list rather than an error.
        for (const QUuid &workspace : { workspaceID, QUuid() }) {
            const auto observed = test::observe(repository.archivedChannels(workspace));
            QTRY_VERIFY(observed->finished);
            QVERIFY(!observed->error);
            QCOMPARE(observed->value.value(), QList<Conversation>());
        }
    }

    void activityWithoutLimitAsksForFifty()
    {
        MinimalTaskRepository repository;
        // The two-argument call needs the base type. The override in MinimalTaskRepository hides
        // the base's declarations and has no default for its limit, so the same call on
        // `repository` would not compile.
        TaskRepository &base = repository;
        const auto observed = test::observe(base.taskActivityEntries(otherID, workspaceID));
        QTRY_VERIFY(observed->finished);
        QVERIFY(!observed->error);
        QCOMPARE(repository.limitsAskedFor, QList<int> { 50 });
    }
};

KAVLO_TEST(ServiceDefaultsTest)

} // namespace ServiceDefaultsSuite
#include "ServiceDefaultsTest.moc"
