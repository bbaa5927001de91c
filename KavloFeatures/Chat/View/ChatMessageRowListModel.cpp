/*
 * Presents one message timeline, that of the selected conversation or of the open thread, as a
 * flat list whose row 0 is the newest message. The store runs the other way, oldest first, and
 * holds a window of the timeline: m_floor marks its oldest message while older ones remain, and is
 * empty once the window reaches the end. Signals from the engine and the renderer only record what
 * is affected and queue one flush(). That flush either rebuilds the list or lets applyTouched()
 * remove, insert and refresh single rows. Both read the timeline at that moment, so the signals
 * need not carry message contents.
 */
#include "KavloFeatures/Chat/View/ChatMessageRowListModel.h"

#include "KavloFeatures/Chat/Model/MessageOrder.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace kavlo {

namespace {

// Orders by time and breaks ties by id, so two messages sent at the same instant still have a
// fixed order. The binary search in the store depends on it, and applyTouched() sorts new messages
// with messagePrecedes(), which has to agree.
bool precedes(Timestamp aTime, const QUuid &aID, Timestamp bTime, const QUuid &bID)
{
    return aTime != bTime ? aTime < bTime : messageIDPrecedes(aID, bID);
}

QString deliveryStateName(const MessageDeliveryState &state)
{
    switch (state.kind()) {
    case MessageDeliveryState::Kind::sending:
        return QStringLiteral("sending");
    case MessageDeliveryState::Kind::delivered:
        return QStringLiteral("delivered");
    case MessageDeliveryState::Kind::failed:
        return QStringLiteral("failed");
    }
    return {};
}

} // namespace

ChatMessageRowListModel::ChatMessageRowListModel(
    ChatEngine &engine, ChatViewHost &host, ChatTimelineRenderer &renderer, Source source, QObject *parent)
    : QAbstractListModel(parent)
    , m_engine(engine)
    , m_host(host)
    , m_renderer(renderer)
    , m_source(source)
{
    // No ids are noted here, because flush() asks the timeline what changed. Other conversations
    // are ignored by comparing with the key of the last rebuild.
    connect(&engine, &ChatEngine::messagesChanged, this, [this](const QUuid &conversationID) {
        if (m_source == Source::selectedConversation && m_key == conversationID)
            scheduleFlush();
    });
    connect(&engine, &ChatEngine::threadMessagesChanged, this, [this](const QUuid &rootID) {
        if (m_source == Source::openThread && m_key == rootID)
            scheduleFlush();
    });
    connect(&engine, &ChatEngine::messageDeliveryStatesChanged, this, [this] {
        // The signal does not say which message changed, so the new states are compared with the
        // last ones. A missing state counts as delivered: if A was "sending" and is now absent,
        // its row is touched, while a "delivered" entry that disappears changes nothing.
        const QHash<QUuid, MessageDeliveryState> &now = m_engine.messageDeliveryStates();
        for (auto it = m_lastDeliveryStates.cbegin(); it != m_lastDeliveryStates.cend(); ++it) {
            if (now.value(it.key(), MessageDeliveryState::delivered()) != it.value())
                touch(it.key());
        }
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (!m_lastDeliveryStates.contains(it.key()))
                touch(it.key());
        }
        m_lastDeliveryStates = now;
    });
    connect(&engine, &ChatEngine::activeThreadRootMessageIDChanged, this, [this] {
        if (m_source == Source::openThread) {
            m_needsRebuild = true;
            scheduleFlush();
            return;
        }
        // Both the thread that closes and the one that opens are touched, because the open-thread
        // mark has to leave one row and appear on the other.
        if (m_lastActiveThreadRoot)
            touch(*m_lastActiveThreadRoot);
        m_lastActiveThreadRoot = m_engine.activeThreadRootMessageID();
        if (m_lastActiveThreadRoot)
            touch(*m_lastActiveThreadRoot);
    });
    connect(&engine, &ChatEngine::unreadThreadRepliesChanged, this, [this](const QUuid &changedConversationID) {
        if (conversationID() != changedConversationID)
            return;
        // Touches just the roots that entered or left the set. With {A, B} before and {B, C} now,
        // A and C are touched and B is left alone.
        const QSet<QUuid> now = m_engine.unreadThreadReplyRootMessageIDs(changedConversationID);
        for (const QUuid &id : std::as_const(m_lastUnreadThreadRoots)) {
            if (!now.contains(id))
                touch(id);
        }
        for (const QUuid &id : now) {
            if (!m_lastUnreadThreadRoots.contains(id))
                touch(id);
        }
        m_lastUnreadThreadRoots = now;
    });
    connect(&renderer, &ChatTimelineRenderer::allRowsInvalidated, this, [this] {
        m_needsRefreshAll = true;
        scheduleFlush();
    });
    connect(&renderer, &ChatTimelineRenderer::messageRowsInvalidated, this, [this](const QSet<QUuid> &messageIDs) {
        for (const QUuid &id : messageIDs)
            touch(id);
    });
    // Runs directly rather than queued, so the model has its rows, and the snapshots compared
    // above, as soon as it is constructed.
    rebuild();
}

int ChatMessageRowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_store.size());
}

const ChatRenderedMessageRow &ChatMessageRowListModel::rowAt(int row) const
{
    // Turns the view's order into the store's: with 5 entries, row 0 is entry 4 and row 4 is entry
    // 0. The row must be below rowCount().
    return m_store.at(m_store.size() - 1 - std::size_t(row)).row;
}

Timestamp ChatMessageRowListModel::dayAt(int row) const
{
    return m_store.at(m_store.size() - 1 - std::size_t(row)).day;
}

int ChatMessageRowListModel::rowOf(const QUuid &messageID) const
{
    // The store is sorted by time and then id, so the id alone cannot be searched for; this hash
    // supplies the time under which the row is filed. A message outside the window gives -1.
    const auto createdAt = m_createdAtByID.constFind(messageID);
    if (createdAt == m_createdAtByID.cend())
        return -1;
    return viewRow(storeLowerBound(*createdAt, messageID));
}

void ChatMessageRowListModel::showOlderRows()
{
    catchUp();
    extendWindow(nullptr);
}

void ChatMessageRowListModel::reveal(const QUuid &messageID)
{
    // Rows that reach the oldest held message already show whatever the next flush brings.
    if (m_createdAtByID.contains(messageID) || (!m_floor && !m_needsRebuild && sourceKey() == m_key))
        return;
    // Pending changes come first, and they may rebuild the list for another conversation. The
    // checks are therefore repeated, and the message is looked up only afterwards.
    catchUp();
    if (!m_floor || m_createdAtByID.contains(messageID))
        return;
    const MessageTimeline *timeline = sourceTimeline();
    const Message *message = timeline ? timeline->find(messageID) : nullptr;
    if (!message || !isShown(*message) || isInWindow(*message))
        return;
    extendWindow(message);
}

// Flushes at once instead of waiting for the queued call, so the window can be extended from rows
// that match the timeline. The serial also catches changes whose signal has not arrived yet. A
// flush that is still queued may run later and then finds little or nothing to do.
void ChatMessageRowListModel::catchUp()
{
    const MessageTimeline *timeline = sourceTimeline();
    if (m_flushScheduled || m_needsRebuild || (timeline && timeline->changeSerial() != m_readSerial))
        flush();
}

