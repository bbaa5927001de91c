#pragma once
//! Small worlds for the preview store's tests, an event recorder for its streams, and the outcome
//! of an operation as one comparable text.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/ManualClock.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Mock/MockConversationRepositoryError.h"
#include "KavloData/Mock/MockTaskRepositoryError.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

namespace kavlo::test {

//! A fixed id from one repeated hexadecimal digit pair, so failures print readable ids.
inline QUuid fixedID(const char *pair)
{
    QString text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += u'-';
        text += QString::fromLatin1(pair);
    }
    return QUuid::fromString(text);
}

inline UserProfile person(QUuid id, const QString &name, const QString &roleTitle = QStringLiteral("Designer"))
{
    return UserProfile(id, name, u'@' + name.toLower(), name.toLower() + QStringLiteral("@example.org"), roleTitle,
        QStringLiteral("person.crop.circle"), QStringLiteral("Around"), true);
}

// Builds the contents of a small store around the current user.
class WorldBuilder {
public:
    explicit WorldBuilder(QUuid currentUserID, const QString &name = QStringLiteral("Me"))
    {
        contents.currentUserID = currentUserID;
        addPerson(currentUserID, name);
    }

    QUuid addPerson(QUuid id, const QString &name, const QString &roleTitle = QStringLiteral("Designer"))
    {
        contents.users.insert(id, person(id, name, roleTitle));
        return id;
    }
    QUuid addWorkspace(
        QUuid id, const QString &name, const QString &slug, std::optional<Timestamp> archivedAt = std::nullopt)
    {
        contents.workspaces.append(
            Workspace(id, name, slug, QStringLiteral("Tagline"), QStringLiteral("Hero"), archivedAt));
        return id;
    }
    void addMembership(QUuid workspaceID, QUuid userID, WorkspaceRole role)
    {
        contents.memberships.append(WorkspaceMembership(QUuid::createUuid(), workspaceID, userID, role));
    }
    QUuid addConversation(QUuid id, QUuid workspaceID, const QString &name, ConversationKind kind, bool isPrivate,
        QList<QUuid> participantIDs, std::optional<Timestamp> archivedAt = std::nullopt)
    {
        contents.conversationsByWorkspace[workspaceID].append(Conversation(id, workspaceID, name,
            QStringLiteral("Topic"), kind, isPrivate, std::move(participantIDs), 1, clock->now(), archivedAt));
        return id;
    }
    void addMessage(const Message &message)
    {
        contents.messagesByConversation[message.conversationID()].append(message);
    }

    [[nodiscard]] std::shared_ptr<KavloMockStore> build() { return std::make_shared<KavloMockStore>(clock, contents); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    KavloMockStore::Contents contents;
};

//! The operation's outcome: "ok", or the error's type and description.
template <typename Operation> QString outcome(Operation &&operation)
{
    try {
        operation();
        return QStringLiteral("ok");
    } catch (const WorkspaceSetupRepositoryError &error) {
        return QStringLiteral("WorkspaceSetupRepositoryError: ") + error.description();
    } catch (const MockAccessError &error) {
        return QStringLiteral("MockAccessError: ") + error.description();
    } catch (const MockConversationRepositoryError &error) {
        return QStringLiteral("MockConversationRepositoryError: ") + error.description();
    } catch (const MockTaskRepositoryError &error) {
        return QStringLiteral("MockTaskRepositoryError: ") + error.description();
    }
}

inline QString failure(const WorkspaceSetupRepositoryError &error)
{
    return QStringLiteral("WorkspaceSetupRepositoryError: ") + error.description();
}
inline QString failure(const MockAccessError &error)
{
    return QStringLiteral("MockAccessError: ") + error.description();
}
inline QString failure(const MockConversationRepositoryError &error)
{
    return QStringLiteral("MockConversationRepositoryError: ") + error.description();
}
inline QString failure(const MockTaskRepositoryError &error)
{
    return QStringLiteral("MockTaskRepositoryError: ") + error.description();
}

//! Whether two snapshots hold the same data (messages in arrival order).
inline bool sameContents(const KavloMockStore::Contents &a, const KavloMockStore::Contents &b)
{
    return a.currentUserID == b.currentUserID && a.users == b.users && a.workspaces == b.workspaces
        && a.memberships == b.memberships && a.inviteTokensByWorkspace == b.inviteTokensByWorkspace
        && a.conversationsByWorkspace == b.conversationsByWorkspace
        && a.messagesByConversation == b.messagesByConversation && a.projectsByWorkspace == b.projectsByWorkspace
        && a.tasksByWorkspace == b.tasksByWorkspace && a.taskAttachmentsByTaskID == b.taskAttachmentsByTaskID
        && a.taskActivityByTaskID == b.taskActivityByTaskID && a.notificationsByWorkspace == b.notificationsByWorkspace;
}

// Reads a stream from the moment it is made: everything already buffered at once, later events on
// the next event-loop turn (`events()` lets that turn run). Records the error the stream ends with.
// Destroying the recorder cancels its pending read, so nothing is left suspended.
template <typename Event> class EventRecorder {
public:
    explicit EventRecorder(AsyncStream<Event> stream)
        : m_stream(std::move(stream))
        , m_reader(read())
    {
    }
    ~EventRecorder() { m_stop.request_stop(); }
    EventRecorder(const EventRecorder &) = delete;
    EventRecorder &operator=(const EventRecorder &) = delete;

    //! Every event received so far, after letting pending deliveries run.
    const QList<Event> &events()
    {
        QCoreApplication::sendPostedEvents();
        return m_events;
    }
    //! The description of the error the stream ended with, if it did.
    const std::optional<QString> &error()
    {
        QCoreApplication::sendPostedEvents();
        return m_error;
    }
    bool ended()
    {
        QCoreApplication::sendPostedEvents();
        return m_ended;
    }
    //! Ends the consumer side, as a consumer that stops reading would.
    void stop() { m_stop.request_stop(); }

private:
    QCoro::Task<void> read()
    {
        try {
            while (const auto event = co_await m_stream.next(m_stop.get_token()))
                m_events.append(*event);
        } catch (const CancellationError &) {
            co_return;
        } catch (const KavloError &error) {
            m_error = error.description();
        }
        m_ended = true;
    }

    AsyncStream<Event> m_stream;
    std::stop_source m_stop;
    QList<Event> m_events;
    std::optional<QString> m_error;
    bool m_ended = false;
    QCoro::Task<void> m_reader;
};

} // namespace kavlo::test
