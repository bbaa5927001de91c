/*
 * Keeps the composer's drafts and staged files in hashes keyed by conversation, and tells the
 * backend when the user types. An edit enters through setComposerText(), which stores the draft
 * and then derives the typing state from the old and the new text; that state drives one heartbeat
 * task and one inactivity task per conversation. Picked files are staged by a background job whose
 * result returns to the main thread before it reaches a member. A send or a discard empties the
 * entries of its conversation, a cleared workspace those of all conversations, and the code that
 * takes a staged entry out decides what happens to its file.
 */
#include "KavloFeatures/Chat/View/ChatComposerState.h"

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloFeatures/Chat/Model/MentionedUserIDs.h"
#include "KavloFeatures/Chat/View/AttachmentFiles.h"
#include "KavloFeatures/Chat/View/TypingDiagnosticsLog.h"
#include "KavloFeatures/Shared/FileByteCount.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>

namespace kavlo {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Background jobs go to Qt's global thread pool unless setBackgroundRunner() replaces the runner.
ChatComposerState::ChatComposerState(ChatEngine &engine, ChatViewHost &host, Clock &clock,
    ChatComposerDurations durations, QString stagingParent, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_host(host)
    , m_clock(clock)
    , m_durations(durations)
    , m_stagingParent(std::move(stagingParent))
    , m_runBackground([](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); })
{
}

ChatComposerState::~ChatComposerState()
{
    // The typing handles live in the two hashes, outside m_tasks, so they are cancelled here while
    // every member still exists.
    cancelAllTypingTasks();
}

QString ChatComposerState::composerText() const
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    return selected ? m_composerDrafts.value(*selected) : QString();
}

void ChatComposerState::setComposerText(const QString &text)
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    if (!selected)
        return;
    // Read before the draft is stored: afterwards both texts would be equal and the edit would not
    // count as typing.
    const QString previous = m_composerDrafts.value(*selected);
    setComposerDraft(text, *selected);
    syncTypingStateForComposerDraft(*selected, previous, text);
}

void ChatComposerState::setComposerDraft(const QString &text, const QUuid &conversationID)
{
    const QString previous = m_composerDrafts.value(conversationID);
    // An empty draft is a missing key, so an empty hash means that no conversation has a draft.
    // Text of blanks is kept as typed; trimming happens when it is sent.
    if (text.isEmpty())
        m_composerDrafts.remove(conversationID);
    else
        m_composerDrafts.insert(conversationID, text);
    if (previous != text)
        emit composerDraftsChanged();
}

QList<ComposerAttachmentDraft> ChatComposerState::selectedComposerAttachmentDrafts() const
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    if (!selected)
        return {};
    QList<ComposerAttachmentDraft> chips;
    const QLocale locale;
    for (const PendingComposerAttachmentDraft &staged : m_composerAttachmentDraftsByConversation.value(*selected)) {
        chips.append(ComposerAttachmentDraft {
            staged.id, symbol(staged.kind), staged.fileName, formattedFileByteCount(staged.byteSize, locale) });
    }
    return chips;
}

bool ChatComposerState::canSendMessageInSelectedConversation() const
{
    // Uses the same trimming as sendMessage(): a draft of blanks alone cannot be sent, but one
    // staged file is enough without any text.
    return !composerText().trimmed().isEmpty() || !selectedComposerAttachmentDrafts().isEmpty();
}

std::optional<QUuid> ChatComposerState::sendMessage()
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    if (!selected)
        return std::nullopt;
    const QString body = m_composerDrafts.value(*selected).trimmed();
    const QList<PendingComposerAttachmentDraft> staged = m_composerAttachmentDraftsByConversation.value(*selected);
    const std::optional<QUuid> sent
        = m_engine.sendComposedMessage(body, staged, parseMentionedUserIDs(body, m_host.members()));
    // A refused send leaves the draft, the staged files and the typing state as they were, so the
    // user can try again.
    if (!sent)
        return std::nullopt;
    // The staged files now belong to the send, which deletes them when it no longer needs them.
    setComposerDraft(QString(), *selected);
    setComposerAttachmentDrafts({}, *selected);
    // setComposerDraft() does not touch the typing state, so it is ended here; the backend hears
    // of it only if typing had been announced.
    clearTypingState(*selected);
    return sent;
}