// Adds older rows at the end of the view: one step of them without a target, otherwise everything
// down to the target plus one step. For a step of 3, messages m1 to m10 and the floor at m8, no
// target adds m7 to m5, while target m5 adds m7 to m2. In both cases an older message is left, so
// the floor moves to the last one added.
void ChatMessageRowListModel::extendWindow(const Message *target)
{
    const MessageTimeline *timeline = sourceTimeline();
    const std::optional<QUuid> conversation = conversationID();
    if (!m_floor || !timeline || !conversation)
        return;
    // Newest first, from just below the oldest row: down to the target, then a step.
    std::vector<const Message *> older;
    bool hasOlder = false;
    bool counting = target == nullptr;
    int remaining = rowsPerStep;
    for (qsizetype i = timeline->indexAtOrAfter(m_floor->createdAt, m_floor->id) - 1; i >= 0; --i) {
        const Message &message = timeline->at(i);
        if (!isShown(message))
            continue;
        // The step is full and one more shown message exists, which proves that a floor is still
        // needed.
        if (counting && remaining == 0) {
            hasOlder = true;
            break;
        }
        older.push_back(&message);
        if (counting)
            --remaining;
        else if (message.id() == target->id())
            counting = true;
    }
    // Nothing older is shown, so the window is opened to the end of the timeline.
    if (older.empty()) {
        m_floor.reset();
        return;
    }
    // Older messages follow the last view row, so the insertion starts at the current row count.
    // In the store they go to the front, newest first, which leaves the oldest one foremost.
    const int first = int(m_store.size());
    beginInsertRows({}, first, first + int(older.size()) - 1);
    for (const Message *message : older) {
        m_createdAtByID.insert(message->id(), message->createdAt);
        m_store.push_front(makeEntry(*message, *conversation));
    }
    // Moved before endInsertRows(), so a view that reacts to the new rows already finds the
    // matching window.
    m_floor = hasOlder ? std::optional(WindowFloor { older.back()->createdAt, older.back()->id() }) : std::nullopt;
    endInsertRows();
}

QVariant ChatMessageRowListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, which would otherwise be turned into a position outside the store.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_store.at(m_store.size() - 1 - std::size_t(index.row()));
    const ChatRenderedMessageRow &row = entry.row;
    switch (role) {
    case Qt::DisplayRole:
    case BodyTextRole:
        return row.bodyText;
    case IdRole:
        return row.id;
    case DayRole:
        return qint64(entry.day.microsecondsSinceEpoch() / 1000);
    case AuthorIDRole:
        return row.authorID;
    case AuthorNameRole:
        return row.authorName;
    case BodySegmentsRole: {
        // Handed out as maps, so a delegate can read the fields by name.
        QVariantList segments;
        for (const KavloMessageSegment &segment : row.bodySegments)
            segments.append(QVariantMap {
                { QStringLiteral("text"), segment.text() }, { QStringLiteral("isMention"), segment.isMention() } });
        return segments;
    }
    case CreatedAtRole:
        return qint64(row.createdAt.microsecondsSinceEpoch() / 1000);
    case TimestampTextRole:
        return row.timestampText;
    case IsCurrentUserRole:
        return row.isCurrentUser;
    case AttachmentsRole: {
        QVariantList attachments;
        for (const ChatRenderedAttachment &attachment : row.attachments)
            attachments.append(QVariantMap { { QStringLiteral("id"), attachment.id },
                { QStringLiteral("symbol"), attachment.symbol }, { QStringLiteral("title"), attachment.title },
                { QStringLiteral("detail"), attachment.detail }, { QStringLiteral("canOpen"), attachment.canOpen } });
        return attachments;
    }
    case LinkedTaskTitleRole:
        // Absent (no pill) is not the same as a task whose title is empty (a pill with no title).
        return row.linkedTaskTitle ? QVariant(*row.linkedTaskTitle) : QVariant();
    case ReplyCountRole:
        return row.replyCount;
    case DeliveryStateRole:
        return deliveryStateName(row.deliveryState);
    case DeliveryErrorRole:
        return row.deliveryState.errorDescription().value_or(QString());
    case CanThreadReplyRole:
        return row.canThreadReply;
    case CanShowThreadActionRole:
        return row.canShowThreadAction;
    case IsOpenThreadRole:
        return row.isOpenThread;
    case HasUnreadThreadRepliesRole:
        return row.hasUnreadThreadReplies;
    case DayTextRole:
        // Formatted when a view asks: a list draws one header per day, not one per held message.
        return m_renderer.dayHeaderText(entry.day);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageRowListModel::roleNames() const
{
    // Replaces the names of the base class, so Qt::DisplayRole has no name here although data()
    // answers it.
    return {
        { IdRole, "messageID" },
        { DayRole, "day" },
        { AuthorIDRole, "authorID" },
        { AuthorNameRole, "authorName" },
        { BodyTextRole, "bodyText" },
        { BodySegmentsRole, "bodySegments" },
        { CreatedAtRole, "createdAt" },
        { TimestampTextRole, "timestampText" },
        { IsCurrentUserRole, "isCurrentUser" },
        { AttachmentsRole, "attachments" },
        { LinkedTaskTitleRole, "linkedTaskTitle" },
        { ReplyCountRole, "replyCount" },
        { DeliveryStateRole, "deliveryState" },
        { DeliveryErrorRole, "deliveryError" },
        { CanThreadReplyRole, "canThreadReply" },
        { CanShowThreadActionRole, "canShowThreadAction" },
        { IsOpenThreadRole, "isOpenThread" },
        { HasUnreadThreadRepliesRole, "hasUnreadThreadReplies" },
        { DayTextRole, "dayText" },
    };
}

void ChatMessageRowListModel::selectionChanged()
{
    // The rows of the former selection stay until the queued flush, so several changes in a row
    // lead to one reset.
    m_needsRebuild = true;
    scheduleFlush();
}

std::optional<QUuid> ChatMessageRowListModel::conversationID() const
{
    return m_host.selectedConversationID();
}

std::optional<QUuid> ChatMessageRowListModel::sourceKey() const
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    // Without a selected conversation an open thread has no key either, even if the engine still
    // names a thread root.
    if (m_source == Source::selectedConversation || !selected)
        return selected;
    return m_engine.activeThreadRootMessageID();
}

