#include "KavloFeatures/Chat/Screen/ChatListScroller.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloDesignSystem/Tokens/KavloAnimation.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "KavloFeatures/Chat/Screen/ChatKeyRow.h"
#include "KavloFeatures/Chat/View/ChatMessageRowListModel.h"

#include <QAbstractItemModel>
#include <QMetaMethod>
#include <QQuickWindow>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavlo {

namespace {

// How near the oldest row the reader comes before the list reaches further back.
constexpr int olderRowsLookahead = ChatMessageRowListModel::rowsPerStep / 4;

// ListView.PositionMode
constexpr int positionCenter = 1;
constexpr int positionBeginning = 0;
constexpr int positionEnd = 2;
constexpr int positionContain = 3;

QString text(const std::optional<QUuid> &id)
{
    return id ? uppercaseUUIDString(*id) : QString();
}

// The row lists give ids as `QUuid`; QML hands them back as text, with or without braces.
std::optional<QUuid> uuid(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QUuid>())
        return value.toUuid();
    const QString text = value.toString();
    if (text.size() == 38 && text.startsWith(u'{') && text.endsWith(u'}'))
        return parseUUID(QStringView(text).mid(1, 36));
    return parseUUID(text);
}

} // namespace

ChatListScroller::ChatListScroller(QObject *parent)
    : QObject(parent)
{
}

ChatListScroller::~ChatListScroller() = default;

void ChatListScroller::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    stopScrollAnimation();
    disconnect(m_heightConnection);
    disconnect(m_contentYConnection);
    disconnect(m_movementConnection);
    disconnect(m_modelConnection);
    disconnect(m_windowConnection);
    m_view = view;
    m_viewHeight = view ? view->height() : 0;
    m_bottomEdge = 0;
    if (view) {
        m_heightConnection = connect(view, &QQuickItem::heightChanged, this, &ChatListScroller::viewHeightChanged);
        m_contentYConnection = connect(view, SIGNAL(contentYChanged()), this, SLOT(rememberBottomEdge()));
        // A drag or a flick of the reader's stops a glide where the list stands.
        if (view->metaObject()->indexOfSignal("movementStarted()") >= 0)
            m_movementConnection = connect(view, SIGNAL(movementStarted()), this, SLOT(readerMovedTheList()));
        m_modelConnection = connect(view, SIGNAL(modelChanged()), this, SLOT(watchRows()));
        m_windowConnection = connect(view, &QQuickItem::windowChanged, this, &ChatListScroller::watchFrames);
    }
    watchRows();
    watchFrames();
    emit viewChanged();
}

void ChatListScroller::setChatModel(QObject *model)
{
    if (m_chatModel == model)
        return;
    m_chatModel = model;
    emit chatModelChanged();
}

void ChatListScroller::setThread(bool thread)
{
    if (m_thread == thread)
        return;
    m_thread = thread;
    emit threadChanged();
}

void ChatListScroller::shown(const QString &conversationID, const QString &rootMessageID)
{
    const auto conversation = uuid(conversationID);
    if (!conversation)
        return;
    setKeyRow(std::nullopt);
    stopScrollAnimation();
    if (m_thread) {
        m_rootMessageID = uuid(rootMessageID);
        if (!m_rootMessageID)
            return;
        if (!m_threadController)
            m_threadController = std::make_unique<ChatThreadScrollController>(
                static_cast<ChatScrollModel &>(*this), static_cast<ChatScrollView &>(*this), m_scheduler);
        m_threadController->threadShown(*conversation, *m_rootMessageID);
    } else {
        if (!m_timeline)
            m_timeline = std::make_unique<ChatTimelineScrollController>(
                static_cast<ChatScrollModel &>(*this), static_cast<ChatScrollView &>(*this), m_scheduler);
        m_timeline->conversationShown(*conversation);
    }
}

void ChatListScroller::pendingFocusChanged()
{
    if (m_timeline)
        m_timeline->pendingFocusChanged();
    if (m_threadController)
        m_threadController->pendingFocusChanged();
}

void ChatListScroller::lastMessageChanged()
{
    if (m_timeline)
        m_timeline->lastMessageChanged();
    if (m_threadController)
        m_threadController->lastReplyChanged();
}

