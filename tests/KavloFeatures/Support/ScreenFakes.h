/*
 * Screens are loaded from QML text into a real window while plain, settable objects play their
 * models. A test fills the public fields, emits `changed` so that bindings read them again, and
 * checks `calls`, where the operations QML invokes leave a line of text. Message rows are a true
 * item model, so lists see proper insert and reset signals. ScreenWindow fixes theme, accent and
 * motion before it creates the screen and undoes that when it goes; those settings are shared by
 * the whole process, so two such windows should not overlap in time.
 */
#pragma once
//! Small stand-ins for the application model behind the chat screen and the dashboard, and an
//! offscreen window that loads a screen with the theme fixed.

#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "KavloFeatures/Chat/Screen/ChatRowMenuPresenter.h"
#include "KavloFeatures/Chat/Screen/ChatScreenModel.h"
#include "KavloFeatures/Dashboard/Screen/DashboardScreenModel.h"

#include <QAbstractListModel>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantMap>

#include <memory>
#include <utility>

namespace kavlo::testing {

// Rows of a timeline or thread, newest first, with the row model's role names.
class FakeMessageRows final : public QAbstractListModel {
    Q_OBJECT

public:
    // The order is part of the contract: a name's position gives its role number, Qt::UserRole + 1
    // + position. So `messageID` is 257 and `authorName`, at position 2, is 259. `data` and
    // `roleNames` both derive from this list, and the keys in `row` must match its names.
    static QStringList roles()
    {
        return { QStringLiteral("messageID"), QStringLiteral("day"), QStringLiteral("authorName"),
            QStringLiteral("bodyText"), QStringLiteral("bodySegments"), QStringLiteral("timestampText"),
            QStringLiteral("isCurrentUser"), QStringLiteral("attachments"), QStringLiteral("linkedTaskTitle"),
            QStringLiteral("replyCount"), QStringLiteral("deliveryState"), QStringLiteral("deliveryError"),
            QStringLiteral("canThreadReply"), QStringLiteral("canShowThreadAction"), QStringLiteral("isOpenThread"),
            QStringLiteral("hasUnreadThreadReplies"), QStringLiteral("dayText") };
    }

    //! A delivered row from someone else with the given body; callers adjust fields after.
    static QVariantMap row(int n, const QString &body, const QString &author = QStringLiteral("Mara Lind"))
    {
        // The number `n` sets the ID and the minute: 7 gives an ID starting 40000007 and "9:07
        // AM", while 67 gives another ID with the same time, since minutes wrap at 60. All rows
        // share one day. The body appears twice, as text and as a single segment that is no
        // mention, so a caller changing one must change the other as well.
        return {
            { QStringLiteral("messageID"),
                QUuid(0x40000000u + uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0).toString(QUuid::WithoutBraces).toUpper() },
            { QStringLiteral("day"), QString::number(1765324800000LL) }, { QStringLiteral("authorName"), author },
            { QStringLiteral("bodyText"), body },
            { QStringLiteral("bodySegments"),
                QVariantList {
                    QVariantMap { { QStringLiteral("text"), body }, { QStringLiteral("isMention"), false } } } },
            { QStringLiteral("timestampText"), QStringLiteral("9:%1 AM").arg(n % 60, 2, 10, QLatin1Char('0')) },
            { QStringLiteral("isCurrentUser"), false }, { QStringLiteral("attachments"), QVariantList {} },
            { QStringLiteral("linkedTaskTitle"), QVariant() }, { QStringLiteral("replyCount"), 0 },
            { QStringLiteral("deliveryState"), QStringLiteral("delivered") },
            { QStringLiteral("deliveryError"), QString() }, { QStringLiteral("canThreadReply"), true },
            { QStringLiteral("canShowThreadAction"), false }, { QStringLiteral("isOpenThread"), false },
            { QStringLiteral("hasUnreadThreadReplies"), false },
            { QStringLiteral("dayText"), QStringLiteral("Dec 10, 2025") }
        };
    }

    // Once a view is attached, change this through `reset`, `prependNewer` or `appendOlder`;
    // writing to it directly sends no model signals and leaves the view out of step.
    QList<QVariantMap> rows; // newest first

