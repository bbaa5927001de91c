#pragma once
//! Connects a scroll controller to a QML `ListView` of message rows and to the screen's model object.

#include "KavloFeatures/Chat/Screen/ChatScrollPorts.h"
#include "KavloFeatures/Chat/Screen/ChatScrollScheduler.h"
#include "KavloFeatures/Chat/Screen/ChatThreadScrollController.h"
#include "KavloFeatures/Chat/Screen/ChatTimelineScrollController.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QAbstractItemModel;

namespace kavlo {

// The list is laid out bottom to top: row 0 is the newest message, the last row the oldest loaded
// one, and every row has a "messageID" role. The model object answers, by these names:
// pendingChatMessageFocus(conversationID, rootMessageID) and consumePendingChatMessageFocus(...)
// (ids as text, "" for none), loadOlderMessages(), loadOlderThreadMessages(),
// recordChatListRenderPass(), and the properties selectedConversationPaginationState and
// selectedThreadPaginationState (maps with hasOlderMessages, isLoadingOlderMessages and
// loadErrorMessage). In the thread the root row is the list's header, not a row.
//
// The controller and its timers belong to this object: when the screen goes, nothing scheduled
// touches the list or the model again.
//
// It also keeps the list's key row: the message the keyboard is on while the list holds the keys
// (see ChatKeyRow). Showing another conversation or thread forgets it; a message the list was opened
// at (a pending focus, once its row comes into view) becomes it.
//
// An animated scroll glides the list to the row with the design's fast animation (an ease-in-out
// of 0.2 s; none while motion is off) and lands on the row exactly, however its height settled on
// the way. The list keeps what stands at its lower edge when its height changes (the header gains
// its topic line, the composer a typing line): a top-anchored list would keep its top edge and
// slide the newest message under the composer.
// Not final: QML derives its element wrapper from it.
class ChatListScroller : public QObject, private ChatScrollView, private ChatScrollModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QObject *chatModel READ chatModel WRITE setChatModel NOTIFY chatModelChanged)
    Q_PROPERTY(bool thread READ isThread WRITE setThread NOTIFY threadChanged)
    //! The message id of the key row ("" for none).
    Q_PROPERTY(QString keyMessageID READ keyMessageID NOTIFY keyMessageIDChanged)
    //! True while an animated scroll moves the list.
    Q_PROPERTY(bool scrolling READ isScrolling NOTIFY scrollingChanged)

public:
    enum KeyMove { Older, Newer, Oldest, Newest };
    Q_ENUM(KeyMove)

    explicit ChatListScroller(QObject *parent = nullptr);
    ~ChatListScroller() override;

    [[nodiscard]] QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    [[nodiscard]] QObject *chatModel() const { return m_chatModel; }
    void setChatModel(QObject *model);
    [[nodiscard]] bool isThread() const { return m_thread; }
    void setThread(bool thread);

    // Triggers, called by the screen.
    Q_INVOKABLE void shown(const QString &conversationID, const QString &rootMessageID = {});
    Q_INVOKABLE void pendingFocusChanged();
    Q_INVOKABLE void lastMessageChanged();
    Q_INVOKABLE void rowCountChanged();
    Q_INVOKABLE void loadingChanged(bool wasLoading, bool isLoading);
    Q_INVOKABLE void retryOlderMessages();
    //! Reads the rows now visible from the list and reports the ones that came into view.
    Q_INVOKABLE void updateVisibleRows();
    //! True when the row at `row` is the oldest loaded one of its day: its day header stands above it.
    Q_INVOKABLE bool isOldestOfDay(int row) const;

    [[nodiscard]] bool isScrolling() const;
    [[nodiscard]] QString keyMessageID() const;
    //! The keys came into the list: the key row is the one they land on.
    Q_INVOKABLE void enterKeyRow();
    //! An arrow key moves the key row, and the list brings it into view.
    Q_INVOKABLE void moveKeyRow(KeyMove move);
    //! The list's row of the key row; -1 while it is the thread's root or there is none.
    Q_INVOKABLE int keyRowIndex() const;
    //! Whether `messageID` (as a row gives it: a `QUuid`, or its text with or without braces) names
    //! the key row. A binding that asks reads `keyMessageID` too, to follow its changes.
    Q_INVOKABLE bool isKeyRow(const QVariant &messageID) const;

signals:
    void viewChanged();
    void chatModelChanged();
    void threadChanged();
    void keyMessageIDChanged();
    void scrollingChanged();

