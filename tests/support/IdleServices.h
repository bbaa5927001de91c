/*
 * Gives the conversation, task, notification and upload interfaces their smallest complete
 * implementation, one class for each. No coroutine here awaits anything, so each has finished by
 * the time its call returns. The classes share no state: each keeps its own `writes`, appended to
 * before the answer is built, and holds on to none of the objects it returns. What was created can
 * therefore not be read back: after `createTask`, `tasks` still answers an empty list. A derived
 * double that has to remember something overrides both the write and the read.
 */
#pragma once
//! Repositories and a storage service with nothing in them, for the fakes and benchmark hosts that
//! serve a few calls: they derive from these and override what they serve.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/NotificationRepository.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloCore/Services/UploadService.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace kavlo::test {

// Reads answer empty, change streams end at once and links are empty. Nothing is written: each write
// is noted in `writes` by name and answered with what it asked for, made from the request, so a
// test or benchmark that must not write checks that `writes` stays empty. A derived double
// overrides what it serves; the operations the interfaces give a default keep it.

class IdleConversationRepository : public ConversationRepository {
public:
    // One entry per call, in call order and with repeats, so a test can check a count or a
    // sequence too. An override in a derived class leaves no entry unless it appends one itself or
    // calls the method it replaces.
    QStringList writes;

    QCoro::Task<QList<Conversation>> conversations(QUuid, std::stop_token = {}) override
    {
        co_return QList<Conversation>();
    }
    // Makes a new id at each call, so the same draft sent twice answers two different channels.
    // The time is the epoch and not the current time, which leaves the id as the only part that
    // differs between runs.
    QCoro::Task<Conversation> createChannel(QUuid workspaceID, ChannelDraft draft) override
    {
        writes.append(QStringLiteral("createChannel"));
        co_return Conversation(QUuid::createUuid(), workspaceID, draft.name, draft.topic, ConversationKind::channel,
            draft.isPrivate, draft.memberIDs, 0, Timestamp::fromMicrosecondsSinceEpoch(0));
    }
    // Keeps the caller's `channelID`, where `createChannel` makes one up, so the answer can be
    // matched to the channel that was asked about. No channel has to exist for it.
    QCoro::Task<Conversation> updateChannel(QUuid channelID, QUuid workspaceID, ChannelDraft draft) override
    {
        writes.append(QStringLiteral("updateChannel"));
        co_return Conversation(channelID, workspaceID, draft.name, draft.topic, ConversationKind::channel,
            draft.isPrivate, draft.memberIDs, 0, Timestamp::fromMicrosecondsSinceEpoch(0));
    }
    // Name and topic stay empty. The same participants asked for twice get two ids, so a test that
    // expects to find the first conversation again has to override this.
    QCoro::Task<Conversation> openDirectMessage(QUuid workspaceID, QList<QUuid> participantIDs) override
    {
        writes.append(QStringLiteral("openDirectMessage"));
        co_return Conversation(QUuid::createUuid(), workspaceID, QString(), QString(), ConversationKind::directMessage,
            true, participantIDs, 0, Timestamp::fromMicrosecondsSinceEpoch(0));
    }
    QCoro::Task<QList<Message>> messages(QUuid) override { co_return QList<Message>(); }
    QCoro::Task<MessagePage> messagesPage(QUuid, std::optional<Timestamp>, int, std::stop_token = {}) override
    {
        co_return MessagePage({}, false);
    }
    // Takes body, attachments, reply target and mentions from the draft. Each message carries the
    // epoch as its time, so messages sent one after another differ by id but cannot be ordered by
    // time.
    QCoro::Task<Message> sendMessage(MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token) override
    {
        writes.append(QStringLiteral("sendMessage"));
        co_return Message(QUuid::createUuid(), conversationID, authorID, draft.body,
            Timestamp::fromMicrosecondsSinceEpoch(0), 0, false, draft.attachments, std::nullopt, draft.replyToMessageID,
            draft.mentionedUserIDs);
    }
    QCoro::Task<> markConversationRead(QUuid, QUuid) override
    {
        writes.append(QStringLiteral("markConversationRead"));
        co_return;
    }
    AsyncStream<ConversationEvent> conversationEvents(QUuid, std::optional<ConversationStreamBaseline> = {}) override
    {
        return {};
    }
};

