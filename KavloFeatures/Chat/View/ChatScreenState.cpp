/*
 * Answers the chat screen's questions from the engine and the host at the moment each is asked, so
 * selection, timelines and typing are not copied here. Most answers start from the host's selected
 * conversation or the engine's active thread root, and come back empty, default or nullopt when
 * there is none. The direct message candidates are the one result kept between calls. Reading a
 * pending focus leaves it in place, while consuming it clears it in the host. The free functions
 * above the class turn profiles into typing text and keep generated names out of it.
 */
#include "KavloFeatures/Chat/View/ChatScreenState.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Tasks/Model/TaskRules.h"

#include <QCollator>

#include <algorithm>

namespace kavlo {

namespace {

QString trimmed(const QString &text)
{
    return text.trimmed();
}

// Display names in the user's locale, ignoring case; equal names keep their order.
void sortByDisplayName(QList<UserProfile> &profiles)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(profiles.begin(), profiles.end(),
        [&](const UserProfile &a, const UserProfile &b) { return collator.compare(a.displayName, b.displayName) < 0; });
}

} // namespace

// True when the name is "member " plus the user's own short id, in any letter case. A person
// really called "Member Jones" is kept, because "Jones" does not equal that id.
bool isGeneratedMemberFallbackDisplayName(const QString &displayName, const QUuid &userID)
{
    const QString name = trimmed(displayName);
    // The prefix is seven characters long, so a name must be longer than that to have anything
    // left for `mid(7)` to compare.
    if (name.size() <= 7 || !name.toLower().startsWith(QStringLiteral("member ")))
        return false;
    return QString::compare(trimmed(name.mid(7)), shortUUIDString(userID), Qt::CaseInsensitive) == 0;
}

// Tries the display name first, then the handle, and gives nullopt when both are blank or only
// repeat the short id. Callers then choose a neutral word such as "Someone".
std::optional<QString> resolvedTypingIndicatorName(const UserProfile &profile)
{
    const QString displayName = trimmed(profile.displayName);
    if (!displayName.isEmpty() && !isGeneratedMemberFallbackDisplayName(displayName, profile.id()))
        return displayName;
    QString handle = trimmed(profile.handle);
    // Only one leading "@" is dropped: "@ana" gives "ana", and a lone "@" becomes empty and is
    // refused below.
    if (handle.startsWith(u'@'))
        handle = trimmed(handle.mid(1));
    if (!handle.isEmpty() && QString::compare(handle, shortUUIDString(profile.id()), Qt::CaseInsensitive) != 0)
        return handle;
    return std::nullopt;
}

std::optional<QString> typingSummary(const QList<UserProfile> &typingUsers)
{
    switch (typingUsers.size()) {
    case 0:
        return std::nullopt;
    case 1: {
        const std::optional<QString> name = resolvedTypingIndicatorName(typingUsers[0]);
        return name ? *name + QStringLiteral(" is typing...") : QStringLiteral("Someone is typing...");
    }
    case 2: {
        const std::optional<QString> first = resolvedTypingIndicatorName(typingUsers[0]);
        const std::optional<QString> second = resolvedTypingIndicatorName(typingUsers[1]);
        if (first && second)
            return *first + QStringLiteral(" and ") + *second + QStringLiteral(" are typing...");
        // The known name goes first whichever place it had, so an unnamed user followed by Ana
        // reads "Ana and someone are typing...".
        if (first || second)
            return (first ? *first : *second) + QStringLiteral(" and someone are typing...");
        return QStringLiteral("2 people are typing...");
    }
    // From three typers on only the count is shown, so no names are resolved.
    default:
        return QString::number(typingUsers.size()) + QStringLiteral(" people are typing...");
    }
}

ChatScreenState::ChatScreenState(ChatEngine &engine, ChatViewHost &host, Clock &clock)
    : m_engine(engine)
    , m_host(host)
    , m_clock(clock)
{
}

QList<Conversation> ChatScreenState::channels() const
{
    QList<Conversation> result;
    for (const Conversation &conversation : m_engine.conversations()->conversations()) {
        if (conversation.kind == ConversationKind::channel)
            result.append(conversation);
    }
    return result;
}