void ChatComposerState::appendComposerAttachmentDrafts(
    const QList<PendingComposerAttachmentDraft> &drafts, const QUuid &conversationID)
{
    if (drafts.isEmpty())
        return;
    QList<PendingComposerAttachmentDraft> list = m_composerAttachmentDraftsByConversation.value(conversationID);
    for (const PendingComposerAttachmentDraft &draft : drafts) {
        // Compared with the growing list, so an id that occurs twice within `drafts` is also added
        // once. The entry that is already held wins.
        const bool held
            = std::any_of(list.cbegin(), list.cend(), [&](const auto &existing) { return existing.id == draft.id; });
        if (!held)
            list.append(draft);
    }
    setComposerAttachmentDrafts(list, conversationID);
}

void ChatComposerState::setComposerAttachmentDrafts(
    const QList<PendingComposerAttachmentDraft> &drafts, const QUuid &conversationID)
{
    // A missing key reads as an empty list, so clearing a conversation without staged files emits
    // nothing. Files of entries that drop out are not deleted here; that is left to the caller.
    if (m_composerAttachmentDraftsByConversation.value(conversationID) == drafts)
        return;
    if (drafts.isEmpty())
        m_composerAttachmentDraftsByConversation.remove(conversationID);
    else
        m_composerAttachmentDraftsByConversation.insert(conversationID, drafts);
    emit composerAttachmentDraftsChanged();
}

void ChatComposerState::removeComposerAttachmentDraft(const QUuid &draftID)
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    if (!selected)
        return;
    QList<PendingComposerAttachmentDraft> list = m_composerAttachmentDraftsByConversation.value(*selected);
    QList<PendingComposerAttachmentDraft> removed;
    list.removeIf([&](const PendingComposerAttachmentDraft &draft) {
        if (draft.id != draftID)
            return false;
        removed.append(draft);
        return true;
    });
    if (removed.isEmpty())
        return;
    // The entry leaves the list, and the view is told, before its file is handed over for
    // deletion, so no chip refers to a file that is being removed.
    setComposerAttachmentDrafts(list, *selected);
    cleanupComposerAttachmentFiles(removed);
}

void ChatComposerState::cleanupComposerAttachmentFiles(const QList<PendingComposerAttachmentDraft> &drafts)
{
    if (drafts.isEmpty())
        return;
    QStringList paths;
    for (const PendingComposerAttachmentDraft &draft : drafts)
        paths.append(draft.stagingFileURL.toLocalFile());
    // The job owns a copy of the paths and does not use this object, so it may outlive the
    // composer. toLocalFile() gives an empty path for a URL that is not a local file, and such a
    // path is skipped.
    m_runBackground([paths] {
        for (const QString &path : paths) {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    });
}

void ChatComposerState::importComposerAttachments(const QList<QUrl> &urls)
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    if (m_host.appPhase() != KavloAppPhase::ready || !selected || urls.isEmpty())
        return;
    // Fixed at the moment of picking: the files go to this conversation even if another one is
    // selected by the time staging ends.
    const QUuid conversationID = *selected;
    m_tasks.start([this, urls, conversationID](std::stop_token) { return runImport(urls, conversationID); });
}

// Takes its arguments by value because a coroutine keeps its parameters in its own frame;
// references could dangle after the first suspension. The stream carries one result from the
// background job back to this coroutine.
QCoro::Task<void> ChatComposerState::runImport(QList<QUrl> urls, QUuid conversationID)
{
    auto made = AsyncStream<ComposerAttachmentImportResult>::makeStream();
    AsyncStream<ComposerAttachmentImportResult> results = std::move(made.first);
    auto continuation = made.second;
    const QString stagingParent = m_stagingParent;
    QPointer<ChatComposerState> guard(this);
    m_runBackground([urls, stagingParent, continuation]() mutable {
        ComposerAttachmentImportResult result;
        try {
            // If this throws, `result` is still empty, so the handler reports each picked file as
            // failed and none as imported.
            result = loadComposerAttachmentDrafts(urls, composerStagingDirectory(stagingParent));
        } catch (const std::exception &) {
            // Without a safe staging folder nothing is staged.
            for (const QUrl &url : std::as_const(urls))
                result.failedFileNames.append(url.fileName().isEmpty() ? QStringLiteral("attachment") : url.fileName());
        }
        // Posted to the application object, which lives on the main thread, so the coroutine is
        // fed there. This object is not used as the receiver because it may be gone when the job
        // ends.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [continuation, result]() mutable { continuation.yield(result); },
            Qt::QueuedConnection);
    });
    const std::optional<ComposerAttachmentImportResult> result = co_await results.next();
    // The composer may have been destroyed during the wait, so the guard is tested before any
    // member is used.
    if (!guard || !result)
        co_return;
    // A partly failed import still adds the files that worked. The toast then names a single
    // failed file, or gives the number: three failures read "Couldn’t attach 3 files."
    appendComposerAttachmentDrafts(result->importedAttachments, conversationID);
    const QList<QString> &failed = result->failedFileNames;
    if (failed.isEmpty())
        co_return;
    const QString detail = failed.size() == 1
        ? QStringLiteral("Couldn’t attach ") + failed.first() + u'.'
        : QStringLiteral("Couldn’t attach ") + QString::number(failed.size()) + QStringLiteral(" files.");
    m_host.showToast(ToastState::after(
        QStringLiteral("Attachment import failed"), detail, QStringLiteral("paperclip"), std::chrono::seconds(6)));
}

