#pragma once
//! What the model holds that an action from the keys may change: everything the backend stores (the
//! preview store's contents: workspaces, members, conversations and their messages, projects, tasks
//! with their files and activity, notifications and their read state) and every draft and choice the
//! window edits (the task and project editors' drafts, the composers' texts and staged files, the
//! profile's drafts, the channel and direct-message sheets' fields, what the search holds typed, the
//! tasks' view, the workspace chosen, the window's settings). Where the keys are and what shows are
//! not data: a control whose job is to open something changes none. An editor's draft is compared only
//! while the same editor stays open: opening one fills its draft from what it edits, which is opening,
//! not an edit.

#include "KavloFeatures/Account/Model/ProfileDraftForm.h"
#include "KavloFeatures/Chat/View/ChatComposerState.h"
#include "KavloFeatures/Chat/View/ChatSheets.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/RealWindow.h"

#include <QStringList>

#include <functional>

namespace kavlo::test {

struct ModelData {
    KavloMockStore::Contents stored;
    //! Which task editor is open (the sheet, the inspector's, on what), and which project editor.
    std::optional<TaskEditorContext> taskEditor;
    bool taskEditorInSheet = false;
    std::optional<ProjectEditorContext> projectEditor;
    TaskEditorDraft taskDraft;
    ProjectEditorDraft projectDraft;
    //! Which channel or direct-message sheet is open.
    QString chatSheet;
    QString taskView;
    QHash<QUuid, QString> composerTexts;
    QString composerText;
    QList<ComposerAttachmentDraft> stagedFiles;
    QStringList profileDrafts;
    std::optional<QByteArray> avatarDraft;
    QStringList channelDrafts;
    QSet<QUuid> channelMembers;
    std::optional<QUuid> directMessageParticipant;
    QString searchQuery;
    std::optional<QUuid> workspace;
    bool compactSidebar = false;
    bool pushNotifications = false;

    //! What `w`'s model holds now.
    static ModelData of(RealWindow &w)
    {
        KavloAppModel &model = w.model();
        ModelData data;
        data.stored = w.ready.harness.store->snapshot();
        TasksController *tasks = model.tasksController();
        if (tasks->isTaskEditorSheetPresented() || tasks->isInspectorTaskEditorPresented())
            data.taskEditor = tasks->taskEditorContext();
        data.taskEditorInSheet = tasks->isTaskEditorSheetPresented();
        data.projectEditor = tasks->projectEditorContext();
        data.taskDraft = tasks->taskEditorDraft();
        data.projectDraft = tasks->projectEditorDraft();
        data.taskView = tasks->taskViewModeRawValue();
        ChatComposerState *composer = model.chatComposer();
        data.composerTexts = composer->composerDrafts();
        data.composerText = composer->composerText();
        data.stagedFiles = composer->selectedComposerAttachmentDrafts();
        const ProfileDraftForm *profile = model.profileDraftForm();
        data.profileDrafts = { profile->profileDisplayName(), profile->profileHandle(), profile->profileRoleTitle(),
            profile->profileStatusLine() };
        data.avatarDraft = profile->profileAvatarImageData();
        const ChatSheets *sheets = model.chatSheets();
        data.chatSheet = sheets->presentedChatComposerSheet ? sheets->presentedChatComposerSheet->id() : QString();
        data.channelDrafts = { sheets->newChannelName, sheets->newChannelTopic,
            sheets->newChannelIsPrivate ? QStringLiteral("private") : QStringLiteral("public"),
            sheets->editingChannelName, sheets->editingChannelTopic,
            sheets->editingChannelIsPrivate ? QStringLiteral("private") : QStringLiteral("public") };
        data.channelMembers = sheets->newChannelSelectedMemberIDs + sheets->editingChannelSelectedMemberIDs;
        data.directMessageParticipant = sheets->newDirectMessageParticipantID;
        data.searchQuery = model.workspaceSearch()->searchQuery();
        data.workspace = model.selectedWorkspaceID();
        data.compactSidebar = model.compactSidebarEnabled();
        data.pushNotifications = model.pushNotificationsEnabled();
        return data;
    }

    //! The parts `other` holds otherwise, by name; empty when it holds the same.
    [[nodiscard]] QStringList changedIn(const ModelData &other) const
    {
        QStringList changed;
        const auto note = [&](const char *part, bool same) {
            if (!same)
                changed.append(QString::fromLatin1(part));
        };
        const KavloMockStore::Contents &a = stored;
        const KavloMockStore::Contents &b = other.stored;
        note("the profiles", a.users == b.users);
        note("the workspaces", a.workspaces == b.workspaces && a.memberships == b.memberships);
        note("the invite tokens", a.inviteTokensByWorkspace == b.inviteTokensByWorkspace);
        note("the conversations", a.conversationsByWorkspace == b.conversationsByWorkspace);
        note("the messages", a.messagesByConversation == b.messagesByConversation);
        note("the projects", a.projectsByWorkspace == b.projectsByWorkspace);
        note("the tasks", a.tasksByWorkspace == b.tasksByWorkspace);
        note("the tasks' files", a.taskAttachmentsByTaskID == b.taskAttachmentsByTaskID);
        note("the tasks' activity", a.taskActivityByTaskID == b.taskActivityByTaskID);
        note("the notifications", a.notificationsByWorkspace == b.notificationsByWorkspace);
        const bool sameTaskEditor = taskEditor == other.taskEditor && taskEditorInSheet == other.taskEditorInSheet;
        note("the task editor's draft", !sameTaskEditor || !taskEditor || taskDraft == other.taskDraft);
        note("the project editor's draft",
            projectEditor != other.projectEditor || !projectEditor || projectDraft == other.projectDraft);
        note("the tasks' view", taskView == other.taskView);
        note("a composer's text", composerTexts == other.composerTexts && composerText == other.composerText);
        note("the staged files", stagedFiles == other.stagedFiles);
        note("the profile's drafts", profileDrafts == other.profileDrafts && avatarDraft == other.avatarDraft);
        const bool sameSheet = chatSheet == other.chatSheet && !chatSheet.isEmpty();
        note("a channel sheet's fields",
            !sameSheet || (channelDrafts == other.channelDrafts && channelMembers == other.channelMembers));
        note("the teammate chosen for a direct message",
            !sameSheet || directMessageParticipant == other.directMessageParticipant);
        note("the search typed", searchQuery == other.searchQuery);
        note("the workspace chosen", workspace == other.workspace);
        note("the settings", compactSidebar == other.compactSidebar && pushNotifications == other.pushNotifications);
        return changed;
    }
};

} // namespace kavlo::test
