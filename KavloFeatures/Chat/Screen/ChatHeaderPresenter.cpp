/*
 * Turns facts about the open conversation into the texts, button states and toast data the chat
 * screen shows. Each function reads only its arguments and returns a new value, so there is no
 * shared state and no required call order. An action that can't be used now stays in the list,
 * disabled, so buttons don't shift as facts change; only the channel edit action is ever left out.
 */
#include "KavloFeatures/Chat/Screen/ChatHeaderPresenter.h"

namespace kavlo {

QString chatHeaderEyebrow(ConversationKind kind)
{
    return kind == ConversationKind::directMessage ? QStringLiteral("Direct Message") : QStringLiteral("Channel");
}

QList<ChatHeaderAction> chatHeaderActions(const ChatHeaderFacts &facts)
{
    QList<ChatHeaderAction> actions;
    if (facts.kind == ConversationKind::channel) {
        // One flag sets both the enabled state and the tooltip, so the two can't disagree.
        const bool canEdit = isOwnerOrAdmin(facts.role);
        actions.append(
            { ChatHeaderActionKind::editChannel, QStringLiteral("pencil"), QStringLiteral("Edit channel details"),
                canEdit, canEdit ? QStringLiteral("Edit channel details") : QStringLiteral("Owner/admin only"), {} });
    }
    actions.append({ ChatHeaderActionKind::search, QStringLiteral("magnifyingglass"),
        QStringLiteral("Search this workspace"), facts.supportsWorkspaceSearch,
        facts.supportsWorkspaceSearch ? QStringLiteral("Search this workspace")
                                      : QStringLiteral("Search is not connected in this live build yet"),
        {} });
    // No fact gates this action, so it is enabled for every kind and role.
    actions.append({ ChatHeaderActionKind::attachFiles, QStringLiteral("paperclip"), QStringLiteral("Attach files"),
        true, QStringLiteral("Attach files"), QStringLiteral("Choose files to upload with your message.") });
    actions.append({ ChatHeaderActionKind::openRelatedTask, QStringLiteral("sidebar.right"),
        QStringLiteral("Open related task"), facts.hasRelatedTask,
        facts.hasRelatedTask ? QStringLiteral("Open related task") : QStringLiteral("No related task in this thread"),
        QStringLiteral("Open the task linked to this conversation.") });
    return actions;
}

QString composerPlaceholder(ConversationKind kind, const QString &displayName, bool threadIsOpen)
{
    // Tested before the kind, so an open thread wins in direct messages too.
    if (threadIsOpen)
        return QStringLiteral("Reply in thread");
    if (kind == ConversationKind::directMessage)
        return QStringLiteral("Message ") + displayName;
    return QStringLiteral("Message #") + displayName;
}

FileImportReaction reactToFileImport(const FileImportOutcome &outcome)
{
    FileImportReaction reaction;
    switch (outcome.kind) {
    case FileImportOutcome::Kind::chosen:
        reaction.filesToImport = outcome.filePaths;
        break;
    case FileImportOutcome::Kind::cancelled:
        // The default reaction goes back untouched: no files, no toast title, 0 seconds.
        break;
    case FileImportOutcome::Kind::failed:
        // The title is the optional field, so only a failure gives it a value.
        reaction.toastTitle = QStringLiteral("Attachment import failed");
        reaction.toastDetail = outcome.errorDescription;
        reaction.toastSeconds = 6;
        break;
    }
    return reaction;
}

} // namespace kavlo
