/*
 * Keeps the fields of the chat sheets and carries their submissions through. A present method
 * prepares the fields and names the sheet; a submission checks its rule, copies the inputs into
 * locals and hands them to startGuardedMutation. A successful answer is stored in the engine and
 * the sheet is dismissed, with the conversation selected first if the sheet opened one; a failed
 * one sets that sheet's error line. Role, phase and workspace are asked of the host at each use,
 * so no copy of them can go stale here.
 */
#include "KavloFeatures/Chat/View/ChatSheets.h"

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloData/StoreCore/StoreConversationRules.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Chat/View/ChatScreenState.h"

#include <QPointer>

namespace kavlo {

namespace {

const QString channelNameMissing = QStringLiteral("Enter a channel name to continue.");

// A request's busy flag. Raised without a signal: the request announces its start together with
// the error line it clears, in one change.
MutationGuard<ChatSheets> busyFlag(bool ChatSheets::*flag)
{
    // Only the member pointer is captured and the sheets come in as an argument, so one function
    // serves all three flags. The failure handlers below emit nothing themselves, so this emit on
    // lowering is what announces their error line.
    return { [flag](ChatSheets &sheets, bool on) {
        sheets.*flag = on;
        if (!on)
            emit sheets.changed();
    } };
}

// A QSet has no fixed order, so the member ids of a draft come in no particular order.
QList<QUuid> listOf(const QSet<QUuid> &ids)
{
    return QList<QUuid>(ids.cbegin(), ids.cend());
}

} // namespace

ChatSheets::ChatSheets(ChatEngine &engine, ChatViewHost &host, const ChatScreenState &screen, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_host(host)
    , m_screen(screen)
{
}

// The role decides before the candidates do: a manager gets the channel sheet even with teammates
// to write to, and a member alone in the workspace gets nothing.
std::optional<ChatComposerSheet> ChatSheets::sheetForAFirstConversation() const
{
    if (m_host.isWorkspaceManager())
        return ChatComposerSheet::newChannel();
    if (!m_screen.directMessageCandidates().isEmpty())
        return ChatComposerSheet::newDirectMessage();
    return std::nullopt;
}

// The app phase is not part of this answer; openChat tests it for itself.
bool ChatSheets::canOpenChat() const
{
    return m_engine.conversations()->rowCount() > 0 || sheetForAFirstConversation().has_value();
}

void ChatSheets::openChat()
{
    if (m_host.appPhase() != KavloAppPhase::ready)
        return;
    // The count also guards first(), which must not be called on an empty list.
    if (m_engine.conversations()->rowCount() > 0) {
        // A copy: selecting re-sorts and republishes the list the id would otherwise point into.
        const QUuid first = m_engine.conversations()->conversations().first().id();
        m_host.selectConversation(first, true);
        return;
    }
    const std::optional<ChatComposerSheet> sheet = sheetForAFirstConversation();
    if (!sheet)
        return;
    if (sheet->kind() == ChatComposerSheet::Kind::newChannel)
        presentNewChannelComposer();
    else
        presentNewDirectMessageComposer();
}

// Empty both when nothing is selected and when the selected id is not in the list. The result is a
// copy, so it stays good when the list is re-sorted.
std::optional<Conversation> ChatSheets::selectedConversation() const
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    if (!selected)
        return std::nullopt;
    const Conversation *conversation = m_engine.conversations()->find(*selected);
    return conversation ? std::optional(*conversation) : std::nullopt;
}

std::optional<Conversation> ChatSheets::listedChannel(const QUuid &channelID) const
{
    // Id and kind must both match, so the id of a direct message finds nothing and can't reach the
    // edit sheet.
    for (const Conversation &conversation : m_engine.conversations()->conversations()) {
        if (conversation.id() == channelID && conversation.kind == ConversationKind::channel)
            return conversation;
    }
    return std::nullopt;
}

// createChannel dereferences the workspace id on the strength of this rule alone, so the test for
// it must stay here. A name of nothing but spaces counts as missing.
bool ChatSheets::canSubmitNewChannel() const
{
    return m_host.isWorkspaceManager() && m_host.selectedWorkspaceID() && !isCreatingChannel
        && !newChannelName.trimmed().isEmpty();
}

// As for a new channel, but updateChannel also relies on this to know that editingChannelID is
// set.
bool ChatSheets::canSubmitEditedChannel() const
{
    return m_host.isWorkspaceManager() && m_host.selectedWorkspaceID() && editingChannelID && !isUpdatingChannel
        && !editingChannelName.trimmed().isEmpty();
}

bool ChatSheets::canEditSelectedChannel() const
{
    const std::optional<Conversation> selected = selectedConversation();
    return selected && m_host.isWorkspaceManager() && selected->kind == ConversationKind::channel;
}

bool ChatSheets::canOpenDirectMessage() const
{
    return m_host.selectedWorkspaceID() && !isOpeningDirectMessage && newDirectMessageParticipantID;
}

void ChatSheets::triggerNewChannelShortcut()
{
    // The role is tested here because presentNewChannelComposer tests only the phase.
    if (m_host.appPhase() == KavloAppPhase::ready && m_host.isWorkspaceManager())
        presentNewChannelComposer();
}

// Clears the new and the edit form together and emits nothing, so the caller must emit once its
// own changes are made. The presented sheet and the two name-refusal notes stay as they are; the
// notes count for nothing once the error lines are gone.
void ChatSheets::resetChannelForms()
{
    newChannelName.clear();
    newChannelTopic.clear();
    newChannelIsPrivate = false;
    newChannelSelectedMemberIDs.clear();
    isCreatingChannel = false;
    createChannelErrorMessage.reset();
    editingChannelID.reset();
    editingChannelName.clear();
    editingChannelTopic.clear();
    editingChannelIsPrivate = false;
    editingChannelSelectedMemberIDs.clear();
    isUpdatingChannel = false;
    updateChannelErrorMessage.reset();
}

void ChatSheets::presentNewChannelComposer()
{
    if (m_host.appPhase() != KavloAppPhase::ready)
        return;
    resetChannelForms();
    presentedChatComposerSheet = ChatComposerSheet::newChannel();
    emit changed();
}

void ChatSheets::triggerNewDirectMessageShortcut()
{
    presentNewDirectMessageComposer();
}

void ChatSheets::presentNewDirectMessageComposer()
{
    if (m_host.appPhase() != KavloAppPhase::ready)
        return;
    newDirectMessageParticipantID.reset();
    isOpeningDirectMessage = false;
    directMessageErrorMessage.reset();
    presentedChatComposerSheet = ChatComposerSheet::newDirectMessage();
    emit changed();
}

void ChatSheets::presentEditChannelComposer()
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.isWorkspaceManager())
        return;
    const std::optional<Conversation> selected = selectedConversation();
    if (selected && selected->kind == ConversationKind::channel)
        presentEditChannelComposer(selected->id());
}