void ChatComposerState::syncTypingStateForComposerDraft(
    const QUuid &conversationID, const QString &previousDraft, const QString &draft)
{
    const std::optional<QUuid> user = m_host.currentUserID();
    if (!user)
        return;
    // Tested before the comparison below, so a blank draft ends typing even when the text did not
    // change.
    if (draft.trimmed().isEmpty()) {
        clearTypingState(conversationID);
        return;
    }
    if (draft == previousDraft)
        return;
    // Each real change comes here, but the backend is told only on the first one; the later ones
    // just push the inactivity timeout back.
    applyLocalTypingState(conversationID, *user, true);
    scheduleTypingInactivityTimeout(conversationID, *user);
}

void ChatComposerState::clearTypingState(const QUuid &conversationID)
{
    // take() returns a default-constructed handle when the conversation has none, so no lookup is
    // needed first.
    m_typingInactivityTaskByConversation.take(conversationID).cancel();
    if (const std::optional<QUuid> user = m_host.currentUserID()) {
        applyLocalTypingState(conversationID, *user, false);
        return;
    }
    // Without a user there is nobody to announce, so the state and the heartbeat are reset
    // locally.
    m_localTypingStateByConversation.insert(conversationID, false);
    m_typingHeartbeatTaskByConversation.take(conversationID).cancel();
}

void ChatComposerState::cancelAllTypingTasks()
{
    // The hash is emptied before the first cancel(), so code that runs during a cancellation does
    // not find the old handles. The typing flags stay as they are; workspaceInstalled() clears
    // them separately.
    for (const TaskHandle &task : std::exchange(m_typingHeartbeatTaskByConversation, {}))
        task.cancel();
    for (const TaskHandle &task : std::exchange(m_typingInactivityTaskByConversation, {}))
        task.cancel();
}

// The one place where typing turns on or off. With the default durations, a single keystroke at 0
// s sends "typing" at once, the heartbeat repeats it at about 2 s, and the inactivity task sends
// "not typing" at about 3 s.
void ChatComposerState::applyLocalTypingState(const QUuid &conversationID, const QUuid &userID, bool isTyping)
{
    const bool previous = m_localTypingStateByConversation.value(conversationID);
    // Stored before the heartbeat starts, because the heartbeat reads this flag after each wait
    // and ends when it is false.
    m_localTypingStateByConversation.insert(conversationID, isTyping);
    if (isTyping)
        startTypingHeartbeat(conversationID, userID);
    else
        m_typingHeartbeatTaskByConversation.take(conversationID).cancel();
    if (previous == isTyping)
        return;
    logKavloTypingAppLayer(QStringLiteral("local typing state changed (isTyping=%1)").arg(flag(isTyping)));
    m_tasks.start([this, conversationID, userID, isTyping](
                      std::stop_token) { return sendTypingState(conversationID, userID, isTyping); });
}

QCoro::Task<void> ChatComposerState::sendTypingState(QUuid conversationID, QUuid userID, bool isTyping)
{
    // The repository of the moment of the call, not of the change.
    try {
        co_await m_host.conversationRepository().setTypingState(conversationID, userID, isTyping);
    } catch (const CancellationError &) {
        // Passed on so that a cancelled call ends the task instead of being logged as a failure.
        throw;
    } catch (const std::exception &error) {
        // The local flag is not rolled back. While typing lasts, the next heartbeat sends the
        // state again.
        logKavloTypingAppLayer(
            QStringLiteral("setTypingState failed (isTyping=%1): %2").arg(flag(isTyping), failureDescription(error)));
    }
}