void ChatListScroller::rowCountChanged()
{
    if (m_timeline)
        m_timeline->renderedMessageCountChanged();
    if (m_threadController)
        m_threadController->replyCountChanged();
}

void ChatListScroller::loadingChanged(bool wasLoading, bool isLoading)
{
    if (m_timeline)
        m_timeline->loadingOlderMessagesChanged(wasLoading, isLoading);
    if (m_threadController)
        m_threadController->loadingOlderMessagesChanged(wasLoading, isLoading);
}

void ChatListScroller::retryOlderMessages()
{
    if (m_timeline)
        m_timeline->retryOlderMessages();
    else if (m_threadController)
        m_threadController->retryOlderMessages();
}

QList<int> ChatListScroller::visibleRowIndices() const
{
    if (!m_view)
        return {};
    const qreal contentY = m_view->property("contentY").toReal();
    const qreal x = m_view->width() / 2;
    const auto indexAt = [this, x](qreal y) {
        int index = -1;
        QMetaObject::invokeMethod(m_view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, x), Q_ARG(qreal, y));
        return index;
    };
    // Sample the visible height: rows are at least a line tall, so no visible row is skipped.
    QList<int> indices;
    for (qreal y = contentY; y <= contentY + m_view->height(); y += 16) {
        const int index = indexAt(y);
        if (index >= 0 && !indices.contains(index))
            indices.append(index);
    }
    const int bottom = indexAt(contentY + m_view->height() - 1);
    if (bottom >= 0 && !indices.contains(bottom))
        indices.append(bottom);
    return indices;
}

void ChatListScroller::updateVisibleRows()
{
    if (!m_view)
        return;
    const QList<int> indices = visibleRowIndices();
    QList<QUuid> visible;
    for (int index : indices) {
        if (const auto id = idAt(index))
            visible.append(*id);
    }
    // The reader nears the oldest row while the list holds older messages it has not made rows of
    // yet: those rows come first, above the ones in view. A row near the end is enough, so reading
    // upwards never stops at the window's edge; and the oldest row itself in view is then no longer
    // the oldest, so no older page is asked for while held messages are left to show.
    if (auto *messageRows = qobject_cast<ChatMessageRowListModel *>(rows()); messageRows && !indices.isEmpty()) {
        const int deepest = *std::max_element(indices.cbegin(), indices.cend());
        if (messageRows->hasOlderRows() && deepest >= messageRows->rowCount() - 1 - olderRowsLookahead)
            messageRows->showOlderRows();
    }
    if (m_timeline)
        m_timeline->visibleRowsChanged(visible);
    if (m_threadController)
        m_threadController->visibleRowsChanged(visible);
}

bool ChatListScroller::isOldestOfDay(int row) const
{
    const auto *model = rows();
    if (!model || row < 0 || row >= model->rowCount())
        return false;
    if (row == model->rowCount() - 1)
        return true;
    const int role = model->roleNames().key(QByteArrayLiteral("day"), -1);
    return model->data(model->index(row, 0), role) != model->data(model->index(row + 1, 0), role);
}

QString ChatListScroller::keyMessageID() const
{
    return text(m_keyRow);
}

void ChatListScroller::enterKeyRow()
{
    const auto *model = rows();
    if (!model || !m_view)
        return;
    const ChatKeyRowList list { model->rowCount(), m_thread && m_rootMessageID.has_value() };
    QList<int> visible = visibleRowIndices();
    // The thread's root is the list's footer, above the oldest reply.
    if (list.hasRoot) {
        if (const auto *footer = m_view->property("footerItem").value<QQuickItem *>()) {
            const qreal contentY = m_view->property("contentY").toReal();
            if (footer->y() < contentY + m_view->height() && footer->y() + footer->height() > contentY)
                visible.append(list.rowCount);
        }
    }
    setKeyRow(idAtPlace(ChatKeyRow::entry(list, placeOf(m_keyRow), visible)));
}