class IdleTaskRepository : public TaskRepository {
public:
    QStringList writes;

    QCoro::Task<QList<Project>> projects(QUuid, std::stop_token = {}) override { co_return QList<Project>(); }
    QCoro::Task<QList<Task>> tasks(QUuid, std::stop_token = {}) override { co_return QList<Task>(); }
    // Hands the task back as it came, with no time or counter moved on. `Task` alone is the
    // model's type here and `QCoro::Task` the coroutine's, so the outer one has to stay qualified.
    QCoro::Task<Task> update(Task task) override
    {
        writes.append(QStringLiteral("update"));
        co_return Task(std::move(task));
    }
    QCoro::Task<Task> createTask(TaskDraft draft) override
    {
        writes.append(QStringLiteral("createTask"));
        co_return Task(QUuid::createUuid(), draft.workspaceID, draft.projectID, std::nullopt, draft.title, draft.detail,
            draft.status, draft.priority, draft.assigneeID, draft.dueDate, 0, Timestamp::fromMicrosecondsSinceEpoch(0),
            draft.sourceConversationID, draft.sourceMessageID, draft.subtasks);
    }
    // Any pair of ids succeeds, since nothing is kept that could turn out to be missing.
    QCoro::Task<> deleteTask(QUuid, QUuid) override
    {
        writes.append(QStringLiteral("deleteTask"));
        co_return;
    }
    QCoro::Task<QList<TaskAttachment>> taskAttachments(QUuid, QUuid) override { co_return QList<TaskAttachment>(); }
    // The attachment keeps the id it came with, unlike those of the creating calls, which make a
    // new one.
    QCoro::Task<TaskAttachment> persistTaskAttachment(TaskAttachment attachment, QUuid, QUuid) override
    {
        writes.append(QStringLiteral("persistTaskAttachment"));
        co_return TaskAttachment(std::move(attachment));
    }
    QCoro::Task<QList<TaskActivityEntry>> taskActivityEntries(QUuid, QUuid, int) override
    {
        co_return QList<TaskActivityEntry>();
    }
    AsyncStream<TaskEvent> taskEvents(QUuid, std::optional<QList<Task>> = {}) override { return {}; }
};

class IdleNotificationRepository : public NotificationRepository {
public:
    QStringList writes;

    QCoro::Task<QList<NotificationItem>> notifications(QUuid, std::stop_token = {}) override
    {
        co_return QList<NotificationItem>();
    }
    QCoro::Task<> markAllRead(QUuid) override
    {
        writes.append(QStringLiteral("markAllRead"));
        co_return;
    }
    AsyncStream<NotificationEvent> notificationEvents(QUuid, std::optional<QList<NotificationItem>> = {}) override
    {
        return {};
    }
};

class IdleUploadService : public UploadService {
public:
    QStringList writes;

    // The size is counted from the draft's data, and the bytes themselves go with the draft. The
    // kind is `document` whatever the file is called, so a test about another kind overrides this.
    QCoro::Task<MessageAttachment> uploadMessageAttachment(
        MessageAttachmentUploadDraft draft, QUuid, QUuid, QUuid, std::stop_token) override
    {
        writes.append(QStringLiteral("uploadMessageAttachment"));
        co_return MessageAttachment(
            QUuid::createUuid(), AttachmentKind::document, draft.fileName, draft.caption, draft.data.size());
    }
    // The workspace and the task come from the arguments and not from the draft; the last argument
    // is ignored.
    QCoro::Task<TaskAttachment> uploadTaskAttachment(
        TaskAttachmentUploadDraft draft, QUuid workspaceID, QUuid taskID, QUuid) override
    {
        writes.append(QStringLiteral("uploadTaskAttachment"));
        co_return TaskAttachment(QUuid::createUuid(), workspaceID, taskID, AttachmentKind::document, draft.fileName,
            draft.caption, draft.data.size());
    }
    // A default `QUrl` is empty and not valid, so a caller that asks `isValid()` sees that there
    // is no link.
    QCoro::Task<QUrl> downloadURL(MessageAttachment, QUuid) override { co_return QUrl(); }
    QCoro::Task<QUrl> downloadURL(TaskAttachment, QUuid) override { co_return QUrl(); }
};

} // namespace kavlo::test