void ChatComposerState::scheduleTypingInactivityTimeout(const QUuid &conversationID, const QUuid &userID)
{
    // Each change replaces the running timeout, so the time counts from the last change and not
    // from the first.
    m_typingInactivityTaskByConversation.take(conversationID).cancel();
    const std::chrono::microseconds timeout = m_durations.typingInactivityTimeout;
    m_typingInactivityTaskByConversation.insert(conversationID,
        TaskHandle::start([this, conversationID, userID, timeout](std::stop_token stop) -> QCoro::Task<void> {
            // The inner lambda is the coroutine and captures nothing: its state is passed as
            // parameters, which live in the coroutine frame. Captures would live in the closure,
            // which may be gone after the first suspension.
            return [](QPointer<ChatComposerState> self, QUuid conversationID, QUuid userID,
                       std::chrono::microseconds timeout, std::stop_token stop) -> QCoro::Task<void> {
                co_await self->m_clock.sleep(timeout, stop);
                if (!self || stop.stop_requested())
                    co_return;
                if (self->m_localTypingStateByConversation.value(conversationID))
                    self->applyLocalTypingState(conversationID, userID, false);
            }(QPointer(this), conversationID, userID, timeout, std::move(stop));
        }));
}

void ChatComposerState::startTypingHeartbeat(const QUuid &conversationID, const QUuid &userID)
{
    // Further changes keep the running heartbeat; restarting it on each keystroke would put off
    // the next beat again and again.
    if (m_typingHeartbeatTaskByConversation.contains(conversationID))
        return;
    m_typingHeartbeatTaskByConversation.insert(
        conversationID, TaskHandle::start([this, conversationID, userID](std::stop_token stop) -> QCoro::Task<void> {
            return [](QPointer<ChatComposerState> self, QUuid conversationID, QUuid userID,
                       std::stop_token stop) -> QCoro::Task<void> {
                while (self && !stop.stop_requested()) {
                    // Waits first, because applyLocalTypingState() already announces the start of
                    // typing.
                    co_await self->m_clock.sleep(self->m_durations.typingHeartbeatInterval, stop);
                    if (!self || stop.stop_requested() || !self->m_localTypingStateByConversation.value(conversationID))
                        co_return;
                    try {
                        co_await self->m_host.conversationRepository().setTypingState(conversationID, userID, true);
                    } catch (const CancellationError &) {
                        throw;
                    } catch (const std::exception &error) {
                        // Caught inside the loop, so one failed beat does not end the heartbeat.
                        logKavloTypingAppLayer(QStringLiteral("typing heartbeat failed: ") + failureDescription(error));
                    }
                }
            }(QPointer(this), conversationID, userID, std::move(stop));
        }));
}

QList<PendingComposerAttachmentDraft> ChatComposerState::discardComposerState(const QUuid &conversationID)
{
    clearTypingState(conversationID);
    setComposerDraft(QString(), conversationID);
    // Copied before the list is cleared. The files stay on disk, and the caller now has to keep or
    // delete them.
    QList<PendingComposerAttachmentDraft> staged = m_composerAttachmentDraftsByConversation.value(conversationID);
    setComposerAttachmentDrafts({}, conversationID);
    return staged;
}

void ChatComposerState::workspaceInstalled()
{
    cancelAllTypingTasks();
    m_localTypingStateByConversation.clear();
}

void ChatComposerState::workspaceCleared()
{
    workspaceInstalled();
    // Collected before the hashes are cleared, since the paths to delete would be lost otherwise.
    // The signals come last, so a slot sees both hashes empty whichever signal arrives first.
    QList<PendingComposerAttachmentDraft> staged;
    for (const auto &list : std::as_const(m_composerAttachmentDraftsByConversation))
        staged.append(list);
    const bool hadDrafts = !m_composerDrafts.isEmpty();
    m_composerDrafts.clear();
    m_composerAttachmentDraftsByConversation.clear();
    cleanupComposerAttachmentFiles(staged);
    if (hadDrafts)
        emit composerDraftsChanged();
    if (!staged.isEmpty())
        emit composerAttachmentDraftsChanged();
}

} // namespace kavlo