void ChatListScroller::moveKeyRow(KeyMove move)
{
    const auto *model = rows();
    if (!model)
        return;
    const ChatKeyRowList list { model->rowCount(), m_thread && m_rootMessageID.has_value() };
    static constexpr ChatKeyRowMove moves[]
        = { ChatKeyRowMove::older, ChatKeyRowMove::newer, ChatKeyRowMove::oldest, ChatKeyRowMove::newest };
    const int place = ChatKeyRow::moved(list, placeOf(m_keyRow), moves[std::clamp(int(move), 0, 3)]);
    setKeyRow(idAtPlace(place));
    revealPlace(place);
}

int ChatListScroller::keyRowIndex() const
{
    return m_keyRow ? rowIndex(*m_keyRow) : -1;
}

bool ChatListScroller::isKeyRow(const QVariant &messageID) const
{
    return m_keyRow && uuid(messageID) == m_keyRow;
}

int ChatListScroller::placeOf(const std::optional<QUuid> &messageID) const
{
    if (!messageID)
        return -1;
    if (m_thread && messageID == m_rootMessageID) {
        const auto *model = rows();
        return model ? model->rowCount() : -1;
    }
    return rowIndex(*messageID);
}

std::optional<QUuid> ChatListScroller::idAtPlace(int place) const
{
    const auto *model = rows();
    if (model && m_thread && m_rootMessageID && place == model->rowCount())
        return m_rootMessageID;
    return idAt(place);
}

void ChatListScroller::setKeyRow(const std::optional<QUuid> &messageID)
{
    if (m_keyRow == messageID)
        return;
    m_keyRow = messageID;
    emit keyMessageIDChanged();
}

void ChatListScroller::revealPlace(int place)
{
    const auto *model = rows();
    if (!m_view || !model || place < 0)
        return;
    stopScrollAnimation();
    if (place >= model->rowCount())
        QMetaObject::invokeMethod(m_view, "positionViewAtEnd");
    else
        QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, place), Q_ARG(int, positionContain));
}

bool ChatListScroller::hasRow(const QUuid &messageID) const
{
    return (m_thread && messageID == m_rootMessageID) || rowIndex(messageID) >= 0;
}

void ChatListScroller::scrollToRow(const QUuid &messageID, ChatScrollEdge edge, bool animated)
{
    if (!m_view)
        return;
    // A newer scroll starts from wherever an earlier glide has brought the list: from where the last
    // frame drew the rows. A row that arrived or changed below them since moved them in the list.
    stopScrollAnimation();
    m_newerArrived = false;
    std::optional<qreal> from;
    if (animated) {
        QMetaObject::invokeMethod(m_view, "forceLayout");
        from = whereTheDrawnRowsShow();
    }
    if (positionAtRow(messageID, edge) && animated)
        animateScroll(from.value_or(contentY()), messageID, edge);
}

bool ChatListScroller::positionAtRow(const QUuid &messageID, ChatScrollEdge edge)
{
    if (!m_view)
        return false;
    if (m_thread && messageID == m_rootMessageID) {
        // The root stands above the oldest reply, as the list's footer.
        QMetaObject::invokeMethod(m_view, "positionViewAtEnd");
        return true;
    }
    const int index = rowIndex(messageID);
    if (index < 0)
        return false;
    if (index == 0 && edge == ChatScrollEdge::bottom) {
        // The newest row at the bottom: the list's own start, so its bottom margin stays visible
        // instead of the row's last pixels standing under the list's edge. The list view leaves
        // the margin out at times (after a row arrived at the start), so the row's own place
        // decides.
        QMetaObject::invokeMethod(m_view, "positionViewAtBeginning");
        QQuickItem *newest = nullptr;
        QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest), Q_ARG(int, 0));
        if (newest) {
            const qreal bottom = newest->y() + newest->height() + m_view->property("bottomMargin").toReal();
            const qreal top = m_view->property("originY").toReal() - m_view->property("topMargin").toReal();
            m_view->setProperty("contentY", std::max(top, bottom - m_view->height()));
        }
        return true;
    }
    // Bottom to top: the beginning of the layout is the bottom edge.
    const int mode = edge == ChatScrollEdge::top ? positionEnd
        : edge == ChatScrollEdge::bottom         ? positionBeginning
                                                 : positionCenter;
    QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, mode));
    return true;
}