void ChatSheets::presentEditChannelComposer(const QUuid &channelID)
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.isWorkspaceManager())
        return;
    // The sheet is filled from the listed channel. An id that isn't listed, or isn't a channel,
    // leaves the fields and any sheet already shown untouched.
    const std::optional<Conversation> channel = listedChannel(channelID);
    if (!channel)
        return;
    editingChannelID = channel->id();
    editingChannelName = channel->name;
    editingChannelTopic = channel->topic;
    editingChannelIsPrivate = channel->isPrivate;
    editingChannelSelectedMemberIDs.clear();
    // Only a private channel brings its members along, without the current user: participants A, B
    // and the user give the ticks A and B. With no current user known, all participants are
    // ticked. For an open channel the set stays empty.
    if (channel->isPrivate) {
        const std::optional<QUuid> user = m_host.currentUserID();
        for (const QUuid &participant : channel->participantIDs) {
            if (!user || participant != *user)
                editingChannelSelectedMemberIDs.insert(participant);
        }
    }
    isUpdatingChannel = false;
    updateChannelErrorMessage.reset();
    presentedChatComposerSheet = ChatComposerSheet::editChannel(channel->id());
    emit changed();
}

// The note is read only together with the line, so clearing the line is enough to end the refusal
// and nobody has to reset the note.
bool ChatSheets::refusesNewChannelName() const
{
    return createChannelErrorMessage && m_newChannelRefusalNamesTheName;
}

bool ChatSheets::refusesEditedChannelName() const
{
    return updateChannelErrorMessage && m_editedChannelRefusalNamesTheName;
}

