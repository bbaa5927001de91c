#pragma once
//! Doubles for the chat scroll controllers: a model with plain fields, a view that records its
//! scrolls, and a scheduler that runs turns and timers in virtual time.

#include "KavloFeatures/Chat/Screen/ChatScrollPorts.h"
#include "KavloFeatures/Chat/Screen/ChatScrollScheduler.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <utility>

namespace kavlo::testing {

struct FakeChatScrollModel final : ChatScrollModel {
    // The pending focus: conversation, optional thread root, message.
    struct Focus {
        QUuid conversationID;
        std::optional<QUuid> rootMessageID;
        QUuid messageID;
    };
    std::optional<Focus> focus;
    QSet<QUuid> renderedRows;
    QList<QUuid> timelineRows; // oldest first
    ConversationPaginationState pagination;
    QList<QUuid> threadRows;
    ConversationPaginationState threadPagination;

    int loadOlderCalls = 0;
    int loadOlderThreadCalls = 0;
    int renderPasses = 0;
    int consumeCalls = 0;

    std::optional<QUuid> pendingChatMessageFocus(
        const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) const override
    {
        if (focus && focus->conversationID == conversationID && focus->rootMessageID == rootMessageID)
            return focus->messageID;
        return std::nullopt;
    }
    std::optional<QUuid> consumePendingChatMessageFocus(
        const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) override
    {
        ++consumeCalls;
        const auto id = pendingChatMessageFocus(conversationID, rootMessageID);
        if (id)
            focus.reset();
        return id;
    }
    bool hasRenderedMessageRow(const QUuid &messageID) const override { return renderedRows.contains(messageID); }
    std::optional<QUuid> selectedConversationLastMessageID() const override
    {
        return timelineRows.isEmpty() ? std::nullopt : std::optional<QUuid>(timelineRows.last());
    }
    std::optional<QUuid> selectedConversationFirstRowID() const override
    {
        return timelineRows.isEmpty() ? std::nullopt : std::optional<QUuid>(timelineRows.first());
    }
    ConversationPaginationState selectedConversationPaginationState() const override { return pagination; }
    std::optional<QUuid> selectedThreadFirstRowID() const override
    {
        return threadRows.isEmpty() ? std::nullopt : std::optional<QUuid>(threadRows.first());
    }
    std::optional<QUuid> selectedThreadLastRowID() const override
    {
        return threadRows.isEmpty() ? std::nullopt : std::optional<QUuid>(threadRows.last());
    }
    bool selectedThreadHasRow(const QUuid &messageID) const override { return threadRows.contains(messageID); }
    ConversationPaginationState selectedThreadPaginationState() const override { return threadPagination; }
    void loadOlderMessages() override { ++loadOlderCalls; }
    void loadOlderThreadMessages() override { ++loadOlderThreadCalls; }
    void recordChatListRenderPass() override { ++renderPasses; }

    //! Shows `count` rendered rows named by `rowID(i)`.
    void showRows(const QList<QUuid> &rows)
    {
        timelineRows = rows;
        renderedRows = QSet<QUuid>(rows.cbegin(), rows.cend());
    }
};

struct RecordingChatScrollView final : ChatScrollView {
    QSet<QUuid> rows;
    // "edge id animated|static", with ids named by the test's `name` function.
    QStringList scrolls;
    std::function<QString(const QUuid &)> name;

    bool hasRow(const QUuid &messageID) const override { return rows.contains(messageID); }
    void scrollToRow(const QUuid &messageID, ChatScrollEdge edge, bool animated) override
    {
        static const char *const edges[] = { "top", "centre", "bottom" };
        scrolls.append(QStringLiteral("%1 %2 %3")
                           .arg(QLatin1String(edges[int(edge)]), name ? name(messageID) : messageID.toString(),
                               animated ? QStringLiteral("animated") : QStringLiteral("static")));
    }
};

// Turns run one at a time: work posted during a turn waits for the next one. Timers fire in due
// order as virtual time advances.
class ManualChatScrollScheduler final : public ChatScrollScheduler {
public:
    void post(std::function<void()> work) override { m_turns.append(std::move(work)); }
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        m_timers.emplace(std::pair { m_now + delay, m_sequence++ }, std::move(work));
    }

    //! Runs the work posted before this call; returns false when there was none.
    bool runTurn()
    {
        QList<std::function<void()>> turn = std::exchange(m_turns, {});
        for (auto &work : turn)
            work();
        return !turn.isEmpty();
    }
    void advance(std::chrono::milliseconds by)
    {
        const auto end = m_now + by;
        while (!m_timers.empty() && m_timers.begin()->first.first <= end) {
            auto node = m_timers.extract(m_timers.begin());
            m_now = node.key().first;
            node.mapped()();
        }
        m_now = end;
    }
    [[nodiscard]] bool hasPendingTimers() const { return !m_timers.empty(); }

private:
    std::chrono::milliseconds m_now { 0 };
    quint64 m_sequence = 0;
    QList<std::function<void()>> m_turns;
    std::map<std::pair<std::chrono::milliseconds, quint64>, std::function<void()>> m_timers;
};

} // namespace kavlo::testing