// The list has been put where the row stands; it goes back to where it stood and glides there. The
// list lays out the rows it passes as it goes, as a scroll of the reader's would.
void ChatListScroller::animateScroll(qreal from, const QUuid &messageID, ChatScrollEdge edge)
{
    const int duration = KavloTokensObject::isMotionEnabled() ? KavloAnimation::fast.milliseconds() : 0;
    const qreal to = contentY();
    if (duration <= 0 || !m_view->isVisible() || !m_view->window() || std::abs(to - from) < 0.5)
        return;
    if (!m_scrollAnimation) {
        m_scrollAnimation = new QPropertyAnimation(this);
        m_scrollAnimation->setPropertyName(QByteArrayLiteral("contentY"));
        m_scrollAnimation->setEasingCurve(KavloAnimation::fast.easingCurve());
        connect(m_scrollAnimation, &QAbstractAnimation::finished, this, &ChatListScroller::scrollAnimationFinished);
    }
    m_scrollTarget = messageID;
    m_scrollEdge = edge;
    m_view->setProperty("contentY", from);
    // Back there, the list lays the rows out anew: the drawn rows stand where it now places them. That
    // is still an estimate (rows not built yet, heights not settled): the next frame's layout sets the
    // start right by the rows as that frame lays them out (rowsLaidOut).
    if (const auto shown = whereTheDrawnRowsShow(); shown && std::abs(*shown - from) >= 0.5) {
        from = *shown;
        m_view->setProperty("contentY", from);
    }
    m_scrollAnimation->setTargetObject(m_view);
    m_scrollAnimation->setDuration(duration);
    m_scrollAnimation->setStartValue(from);
    m_scrollAnimation->setEndValue(to);
    m_scrollAnimation->start();
    m_drawnGlideProgress = 0;
    emit scrollingChanged();
}

void ChatListScroller::stopScrollAnimation()
{
    if (!isScrolling())
        return;
    // Stopped before its end, the animation does not report itself finished.
    m_scrollAnimation->stop();
    emit scrollingChanged();
}

void ChatListScroller::scrollAnimationFinished()
{
    // The row's height may have settled on the way (a file's chip, a line that wrapped): the list
    // lands on the row itself, not on where it stood when the glide began. Unless something else
    // moved the list meanwhile.
    if (m_view && std::abs(contentY() - m_scrollAnimation->endValue().toReal()) < 0.5)
        positionAtRow(m_scrollTarget, m_scrollEdge);
    emit scrollingChanged();
}

void ChatListScroller::readerMovedTheList()
{
    stopScrollAnimation();
}

bool ChatListScroller::isScrolling() const
{
    return m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running;
}

// Whatever stands at the list's lower edge stays there: the newest message stays in view above the
// composer when the header or the composer grows after the list was positioned, and a list the
// reader scrolled up keeps their place as measured from below, as a chat's timeline does. The list
// view keeps roughly its top edge when it shrinks and moves its content by rules of its own while
// it is resized, so the edge shown before the resize is put back afterwards.
void ChatListScroller::viewHeightChanged()
{
    if (!m_view)
        return;
    const qreal height = m_view->height();
    const bool changed = std::abs(height - m_viewHeight) >= 0.01;
    m_viewHeight = height;
    const auto *model = rows();
    if (!changed || !model || model->rowCount() == 0) {
        rememberBottomEdge();
        return;
    }
    const qreal top = m_view->property("originY").toReal() - m_view->property("topMargin").toReal();
    m_view->setProperty("contentY", std::max(top, m_bottomEdge - height));
    rememberBottomEdge();
    if (isScrolling())
        glideOnFrom(contentY());
}