// The cause is worked out from the name and the listed channels, not from the wording of the
// message. A request that fails for another reason while its name is free therefore leaves the
// name field unmarked.
bool ChatSheets::refusesName(const QString &name, const std::optional<QUuid> &editedChannel) const
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty()
        || detail::channelNameTaken(m_engine.conversations()->conversations(), trimmed, editedChannel);
}

// The name is passed in rather than read from the field, which may have been edited since the
// request was sent.
void ChatSheets::refuseNewChannel(const QString &message, const QString &name)
{
    createChannelErrorMessage = message;
    m_newChannelRefusalNamesTheName = refusesName(name, std::nullopt);
}

void ChatSheets::refuseEditedChannel(const QString &message, const QString &name)
{
    updateChannelErrorMessage = message;
    // The channel being edited goes along so that keeping its own name does not count as a clash
    // with itself.
    m_editedChannelRefusalNamesTheName = refusesName(name, editingChannelID);
}

// The typed inputs are left as they are; the next present method clears or refills those its sheet
// uses.
void ChatSheets::dismissChatComposer()
{
    presentedChatComposerSheet.reset();
    isCreatingChannel = false;
    isUpdatingChannel = false;
    isOpeningDirectMessage = false;
    createChannelErrorMessage.reset();
    updateChannelErrorMessage.reset();
    directMessageErrorMessage.reset();
    emit changed();
}

// Returns a reference so that storeInput can clear the line in place. With no sheet presented, the
// new channel's line is the fallback.
std::optional<QString> &ChatSheets::shownSheetError()
{
    if (presentedChatComposerSheet && presentedChatComposerSheet->kind() == ChatComposerSheet::Kind::newDirectMessage)
        return directMessageErrorMessage;
    if (presentedChatComposerSheet && presentedChatComposerSheet->kind() == ChatComposerSheet::Kind::editChannel)
        return updateChannelErrorMessage;
    return createChannelErrorMessage;
}

// A member ticked or unticked is an edit of the sheet's inputs as a typed name is.
void ChatSheets::toggleNewChannelMember(const QUuid &memberID)
{
    // The toggle is made on a copy, so the field still holds the old set when storeInput is handed
    // the new one.
    QSet<QUuid> members = newChannelSelectedMemberIDs;
    // remove() returns whether the id was there, so one call both tests and unticks: toggling B
    // turns {A, B} into {A}, and toggling it again gives {A, B} back.
    if (!members.remove(memberID))
        members.insert(memberID);
    storeInput(newChannelSelectedMemberIDs, std::move(members), createChannelErrorMessage);
    emit changed();
}

void ChatSheets::toggleEditingChannelMember(const QUuid &memberID)
{
    QSet<QUuid> members = editingChannelSelectedMemberIDs;
    if (!members.remove(memberID))
        members.insert(memberID);
    storeInput(editingChannelSelectedMemberIDs, std::move(members), updateChannelErrorMessage);
    emit changed();
}

void ChatSheets::createChannel()
{
    if (!canSubmitNewChannel()) {
        refuseNewChannel(channelNameMissing, newChannelName);
        emit changed();
        return;
    }
    const QUuid workspaceID = *m_host.selectedWorkspaceID();
    // The draft is captured by value, so typing during the request changes neither what is sent
    // nor the name a refusal is judged by.
    ChannelDraft draft(
        newChannelName.trimmed(), newChannelTopic.trimmed(), newChannelIsPrivate, listOf(newChannelSelectedMemberIDs));
    // The request captures the host as a plain pointer, which must stay valid while it runs. Both
    // handlers get the sheets as an argument instead of capturing this.
    startGuardedMutation(
        m_tasks, *this, busyFlag(&ChatSheets::isCreatingChannel),
        [host = &m_host, workspaceID, draft] {
            return host->conversationRepository().createChannel(workspaceID, draft);
        },
        [workspaceID](ChatSheets &sheets, const Conversation &channel) {
            // An answer for a workspace no longer selected is dropped whole: nothing is stored or
            // selected, and the sheet now shown is not dismissed.
            if (sheets.m_host.selectedWorkspaceID() != workspaceID)
                return;
            // Stored before it is selected, because the selected id is looked up in the engine's
            // list.
            sheets.m_engine.upsertConversationLocally(channel, true);
            // A channel just created has no messages yet. openDirectMessage leaves this step out,
            // as the conversation it gets may be an old one with a history.
            sheets.m_engine.markConversationLoaded(channel.id());
            // Shown while the sheet still stands, and said to be opened from it: the screen that shows
            // it then takes the keys from the closing sheet (its composer, as it has no message yet),
            // rather than the sheet handing them back to what opened it first.
            sheets.m_host.selectConversation(channel.id(), true);
            emit sheets.conversationOpened();
            sheets.dismissChatComposer();
        },
        [name = draft.name](ChatSheets &sheets, const QString &message) { sheets.refuseNewChannel(message, name); });
    createChannelErrorMessage.reset();
    emit changed();
}

