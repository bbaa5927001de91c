// In-app notifications and workspace search of the preview store.

#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Mock/MockText.h"

#include <algorithm>
#include <utility>

namespace kavlo {

namespace {

constexpr qsizetype recentConversationCount = 3;
constexpr qsizetype recentTaskCount = 3;

SearchResult conversationResult(const Conversation &conversation, QUuid workspaceID)
{
    return SearchResult(std::nullopt, workspaceID, SearchResultKind::conversation, conversation.name,
        conversation.topic, SearchResultDestination::conversation(conversation.id()));
}

SearchResult taskResult(const Task &task, QUuid workspaceID)
{
    return SearchResult(std::nullopt, workspaceID, SearchResultKind::task, task.title, task.detail,
        SearchResultDestination::task(task.id()));
}

// An unpaired surrogate is not a character; left alone, a query holding one would match half of an
// emoji's surrogate pair. It becomes U+FFFD, as it would on the way through any UTF-8 text.
QString withoutUnpairedSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// Query and searched texts go through the same folding: the locale's lower-casing, then the
// canonical composed form, so a precomposed "é" in one and "e" + combining acute in the other still
// meet. Matching is a plain substring test: nothing in the query is a pattern.
QString searchFolded(const QString &text)
{
    return withoutUnpairedSurrogates(detail::localizedLowercase(text).normalized(QString::NormalizationForm_C));
}

bool matches(const QString &text, const QString &needle)
{
    return searchFolded(text).contains(needle, Qt::CaseSensitive);
}

// A listing the current user may not read contributes nothing to search.
template <typename Read> auto listingOrEmpty(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const KavloError &) {
        return {};
    }
}

} // namespace

// --- Notifications --------------------------------------------------------------------------------

QList<NotificationItem> KavloMockStore::notifications(QUuid workspaceID) const
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    QList<NotificationItem> result = m_notificationsByWorkspace.value(workspaceID);
    // Equal times keep their stored order.
    std::stable_sort(result.begin(), result.end(),
        [](const NotificationItem &a, const NotificationItem &b) { return a.createdAt > b.createdAt; });
    return result;
}

void KavloMockStore::markAllRead(QUuid workspaceID)
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    // Written even when empty, so the workspace has a list afterwards.
    QList<NotificationItem> &stored = m_notificationsByWorkspace[workspaceID];
    for (NotificationItem &item : stored)
        item.isUnread = false;

    // Every notification is announced, also those already read, in stored order (not by time), to
    // every subscriber of the workspace. yield() only buffers, so no subscriber runs in this loop:
    // a subscriber that reacts by reading the list sees it already read.
    for (const NotificationItem &item : std::as_const(stored))
        m_notificationEvents.publish(NotificationEvent::notificationUpserted(item), workspaceID);
}

// --- Search ---------------------------------------------------------------------------------------

QList<SearchResult> KavloMockStore::recentSearches(QUuid workspaceID) const
{
    QList<SearchResult> results;
    const QList<Conversation> conversations = listingOrEmpty([&] { return this->conversations(workspaceID); });
    for (const Conversation &conversation :
        conversations.first(std::min(conversations.size(), recentConversationCount)))
        results.append(conversationResult(conversation, workspaceID));
    const QList<Task> tasks = listingOrEmpty([&] { return this->tasks(workspaceID); });
    for (const Task &task : tasks.first(std::min(tasks.size(), recentTaskCount)))
        results.append(taskResult(task, workspaceID));
    return results;
}

QList<SearchResult> KavloMockStore::search(const QString &query, QUuid workspaceID) const
{
    const std::optional<QString> trimmed = nonEmpty(query);
    if (!trimmed)
        return recentSearches(workspaceID);
    const QString needle = searchFolded(*trimmed);
    const QChar space = u' ';

    // Members are read first, the way the listing stood when the search began; the listing has no
    // access check, so people are found even where conversations and tasks are not.
    const QList<UserProfile> members = this->members(workspaceID);

    QList<SearchResult> results;
    for (const Conversation &conversation : listingOrEmpty([&] { return this->conversations(workspaceID); })) {
        if (matches(conversation.name + space + conversation.topic, needle))
            results.append(conversationResult(conversation, workspaceID));
    }
    for (const Task &task : listingOrEmpty([&] { return this->tasks(workspaceID); })) {
        if (matches(task.title + space + task.detail, needle))
            results.append(taskResult(task, workspaceID));
    }
    // The e-mail address is not searched. No ranking, no limit, no removal of repeats.
    for (const UserProfile &member : members) {
        if (!matches(member.displayName + space + member.handle + space + member.roleTitle, needle))
            continue;
        const std::optional<Conversation> direct = directMessageConversation(member.id(), workspaceID);
        results.append(
            SearchResult(std::nullopt, workspaceID, SearchResultKind::person, member.displayName, member.roleTitle,
                direct ? SearchResultDestination::conversation(direct->id()) : SearchResultDestination::dashboard()));
    }
    return results;
}

} // namespace kavlo