// A glide under way took its start and its end from the list as it stood when it began. When rows
// change under it (the message it glides to is stored and loses its "Sending" line, another one
// arrives, the rows make room for the scroll bar) or the list's height changes (a thread's list, or a
// short timeline, fits its height to its rows a turn after they change), going on with them would put
// the list back where those values place it, a jump back before the glide goes on. It goes on instead
// from `now`, where the list is to stand this frame, to where its row lands now, at the point of its
// curve it has reached.
void ChatListScroller::glideOnFrom(qreal now)
{
    if (rowIndex(m_scrollTarget) < 0 && !(m_thread && m_scrollTarget == m_rootMessageID)) {
        // Its row went (a message replaced by its stored copy): the list stays where the rows were
        // drawn, and the scroll to the copy starts from there.
        stopScrollAnimation();
        m_view->setProperty("contentY", now);
        return;
    }
    // Where the row lands, from the row as it stands now; while it is not built, where the glide was
    // going (it lands on the row itself at its end).
    const qreal end = landingOfGlide().value_or(m_scrollAnimation->endValue().toReal());
    const qreal eased = glideProgress();
    if (std::abs(end - now) < 0.5 || eased > 0.999) {
        stopScrollAnimation();
        m_view->setProperty("contentY", end);
        return;
    }
    if (std::abs(now - contentY()) < 0.01 && std::abs(end - m_scrollAnimation->endValue().toReal()) < 0.01)
        return;
    m_view->setProperty("contentY", now);
    // The start that puts the curve, where it has got to, at `now`.
    m_scrollAnimation->setStartValue((now - end * eased) / (1 - eased));
    m_scrollAnimation->setEndValue(end);
}

std::optional<qreal> ChatListScroller::landingOfGlide() const
{
    const int index = rowIndex(m_scrollTarget);
    QQuickItem *row = nullptr;
    if (index >= 0)
        QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    if (!row)
        return std::nullopt;
    const qreal height = m_view->height();
    const qreal originY = m_view->property("originY").toReal();
    const qreal top = originY - m_view->property("topMargin").toReal();
    const qreal bottom
        = originY + m_view->property("contentHeight").toReal() + m_view->property("bottomMargin").toReal() - height;
    // As positionAtRow places it: the newest row at the bottom shows the list's bottom margin below it.
    if (index == 0 && m_scrollEdge == ChatScrollEdge::bottom)
        return std::max(top, row->y() + row->height() + m_view->property("bottomMargin").toReal() - height);
    const qreal at = m_scrollEdge == ChatScrollEdge::top ? row->y()
        : m_scrollEdge == ChatScrollEdge::centre         ? row->y() + (row->height() - height) / 2
                                                         : row->y() + row->height() - height;
    return std::max(top, std::min(at, bottom));
}

qreal ChatListScroller::glideProgress() const
{
    if (!isScrolling())
        return 0;
    return m_scrollAnimation->easingCurve().valueForProgress(
        qreal(m_scrollAnimation->currentTime()) / std::max(1, m_scrollAnimation->duration()));
}

void ChatListScroller::rememberBottomEdge()
{
    // Moves the view makes while its height changes are not where the reader was.
    if (m_view && std::abs(m_view->height() - m_viewHeight) < 0.01)
        m_bottomEdge = contentY() + m_view->height();
}

void ChatListScroller::watchRows()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_rowsConnections))
        disconnect(connection);
    m_rowsConnections.clear();
    m_drawnRows.clear();
    m_newerArrived = false;
    QAbstractItemModel *model = rows();
    if (!model)
        return;
    m_rowsConnections = {
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int) {
                // A newer message, below every row.
                m_newerArrived = m_newerArrived || (first == 0 && !m_drawnRows.isEmpty());
            }),
        connect(model, &QAbstractItemModel::modelReset, this, [this] { m_drawnRows.clear(); }),
    };
}

void ChatListScroller::watchFrames()
{
    disconnect(m_frameConnection);
    m_drawnRows.clear();
    m_newerArrived = false;
    if (QQuickWindow *window = m_view ? m_view->window() : nullptr)
        m_frameConnection = connect(window, &QQuickWindow::afterAnimating, this, &ChatListScroller::rowsLaidOut);
}

void ChatListScroller::rowsLaidOut()
{
    if (m_view && isScrolling()) {
        // The frame about to be drawn shows the rows the last frame drew where it drew them, moved on
        // by the glide's step since: the rows as this frame lays them out may stand elsewhere in the
        // list than where the glide took them from (laid out anew by estimate as it began, changed or
        // arrived under it, rewrapped to make room for the scroll bar).
        if (const auto drawn = whereTheDrawnRowsShow()) {
            const qreal stepped = (m_scrollAnimation->endValue().toReal() - m_scrollAnimation->startValue().toReal())
                * (glideProgress() - m_drawnGlideProgress);
            glideOnFrom(*drawn + stepped);
        }
    } else if (m_view && m_newerArrived) {
        // A newer message arrived below what the reader sees, and no glide to it follows (or it has
        // not started yet): the frame about to be drawn shows the rows where the last one drew them.
        // Nothing else moves the list here.
        if (const auto drawn = whereTheDrawnRowsShow(); drawn && std::abs(*drawn - contentY()) >= 0.5)
            m_view->setProperty("contentY", *drawn);
    }
    m_newerArrived = false;
    noteDrawnRows();
    m_drawnGlideProgress = glideProgress();
}