    // A flat list: a valid parent is itself a row, and rows have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // An index kept from before a reset to fewer rows can point past the end; it reads as an
        // invalid value.
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        // Undoes the numbering of `roleNames`: 259 - 256 - 1 is 2, `authorName`. A role outside
        // the list, such as Qt::DisplayRole, yields an empty name, which no row from `row` has as
        // a key, so the result is an invalid value.
        return rows.at(index.row()).value(roles().value(role - Qt::UserRole - 1));
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        const QStringList all = roles();
        for (int i = 0; i < all.size(); ++i)
            names.insert(Qt::UserRole + 1 + i, all.at(i).toUtf8());
        return names;
    }
    // Replaces all rows at once, so views rebuild their delegates instead of moving them; use the
    // two methods below to check how a list behaves while it grows.
    void reset(QList<QVariantMap> newRows)
    {
        beginResetModel();
        rows = std::move(newRows);
        endResetModel();
    }
    //! A new message arrives at the start, as the row model inserts the newest row.
    void prependNewer(const QVariantMap &newer)
    {
        // The range names the place the row will have, and must be announced before the list
        // changes; the rows already there move up by one index.
        beginInsertRows({}, 0, 0);
        rows.prepend(newer);
        endInsertRows();
    }
    //! Older rows arrive at the end, as the row model appends an older page.
    void appendOlder(const QList<QVariantMap> &older)
    {
        // The range is worked out from the size before appending: 30 rows and 10 older ones
        // announce 30 to 39. Existing indexes stay as they are.
        beginInsertRows({}, int(rows.size()), int(rows.size() + older.size() - 1));
        rows.append(older);
        endInsertRows();
    }
};

// The screens take their screen model typed, so the stand-ins derive from it; QML reads the most
// derived property or operation of a name, so each one below stands in for the screen model's own,
// which are never reached (the base has no application model).
class FakeChatScreenModel final : public ChatScreenModel {
    Q_OBJECT
    Q_PROPERTY(QVariant selectedConversation MEMBER selectedConversation NOTIFY changed)
    Q_PROPERTY(QString selectedConversationDisplayName MEMBER selectedConversationDisplayName NOTIFY changed)
    Q_PROPERTY(QString selectedMembershipRole MEMBER selectedMembershipRole NOTIFY changed)
    Q_PROPERTY(bool supportsWorkspaceSearch MEMBER supportsWorkspaceSearch NOTIFY changed)
    Q_PROPERTY(QString relatedTaskID MEMBER relatedTaskID NOTIFY changed)
    Q_PROPERTY(QVariant chatLiveUpdatesPauseDetail MEMBER chatLiveUpdatesPauseDetail NOTIFY changed)
    Q_PROPERTY(QString activeThreadRootMessageID MEMBER activeThreadRootMessageID NOTIFY changed)
    Q_PROPERTY(QVariant selectedThreadRootRenderedRow MEMBER selectedThreadRootRenderedRow NOTIFY changed)
    Q_PROPERTY(QObject *timelineRows READ timelineRowsObject CONSTANT)
    Q_PROPERTY(QObject *threadRows READ threadRowsObject CONSTANT)
    Q_PROPERTY(QString selectedConversationLastMessageID MEMBER selectedConversationLastMessageID NOTIFY changed)
    Q_PROPERTY(QString selectedThreadLastMessageID MEMBER selectedThreadLastMessageID NOTIFY changed)
    Q_PROPERTY(
        QVariantMap selectedConversationPaginationState MEMBER selectedConversationPaginationState NOTIFY changed)
    Q_PROPERTY(QVariantMap selectedThreadPaginationState MEMBER selectedThreadPaginationState NOTIFY changed)
    Q_PROPERTY(QString composerText READ composerText WRITE setComposerText NOTIFY changed)
    Q_PROPERTY(QString selectedConversationTypingSummary MEMBER selectedConversationTypingSummary NOTIFY changed)
    Q_PROPERTY(QVariantList selectedComposerAttachmentDrafts MEMBER selectedComposerAttachmentDrafts NOTIFY changed)
    Q_PROPERTY(bool canSendMessageInSelectedConversation READ canSend NOTIFY changed)
    Q_PROPERTY(bool canCreateTaskFromMessage MEMBER canCreateTaskFromMessage NOTIFY changed)

public:
    // A C++ assignment to this or another field below emits nothing; the test must emit `changed`
    // afterwards for QML to notice. One emission covers every notifying property here, so several
    // fields can be set first and shown together.
    QVariant selectedConversation;
    QString selectedConversationDisplayName;
    QString selectedMembershipRole;
    bool supportsWorkspaceSearch = true;
    QString relatedTaskID;
    QVariant chatLiveUpdatesPauseDetail;
    QString activeThreadRootMessageID;
    QVariant selectedThreadRootRenderedRow;
    // Held by value and exposed as constant properties: the objects are never replaced, and their
    // content changes through the rows' own model signals.
    FakeMessageRows timelineRows;
    FakeMessageRows threadRows;
    QString selectedConversationLastMessageID;
    QString selectedThreadLastMessageID;
    QVariantMap selectedConversationPaginationState;
    QVariantMap selectedThreadPaginationState;
    // Backs `composerText`; set it through `setComposerText` so that the field and `canSend` are
    // read again.
    QString text;
    QString selectedConversationTypingSummary;
    QVariantList selectedComposerAttachmentDrafts;
    bool canCreateTaskFromMessage = false;
    // The log of invoked operations in call order, an argument following its name after a space.
    // Some entries use a shorter word than the method, such as "editChannel", "import" or
    // "taskFromMessage", so compare with the text written below.
    QStringList calls;