private:
    // ChatScrollView
    bool hasRow(const QUuid &messageID) const override;
    void scrollToRow(const QUuid &messageID, ChatScrollEdge edge, bool animated) override;
    // ChatScrollModel
    std::optional<QUuid> pendingChatMessageFocus(
        const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) const override;
    std::optional<QUuid> consumePendingChatMessageFocus(
        const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) override;
    bool hasRenderedMessageRow(const QUuid &messageID) const override;
    std::optional<QUuid> selectedConversationLastMessageID() const override;
    std::optional<QUuid> selectedConversationFirstRowID() const override;
    ConversationPaginationState selectedConversationPaginationState() const override;
    std::optional<QUuid> selectedThreadFirstRowID() const override;
    std::optional<QUuid> selectedThreadLastRowID() const override;
    bool selectedThreadHasRow(const QUuid &messageID) const override;
    ConversationPaginationState selectedThreadPaginationState() const override;
    void loadOlderMessages() override;
    void loadOlderThreadMessages() override;
    void recordChatListRenderPass() override;

    //! Moves the list at once so the row stands at `edge`; false when there is no such row.
    bool positionAtRow(const QUuid &messageID, ChatScrollEdge edge);
    void animateScroll(qreal from, const QUuid &messageID, ChatScrollEdge edge);
    void stopScrollAnimation();
    void scrollAnimationFinished();
    void viewHeightChanged();
    //! Goes on with the glide under way from `now` (see the definition).
    void glideOnFrom(qreal now);
    //! Where the list stands with the glide's row at its edge, from the row as laid out now; nullopt
    //! while the row is not built (its place would be an estimate).
    [[nodiscard]] std::optional<qreal> landingOfGlide() const;
    //! The eased part of the glide under way that has passed.
    [[nodiscard]] qreal glideProgress() const;
    Q_SLOT void readerMovedTheList();
    Q_SLOT void rememberBottomEdge();
    Q_SLOT void watchRows();
    Q_SLOT void watchFrames();
    //! After each frame's layout, before it is drawn.
    void rowsLaidOut();
    //! Notes the rows this frame draws and where (see m_drawnRows).
    void noteDrawnRows();
    //! Where the list must stand for the rows the last frame drew to show where it drew them, from the
    //! rows as laid out now; nullopt when none of them is built.
    [[nodiscard]] std::optional<qreal> whereTheDrawnRowsShow() const;
    [[nodiscard]] qreal contentY() const;

    [[nodiscard]] QAbstractItemModel *rows() const;
    //! The rows in view, sampled across the list's height.
    [[nodiscard]] QList<int> visibleRowIndices() const;
    // The key row's places: a row of the list, or the thread's root one past the last row.
    [[nodiscard]] int placeOf(const std::optional<QUuid> &messageID) const;
    [[nodiscard]] std::optional<QUuid> idAtPlace(int place) const;
    void setKeyRow(const std::optional<QUuid> &messageID);
    void revealPlace(int place);
    [[nodiscard]] int rowIndex(const QUuid &messageID) const;
    [[nodiscard]] std::optional<QUuid> idAt(int row) const;
    [[nodiscard]] ConversationPaginationState pagination(const char *property) const;
    QVariant call(const char *method, const QVariantList &arguments = {}) const;

    QPointer<QQuickItem> m_view;
    QMetaObject::Connection m_heightConnection;
    QMetaObject::Connection m_contentYConnection;
    QMetaObject::Connection m_movementConnection;
    qreal m_viewHeight = 0;
    //! Where the list's lower edge stood, in content coordinates, as last shown.
    qreal m_bottomEdge = 0;
    // The rows the last frame drew, by their messages, nearest the list's middle first, and how far
    // from the list's lower edge each showed: the list keeps what stands at its lower edge as its
    // height changes, and so do these. A row that arrives, leaves or changes its height below them (a
    // message sent, its "Sending" line gone) moves them in the list without moving the list, and the
    // list lays rows out anew where it moves far, by estimate: a glide starts from these rows, and
    // goes on from them as rows change under it.
    struct DrawnRow {
        QUuid message;
        qreal offset = 0;
    };
    QList<DrawnRow> m_drawnRows;
    //! How far the glide under way had got (eased) in the last frame drawn; 0 for one begun since.
    qreal m_drawnGlideProgress = 0;
    //! A newer message arrived below the drawn rows since the last frame.
    bool m_newerArrived = false;
    QMetaObject::Connection m_modelConnection;
    QList<QMetaObject::Connection> m_rowsConnections;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_frameConnection;
    // The animated scroll (made with the first one) and the row it lands on.
    QPropertyAnimation *m_scrollAnimation = nullptr;
    QUuid m_scrollTarget;
    ChatScrollEdge m_scrollEdge = ChatScrollEdge::bottom;
    QPointer<QObject> m_chatModel;
    bool m_thread = false;
    std::optional<QUuid> m_rootMessageID;
    std::optional<QUuid> m_keyRow;
    EventLoopChatScrollScheduler m_scheduler;
    std::unique_ptr<ChatTimelineScrollController> m_timeline;
    std::unique_ptr<ChatThreadScrollController> m_threadController;
};

} // namespace kavlo