void ChatListScroller::noteDrawnRows()
{
    m_drawnRows.clear();
    const auto *model = rows();
    if (!m_view || !model || !m_view->isVisible() || model->rowCount() == 0)
        return;
    const int role = model->roleNames().key("messageID", -1);
    const qreal top = contentY();
    const qreal height = m_view->height();
    // The row in the middle of the list (or failing that, as the middle falls between two rows, the
    // nearest one), then one a quarter of the list above and below it, should the middle one not be
    // built when the list next needs it.
    for (const qreal at : { height / 2, height / 4, height * 3 / 4 }) {
        int index = -1;
        for (qreal away = 0; index < 0 && away < height / 4; away += 4) {
            for (const qreal y : { top + at + away, top + at - away }) {
                if (index < 0)
                    QMetaObject::invokeMethod(m_view, "indexAt", Q_RETURN_ARG(int, index),
                        Q_ARG(qreal, m_view->width() / 2), Q_ARG(qreal, y));
            }
        }
        QQuickItem *row = nullptr;
        if (index >= 0)
            QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        const auto message = row ? uuid(model->data(model->index(index, 0), role)) : std::nullopt;
        if (message && std::none_of(m_drawnRows.cbegin(), m_drawnRows.cend(), [&](const DrawnRow &drawn) {
                return drawn.message == *message;
            }))
            m_drawnRows.append({ *message, row->y() - (top + height) });
    }
}

std::optional<qreal> ChatListScroller::whereTheDrawnRowsShow() const
{
    for (const DrawnRow &drawn : m_drawnRows) {
        const int index = rowIndex(drawn.message);
        QQuickItem *row = nullptr;
        if (index >= 0)
            QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        if (!row)
            continue;
        // Not above the list's top end: a short list, grown to fit its rows, stands at its top.
        const qreal top = m_view->property("originY").toReal() - m_view->property("topMargin").toReal();
        return std::max(top, row->y() - drawn.offset - m_view->height());
    }
    return std::nullopt;
}

qreal ChatListScroller::contentY() const
{
    return m_view ? m_view->property("contentY").toReal() : 0;
}

std::optional<QUuid> ChatListScroller::pendingChatMessageFocus(
    const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) const
{
    return uuid(call("pendingChatMessageFocus", { uppercaseUUIDString(conversationID), text(rootMessageID) }));
}

std::optional<QUuid> ChatListScroller::consumePendingChatMessageFocus(
    const QUuid &conversationID, const std::optional<QUuid> &rootMessageID)
{
    const std::optional<QUuid> focused
        = uuid(call("consumePendingChatMessageFocus", { uppercaseUUIDString(conversationID), text(rootMessageID) }));
    // The message a navigation opened (a search result, a notification, a task's source) is the one
    // the keys land on, not merely the one scrolled to: it becomes the key row, now in view.
    if (placeOf(focused) >= 0)
        setKeyRow(focused);
    return focused;
}

bool ChatListScroller::hasRenderedMessageRow(const QUuid &messageID) const
{
    return rowIndex(messageID) >= 0;
}

std::optional<QUuid> ChatListScroller::selectedConversationLastMessageID() const
{
    return idAt(0);
}

std::optional<QUuid> ChatListScroller::selectedConversationFirstRowID() const
{
    const auto *model = rows();
    return model ? idAt(model->rowCount() - 1) : std::nullopt;
}

ConversationPaginationState ChatListScroller::selectedConversationPaginationState() const
{
    return pagination("selectedConversationPaginationState");
}

std::optional<QUuid> ChatListScroller::selectedThreadFirstRowID() const
{
    return selectedConversationFirstRowID();
}