QList<Conversation> ChatScreenState::directMessages() const
{
    QList<Conversation> result;
    for (const Conversation &conversation : m_engine.conversations()->conversations()) {
        if (conversation.kind == ConversationKind::directMessage)
            result.append(conversation);
    }
    return result;
}

QList<UserProfile> ChatScreenState::directMessageCandidates() const
{
    const std::optional<QUuid> user = m_host.currentUserID();
    if (!user)
        return {};
    const QList<UserProfile> members = m_host.members();
    // The cached list is valid only for the same user and while the host's list still shares its
    // buffer with the one it was built from, a check that does not compare profiles. An empty list
    // is not taken as a match and simply costs a trivial rebuild.
    if (members.isSharedWith(m_candidatesFrom) && user == m_candidatesFor && !members.isEmpty())
        return m_candidates;
    // Removing the user detaches this copy, so `members` keeps the host's buffer for the next
    // comparison.
    QList<UserProfile> candidates = members;
    candidates.removeIf([&](const UserProfile &profile) { return profile.id() == *user; });
    sortByDisplayName(candidates);
    m_candidates = candidates;
    // Holding the source list keeps its buffer alive, so a later list cannot reuse the address and
    // pass for this one. A change made through another copy detaches it and so misses the cache.
    m_candidatesFrom = members;
    m_candidatesFor = user;
    return candidates;
}

std::optional<QUuid> ChatScreenState::selectedConversationID() const
{
    return m_host.selectedConversationID();
}

// Gives nullopt also when an id is selected but the engine's list does not hold that conversation,
// so a set `selectedConversationID` does not guarantee a result here.
std::optional<Conversation> ChatScreenState::selectedConversation() const
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    if (!selected)
        return std::nullopt;
    for (const Conversation &conversation : m_engine.conversations()->conversations()) {
        if (conversation.id() == *selected)
            return conversation;
    }
    return std::nullopt;
}

ConversationPaginationState ChatScreenState::selectedConversationPaginationState() const
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    return selected ? m_engine.messagePagination(*selected) : ConversationPaginationState();
}

bool ChatScreenState::selectedConversationHasOlderMessages() const
{
    return selectedConversationPaginationState().hasOlderMessages;
}

bool ChatScreenState::selectedConversationIsLoadingOlderMessages() const
{
    return selectedConversationPaginationState().isLoadingOlderMessages;
}

std::optional<QString> ChatScreenState::selectedConversationLoadErrorMessage() const
{
    return selectedConversationPaginationState().loadErrorMessage;
}

// Follows the active thread root alone and does not check the selected conversation.
ConversationPaginationState ChatScreenState::selectedThreadPaginationState() const
{
    const std::optional<QUuid> root = m_engine.activeThreadRootMessageID();
    return root ? m_engine.threadPagination(*root) : ConversationPaginationState();
}

bool ChatScreenState::selectedThreadHasOlderMessages() const
{
    return selectedThreadPaginationState().hasOlderMessages;
}

bool ChatScreenState::selectedThreadIsLoadingOlderMessages() const
{
    return selectedThreadPaginationState().isLoadingOlderMessages;
}

std::optional<QString> ChatScreenState::selectedThreadLoadErrorMessage() const
{
    return selectedThreadPaginationState().loadErrorMessage;
}

std::optional<Message> ChatScreenState::selectedThreadRootMessage() const
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    const std::optional<QUuid> root = m_engine.activeThreadRootMessageID();
    if (!selected || !root)
        return std::nullopt;
    // The root is looked up in the conversation's own timeline, not among the thread's replies, so
    // it is missing until that timeline holds it.
    const MessageTimeline *timeline = m_engine.messages(*selected);
    const Message *message = timeline ? timeline->find(*root) : nullptr;
    return message ? std::optional(*message) : std::nullopt;
}

QList<Message> ChatScreenState::selectedThreadMessages() const
{
    const std::optional<QUuid> root = m_engine.activeThreadRootMessageID();
    const MessageTimeline *replies = root ? m_engine.threadMessages(*root) : nullptr;
    return replies ? replies->toList() : QList<Message>();
}