    QObject *timelineRowsObject() { return &timelineRows; }
    QObject *threadRowsObject() { return &threadRows; }
    QString composerText() const { return text; }
    void setComposerText(const QString &value)
    {
        // An unchanged value emits nothing, which keeps a text field and this property from
        // notifying each other in circles.
        if (value == text)
            return;
        text = value;
        emit changed();
    }
    // Blank text alone does not count: "  " without drafts gives false, while the same text with
    // one draft gives true. It is computed on each read, so both inputs must be followed by
    // `changed`.
    bool canSend() const { return !text.trimmed().isEmpty() || !selectedComposerAttachmentDrafts.isEmpty(); }

    //! Shows a channel (or a direct message) named `name`.
    void selectConversation(
        const QString &kind, const QString &name, const QString &topic = QStringLiteral("Launch planning"))
    {
        // The ID is the same for every call, so selecting again changes name, topic and kind but
        // not the conversation's identity. Rows, composer text and pagination stay as the test
        // left them.
        selectedConversation = QVariantMap { { QStringLiteral("id"),
                                                 QStringLiteral("C0000000-0000-0000-0000-000000000001") },
            { QStringLiteral("name"), name }, { QStringLiteral("topic"), topic }, { QStringLiteral("kind"), kind } };
        selectedConversationDisplayName = name;
        emit changed();
    }

