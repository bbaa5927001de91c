#pragma once
//! The new-channel, edit-channel and direct-message sheets: which one is shown, their fields,
//! busy flags and error lines, the rules that enable their buttons, and their submissions.

#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/ChannelDraft.h"
#include "KavloFeatures/Chat/Model/ChatComposerSheet.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/View/ChatViewHost.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"

#include <QObject>
#include <QSet>

#include <optional>
#include <utility>

namespace kavlo {

class ChatScreenState;

// Only owners and admins (managers) create or edit channels; everyone opens direct messages. A
// request runs to its end even when the sheet is dismissed meanwhile; its answer is applied only
// while the workspace it was sent for is still selected, and the busy flag clears either way.
class ChatSheets final : public QObject {
    Q_OBJECT

public:
    //! `screen` lists whom a direct message can be opened with.
    ChatSheets(ChatEngine &engine, ChatViewHost &host, const ChatScreenState &screen, QObject *parent = nullptr);

    // Fields the sheets bind to.
    std::optional<ChatComposerSheet> presentedChatComposerSheet;
    QString newChannelName;
    QString newChannelTopic;
    bool newChannelIsPrivate = false;
    QSet<QUuid> newChannelSelectedMemberIDs;
    bool isCreatingChannel = false;
    std::optional<QString> createChannelErrorMessage;
    std::optional<QUuid> editingChannelID;
    QString editingChannelName;
    QString editingChannelTopic;
    bool editingChannelIsPrivate = false;
    QSet<QUuid> editingChannelSelectedMemberIDs;
    bool isUpdatingChannel = false;
    std::optional<QString> updateChannelErrorMessage;
    std::optional<QUuid> newDirectMessageParticipantID;
    bool isOpeningDirectMessage = false;
    std::optional<QString> directMessageErrorMessage;

    // Rules.
    [[nodiscard]] bool canSubmitNewChannel() const;
    [[nodiscard]] bool canSubmitEditedChannel() const;
    [[nodiscard]] bool canEditSelectedChannel() const;
    [[nodiscard]] bool canOpenDirectMessage() const;
    //! Whether the sheet's error line refuses the channel name: the name sent (or tried) when the line
    //! was set was none, or one another channel the workspace lists has already. The name field is
    //! drawn and read in error then, for as long as the line stands: an edit of any of the sheet's inputs
    //! (`editInput`), the next submission or the sheet's dismissal clears both.
    [[nodiscard]] bool refusesNewChannelName() const;
    [[nodiscard]] bool refusesEditedChannelName() const;
    //! The sheet that starts a first conversation: a new channel for a manager, else a direct
    //! message while there is someone to write to.
    [[nodiscard]] std::optional<ChatComposerSheet> sheetForAFirstConversation() const;
    //! The dashboard's "open chat": a conversation is listed, or a first one can be started.
    [[nodiscard]] bool canOpenChat() const;

    // Operations.
    //! Writes `value` into `field`, one of the inputs above of the sheet shown (a name, a topic, the
    //! private flag, a participant): a change takes the sheet's error line with it, as the line spoke
    //! of the input as it was. Returns whether the input changed.
    template <typename T, typename U> bool editInput(T &field, U &&value)
    {
        return storeInput(field, std::forward<U>(value), shownSheetError());
    }
    void triggerNewChannelShortcut();
    void presentNewChannelComposer();
    void triggerNewDirectMessageShortcut();
    void presentNewDirectMessageComposer();
    void presentEditChannelComposer();
    void presentEditChannelComposer(const QUuid &channelID);
    void dismissChatComposer();
    void toggleNewChannelMember(const QUuid &memberID);
    void toggleEditingChannelMember(const QUuid &memberID);
    void createChannel();
    void updateChannel();
    void openDirectMessage();
    //! In a ready workspace: selects the first listed conversation, else presents the sheet that
    //! starts one (nothing when there is none).
    void openChat();

    //! The workspace was cleared: the sheet closes and every field and error line resets.
    void workspaceCleared();

signals:
    //! Any field, flag, error line or the presented sheet changed.
    void changed();
    //! A sheet opened the conversation it made or found (a new channel, a direct message), just before
    //! it is dismissed: a navigation from the sheet.
    void conversationOpened();
    //! The edit-channel sheet stored its channel (`saved`), just before it is dismissed.
    void channelUpdated(const kavlo::Conversation &saved);

private:
    //! The error line of the sheet shown (a direct message's, or the new or edited channel's).
    [[nodiscard]] std::optional<QString> &shownSheetError();
    [[nodiscard]] std::optional<Conversation> selectedConversation() const;
    [[nodiscard]] std::optional<Conversation> listedChannel(const QUuid &channelID) const;
    void resetChannelForms();
    //! Sets the sheet's error line to `message`, a refusal of the channel name `name` was sent (or tried)
    //! with, and notes whether it refuses that name.
    void refuseNewChannel(const QString &message, const QString &name);
    void refuseEditedChannel(const QString &message, const QString &name);
    [[nodiscard]] bool refusesName(const QString &name, const std::optional<QUuid> &editedChannel) const;

    ChatEngine &m_engine;
    ChatViewHost &m_host;
    const ChatScreenState &m_screen;
    //! Whether each channel sheet's error line, while it is set, refuses the name (see `refusesNewChannelName`).
    bool m_newChannelRefusalNamesTheName = false;
    bool m_editedChannelRefusalNamesTheName = false;
    TaskScope m_tasks;
};

} // namespace kavlo