QList<UserProfile> ChatScreenState::selectedConversationTypingUsers() const
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    const std::optional<QUuid> user = m_host.currentUserID();
    if (!selected || !user)
        return {};
    // Read once, so every typer is judged against the same instant.
    const Timestamp now = m_clock.now();
    const QHash<QUuid, Timestamp> typers = m_engine.typingExpirations(*selected);
    QList<UserProfile> typing;
    for (auto it = typers.cbegin(); it != typers.cend(); ++it) {
        // An expiry equal to now already counts as over: a typer expiring at 10:00:05 is gone at
        // 10:00:05.
        if (it.value() <= now || it.key() == *user)
            continue;
        // Typers without a member profile are left out, so they do not add to the count in the
        // summary either.
        if (std::optional<UserProfile> profile = m_host.memberProfile(it.key()))
            typing.append(std::move(*profile));
    }
    // The hash has no order of its own: ids first, so equal names always come out the same way.
    std::sort(typing.begin(), typing.end(), [](const UserProfile &a, const UserProfile &b) { return a.id() < b.id(); });
    // This sort must stay stable and come second, or the id order set above is lost for equal
    // names.
    sortByDisplayName(typing);
    return typing;
}

std::optional<QString> ChatScreenState::selectedConversationTypingSummary() const
{
    return typingSummary(selectedConversationTypingUsers());
}

std::optional<QUuid> ChatScreenState::pendingChatMessageFocus(
    const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) const
{
    const std::optional<ChatViewFocusTarget> target = m_host.pendingChatDeepLinkFocusTarget();
    if (!target || target->conversationID != conversationID)
        return std::nullopt;
    // A target inside a thread and one in the main timeline do not match each other: either both
    // sides name a root or neither does.
    if (target->rootMessageID.has_value() != rootMessageID.has_value())
        return std::nullopt;
    if (rootMessageID && *target->rootMessageID != *rootMessageID)
        return std::nullopt;
    return target->messageID;
}

std::optional<QUuid> ChatScreenState::consumePendingChatMessageFocus(
    const QUuid &conversationID, const std::optional<QUuid> &rootMessageID)
{
    const std::optional<QUuid> focus = pendingChatMessageFocus(conversationID, rootMessageID);
    // Cleared only on a match, so a timeline that asks first does not use up a focus meant for a
    // thread.
    if (focus)
        m_host.clearPendingChatDeepLinkFocus();
    return focus;
}

std::optional<Task> ChatScreenState::relatedTask(const QUuid &conversationID) const
{
    // Read in place, whatever the number of tasks: no copy of the open ones, and the index by id
    // only once the timeline asks about a linked task.
    const QList<Task> tasks = m_host.tasks();
    // An open task made from this conversation wins, even over a finished one earlier in the list.
    for (const Task &task : tasks) {
        if (TaskRules::isOpen(task) && task.sourceConversationID == conversationID)
            return task;
    }
    for (const Task &task : tasks) {
        if (task.sourceConversationID == conversationID)
            return task;
    }
    // Last choice, when no task names this conversation as its source: a task linked from one of
    // its messages.
    const MessageTimeline *timeline = m_engine.messages(conversationID);
    if (!timeline || tasks.isEmpty())
        return std::nullopt;
    // The pointers lead into `tasks`, which must stay alive and unchanged until the result is
    // copied out.
    std::optional<QHash<QUuid, const Task *>> tasksByID;
    const auto listed = [&](const QUuid &taskID) {
        if (!tasksByID) {
            tasksByID.emplace();
            tasksByID->reserve(tasks.size());
            for (const Task &task : tasks)
                tasksByID->insert(task.id(), &task);
        }
        return tasksByID->contains(taskID);
    };
    // `tasksByID` is filled by the first call of `listed`, so reading it here relies on the
    // timeline returning only an id that `listed` accepted.
    if (const auto linked = timeline->earliestLinkedTaskID(listed))
        return *tasksByID->value(*linked);
    return std::nullopt;
}

} // namespace kavlo