const MessageTimeline *ChatMessageRowListModel::sourceTimeline() const
{
    if (!m_key)
        return nullptr;
    // Looks up m_key and not the current selection, so between a change of selection and its flush
    // the rows are still matched with the timeline they came from.
    return m_source == Source::selectedConversation ? m_engine.messages(*m_key) : m_engine.threadMessages(*m_key);
}

void ChatMessageRowListModel::touch(const QUuid &messageID)
{
    m_touched.insert(messageID);
    scheduleFlush();
}

void ChatMessageRowListModel::scheduleFlush()
{
    // The first call queues the flush and later ones join it, so a burst of signals is handled in
    // one pass.
    if (std::exchange(m_flushScheduled, true))
        return;
    QMetaObject::invokeMethod(this, &ChatMessageRowListModel::flush, Qt::QueuedConnection);
}

bool ChatMessageRowListModel::isShown(const Message &message) const
{
    // A conversation hides replies, except when it holds nothing but replies.
    return m_source == Source::openThread || m_fallbackToReplies || !message.parentMessageID;
}

bool ChatMessageRowListModel::isInWindow(const Message &message) const
{
    // The floor message itself is inside. A message that arrives below the floor gets no row now;
    // it appears when the window is extended past it.
    return isShown(message)
        && (!m_floor || !precedes(message.createdAt, message.id(), m_floor->createdAt, m_floor->id));
}

std::size_t ChatMessageRowListModel::storeLowerBound(Timestamp createdAt, const QUuid &id) const
{
    // Shortcut for a message newer than the whole store, which goes at the end without a search.
    // In general the result is the first entry not before the probe: for times 10, 20 and 30, a
    // probe at 25 gives 2 and one at 40 gives 3.
    if (m_store.empty() || precedes(m_store.back().row.createdAt, m_store.back().row.id, createdAt, id))
        return m_store.size();
    const auto at = std::lower_bound(m_store.begin(), m_store.end(), std::pair(createdAt, id),
        [](const Entry &entry, const std::pair<Timestamp, QUuid> &probe) {
            return precedes(entry.row.createdAt, entry.row.id, probe.first, probe.second);
        });
    return std::size_t(at - m_store.begin());
}

ChatMessageRowListModel::Entry ChatMessageRowListModel::makeEntry(const Message &message, const QUuid &conversationID)
{
    const bool showsThreadButton = m_source == Source::selectedConversation && !message.parentMessageID;
    return Entry { m_renderer.makeRenderedMessageRow(message, conversationID, showsThreadButton),
        startOfDay(message.createdAt, m_renderer.timeZone()) };
}

