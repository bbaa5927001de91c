#pragma once
//! The fixed orders in which the live client and the live repositories hand their lists upward.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloData/Supabase/Wire/MessageRecords.h"
#include "KavloData/Supabase/Wire/TaskRecords.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <utility>

namespace kavlo {

// Each function sorts its list in place with a stable sort: elements its order does not separate
// keep the order in which they arrived. Keys are compared in turn, a later key deciding only when
// every earlier key ties.
//
// Text order: the collation of the current locale (QLocale()), letter case ignored; one collator
// serves every order here. Id text order: the text order of the upper-case UUID texts. Times
// compare as instants. Where a date is optional, an element with one comes before an element
// without, whatever the direction of that key.

//! Workspaces by name, text order. Names equal but for letter case keep their order.
void sortWorkspacesByName(QList<Workspace> &workspaces);

//! Archived workspaces by name, text order; workspaces whose names are exactly equal (canonically
//! equivalent, letter case counting) by id text order.
//!
//! Within names that are equal but for letter case, each exact spelling keeps the place of its
//! first appearance and its workspaces follow one another, by id: alpha(2), Alpha(1), alpha(1)
//! becomes alpha(1), alpha(2), Alpha(1). (Ordering exact duplicates by id while leaving
//! letter-case variants where they were cannot always be done at once: in that example it would
//! ask for alpha(1) before alpha(2) before Alpha(1) before alpha(1).)
void sortArchivedWorkspaces(QList<Workspace> &workspaces);

//! Memberships by workspace id, id text order.
void sortMembershipsByWorkspaceID(QList<WorkspaceMembership> &memberships);

//! Members by role (owner, admin, member), then display name in text order, then, for names that
//! compare as the same (letter case included), by profile id text order.
void sortWorkspaceMembers(QList<WorkspaceMember> &members);

//! The same order over pairs of a role and a profile.
void sortMemberProfiles(QList<std::pair<WorkspaceRole, UserProfile>> &members);

//! Conversations by last activity, most recent first; at the same instant by name, text order.
void sortConversationsByActivity(QList<Conversation> &conversations);

//! Archived channels, most recently archived first, dated before undated; equal or missing dates
//! by name, text order. (The stores list their archived channels so, and the administration
//! sheet shows any list so.)
void sortArchivedChannels(QList<Conversation> &channels);

//! Ids, id text order.
void sortIDs(QList<QUuid> &ids);

//! Messages by creation, oldest first. Messages of the same instant keep their arrival order.
void sortMessagesByCreation(QList<Message> &messages);

//! Projects by name, text order.
void sortProjectsByName(QList<Project> &projects);

//! A message's attachment rows by creation, oldest first, then by id text order.
void sortMessageAttachmentRows(QList<MessageAttachmentRow> &rows);

//! Tasks by due date, earliest first and dated before undated; then most recently updated; then
//! id text order.
void sortTasks(QList<Task> &tasks);
//! Where `task` goes among `sorted` (tasks in `sortTasks`' order) with the row `skipped` (if any)
//! left out: the row it takes in the list so sorted. Two searches of halves, no sort.
[[nodiscard]] qsizetype sortedTaskRow(const QList<Task> &sorted, const Task &task, qsizetype skipped = -1);

//! Task attachments by creation, newest first and dated before undated; then id text order.
void sortTaskAttachments(QList<TaskAttachment> &attachments);

//! A task's subtask rows by position (signed, smaller first), then creation (oldest first), then
//! id text order.
void sortTaskSubtaskRows(QList<TaskSubtaskRow> &rows);

//! Notifications unread first, then newest first, then id text order.
void sortNotifications(QList<NotificationItem> &notifications);

} // namespace kavlo
