#pragma once
//! The open timeline or the open thread as a list of rendered rows for a `ListView`: newest row
//! first, the day of each row as a section role, updated in place as the engine changes.

#include "KavloFeatures/Chat/View/ChatTimelineRenderer.h"

#include <QAbstractListModel>
#include <QHash>

#include <deque>

namespace kavlo {

// Row 0 is the newest message, so a `BottomToTop` view keeps the reader's place: live messages
// come in at row 0 and an older page is appended at the end, both as inserts, never a reset.
//
// The list is a window onto the held messages: it starts with the newest `rowsPerStep` of them and
// reaches back a step further each time the reader nears its oldest row (`showOlderRows`, called
// by the list's scroller) or a focus needs an older row (`reveal`). Messages older than the
// window stay held but are not rows yet; once the window reaches the oldest held message it takes
// every message, older pages included. So opening a long timeline costs what it shows.
//
// Changes are collected as the engine reports them and applied once per event-loop turn: the
// timeline's change log names the touched messages, and only those rows are built, inserted,
// removed or reported with `dataChanged`. A turn that touches k rows costs in proportion to k,
// whatever the length of the timeline. Rows are never built inside `data()`.
class ChatMessageRowListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Source { selectedConversation, openThread };
    //! How many rows a new list starts with, and how many more each step towards older ones adds.
    static constexpr int rowsPerStep = 100;

    enum Roles {
        IdRole = Qt::UserRole + 1,
        DayRole, // the start of the row's day, as milliseconds since 1970 (a section key)
        AuthorIDRole,
        AuthorNameRole,
        BodyTextRole,
        BodySegmentsRole, // a list of maps {text, isMention}
        CreatedAtRole, // milliseconds since 1970
        TimestampTextRole,
        IsCurrentUserRole,
        AttachmentsRole, // a list of maps {id, symbol, title, detail, canOpen}
        LinkedTaskTitleRole, // empty when there is none
        ReplyCountRole,
        DeliveryStateRole, // "sending", "delivered" or "failed"
        DeliveryErrorRole,
        CanThreadReplyRole,
        CanShowThreadActionRole,
        IsOpenThreadRole,
        HasUnreadThreadRepliesRole,
        DayTextRole, // the header of the row's day, in the reader's locale
    };
    Q_ENUM(Roles)

    ChatMessageRowListModel(ChatEngine &engine, ChatViewHost &host, ChatTimelineRenderer &renderer, Source source,
        QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    //! The row at a view position (0 = newest).
    [[nodiscard]] const ChatRenderedMessageRow &rowAt(int row) const;
    [[nodiscard]] Timestamp dayAt(int row) const;
    //! The view position of a message, or -1.
    [[nodiscard]] int rowOf(const QUuid &messageID) const;
    //! True while held messages older than the oldest row are not rows yet.
    [[nodiscard]] bool hasOlderRows() const { return m_floor.has_value(); }
    //! Appends the next step of older held messages as rows.
    void showOlderRows();
    //! Makes a held message a row (with a step of older rows above it) when it is older than the
    //! window; a message that is not held, or not shown in this list, changes nothing.
    void reveal(const QUuid &messageID);

    //! The selection or the workspace changed: the list follows the new timeline or thread.
    void selectionChanged();
    //! Applies what was collected now, instead of on the next turn.
    void flush();

private:
    struct Entry {
        ChatRenderedMessageRow row;
        Timestamp day;
    };

    [[nodiscard]] const MessageTimeline *sourceTimeline() const;
    [[nodiscard]] std::optional<QUuid> sourceKey() const;
    [[nodiscard]] std::optional<QUuid> conversationID() const;
    void touch(const QUuid &messageID);
    void touchAll();
    void scheduleFlush();
    void rebuild();
    void applyTouched();
    [[nodiscard]] Entry makeEntry(const Message &message, const QUuid &conversationID);
    [[nodiscard]] bool isShown(const Message &message) const;
    //! Shown, and not older than the window.
    [[nodiscard]] bool isInWindow(const Message &message) const;
    //! Applies collected changes now, so the rows match the timeline before the window moves.
    void catchUp();
    //! Appends the held shown messages older than the window down to `target` (inclusive; none
    //! for just a step), then a step more, as rows.
    void extendWindow(const Message *target);
    [[nodiscard]] std::size_t storeLowerBound(Timestamp createdAt, const QUuid &id) const;
    [[nodiscard]] int viewRow(std::size_t storeIndex) const { return int(m_store.size() - 1 - storeIndex); }

    ChatEngine &m_engine;
    ChatViewHost &m_host;
    ChatTimelineRenderer &m_renderer;
    Source m_source;

    // Oldest first; the view reads it backwards.
    std::deque<Entry> m_store;
    QHash<QUuid, Timestamp> m_createdAtByID;
    // Which timeline the store follows, and how far its change log was read.
    std::optional<QUuid> m_key;
    quint64 m_timelineIdentity = 0;
    quint64 m_readSerial = 0;
    bool m_fallbackToReplies = false; // the timeline holds only replies and shows them all
    // The oldest row's place when held shown messages older than it are not rows yet; none when
    // the rows reach the oldest held message.
    struct WindowFloor {
        Timestamp createdAt;
        QUuid id;
    };
    std::optional<WindowFloor> m_floor;

    QSet<QUuid> m_touched;
    bool m_needsRebuild = true;
    bool m_needsRefreshAll = false;
    bool m_flushScheduled = false;
    std::optional<QUuid> m_lastActiveThreadRoot;
    QHash<QUuid, MessageDeliveryState> m_lastDeliveryStates;
    QSet<QUuid> m_lastUnreadThreadRoots;
};

} // namespace kavlo