    // Only records: the text stays in the composer and no row appears, so a test that needs these
    // effects makes them itself.
    Q_INVOKABLE void sendMessage() { calls.append(QStringLiteral("sendMessage")); }
    Q_INVOKABLE void retrySendMessage(const QString &id) { calls.append(QStringLiteral("retrySendMessage ") + id); }
    Q_INVOKABLE void openThread(const QString &id) { calls.append(QStringLiteral("openThread ") + id); }
    Q_INVOKABLE void closeThread() { calls.append(QStringLiteral("closeThread")); }
    Q_INVOKABLE void loadOlderMessages() { calls.append(QStringLiteral("loadOlderMessages")); }
    Q_INVOKABLE void loadOlderThreadMessages() { calls.append(QStringLiteral("loadOlderThreadMessages")); }
    // Leaves no entry, so the content of `calls` does not depend on how often a list reports a
    // pass.
    Q_INVOKABLE void recordChatListRenderPass() { }
    Q_INVOKABLE void presentSearch() { calls.append(QStringLiteral("presentSearch")); }
    Q_INVOKABLE void presentEditChannelComposer(const QString &id)
    {
        calls.append(QStringLiteral("editChannel ") + id);
    }
    Q_INVOKABLE void selectTask(const QString &id) { calls.append(QStringLiteral("selectTask ") + id); }
    // Paths are joined with commas into one entry: a.png and b.png become "import a.png,b.png". No
    // draft is added; the test fills the drafts itself.
    Q_INVOKABLE void importComposerAttachments(const QStringList &paths)
    {
        calls.append(QStringLiteral("import ") + paths.join(u','));
    }
    Q_INVOKABLE void removeComposerAttachmentDraft(const QString &id)
    {
        // Recorded before the removal, so the entry appears even when no draft has this ID.
        calls.append(QStringLiteral("removeDraft ") + id);
        // As the model does: the file leaves the draft, and its chip the composer.
        selectedComposerAttachmentDrafts.removeIf(
            [&](const QVariant &draft) { return draft.toMap().value(QStringLiteral("id")).toString() == id; });
        // The drafts also decide `canSend`, so this updates the send state together with the
        // chips.
        emit changed();
    }
    Q_INVOKABLE void retryChatLiveUpdates() { calls.append(QStringLiteral("retryChatLiveUpdates")); }
    Q_INVOKABLE void downloadAttachment(const QString &id) { calls.append(QStringLiteral("download ") + id); }
    Q_INVOKABLE void openAttachment(const QString &id) { calls.append(QStringLiteral("open ") + id); }
    Q_INVOKABLE void presentTaskEditorFromMessage(const QString &id)
    {
        calls.append(QStringLiteral("taskFromMessage ") + id);
    }
    // The row menu's kinds read as the real model reads them; an unknown one is recorded as such.
    Q_INVOKABLE void performRowMenuEntry(const QString &kind, const QString &id)
    {
        // The text from QML goes through the real conversion, so a misspelt kind shows up in the
        // log. A reply ends as "openThread" plus the ID, and every other known kind as
        // "taskFromMessage" plus the ID; a kind added to the enum would land there too until it
        // gets its own branch.
        const std::optional<ChatRowMenuActionKind> action = chatRowMenuActionKind(kind);
        if (!action)
            calls.append(QStringLiteral("unknownMenuEntry ") + kind);
        else if (*action == ChatRowMenuActionKind::replyInThread)
            openThread(id);
        else
            presentTaskEditorFromMessage(id);
    }
    Q_INVOKABLE void showToast(const QString &title, const QString &detail, const QString &symbol, int seconds)
    {
        // All four values form one entry, for example "toast Saved|Done|check|3", so a single
        // comparison covers the whole toast.
        calls.append(QStringLiteral("toast %1|%2|%3|%4").arg(title, detail, symbol).arg(seconds));
    }
    //! The timeline's message a navigation opened the conversation at ("" for none), until the
    //! timeline consumes it.
    QString pendingFocus;
    // Looks without consuming. A non-empty root ID means a thread is asking, and it gets an empty
    // string because the pending focus belongs to the timeline. The conversation ID is ignored.
    Q_INVOKABLE QString pendingChatMessageFocus(const QString &, const QString &rootMessageID) const
    {
        return rootMessageID.isEmpty() ? pendingFocus : QString();
    }
    // Hands the focus out once: the exchange empties it, so a second call returns an empty string.
    // A thread's request leaves it in place for the timeline.
    Q_INVOKABLE QString consumePendingChatMessageFocus(const QString &, const QString &rootMessageID)
    {
        return rootMessageID.isEmpty() ? std::exchange(pendingFocus, QString()) : QString();
    }

signals:
    // The single notify signal of all non-constant properties above; one emission makes QML read
    // each bound one again.
    void changed();
};

class FakeDashboardModel final : public DashboardScreenModel {
    Q_OBJECT
    Q_PROPERTY(QVariantMap snapshot MEMBER snapshot NOTIFY changed)

public:
    // The whole dashboard content in one map; after assigning it, emit `changed`, since a C++
    // write does not notify.
    QVariantMap snapshot;
    QStringList calls;

    Q_INVOKABLE void openTasks() { calls.append(QStringLiteral("openTasks")); }
    Q_INVOKABLE void openChatFromDashboard() { calls.append(QStringLiteral("openChat")); }
    Q_INVOKABLE void selectTask(const QString &id) { calls.append(QStringLiteral("selectTask ") + id); }
    Q_INVOKABLE void openTaskSource(const QString &id) { calls.append(QStringLiteral("openTaskSource ") + id); }
    Q_INVOKABLE void selectConversation(const QString &id) { calls.append(QStringLiteral("selectConversation ") + id); }
    Q_INVOKABLE void openNotification(const QString &id) { calls.append(QStringLiteral("openNotification ") + id); }

signals:
    void changed();
};