void ChatMessageRowListModel::flush()
{
    // Cleared first, so a signal raised during this flush can queue another one.
    m_flushScheduled = false;
    const std::optional<QUuid> key = sourceKey();
    if (m_needsRebuild || key != m_key) {
        rebuild();
        return;
    }
    const MessageTimeline *timeline = sourceTimeline();
    if (!timeline) {
        if (!m_store.empty())
            rebuild();
        m_touched.clear();
        return;
    }
    // A different timeline now stands under the same key. The serial that was read belongs to the
    // former one, so its changes cannot be continued from there.
    if (timeline->identity() != m_timelineIdentity) {
        rebuild();
        return;
    }
    // No list means that the timeline cannot name the changes since that serial, so the rows are
    // read anew.
    const std::optional<QList<QUuid>> changes = timeline->changesSince(m_readSerial);
    if (!changes) {
        rebuild();
        return;
    }
    // Joined with the ids that the signals touched, so a message that changed in both ways is
    // handled once.
    for (const QUuid &id : *changes)
        m_touched.insert(id);
    m_readSerial = timeline->changeSerial();
    applyTouched();
}

void ChatMessageRowListModel::rebuild()
{
    beginResetModel();
    m_store.clear();
    m_createdAtByID.clear();
    m_touched.clear();
    m_needsRebuild = false;
    m_needsRefreshAll = false;
    // Set before sourceTimeline() is called, which looks up this key. The fallback flag and the
    // floor are likewise reset before isShown() is used.
    m_key = sourceKey();
    m_fallbackToReplies = false;
    m_floor.reset();
    m_lastDeliveryStates = m_engine.messageDeliveryStates();
    m_lastActiveThreadRoot = m_engine.activeThreadRootMessageID();
    const std::optional<QUuid> conversation = conversationID();
    m_lastUnreadThreadRoots = conversation ? m_engine.unreadThreadReplyRootMessageIDs(*conversation) : QSet<QUuid>();
    const MessageTimeline *timeline = sourceTimeline();
    if (timeline && conversation) {
        m_timelineIdentity = timeline->identity();
        m_readSerial = timeline->changeSerial();
        if (m_source == Source::selectedConversation) {
            bool hasTopLevel = false;
            // Stops at the first message that is not a reply. An empty timeline also counts as
            // having none, so a first reply will be shown, and a first top-level message will
            // cause a rebuild in applyTouched().
            for (qsizetype i = 0; i < timeline->size() && !hasTopLevel; ++i)
                hasTopLevel = !timeline->at(i).parentMessageID;
            m_fallbackToReplies = !hasTopLevel;
        }
        // The newest step of shown messages, newest first; the window's floor when older ones remain.
        std::vector<const Message *> newest;
        qsizetype i = timeline->size() - 1;
        for (; i >= 0 && newest.size() < std::size_t(rowsPerStep); --i) {
            if (isShown(timeline->at(i)))
                newest.push_back(&timeline->at(i));
        }
        // Goes on from where the first loop stopped. `newest` cannot be empty inside this loop,
        // because an empty one means that the first loop already ran down to -1. With a step of 3
        // and exactly 3 shown messages no floor is set; with 4 it is the third newest.
        for (; i >= 0; --i) {
            if (isShown(timeline->at(i))) {
                m_floor = WindowFloor { newest.back()->createdAt, newest.back()->id() };
                break;
            }
        }
        for (auto message = newest.crbegin(); message != newest.crend(); ++message) {
            m_createdAtByID.insert((*message)->id(), (*message)->createdAt);
            m_store.push_back(makeEntry(**message, *conversation));
        }
    } else {
        m_timelineIdentity = 0;
        m_readSerial = 0;
    }
    endResetModel();
}

