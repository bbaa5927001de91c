/*
 * Lets the task side ask about and act on the application without knowing the model. Questions are
 * answered from the state of the moment, so an answer taken before a suspension may no longer hold
 * after it. File work runs on pool threads: staging turns picked URLs into records, and the
 * `stagingFileURL` in each record is what `deleteStagedTaskFiles` later needs to remove the copy.
 */
#include "KavloFeatures/AppModel/KavloAppModelTasksHost.h"

#include "KavloCore/Async/AsyncStream.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"
#include "KavloFeatures/Chat/View/AttachmentFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

namespace kavlo {

KavloAppPhase KavloAppModelTasksHost::appPhase() const
{
    return m_model.appPhase();
}

std::optional<QUuid> KavloAppModelTasksHost::selectedWorkspaceID() const
{
    return m_model.selectedWorkspaceID();
}

std::optional<UserProfile> KavloAppModelTasksHost::currentUser() const
{
    return m_model.currentUser();
}

bool KavloAppModelTasksHost::supportsTaskMutation() const
{
    return m_model.serviceAccess().supportsTaskMutation();
}

std::optional<WorkspaceRole> KavloAppModelTasksHost::viewerRole() const
{
    return m_model.workspaceAdministration()->viewerRole();
}

bool KavloAppModelTasksHost::canManageProjects() const
{
    return m_model.workspaceAdministration()->canManageProjects();
}

std::optional<QUuid> KavloAppModelTasksHost::selectedConversationID() const
{
    return m_model.selection().conversationID();
}

void KavloAppModelTasksHost::transitionToTasksScreen()
{
    // Takes the model's top-level transition, whereas `showTasksScreen()` sets the selection
    // directly. They are separate paths through the model, so one should not be swapped for the
    // other unchecked.
    m_model.transitionToTopLevelSelection(SidebarSelection::tasks());
}

void KavloAppModelTasksHost::showTasksScreen()
{
    m_model.setSelection(SidebarSelection::tasks());
}

void KavloAppModelTasksHost::announceTaskOpened()
{
    emit m_model.destinationOpened();
}

// Searches the timelines the chat engine already holds and requests nothing, so an empty answer
// means "not in memory", not "no such message". The first hit wins, in this order: the selected
// conversation, its active thread, then the conversations in list order.
std::optional<MessageSourceContext> KavloAppModelTasksHost::messageSourceContext(const QUuid &messageID) const
{
    const ChatEngine &chat = m_model.chat();
    const auto inTimeline = [&](const QUuid &conversationID) -> std::optional<MessageSourceContext> {
        if (const MessageTimeline *timeline = chat.messages(conversationID)) {
            if (const Message *message = timeline->find(messageID))
                return MessageSourceContext { conversationID, *message };
        }
        return std::nullopt;
    };
    const std::optional<QUuid> selected = m_model.selection().conversationID();
    if (selected) {
        if (auto found = inTimeline(*selected))
            return found;
        // A message found just in the thread is reported under the open conversation: with
        // conversation C selected and reply M in its thread, the answer is C with M. That is why
        // the thread is searched only while a conversation is selected.
        if (const auto root = chat.activeThreadRootMessageID()) {
            if (const MessageTimeline *thread = chat.threadMessages(*root)) {
                if (const Message *message = thread->find(messageID))
                    return MessageSourceContext { *selected, *message };
            }
        }
    }
    // The selected conversation may come round again here, which costs a repeated lookup and
    // changes nothing. Threads other than the active one are not searched.
    for (const Conversation &conversation : m_model.chat().conversations()->conversations()) {
        if (auto found = inTimeline(conversation.id()))
            return found;
    }
    return std::nullopt;
}

std::optional<QString> KavloAppModelTasksHost::memberDisplayName(const QUuid &userID) const
{
    // Bound once so that `constFind` and `cend` work on the same hash; iterators from two separate
    // copies must not be compared.
    const QHash<QUuid, UserProfile> &members = m_model.workspaceAdministration()->membersByID();
    const auto found = members.constFind(userID);
    if (found == members.cend())
        return std::nullopt;
    return found->displayName;
}

std::shared_ptr<TaskRepository> KavloAppModelTasksHost::taskRepository() const
{
    // Fetched at each call, so a caller that asks again gets the services then in use, while the
    // shared pointer keeps the earlier repository alive for work already under way.
    return m_model.m_services.taskRepository();
}

std::shared_ptr<UploadService> KavloAppModelTasksHost::uploadService() const
{
    return m_model.m_services.uploadService();
}

QCoro::Task<TaskFileStagingResult> KavloAppModelTasksHost::stageTaskFiles(QList<QUrl> urls)
{
    // The copies are made on a pool thread; the answer comes back on the main loop. Nothing of the
    // host is touched after the wait.
    auto made = AsyncStream<TaskFileStagingResult>::makeStream();
    AsyncStream<TaskFileStagingResult> results = std::move(made.first);
    auto continuation = made.second;
    // Copied to a local so the pool job captures no `this`; the host may be gone before the files
    // are copied.
    const QString stagingParent = m_stagingParent;
    QThreadPool::globalInstance()->start([urls, stagingParent, continuation]() mutable {
        TaskFileStagingResult result;
        try {
            // Single failures come back by name next to the successes: three URLs with one failure
            // give two staged files and one name. If the call throws, all three names are listed
            // as failed. The exception has to be caught inside the job, as nothing on the pool
            // thread would handle it.
            const ComposerAttachmentImportResult imported
                = loadComposerAttachmentDrafts(urls, composerStagingDirectory(stagingParent));
            for (const PendingComposerAttachmentDraft &draft : imported.importedAttachments) {
                result.staged.append(StagedTaskFile {
                    draft.fileName, draft.mimeType, draft.caption, draft.byteSize, draft.kind, draft.stagingFileURL });
            }
            result.failedFileNames = imported.failedFileNames;
        } catch (const std::exception &) {
            // Without a safe staging folder nothing is staged.
            for (const QUrl &url : std::as_const(urls))
                result.failedFileNames.append(url.fileName().isEmpty() ? QStringLiteral("attachment") : url.fileName());
        }
        // Queued on the application object, so the value is yielded from the main event loop and
        // not from the pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [continuation, result]() mutable { continuation.yield(result); },
            Qt::QueuedConnection);
    });
    // One value is expected, so one `next()` is enough. A stream that ends without it gives an
    // empty result, with no staged files and no failed names.
    const std::optional<TaskFileStagingResult> result = co_await results.next();
    co_return result.value_or(TaskFileStagingResult());
}

// Returns before anything is removed, and a file that cannot be removed is passed over without a
// report.
void KavloAppModelTasksHost::deleteStagedTaskFiles(QList<StagedTaskFile> files)
{
    if (files.isEmpty())
        return;
    QStringList paths;
    for (const StagedTaskFile &file : std::as_const(files))
        paths.append(file.stagingFileURL.toLocalFile());
    QThreadPool::globalInstance()->start([paths] {
        for (const QString &path : paths) {
            // `toLocalFile()` gives an empty string for a URL that is not a local file, and such
            // entries are skipped.
            if (!path.isEmpty())
                QFile::remove(path);
        }
    });
}

void KavloAppModelTasksHost::showToast(ToastState toast)
{
    m_model.toasts()->setToast(std::move(toast));
}

void KavloAppModelTasksHost::captureError(
    const std::exception_ptr &error, const QString &context, const QMap<QString, QString> &properties)
{
    m_model.m_telemetry->captureFailure(error, context, properties);
}

} // namespace kavlo
