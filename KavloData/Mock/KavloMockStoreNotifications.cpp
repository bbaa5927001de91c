// In-app notifications and workspace search of the preview store.

#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Mock/MockText.h"

#include <QLocale>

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

    // Folding every text searched is most of a search's work: each record's folded text is kept,
    // with the texts it was folded from and the locale, and folded again only once they differ.
    const QString locale = QLocale().bcp47Name();
    if (locale != m_searchFoldsLocale) {
        m_searchFolds.clear();
        m_searchFoldsLocale = locale;
    }
    const quint64 search = ++m_searches;
    qsizetype searched = 0;
    // The texts of one record, joined by one space, hold the query.
    const auto matches
        = [&](const QUuid &record, const QString &first, const QString &second, const QString &third = QString()) {
              ++searched;
              SearchFold &fold = m_searchFolds[record];
              if (fold.search == 0 || fold.first != first || fold.second != second || fold.third != third) {
                  const QChar space = u' ';
                  fold.first = first;
                  fold.second = second;
                  fold.third = third;
                  fold.folded
                      = searchFolded(third.isNull() ? first + space + second : first + space + second + space + third);
              }
              fold.search = search;
              return fold.folded.contains(needle, Qt::CaseSensitive);
          };

    // Members are read first, the way the listing stood when the search began; the listing has no
    // access check, so people are found even where conversations and tasks are not. Only the
    // members and tasks found are sorted into their listings' orders: the same results in the same
    // order as each whole listing filtered.
    const QList<WorkspaceMember> members
        = workspaceMembersWhere(workspaceID, [&](const UserProfile &member, const QString &roleTitle) {
              return matches(member.id(), member.displayName, member.handle, roleTitle);
          });

    // Every listing is read once, whatever the search finds: a person's direct message is looked up
    // in the conversations already read, not in a listing read again for each person.
    const QList<Conversation> conversations = listingOrEmpty([&] { return this->conversations(workspaceID); });
    QList<SearchResult> results;
    for (const Conversation &conversation : conversations) {
        if (matches(conversation.id(), conversation.name, conversation.topic))
            results.append(conversationResult(conversation, workspaceID));
    }
    if (canAccessWorkspace(workspaceID)) {
        QList<Task> found;
        const QList<Task> stored = m_tasksByWorkspace.value(workspaceID);
        countRead(stored.size());
        for (const Task &task : stored) {
            if (matches(task.id(), task.title, task.detail))
                found.append(task);
        }
        sortTasksAsListed(found);
        for (const Task &task : std::as_const(found))
            results.append(taskResult(task, workspaceID));
    }
    // The e-mail address is not searched. No ranking, no limit, no removal of repeats.
    const QHash<QUuid, QUuid> directMessages
        = members.isEmpty() ? QHash<QUuid, QUuid>() : directMessagesByMember(conversations);
    for (const WorkspaceMember &member : members) {
        const auto direct = directMessages.constFind(member.id());
        results.append(SearchResult(std::nullopt, workspaceID, SearchResultKind::person, member.profile.displayName,
            member.profile.roleTitle,
            direct != directMessages.cend() ? SearchResultDestination::conversation(*direct)
                                            : SearchResultDestination::dashboard()));
    }
    // The records no search reads any more go once they outnumber those it reads.
    if (m_searchFolds.size() > 2 * searched)
        m_searchFolds.removeIf([search](const auto &entry) { return entry.value().search != search; });
    return results;
}

QHash<QUuid, QUuid> KavloMockStore::directMessagesByMember(const QList<Conversation> &listed) const
{
    // The first in the listing's order wins, as `directMessageConversation` finds it: a direct
    // message whose participants are the current user and one other member, each listed any number of
    // times. Nobody has one with themselves.
    countRead(listed.size());
    QHash<QUuid, QUuid> byMember;
    for (const Conversation &conversation : listed) {
        if (conversation.kind != ConversationKind::directMessage)
            continue;
        std::optional<QUuid> other;
        bool holdsUser = false;
        bool pair = true;
        for (const QUuid &participant : conversation.participantIDs) {
            if (participant == m_currentUserID)
                holdsUser = true;
            else if (!other)
                other = participant;
            else if (*other != participant)
                pair = false;
        }
        if (pair && holdsUser && other && !byMember.contains(*other))
            byMember.insert(*other, conversation.id());
    }
    return byMember;
}

} // namespace kavlo
