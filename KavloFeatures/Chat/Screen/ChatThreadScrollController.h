#pragma once
//! Positions the thread list: opens at the newest reply (or the root), follows new replies, pages
//! backwards from the oldest reply and applies a pending focus once its row exists.

#include "KavloFeatures/Chat/Screen/ChatScrollPorts.h"
#include "KavloFeatures/Chat/Screen/ChatScrollScheduler.h"
#include "KavloFeatures/Chat/Screen/ChatScrollSettling.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace kavlo {

// The thread twin of `ChatTimelineScrollController`. It has no retry: a focus on a reply that is not
// loaded yet is tried again at the next change of the replies or of the focus, and handed back to
// the model as soon as it applies. A pending focus does not hold off paging here.
class ChatThreadScrollController {
public:
    ChatThreadScrollController(ChatScrollModel &model, ChatScrollView &view, ChatScrollScheduler &scheduler);
    ChatThreadScrollController(const ChatThreadScrollController &) = delete;
    ChatThreadScrollController &operator=(const ChatThreadScrollController &) = delete;
    ~ChatThreadScrollController();

    // Triggers.
    //! The thread panel is first shown, or shows another root.
    void threadShown(const QUuid &conversationID, const QUuid &rootMessageID);
    void pendingFocusChanged();
    void lastReplyChanged();
    void replyCountChanged();
    void loadingOlderMessagesChanged(bool wasLoading, bool isLoading);
    //! The reply rows now visible; rows not in the previous range come into view.
    void visibleRowsChanged(const QList<QUuid> &visibleRowIDs);
    void retryOlderMessages();

    // Operations.
    void resetThreadScrollState();
    void prepareThreadInitialPositioning();
    bool applyPendingThreadFocusIfPossible();
    void scrollToLatestThreadMessage(bool animated);
    void autoLoadOlderThreadMessagesIfNeeded(const QUuid &anchorID);
    void restoreOlderThreadMessagesAnchor();

    [[nodiscard]] std::optional<QUuid> pendingOlderThreadMessagesAnchorID() const
    {
        return m_pendingOlderThreadMessagesAnchorID;
    }
    [[nodiscard]] std::optional<QUuid> lastAutoLoadThreadAnchorMessageID() const
    {
        return m_lastAutoLoadThreadAnchorMessageID;
    }
    [[nodiscard]] bool isThreadInitialBottomPositioning() const { return m_settling.isSettling(); }
    [[nodiscard]] bool suppressNextThreadAutoScroll() const { return m_suppressNextThreadAutoScroll; }

private:
    void scrollIfPresent(const QUuid &messageID, ChatScrollEdge edge, bool animated);
    [[nodiscard]] std::optional<QUuid> pendingFocus() const;

    ChatScrollModel &m_model;
    ChatScrollView &m_view;

    std::optional<QUuid> m_conversationID;
    std::optional<QUuid> m_rootMessageID;
    std::optional<QUuid> m_pendingOlderThreadMessagesAnchorID;
    std::optional<QUuid> m_lastAutoLoadThreadAnchorMessageID;
    bool m_suppressNextThreadAutoScroll = false;
    ChatScrollSettling m_settling;
    QSet<QUuid> m_visibleRows;
};

} // namespace kavlo