// A screen in a shown offscreen window on the scene backdrop colour, with the theme fixed.
class ScreenWindow {
public:
    // Engine and model are borrowed and must outlive this object. The constructor runs the event
    // loop while it waits for the window, so bindings and posted work may already have run when it
    // returns.
    ScreenWindow(QQmlEngine &engine, const QByteArray &qml, QObject *model, QSize size, const QString &mode)
    {
        // What a test checks or grabs has landed, not half-way through an animation.
        KavloTokensObject::setMotionEnabled(false);
        // Set before the component is created, so the first evaluation of the screen's bindings
        // already sees the fixed theme.
        KavloThemeObject::instance()->setModeOverride(mode);
        KavloThemeObject::instance()->setAccentOverride(QColor(10, 132, 255));
        // Any mode other than "dark" gets the light backdrop.
        window.setColor(mode == QLatin1String("dark") ? QColor(28, 30, 36) : QColor(236, 240, 246));
        QQmlComponent component(&engine);
        // The text is compiled as if it came from this URL, which is the base for relative imports
        // and the file name in error messages.
        component.setData(qml, QUrl(QStringLiteral("qrc:/kavlo/tests/screen.qml")));
        // The model is passed as an initial property so that it is in place before the screen's
        // bindings are first evaluated; setting it after creation would let them run without one.
        root.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({ { QStringLiteral("model"), QVariant::fromValue(model) } })));
        // Reached when the QML fails to compile or its root is not an item. `root` then stays null
        // and `exposed` false, and `find` returns null, so a test should check one of them first.
        if (!root) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        window.resize(size);
        root->setSize(size);
        // Sets only the visual parent that makes the screen appear in the window; `root` keeps the
        // ownership.
        root->setParentItem(window.contentItem());
        window.show();
        // False when the window was not exposed within QTest's default timeout.
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    ~ScreenWindow()
    {
        // The screen goes first, so none of its bindings react to the theme being released below,
        // and it leaves the window while that still exists.
        root.reset();
        KavloThemeObject::instance()->setModeOverride({});
        KavloThemeObject::instance()->setAccentOverride({});
        KavloTokensObject::setMotionEnabled(true);
    }

    template <typename T = QQuickItem> T *find(const QString &name) const
    {
        // Null when nothing has the name, but also when the first match is of another type: the
        // search does not go on to a later item of type `T`.
        return qobject_cast<T *>(findIn(root.get(), name));
    }
    // Searches depth first along visual children, the item itself before its descendants, so the
    // first of several equal names wins. List delegates are found once they exist; objects that
    // are not items are not.
    static QObject *findIn(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }
    //! The focus rings drawn at the moment, in and below `item`.
    static QList<QQuickItem *> shownRings(QQuickItem *item)
    {
        QList<QQuickItem *> shown;
        // An item's visibility includes that of its ancestors, so a hidden item rules out its
        // whole subtree and the search can stop here.
        if (!item || !item->isVisible())
            return shown;
        if (item->objectName() == QLatin1String("focusRing"))
            shown.append(item);
        for (QQuickItem *child : item->childItems())
            shown.append(shownRings(child));
        return shown;
    }
    //! Whether `item` is `ancestor` or lies within it.
    static bool isWithin(const QQuickItem *item, const QQuickItem *ancestor)
    {
        // Climbs the visual parents, starting with the item itself; a null `item` or `ancestor`
        // ends in false.
        for (; item; item = item->parentItem()) {
            if (item == ancestor)
                return true;
        }
        return false;
    }
    //! Saves the window into the build folder's screenshots directory and returns the path.
    QString grab(const QString &name)
    {
        // Let deferred layout (fits applied on a later turn) settle before the picture.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        // Relative to the current working directory, so the place depends on where the test is
        // started. A second picture of the same name replaces the first.
        QDir().mkpath(QStringLiteral("screenshots"));
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("screenshots/%1.png").arg(name));
        window.grabWindow().save(path);
        return path;
    }

    QQuickWindow window;
    // Declared after the window so that it would be destroyed before it even without the explicit
    // reset.
    std::unique_ptr<QQuickItem> root;
    bool exposed = false;
};

} // namespace kavlo::testing