std::optional<QUuid> ChatListScroller::selectedThreadLastRowID() const
{
    return idAt(0);
}

bool ChatListScroller::selectedThreadHasRow(const QUuid &messageID) const
{
    return rowIndex(messageID) >= 0;
}

ConversationPaginationState ChatListScroller::selectedThreadPaginationState() const
{
    return pagination("selectedThreadPaginationState");
}

void ChatListScroller::loadOlderMessages()
{
    call("loadOlderMessages");
}

void ChatListScroller::loadOlderThreadMessages()
{
    call("loadOlderThreadMessages");
}

void ChatListScroller::recordChatListRenderPass()
{
    call("recordChatListRenderPass");
}

QAbstractItemModel *ChatListScroller::rows() const
{
    return m_view ? qvariant_cast<QAbstractItemModel *>(m_view->property("model")) : nullptr;
}

int ChatListScroller::rowIndex(const QUuid &messageID) const
{
    const auto *model = rows();
    if (!model)
        return -1;
    // The chat's own row lists keep an index by id.
    if (const auto *messageRows = qobject_cast<const ChatMessageRowListModel *>(model))
        return messageRows->rowOf(messageID);
    const int role = model->roleNames().key(QByteArrayLiteral("messageID"), -1);
    // Targets are mostly the newest row or the oldest ones: look from both ends at once.
    for (int low = 0, high = model->rowCount() - 1; low <= high; ++low, --high) {
        if (uuid(model->data(model->index(low, 0), role)) == messageID)
            return low;
        if (uuid(model->data(model->index(high, 0), role)) == messageID)
            return high;
    }
    return -1;
}

std::optional<QUuid> ChatListScroller::idAt(int row) const
{
    const auto *model = rows();
    if (!model || row < 0 || row >= model->rowCount())
        return std::nullopt;
    const int role = model->roleNames().key(QByteArrayLiteral("messageID"), -1);
    return uuid(model->data(model->index(row, 0), role));
}

ConversationPaginationState ChatListScroller::pagination(const char *property) const
{
    ConversationPaginationState state;
    if (!m_chatModel)
        return state;
    const QVariantMap map = m_chatModel->property(property).toMap();
    state.hasOlderMessages = map.value(QStringLiteral("hasOlderMessages")).toBool();
    state.isLoadingOlderMessages = map.value(QStringLiteral("isLoadingOlderMessages")).toBool();
    const QString error = map.value(QStringLiteral("loadErrorMessage")).toString();
    if (map.contains(QStringLiteral("loadErrorMessage")) && !map.value(QStringLiteral("loadErrorMessage")).isNull()
        && !error.isNull())
        state.loadErrorMessage = error;
    return state;
}

QVariant ChatListScroller::call(const char *method, const QVariantList &arguments) const
{
    if (!m_chatModel)
        return {};
    const QMetaObject *meta = m_chatModel->metaObject();
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.name() != method || candidate.parameterCount() != arguments.size())
            continue;
        // QML functions take and return QVariant; C++ models take and return text.
        QVariantList converted = arguments;
        QGenericArgument args[2];
        for (int a = 0; a < converted.size() && a < 2; ++a) {
            const QMetaType type = candidate.parameterMetaType(a);
            if (type.id() != QMetaType::QVariant)
                converted[a].convert(type);
            args[a] = type.id() == QMetaType::QVariant ? QGenericArgument("QVariant", &converted[a])
                                                       : QGenericArgument(type.name(), converted[a].constData());
        }
        QVariant result;
        const QMetaType returnType = candidate.returnMetaType();
        if (returnType.id() == QMetaType::Void) {
            candidate.invoke(m_chatModel, Qt::DirectConnection, args[0], args[1]);
        } else if (returnType.id() == QMetaType::QVariant) {
            candidate.invoke(
                m_chatModel, Qt::DirectConnection, QGenericReturnArgument("QVariant", &result), args[0], args[1]);
        } else {
            result = QVariant(returnType);
            candidate.invoke(m_chatModel, Qt::DirectConnection,
                QGenericReturnArgument(returnType.name(), result.data()), args[0], args[1]);
        }
        return result;
    }
    return {};
}

} // namespace kavlo