void ChatSheets::updateChannel()
{
    if (!canSubmitEditedChannel()) {
        refuseEditedChannel(channelNameMissing, editingChannelName);
        emit changed();
        return;
    }
    const QUuid workspaceID = *m_host.selectedWorkspaceID();
    // Copied now, as the sheet may be showing another channel by the time the request runs.
    const QUuid channelID = *editingChannelID;
    ChannelDraft draft(editingChannelName.trimmed(), editingChannelTopic.trimmed(), editingChannelIsPrivate,
        listOf(editingChannelSelectedMemberIDs));
    startGuardedMutation(
        m_tasks, *this, busyFlag(&ChatSheets::isUpdatingChannel),
        [host = &m_host, workspaceID, channelID, draft] {
            // Both ids are QUuid, so swapping them would still compile; the channel comes first
            // here, while createChannel starts with the workspace.
            return host->conversationRepository().updateChannel(channelID, workspaceID, draft);
        },
        [workspaceID](ChatSheets &sheets, const Conversation &channel) {
            if (sheets.m_host.selectedWorkspaceID() != workspaceID)
                return;
            sheets.m_engine.upsertConversationLocally(channel, true);
            // No selection is made after an edit; listeners get the saved channel by this signal
            // instead.
            emit sheets.channelUpdated(channel);
            sheets.dismissChatComposer();
        },
        [name = draft.name](ChatSheets &sheets, const QString &message) { sheets.refuseEditedChannel(message, name); });
    updateChannelErrorMessage.reset();
    emit changed();
}

// Follows the same path as createChannel, but any member may use it, and a failure sets only the
// error line, since there is no name field to mark.
void ChatSheets::openDirectMessage()
{
    if (!canOpenDirectMessage()) {
        directMessageErrorMessage = QStringLiteral("Select a teammate to continue.");
        emit changed();
        return;
    }
    const QUuid workspaceID = *m_host.selectedWorkspaceID();
    const QList<QUuid> participantIDs { *newDirectMessageParticipantID };
    startGuardedMutation(
        m_tasks, *this, busyFlag(&ChatSheets::isOpeningDirectMessage),
        [host = &m_host, workspaceID, participantIDs] {
            return host->conversationRepository().openDirectMessage(workspaceID, participantIDs);
        },
        [workspaceID](ChatSheets &sheets, const Conversation &conversation) {
            if (sheets.m_host.selectedWorkspaceID() != workspaceID)
                return;
            sheets.m_engine.upsertConversationLocally(conversation, true);
            // Shown before the sheet goes, as a created channel is.
            sheets.m_host.selectConversation(conversation.id(), true);
            emit sheets.conversationOpened();
            sheets.dismissChatComposer();
        },
        [](ChatSheets &sheets, const QString &message) { sheets.directMessageErrorMessage = message; });
    directMessageErrorMessage.reset();
    emit changed();
}

void ChatSheets::workspaceCleared()
{
    presentedChatComposerSheet.reset();
    // resetChannelForms lowers both flags, so they are saved around it. With a creation under way,
    // isCreatingChannel is true before and after this call, and canSubmitNewChannel goes on
    // refusing a second submission until the first one ends.
    const bool creating = isCreatingChannel;
    const bool updating = isUpdatingChannel;
    resetChannelForms();
    // A running request clears its own busy flag when it ends.
    isCreatingChannel = creating;
    isUpdatingChannel = updating;
    newDirectMessageParticipantID.reset();
    directMessageErrorMessage.reset();
    emit changed();
}

} // namespace kavlo