// Works in three passes: rows that went or moved are removed, new ones are inserted, and the rest
// are compared and refreshed. The order matters, because the search in the store needs rows filed
// under their current time.
void ChatMessageRowListModel::applyTouched()
{
    const QSet<QUuid> touched = std::exchange(m_touched, {});
    const MessageTimeline *timeline = sourceTimeline();
    const std::optional<QUuid> conversation = conversationID();
    if (!timeline || !conversation)
        return;
    if (m_source == Source::selectedConversation && m_fallbackToReplies) {
        // A top-level message arrived: the timeline stops showing bare replies.
        for (const QUuid &id : touched) {
            const Message *message = timeline->find(id);
            if (message && !message->parentMessageID) {
                rebuild();
                return;
            }
        }
    }

    // Rows that went, or moved: removed first.
    for (const QUuid &id : touched) {
        const auto held = m_createdAtByID.constFind(id);
        if (held == m_createdAtByID.cend())
            continue;
        // A row stays only if its message still exists, is inside the window and has the time it
        // was filed under. One that moved from time 10 to 25 is removed at 10 here and inserted at
        // 25 by the next pass.
        const Message *message = timeline->find(id);
        if (message && isInWindow(*message) && message->createdAt == *held)
            continue;
        // Searched with the old time, since the new one would lead to the wrong entry.
        const std::size_t at = storeLowerBound(*held, id);
        const int row = viewRow(at);
        beginRemoveRows({}, row, row);
        m_store.erase(m_store.begin() + qsizetype(at));
        m_createdAtByID.remove(id);
        endRemoveRows();
    }
    if (m_store.empty() && !timeline->isEmpty() && (m_source == Source::selectedConversation || m_floor)) {
        // Only replies are left (they are shown instead), or every row went while older held
        // messages wait below the window: the list starts again from the newest.
        rebuild();
        return;
    }

    // New rows, in order, inserted in runs that share a place.
    std::vector<const Message *> added;
    QSet<QUuid> inserted;
    for (const QUuid &id : touched) {
        const Message *message = timeline->find(id);
        if (message && isInWindow(*message) && !m_createdAtByID.contains(id))
            added.push_back(message);
    }
    std::sort(added.begin(), added.end(), [](const Message *a, const Message *b) { return messagePrecedes(*a, *b); });
    for (std::size_t first = 0; first < added.size();) {
        // Found again for each run, because earlier insertions shift the store. With times 10, 20
        // and 30 held and 22, 25 and 40 new, the first run is 22 and 25 at place 2, reported as
        // rows 1 and 2; then 40 goes to place 5 as row 0.
        const std::size_t place = storeLowerBound(added[first]->createdAt, added[first]->id());
        std::size_t last = first + 1;
        while (last < added.size() && storeLowerBound(added[last]->createdAt, added[last]->id()) == place)
            ++last;
        const int count = int(last - first);
        // The entries from `place` on are newer and stand above the run in the view, so their
        // number is its first row.
        const int firstRow = int(m_store.size() - place);
        beginInsertRows({}, firstRow, firstRow + count - 1);
        std::vector<Entry> entries;
        entries.reserve(std::size_t(count));
        for (std::size_t i = first; i < last; ++i) {
            entries.push_back(makeEntry(*added[i], *conversation));
            m_createdAtByID.insert(added[i]->id(), added[i]->createdAt);
            inserted.insert(added[i]->id());
        }
        m_store.insert(m_store.begin() + qsizetype(place), std::make_move_iterator(entries.begin()),
            std::make_move_iterator(entries.end()));
        endInsertRows();
        first = last;
    }

    // Rows that stayed: rebuilt, and reported only when something they show changed.
    const auto refresh = [&](const Message &message) {
        // The first pass removed touched rows whose time changed, so the current time finds the
        // held entry.
        const std::size_t at = storeLowerBound(message.createdAt, message.id());
        Entry entry = makeEntry(message, *conversation);
        // The day is compared as well, because another time zone can move a message to a different
        // day.
        if (entry.row == m_store[at].row && entry.day == m_store[at].day)
            return;
        m_store[at] = std::move(entry);
        const QModelIndex changed = index(viewRow(at));
        emit dataChanged(changed, changed);
    };
    // This covers the touched rows too, hence the return. Refreshing replaces entries in place, so
    // the positions stay valid during the loop.
    if (std::exchange(m_needsRefreshAll, false)) {
        for (std::size_t i = 0; i < m_store.size(); ++i) {
            if (const Message *message = timeline->find(m_store[i].row.id))
                refresh(*message);
        }
        return;
    }
    for (const QUuid &id : touched) {
        // Inserted rows were built a moment ago, and an id without a row is outside the window or
        // not shown.
        if (inserted.contains(id) || !m_createdAtByID.contains(id))
            continue;
        if (const Message *message = timeline->find(id))
            refresh(*message);
    }
}

} // namespace kavlo
