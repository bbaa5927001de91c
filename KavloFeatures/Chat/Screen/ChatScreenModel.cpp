/*
 * Keeps one snapshot of the chat screen as QML-ready values and passes the screen's commands on to
 * the engine, composer, sheets and context. Signals from those parts only queue a refresh, which
 * brings the row lists up to date, derives a whole new State, swaps it in and announces the fields
 * that differ. The parts come in through setContext and setParts, and m_ready tells whether the
 * required ones are there; until then the snapshot is the default State and commands that need
 * them do nothing. Ids cross to QML as text, with an empty string for none.
 */
#include "KavloFeatures/Chat/Screen/ChatScreenModel.h"

#include "KavloCore/Domain/ConversationKind.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Chat/Screen/ChatRowMenuPresenter.h"

namespace kavlo {

namespace {

QString idText(const std::optional<QUuid> &id)
{
    return id ? uppercaseUUIDString(*id) : QString();
}

QString deliveryStateText(const MessageDeliveryState &state)
{
    switch (state.kind()) {
    case MessageDeliveryState::Kind::sending:
        return QStringLiteral("sending");
    case MessageDeliveryState::Kind::failed:
        return QStringLiteral("failed");
    // This case leaves the switch and shares the last return, so a value outside the enum reads as
    // delivered too instead of running off the end without a result.
    case MessageDeliveryState::Kind::delivered:
        break;
    }
    return QStringLiteral("delivered");
}

QVariantMap paginationMap(const ConversationPaginationState &state)
{
    QVariantMap map { { QStringLiteral("hasOlderMessages"), state.hasOlderMessages },
        { QStringLiteral("isLoadingOlderMessages"), state.isLoadingOlderMessages } };
    // The key is left out when there is no error, so QML reads undefined rather than an empty
    // message: a failed load gives a map of three keys, any other state one of two.
    if (state.loadErrorMessage)
        map.insert(QStringLiteral("loadErrorMessage"), *state.loadErrorMessage);
    return map;
}

} // namespace

ChatScreenModel::ChatScreenModel(QObject *parent)
    : QObject(parent)
{
}

ChatScreenModel::~ChatScreenModel()
{
    // Both calls belong here rather than to QObject's destructor, which drops connections only
    // after this class's members are gone; until then a signal could still run a lambda that uses
    // them. The tasks matter too, as the one in openAttachment captures this object.
    m_tasks.cancelAll();
    disconnectParts();
}

ChatScreenContext *ChatScreenModel::context() const
{
    return m_context.data();
}

void ChatScreenModel::setContext(ChatScreenContext *context)
{
    if (m_context == context)
        return;
    // Stored before setParts runs, because m_ready depends on m_context as well as on the parts.
    m_context = context;
    // Without a context the parts are default ones, so m_ready turns false and the refresh inside
    // setParts blanks what was shown.
    setParts(context ? context->parts() : ChatScreenParts {});
    // Connected only after setParts, which empties m_connections at its start: made earlier, this
    // connection would be dropped at once.
    if (m_ready && context)
        m_connections.append(connect(context, &ChatScreenContext::changed, this, [this] { scheduleRefresh(); }));
    emit contextChanged();
}

// Swaps the whole set of parts in a fixed order: old connections and tasks are let go while
// m_parts still holds the old set, and new connections are made once m_ready is known. The refresh
// at the end runs at once rather than queued, so the snapshot already holds the new set's values,
// or blank ones, when this returns.
void ChatScreenModel::setParts(const ChatScreenParts &parts)
{
    disconnectParts();
    m_tasks.cancelAll();
    m_parts = parts;
    // The sheets and the downloads are left out on purpose of this test: a set without them still
    // counts as ready, and each use checks for them itself. For the other parts the methods below
    // rely on m_ready.
    m_ready = parts.engine && parts.screenState && parts.composer && parts.renderer && parts.timelineRows
        && parts.threadRows && m_context;
    // Both lists are null while the model is not ready; newestRowID and shownAttachment accept
    // that.
    m_timelineRows = m_ready ? parts.timelineRows : nullptr;
    m_threadRows = m_ready ? parts.threadRows : nullptr;
    if (m_ready)
        connectParts();
    emit partsChanged();
    refresh();
}

// Puts each connection into m_connections, so disconnectParts can undo them together. Apart from
// conversationOpened they all lead to scheduleRefresh, which ignores the signal's arguments
// because derive reads everything afresh. A value added to derive needs its change signal
// connected here, or QML sees the change only when something else causes a refresh.
void ChatScreenModel::connectParts()
{
    const auto schedule = [this] { scheduleRefresh(); };
    ChatEngine *engine = m_parts.engine;
    m_connections.append(connect(engine, &ChatEngine::messagesChanged, this, schedule));
    m_connections.append(connect(engine, &ChatEngine::threadMessagesChanged, this, schedule));
    m_connections.append(connect(engine, &ChatEngine::messagePaginationChanged, this, schedule));
    m_connections.append(connect(engine, &ChatEngine::threadPaginationChanged, this, schedule));
    m_connections.append(connect(engine, &ChatEngine::activeThreadRootMessageIDChanged, this, schedule));
    m_connections.append(connect(engine, &ChatEngine::unreadThreadRepliesChanged, this, schedule));
    m_connections.append(connect(engine, &ChatEngine::messageDeliveryStatesChanged, this, schedule));
    m_connections.append(connect(engine, &ChatEngine::typingExpirationsChanged, this, schedule));
    m_connections.append(connect(engine, &ChatEngine::liveUpdatesPauseDetailChanged, this, schedule));
    // The conversation list is followed through dataChanged as well, since a new name or topic
    // changes the snapshot without adding or removing a row.
    if (ConversationListModel *conversations = engine->conversations()) {
        m_connections.append(connect(conversations, &QAbstractItemModel::dataChanged, this, schedule));
        m_connections.append(connect(conversations, &QAbstractItemModel::rowsInserted, this, schedule));
        m_connections.append(connect(conversations, &QAbstractItemModel::rowsRemoved, this, schedule));
        m_connections.append(connect(conversations, &QAbstractItemModel::modelReset, this, schedule));
    }
    m_connections.append(connect(m_parts.composer, &ChatComposerState::composerDraftsChanged, this, schedule));
    m_connections.append(
        connect(m_parts.composer, &ChatComposerState::composerAttachmentDraftsChanged, this, schedule));
    m_connections.append(connect(m_parts.renderer, &ChatTimelineRenderer::allRowsInvalidated, this, schedule));
    // Changes inside a row are not followed here: derive takes only the newest row's id from these
    // lists, and that moves when rows come, go or are reset.
    for (ChatMessageRowListModel *rows : { m_timelineRows.data(), m_threadRows.data() }) {
        m_connections.append(connect(rows, &QAbstractItemModel::rowsInserted, this, schedule));
        m_connections.append(connect(rows, &QAbstractItemModel::rowsRemoved, this, schedule));
        m_connections.append(connect(rows, &QAbstractItemModel::modelReset, this, schedule));
    }
    if (m_parts.sheets) {
        m_connections.append(connect(m_parts.sheets, &ChatSheets::changed, this, schedule));
        // No refresh is needed for this one: the request waits in the flag, outside State, until
        // takeComposerKeys fetches it.
        m_connections.append(
            connect(m_parts.sheets, &ChatSheets::conversationOpened, this, [this] { m_composerTakesKeys = true; }));
    }
}

void ChatScreenModel::disconnectParts()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void ChatScreenModel::scheduleRefresh()
{
    // The exchange gives back the old flag, so only the first call of a burst queues a pass:
    // messagesChanged, messagePaginationChanged and rowsInserted in one turn of the event loop
    // cost one refresh, not three. Being queued, it also runs after the part that signalled has
    // finished its own change.
    if (std::exchange(m_refreshScheduled, true))
        return;
    QMetaObject::invokeMethod(this, &ChatScreenModel::refresh, Qt::QueuedConnection);
}

void ChatScreenModel::refresh()
{
    // Cleared before the work starts, so a signal raised by the flushes, the reveals or a handler
    // of the announcements below queues another pass instead of being lost. Such a pass ends at
    // the equality test when nothing differs.
    m_refreshScheduled = false;
    if (m_ready) {
        // The row lists follow the selection themselves (the application model tells them when it
        // moves; the thread's rows follow the open thread), on a turn of their own that may come after
        // this one: applied now, the rows, their newest id and the conversation announced below are of
        // one selection. A screen that reads them together in between (where the keys go as a new,
        // empty conversation shows) would otherwise find the rows of the one shown before.
        m_timelineRows->flush();
        m_threadRows->flush();
        const std::optional<QUuid> conversationID = m_parts.screenState->selectedConversationID();
        const std::optional<QUuid> threadRoot = m_parts.engine->activeThreadRootMessageID();
        // A focus on a held message older than the rows: the rows reach back to it, so the scroll
        // controller finds its row.
        if (conversationID) {
            if (const auto focus = m_parts.screenState->pendingChatMessageFocus(*conversationID, std::nullopt))
                m_timelineRows->reveal(*focus);
            if (threadRoot) {
                if (const auto focus = m_parts.screenState->pendingChatMessageFocus(*conversationID, threadRoot))
                    m_threadRows->reveal(*focus);
            }
        }
    }
    State next = derive();
    if (next == m_state)
        return;
    // Every value is in place before the first announcement, so a binding woken by one of them
    // reads the others of the same pass, never a mix of old and new.
    const State previous = std::exchange(m_state, std::move(next));
    // Compares one field of the old and new snapshot through a member pointer and emits its signal
    // only on a difference. The field conversationID has no call of its own below: the same id
    // sits in the selectedConversation map, so a change of it is announced there. A new State
    // field needs its own line here to be announced.
    const auto announce = [&](const auto State::*field, void (ChatScreenModel::*signal)()) {
        if (!(previous.*field == m_state.*field))
            emit(this->*signal)();
    };
    announce(&State::selectedConversation, &ChatScreenModel::selectedConversationChanged);
    announce(&State::displayName, &ChatScreenModel::selectedConversationDisplayNameChanged);
    announce(&State::membershipRole, &ChatScreenModel::selectedMembershipRoleChanged);
    announce(&State::supportsWorkspaceSearch, &ChatScreenModel::supportsWorkspaceSearchChanged);
    announce(&State::canCreateTaskFromMessage, &ChatScreenModel::canCreateTaskFromMessageChanged);
    announce(&State::relatedTaskID, &ChatScreenModel::relatedTaskIDChanged);
    announce(&State::pauseDetail, &ChatScreenModel::chatLiveUpdatesPauseDetailChanged);
    announce(&State::activeThreadRootMessageID, &ChatScreenModel::activeThreadRootMessageIDChanged);
    announce(&State::threadRoot, &ChatScreenModel::selectedThreadRootRenderedRowChanged);
    announce(&State::lastMessageID, &ChatScreenModel::selectedConversationLastMessageIDChanged);
    announce(&State::threadLastMessageID, &ChatScreenModel::selectedThreadLastMessageIDChanged);
    announce(&State::pagination, &ChatScreenModel::selectedConversationPaginationStateChanged);
    announce(&State::threadPagination, &ChatScreenModel::selectedThreadPaginationStateChanged);
    announce(&State::composerText, &ChatScreenModel::composerTextChanged);
    announce(&State::typingSummary, &ChatScreenModel::selectedConversationTypingSummaryChanged);
    announce(&State::drafts, &ChatScreenModel::selectedComposerAttachmentDraftsChanged);
    announce(&State::canSend, &ChatScreenModel::canSendMessageInSelectedConversationChanged);
    // Two fields share one signal, so they are tested together and a pass that moves both emits it
    // once.
    if (previous.timelineFocus != m_state.timelineFocus || previous.threadFocus != m_state.threadFocus)
        emit pendingChatMessageFocusChanged();
}

// Builds the snapshot from nothing on each call, so an early return leaves the remaining fields at
// their defaults and no value of an earlier selection lingers. While not ready, all fields are
// default; with no conversation selected, only the search and task permissions, the role and the
// pause detail are filled. A value that must show without a conversation has to be set above that
// second return.
ChatScreenModel::State ChatScreenModel::derive() const
{
    State state;
    if (!m_ready)
        return state;
    ChatScreenState &screen = *m_parts.screenState;
    ChatScreenContext &commands = *m_context;
    const std::optional<Conversation> conversation = screen.selectedConversation();
    state.supportsWorkspaceSearch = commands.supportsWorkspaceSearch();
    state.canCreateTaskFromMessage = commands.canCreateTaskFromMessage();
    // The header's edit rule only asks whether the user manages the workspace.
    state.membershipRole = commands.isWorkspaceManager() ? QStringLiteral("admin") : QStringLiteral("member");
    if (const auto pause = m_parts.engine->liveUpdatesPauseDetail())
        state.pauseDetail = *pause;
    if (!conversation)
        return state;
    // A deep link's focus, for the timeline and for the open thread.
    const std::optional<QUuid> threadRootID = m_parts.engine->activeThreadRootMessageID();
    state.timelineFocus = idText(screen.pendingChatMessageFocus(conversation->id(), std::nullopt));
    if (threadRootID)
        state.threadFocus = idText(screen.pendingChatMessageFocus(conversation->id(), threadRootID));

    state.conversationID = uppercaseUUIDString(conversation->id());
    state.selectedConversation = QVariantMap { { QStringLiteral("id"), state.conversationID },
        { QStringLiteral("name"), conversation->name }, { QStringLiteral("topic"), conversation->topic },
        { QStringLiteral("kind"), toRawValue(conversation->kind) } };
    state.displayName = conversation->kind == ConversationKind::directMessage ? commands.displayName(*conversation)
                                                                              : conversation->name;
    if (const auto task = screen.relatedTask(conversation->id()))
        state.relatedTaskID = uppercaseUUIDString(task->id());
    state.activeThreadRootMessageID = idText(threadRootID);
    if (const auto root = m_parts.renderer->selectedThreadRootRenderedRow())
        state.threadRoot = rowMap(*root);
    state.lastMessageID = newestRowID(m_timelineRows);
    state.threadLastMessageID = newestRowID(m_threadRows);
    state.pagination = paginationMap(screen.selectedConversationPaginationState());
    state.threadPagination = paginationMap(screen.selectedThreadPaginationState());
    state.composerText = m_parts.composer->composerText();
    state.typingSummary = screen.selectedConversationTypingSummary().value_or(QString());
    for (const ComposerAttachmentDraft &draft : m_parts.composer->selectedComposerAttachmentDrafts())
        state.drafts.append(QVariantMap { { QStringLiteral("id"), uppercaseUUIDString(draft.id) },
            { QStringLiteral("symbol"), draft.symbol }, { QStringLiteral("title"), draft.title },
            { QStringLiteral("detail"), draft.detail } });
    state.canSend = m_parts.composer->canSendMessageInSelectedConversation();
    return state;
}

// Row 0 is the newest message, so older pages added at the far end leave this id as it is. A null
// or empty list gives the empty string.
QString ChatScreenModel::newestRowID(const ChatMessageRowListModel *rows) const
{
    // The lists' own rows, not the engine's newest message: a scroll to this id always finds the
    // row, because the list has already applied the change that made it the newest.
    if (!rows || rows->rowCount() == 0)
        return {};
    return uppercaseUUIDString(rows->rowAt(0).id);
}

// Flattens a row into a map because the thread's root reaches QML as a property and not through a
// list model. The snapshot compares this map as a whole, so a row value without a key here neither
// reaches QML nor causes selectedThreadRootRenderedRowChanged. A missing linkedTaskTitle stays an
// invalid QVariant, while a missing deliveryError becomes empty text.
QVariantMap ChatScreenModel::rowMap(const ChatRenderedMessageRow &row)
{
    QVariantList segments;
    for (const KavloMessageSegment &segment : row.bodySegments)
        segments.append(QVariantMap {
            { QStringLiteral("text"), segment.text() }, { QStringLiteral("isMention"), segment.isMention() } });
    QVariantList attachments;
    for (const ChatRenderedAttachment &attachment : row.attachments)
        attachments.append(QVariantMap { { QStringLiteral("id"), uppercaseUUIDString(attachment.id) },
            { QStringLiteral("symbol"), attachment.symbol }, { QStringLiteral("title"), attachment.title },
            { QStringLiteral("detail"), attachment.detail }, { QStringLiteral("canOpen"), attachment.canOpen } });
    return {
        { QStringLiteral("messageID"), uppercaseUUIDString(row.id) },
        { QStringLiteral("authorName"), row.authorName },
        { QStringLiteral("bodyText"), row.bodyText },
        { QStringLiteral("bodySegments"), segments },
        { QStringLiteral("timestampText"), row.timestampText },
        { QStringLiteral("isCurrentUser"), row.isCurrentUser },
        { QStringLiteral("attachments"), attachments },
        { QStringLiteral("linkedTaskTitle"), row.linkedTaskTitle ? QVariant(*row.linkedTaskTitle) : QVariant() },
        { QStringLiteral("replyCount"), row.replyCount },
        { QStringLiteral("deliveryState"), deliveryStateText(row.deliveryState) },
        { QStringLiteral("deliveryError"), row.deliveryState.errorDescription().value_or(QString()) },
        { QStringLiteral("canThreadReply"), row.canThreadReply },
        { QStringLiteral("canShowThreadAction"), row.canShowThreadAction },
        { QStringLiteral("isOpenThread"), row.isOpenThread },
        { QStringLiteral("hasUnreadThreadReplies"), row.hasUnreadThreadReplies },
    };
}

// Takes a bare id as well as the braced form that QUuid::toString() gives by default. That form
// has 38 characters, a brace on each side of 36, so mid(1, 36) keeps just the id. Other text goes
// to parseUUID as it stands, and the commands below ignore a text that yields no id.
std::optional<QUuid> ChatScreenModel::idFromText(const QString &text)
{
    if (text.size() == 38 && text.startsWith(u'{') && text.endsWith(u'}'))
        return parseUUID(QStringView(text).mid(1, 36));
    return parseUUID(text);
}

void ChatScreenModel::setComposerText(const QString &text)
{
    // Text equal to the snapshot's is ignored, which ends the loop between an input field and this
    // property: the refresh below announces the new text, the field writes the same text back, and
    // the call stops here.
    if (!m_ready || text == m_state.composerText)
        return;
    m_parts.composer->setComposerText(text);
    // Refreshes at once instead of waiting for the queued pass, so composerText and canSend
    // already fit the new text when the setter returns.
    refresh();
}

void ChatScreenModel::sendMessage()
{
    if (!m_ready)
        return;
    m_parts.composer->sendMessage();
    // Also immediate: whatever the send did to the draft and to canSend is announced before
    // control goes back to QML.
    refresh();
}

void ChatScreenModel::retrySendMessage(const QString &messageID)
{
    if (const auto id = idFromText(messageID); id && m_ready)
        m_parts.engine->retrySendMessage(*id);
}

// Leaves the snapshot alone: the open thread reaches QML once the engine emits
// activeThreadRootMessageIDChanged and the queued refresh has run. The same holds for closeThread.
void ChatScreenModel::openThread(const QString &rootMessageID)
{
    if (const auto id = idFromText(rootMessageID); id && m_ready)
        m_parts.engine->openThread(*id);
}

void ChatScreenModel::closeThread()
{
    if (m_ready)
        m_parts.engine->closeThread();
}

void ChatScreenModel::loadOlderMessages()
{
    if (m_ready)
        m_parts.engine->loadOlderMessages();
}

void ChatScreenModel::loadOlderThreadMessages()
{
    if (m_ready)
        m_parts.engine->loadOlderThreadMessages();
}

void ChatScreenModel::recordChatListRenderPass()
{
    if (m_ready)
        m_parts.renderer->recordChatListRenderPass();
}

void ChatScreenModel::presentSearch()
{
    if (m_ready)
        m_context->presentSearch();
}

void ChatScreenModel::presentEditChannelComposer(const QString &channelID)
{
    // Tests for the sheets instead of m_ready, because they may be absent from a set of parts that
    // is otherwise ready.
    if (const auto id = idFromText(channelID); id && m_parts.sheets)
        m_parts.sheets->presentEditChannelComposer(*id);
}

void ChatScreenModel::selectTask(const QString &taskID)
{
    if (const auto id = idFromText(taskID); id && m_ready)
        m_context->selectTask(*id);
}

void ChatScreenModel::presentTaskEditorFromMessage(const QString &messageID)
{
    // The permission is read from the snapshot, the value last announced to QML, so a call that
    // arrives while it is false opens no editor, whichever control or menu entry made it.
    if (const auto id = idFromText(messageID); id && m_ready && m_state.canCreateTaskFromMessage)
        m_context->presentTaskEditorFromMessage(*id);
}

bool ChatScreenModel::takeComposerKeys()
{
    // Reading and clearing are one step, so an opened conversation hands the keys to the composer
    // once: a second call gives false until conversationOpened comes again.
    return std::exchange(m_composerTakesKeys, false);
}

// Turns the word QML sends back into a kind and runs the matching command through the methods
// above, so their checks of the id and of m_ready apply here too. An unknown word is logged and
// dropped.
void ChatScreenModel::performRowMenuEntry(const QString &kind, const QString &messageID)
{
    const std::optional<ChatRowMenuActionKind> action = chatRowMenuActionKind(kind);
    if (!action) {
        qWarning("ChatScreenModel: a message menu entry of unknown kind \"%s\" was ignored", qPrintable(kind));
        return;
    }
    switch (*action) {
    case ChatRowMenuActionKind::replyInThread:
        openThread(messageID);
        return;
    case ChatRowMenuActionKind::createTaskFromMessage:
        presentTaskEditorFromMessage(messageID);
        return;
    }
}

void ChatScreenModel::importComposerAttachments(const QStringList &filePaths)
{
    if (!m_ready)
        return;
    QList<QUrl> urls;
    // A plain path must go through fromLocalFile: parsed as a link, "/tmp/a#1.png" would lose
    // "#1.png" to the fragment, and the result would have no file scheme. A text that already
    // starts with "file:" is parsed as the link it is.
    for (const QString &path : filePaths) {
        // The picker hands plain paths or file links.
        const QUrl url = path.startsWith(QLatin1String("file:")) ? QUrl(path) : QUrl::fromLocalFile(path);
        urls.append(url);
    }
    m_parts.composer->importComposerAttachments(urls);
}

void ChatScreenModel::removeComposerAttachmentDraft(const QString &draftID)
{
    if (const auto id = idFromText(draftID); id && m_ready)
        m_parts.composer->removeComposerAttachmentDraft(*id);
}

void ChatScreenModel::retryChatLiveUpdates()
{
    if (m_ready)
        m_parts.engine->retryChatLiveUpdates();
}

// Searches the timeline's rows, then the thread's, then the thread's root, which comes separately
// from the renderer; the first match wins. The result is a copy, so a task can go on using it
// after the rows have changed. An attachment that is in none of these places gives nullopt, and
// the callers then do nothing.
std::optional<ChatRenderedAttachment> ChatScreenModel::shownAttachment(const QUuid &attachmentID) const
{
    if (!m_ready)
        return std::nullopt;
    const auto find = [&](const ChatRenderedMessageRow &row) -> std::optional<ChatRenderedAttachment> {
        for (const ChatRenderedAttachment &attachment : row.attachments) {
            if (attachment.id == attachmentID)
                return attachment;
        }
        return std::nullopt;
    };
    for (const ChatMessageRowListModel *rows : { m_timelineRows.data(), m_threadRows.data() }) {
        // The null test sits in the loop condition, so an absent list is passed over and the
        // search goes on with the next.
        for (int i = 0; rows && i < rows->rowCount(); ++i) {
            if (auto found = find(rows->rowAt(i)))
                return found;
        }
    }
    if (const auto root = m_parts.renderer->selectedThreadRootRenderedRow())
        return find(*root);
    return std::nullopt;
}

void ChatScreenModel::downloadAttachment(const QString &attachmentID)
{
    const auto id = idFromText(attachmentID);
    const auto attachment = id ? shownAttachment(*id) : std::nullopt;
    if (!attachment || !m_parts.downloads || !attachment->canOpen)
        return;
    // The task holds a guarded pointer and its own copy of the attachment rather than reading
    // m_parts, which may hold another set by the time it runs; a downloads object destroyed before
    // then reads as null.
    QPointer<ChatAttachmentDownloads> downloads = m_parts.downloads;
    m_tasks.start([downloads, attachment = *attachment](std::stop_token) -> QCoro::Task<void> {
        if (downloads)
            co_await downloads->downloadAttachment(attachment);
    });
}

// Works in two steps: the downloads object is asked for a link, and only when one comes back does
// the context open it. An unknown attachment, or one whose canOpen is false, ends the call before
// a task is started.
void ChatScreenModel::openAttachment(const QString &attachmentID)
{
    const auto id = idFromText(attachmentID);
    const auto attachment = id ? shownAttachment(*id) : std::nullopt;
    if (!attachment || !m_parts.downloads || !attachment->canOpen)
        return;
    QPointer<ChatAttachmentDownloads> downloads = m_parts.downloads;
    m_tasks.start([this, downloads, attachment = *attachment](std::stop_token stop) -> QCoro::Task<void> {
        if (!downloads)
            co_return;
        const std::optional<QUrl> link = co_await downloads->downloadURL(attachment);
        // The stop request is tested straight after the wait and before m_context is read, because
        // the model may have changed its parts or be going away by then. A failed lookup, which
        // gives no link, ends here as well.
        if (stop.stop_requested() || !link)
            co_return;
        if (m_context)
            m_context->openURL(*link);
    });
}

void ChatScreenModel::showToast(const QString &title, const QString &detail, const QString &symbol, int seconds)
{
    if (m_ready)
        m_context->showToast(ToastState::after(title, detail, symbol, std::chrono::seconds(seconds)));
}

// Asks the screen state directly instead of returning the snapshot's focus, so the answer is
// current even while a refresh is still queued. A root text that yields no id asks for the
// timeline's focus, the same question derive puts with nullopt.
QString ChatScreenModel::pendingChatMessageFocus(const QString &conversationID, const QString &rootMessageID) const
{
    const auto conversation = idFromText(conversationID);
    if (!conversation || !m_ready)
        return {};
    return idText(m_parts.screenState->pendingChatMessageFocus(*conversation, idFromText(rootMessageID)));
}

QString ChatScreenModel::consumePendingChatMessageFocus(const QString &conversationID, const QString &rootMessageID)
{
    const auto conversation = idFromText(conversationID);
    if (!conversation || !m_ready)
        return {};
    const QString consumed
        = idText(m_parts.screenState->consumePendingChatMessageFocus(*conversation, idFromText(rootMessageID)));
    // Taking the focus can change timelineFocus or threadFocus, so the snapshot must be derived
    // again. The pass is queued so that pendingChatMessageFocusChanged is not emitted in the
    // middle of the caller's own scroll handling.
    scheduleRefresh();
    return consumed;
}

} // namespace kavlo

// The type of the model property is complete only here.
#include "moc_ChatScreenModel.cpp"
