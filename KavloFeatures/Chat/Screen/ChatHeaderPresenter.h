#pragma once
//! The chat screen's derived texts and choices: the header's eyebrow and actions (with the reason a
//! disabled action gives as its tooltip), the composer's placeholder and the importer's outcome.

#include "KavloCore/Domain/ConversationKind.h"
#include "KavloCore/Domain/WorkspaceRole.h"

#include <QList>
#include <QString>

#include <optional>

namespace kavlo {

enum class ChatHeaderActionKind { editChannel, search, attachFiles, openRelatedTask };

struct ChatHeaderAction {
    ChatHeaderActionKind kind;
    QString symbol;
    QString accessibilityLabel;
    bool isEnabled = true;
    //! The tooltip; for a disabled action, why it is disabled.
    QString help;
    QString accessibilityHint; // empty: none
};

struct ChatHeaderFacts {
    ConversationKind kind = ConversationKind::channel;
    //! The current user's role in the selected workspace; none without a membership.
    std::optional<WorkspaceRole> role;
    bool supportsWorkspaceSearch = false;
    bool hasRelatedTask = false;
};

//! "Channel" or "Direct Message".
[[nodiscard]] QString chatHeaderEyebrow(ConversationKind kind);
//! The header's actions in order; the edit action exists only for a channel.
[[nodiscard]] QList<ChatHeaderAction> chatHeaderActions(const ChatHeaderFacts &facts);
//! "Reply in thread" while a thread is open, else "Message #name" or, for a direct message, "Message name".
[[nodiscard]] QString composerPlaceholder(ConversationKind kind, const QString &displayName, bool threadIsOpen);

// How a file-picker session ended: files chosen, cancelled by the user, or failed with a message.
struct FileImportOutcome {
    enum class Kind { chosen, cancelled, failed };
    Kind kind = Kind::cancelled;
    QList<QString> filePaths;
    QString errorDescription;
};

// What the screen does with a picker outcome: stage the files, nothing, or show this toast.
struct FileImportReaction {
    QList<QString> filesToImport;
    std::optional<QString> toastTitle;
    QString toastDetail;
    int toastSeconds = 0;
};
[[nodiscard]] FileImportReaction reactToFileImport(const FileImportOutcome &outcome);

} // namespace kavlo
