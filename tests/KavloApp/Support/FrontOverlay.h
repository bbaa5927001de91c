#pragma once
//! Which overlay of the main window is in front, told from what is on screen (the named overlays
//! and sheets, by the order Qt Quick draws them), and a watch that records every focus change, key,
//! shortcut and click that reaches an item outside it while one is up.

#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "tests/KavloApp/Support/ReadyWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

namespace kavlo::test {

namespace frontOverlayDetail {

// The popup whose item `popupItem` is (an object that inherits QQuickPopup), or null.
inline QObject *popupOf(QQuickItem *popupItem)
{
    if (popupItem->parent() && popupItem->parent()->inherits("QQuickPopup"))
        return popupItem->parent();
    QObject *root = popupItem->window();
    const QList<QObject *> all = root ? root->findChildren<QObject *>() : QList<QObject *>();
    for (QObject *object : all) {
        if (object->inherits("QQuickPopup") && object->property("contentItem").value<QQuickItem *>()
            && popupItem->isAncestorOf(object->property("contentItem").value<QQuickItem *>()))
            return object;
    }
    return nullptr;
}

} // namespace frontOverlayDetail

//! The in-window overlays (each a loader holding its panel while shown, and while it fades out
//! after) and the sheets and popovers over the window (named by their content, which a popup holds).
inline const QStringList &inWindowOverlayNames()
{
    static const QStringList names { QStringLiteral("taskEditorOverlay"), QStringLiteral("projectManagementOverlay"),
        QStringLiteral("searchOverlay"), QStringLiteral("administrationOverlay") };
    return names;
}
inline const QStringList &popupSheetContentNames()
{
    static const QStringList names { QStringLiteral("chatComposerContent"), QStringLiteral("notificationsContent"),
        QStringLiteral("onboardingContent"), QStringLiteral("taskDeleteConfirmationContent") };
    return names;
}

//! The frontmost overlay or sheet on screen (for a popup, its whole item), or null while none is up.
inline QQuickItem *frontOverlay(QQuickWindow *window)
{
    // The watch below asks this for every item a key passes through: one walk finds every candidate.
    const QStringList &overlayNames = inWindowOverlayNames();
    const QStringList &contentNames = popupSheetContentNames();
    QList<QQuickItem *> named;
    collectItems(
        window->contentItem(),
        [&](const QQuickItem *item) {
            const QString name = item->objectName();
            return !name.isEmpty() && (overlayNames.contains(name) || contentNames.contains(name));
        },
        named);
    QList<QQuickItem *> shown;
    // Overlays first, then sheets, each in the order of their names: the first of two drawn alike wins.
    for (const QString &name : overlayNames) {
        for (QQuickItem *loader : std::as_const(named)) {
            // One fading out after it closed takes no input and holds no keys: it is not in front.
            if (loader->objectName() == name && isShown(loader) && loader->property("item").value<QObject *>()
                && loader->property("shown").toBool())
                shown.append(loader);
        }
    }
    for (const QString &name : contentNames) {
        for (QQuickItem *content : std::as_const(named)) {
            if (content->objectName() == name && isShown(content) && content->parentItem())
                shown.append(content->parentItem());
        }
    }
    QQuickItem *front = nullptr;
    for (QQuickItem *candidate : std::as_const(shown)) {
        if (!front || KavloModal::isDrawnAbove(candidate, front))
            front = candidate;
    }
    return front;
}

//! Whether `item` belongs to `overlay`: it lies inside it, or in a pop-up list of a control that
//! does (a picker's menu).
inline bool belongsTo(const QQuickItem *overlay, QQuickItem *item)
{
    for (QQuickItem *it = item; it;) {
        if (it == overlay)
            return true;
        if (it->inherits("QQuickPopupItem")) {
            QObject *popup = frontOverlayDetail::popupOf(it);
            it = popup ? popup->property("parent").value<QQuickItem *>() : nullptr;
        } else {
            it = it->parentItem();
        }
    }
    return false;
}

//! Records, while an overlay is up, every active focus, key press, shortcut and click that lands on
//! an item outside the frontmost one (an item that holds the overlay, which a key passes on its way
//! up, does not count). `violations()` lists them, each with what was in front.
class OverlayEscapeWatch final : public QObject {
public:
    explicit OverlayEscapeWatch(QQuickWindow *window)
        : m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
        connect(window, &QQuickWindow::activeFocusItemChanged, this, [this] { checkFocus(); });
    }
    ~OverlayEscapeWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    [[nodiscard]] const QStringList &violations() const { return m_violations; }
    //! The item the last key press was first delivered to (only compared: it may be gone since).
    [[nodiscard]] const QQuickItem *lastKeyReceiver() const { return m_lastKeyReceiver; }
    //! The name of the item that declares the last shortcut that fired.
    [[nodiscard]] const QString &lastShortcutOwner() const { return m_lastShortcutOwner; }
    //! Whether the last shortcut that fired is declared inside the overlay then in front.
    [[nodiscard]] bool lastShortcutWasInFront() const { return m_lastShortcutInFront; }
    void clear()
    {
        m_violations.clear();
        m_lastKeyReceiver = nullptr;
        m_lastShortcutOwner.clear();
        m_lastShortcutInFront = false;
    }
    //! Checks where the focus stands now (after an overlay opened or closed).
    void checkFocus()
    {
        QQuickItem *front = frontOverlay(m_window);
        QQuickItem *focused = m_window->activeFocusItem();
        if (front && focused && !belongsTo(front, focused) && !focused->isAncestorOf(front))
            record(QStringLiteral("focus"), focused, front);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (watched == m_window) {
                m_keyDelivered = false;
            } else if (auto *item = qobject_cast<QQuickItem *>(watched); item && item->window() == m_window) {
                if (!m_keyDelivered) {
                    m_keyDelivered = true;
                    m_lastKeyReceiver = item;
                }
                check(QStringLiteral("key"), item);
            }
            break;
        case QEvent::Shortcut:
            // A shortcut belongs to the item that declares it.
            for (QObject *owner = watched; owner; owner = owner->parent()) {
                if (auto *item = qobject_cast<QQuickItem *>(owner)) {
                    m_lastShortcutOwner = item->objectName();
                    QQuickItem *front = frontOverlay(m_window);
                    m_lastShortcutInFront = front && belongsTo(front, item);
                    check(QStringLiteral("shortcut"), item);
                    break;
                }
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The second press of a double click comes twice: as a press, then as a double click
            // that the window delivers to the items beneath the point anew.
            if (watched == m_window) {
                if (event->type() == QEvent::MouseButtonPress)
                    m_frontAtPress = frontOverlay(m_window);
            } else if (auto *item = qobject_cast<QQuickItem *>(watched); item && item->window() == m_window) {
                checkAgainst(event->type() == QEvent::MouseButtonPress ? QStringLiteral("press")
                                                                       : QStringLiteral("double click"),
                    item, m_frontAtPress);
            }
            break;
        case QEvent::MouseButtonRelease:
            // The items and handlers the press chose take the release: check them against what was
            // in front when the button went down.
            if (watched == m_window && m_frontAtPress) {
                auto *release = static_cast<QMouseEvent *>(event);
                if (!release->points().isEmpty()) {
                    const QEventPoint &point = release->points().constFirst();
                    QList<QObject *> grabbers { release->exclusiveGrabber(point) };
                    // A modal popup's overlay takes the release before any handler that only
                    // watched the press (a row's tap beneath it) sees it; over an in-window overlay
                    // such a handler would act on the release.
                    if (!m_frontAtPress->inherits("QQuickPopupItem")) {
                        for (const QPointer<QObject> &passive : release->passiveGrabbers(point))
                            grabbers.append(passive.data());
                    }
                    for (QObject *grabber : std::as_const(grabbers)) {
                        auto *item = qobject_cast<QQuickItem *>(grabber);
                        if (!item && grabber)
                            item = qobject_cast<QQuickItem *>(grabber->parent());
                        if (item)
                            checkAgainst(QStringLiteral("click"), item, m_frontAtPress);
                    }
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void check(const QString &what, QQuickItem *item) { checkAgainst(what, item, frontOverlay(m_window)); }
    void checkAgainst(const QString &what, QQuickItem *item, QQuickItem *front)
    {
        // A modal sheet's dimmer (beside the sheet on the window's overlay) is its backdrop.
        const bool isDimmer = item->parentItem() && item->parentItem()->inherits("QQuickOverlay")
            && !item->inherits("QQuickPopupItem") && front && front->inherits("QQuickPopupItem");
        // The toast lies over every overlay, and a tap dismisses it.
        bool isToast = false;
        for (const QQuickItem *it = item; it && !isToast; it = it->parentItem())
            isToast = it->objectName() == QLatin1String("toast");
        if (front && !isDimmer && !isToast && !isPopupLayerOf(front, item) && !belongsTo(front, item)
            && !item->isAncestorOf(front))
            record(what, item, front);
    }
    // The window's popup layer (Qt Quick's overlay, over every item) sees each press while a popup is
    // shown, to close the popups the press falls beside; a press it does not keep then goes on to the
    // items beneath, each checked for itself. It stands for the popups it holds: it belongs to the
    // frontmost overlay while every popup shown on it does (the list of a picker in an in-window
    // overlay), and a popup of the page beneath still counts against it.
    static bool isPopupLayerOf(QQuickItem *front, QQuickItem *item)
    {
        if (!front || !item->inherits("QQuickOverlay"))
            return false;
        bool holdsAPopup = false;
        for (QQuickItem *child : item->childItems()) {
            if (!child->inherits("QQuickPopupItem") || !child->isVisible())
                continue;
            if (!belongsTo(front, child))
                return false;
            holdsAPopup = true;
        }
        return holdsAPopup;
    }
    void record(const QString &what, QQuickItem *item, QQuickItem *front)
    {
        QStringList path;
        for (QQuickItem *it = item; it && path.size() < 4; it = it->parentItem()) {
            if (!it->objectName().isEmpty())
                path.append(it->objectName());
        }
        // A popup's item has no name: its content has.
        QString frontName = front->objectName();
        for (const QQuickItem *child : front->childItems()) {
            if (frontName.isEmpty() && popupSheetContentNames().contains(child->objectName()))
                frontName = child->objectName();
        }
        m_violations.append(
            QStringLiteral("%1 on %2 (%3) outside %4")
                .arg(what, QString::fromLatin1(item->metaObject()->className()), path.join(QLatin1Char('<')),
                    frontName.isEmpty() ? QString::fromLatin1(front->metaObject()->className()) : frontName));
    }

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_frontAtPress;
    const QQuickItem *m_lastKeyReceiver = nullptr;
    QString m_lastShortcutOwner;
    bool m_lastShortcutInFront = false;
    bool m_keyDelivered = false;
    QStringList m_violations;
};

} // namespace kavlo::test
