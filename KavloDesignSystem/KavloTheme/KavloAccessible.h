#pragma once
//! What assistive technology reads of a Qt Quick item beyond what Qt Quick's own `Accessible` attached
//! properties set: a control drawn disabled, the item where the keys stand inside a list that holds
//! them, a command's key binding, an item that announces itself as it appears, and a field whose value
//! is refused.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace kavlo {

//! The attached properties `KavloAccessible.disabled`, `unavailableReason`, `selected`, `keyCurrent`,
//! `keyBinding`, `announcement`, `role`, `passwordName` and `invalid`.
//!
//! Qt Quick 6.4 reads every item as enabled, even one whose `enabled` is false, and a design-system
//! control that draws itself disabled (`KavloButton { isEnabled: false }`) stays enabled for Qt so that
//! its tooltip still says why. An item that sets `disabled` is read as disabled (neither enabled nor
//! sensitive), and so is any item Qt Quick disables.
//!
//! An item a reader can still reach while it reads disabled (a file still syncing, whose menu still
//! opens) says why it cannot act: it sets `unavailableReason` to a sentence that ends its description
//! while it reads disabled. A reader told only "unavailable" cannot tell a wait from a fault.
//!
//! An item chosen among others (a tab of a view switch, the sidebar's current row, the due day of a
//! calendar) sets `selected` rather than Qt Quick's `Accessible.selected`: it is read as selectable and,
//! while true, selected, and each change is sent in the form Qt 6.4's AT-SPI bridge passes on (a
//! selection event, which the bridge turns into the element's "selected" state change; it drops a
//! plain state change of `selected`), so a screen reader hears the choice, as after Space on a tab.
//!
//! A list that is one tab stop moves a key row (or card) with the arrow keys while the list itself keeps
//! the keys, so Qt announces no focus change. The item that sets `keyCurrent` while it is that row and
//! its list holds the keys is read as focused, and assistive technology is told the focus moved to it,
//! in place of the list's own announcement when the list has just taken the keys (one move, one focus
//! event, on the item, never its list first); once only: a row that holds
//! the keys itself (a list view gives its current row the focus) is announced by Qt Quick. When the
//! last key row of what holds the keys goes while the keys stay (a picker whose list closed, by Escape
//! or a choice), the holder is told anew: a reader hears where the keys are, once.
//!
//! A command whose keys are drawn beside it (a menu item's "Ctrl+N") sets `keyBinding` to them: they are
//! read as its key binding, as a screen reader reads a menu's shortcuts.
//!
//! An item that appears on its own, without the keys (a toast), sets `announcement` to what it says
//! while it shows: each time that turns to a new text while the item is shown, assistive technology is
//! told the item showed, which a screen reader speaks for a notification. (Qt Quick tells it only as the
//! item turns visible, and not at all while the item is still left out of the tree then.) One message is
//! told once: of the items whose announcement turns in one turn of the event loop (a failure's error
//! line under each section that draws it, and its toast), one whose words another's hold is not told.
//!
//! A Qt Quick control sets its own role over `Accessible.role` as assistive technology turns on (a menu
//! bar's item reads as a menu bar, a month grid as a bare container); `role` (an `Accessible` role) is
//! read in its place.
//!
//! Qt Quick refuses a password field its `Accessible.name` (lest a name bound to the text give the
//! password away); the field's label goes to `passwordName`, which names it.
//!
//! A field whose value is refused (a taken name) sets `invalid`: it is read as an invalid entry, and a
//! reader hears it turn so and back. Qt 6.4 has no such state; `KavloAtSpiStates` adds it on the bus.
//!
//! An element offers each action once (Qt Quick offers a button's Press a second time for its
//! `Accessible.onPressAction` handler), and one read as disabled offers none but taking the keys: it
//! cannot do what the others say.
//!
//! `installAccessibleItemFactory()` gives every accessible Qt Quick item an interface that reads these
//! (and that a scrolled or clipped-out item is not showing, nor a scroll indicator, which only
//! decorates; that the frontmost KavloModal layer is modal, and what lies beneath it is not showing,
//! out of a reader's reach as it is out of the keys' and the pointer's; no description that repeats the name; a
//! password field named by `passwordName` and its text the bullets it draws, never the typed text);
//! `initializeKavloDesignSystem` calls it.
class KavloAccessible : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("KavloAccessible holds attached properties only")
    // Named with its namespace: the type description must name the attached type as the registry does.
    QML_ATTACHED(kavlo::KavloAccessible)
    Q_PROPERTY(bool disabled READ disabled WRITE setDisabled NOTIFY disabledChanged)
    Q_PROPERTY(
        QString unavailableReason READ unavailableReason WRITE setUnavailableReason NOTIFY unavailableReasonChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool keyCurrent READ keyCurrent WRITE setKeyCurrent NOTIFY keyCurrentChanged)
    Q_PROPERTY(QString keyBinding READ keyBinding WRITE setKeyBinding NOTIFY keyBindingChanged)
    Q_PROPERTY(QString announcement READ announcement WRITE setAnnouncement NOTIFY announcementChanged)
    Q_PROPERTY(int role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(QString passwordName READ passwordName WRITE setPasswordName NOTIFY passwordNameChanged)
    Q_PROPERTY(bool invalid READ invalid WRITE setInvalid NOTIFY invalidChanged)

public:
    explicit KavloAccessible(QObject *parent = nullptr);
    ~KavloAccessible() override;

    static KavloAccessible *qmlAttachedProperties(QObject *object);
    //! The attached object of `item`, or null while it has none.
    static KavloAccessible *of(const QObject *item);

    [[nodiscard]] bool disabled() const { return m_disabled; }
    void setDisabled(bool disabled);
    [[nodiscard]] QString unavailableReason() const { return m_unavailableReason; }
    void setUnavailableReason(const QString &reason);
    [[nodiscard]] bool selected() const { return m_selected; }
    void setSelected(bool selected);
    //! Whether the item is one of a choice (it has set `selected`, true or false).
    [[nodiscard]] bool isSelectable() const { return m_selectable; }
    [[nodiscard]] bool keyCurrent() const { return m_keyCurrent; }
    void setKeyCurrent(bool keyCurrent);
    [[nodiscard]] QString keyBinding() const { return m_keyBinding; }
    void setKeyBinding(const QString &keyBinding);
    [[nodiscard]] QString announcement() const { return m_announcement; }
    void setAnnouncement(const QString &announcement);
    //! The role read in place of the item's own, or -1 for its own.
    [[nodiscard]] int role() const { return m_role; }
    void setRole(int role);
    [[nodiscard]] QString passwordName() const { return m_passwordName; }
    void setPasswordName(const QString &passwordName);
    [[nodiscard]] bool invalid() const { return m_invalid; }
    void setInvalid(bool invalid);

signals:
    void disabledChanged();
    void unavailableReasonChanged();
    void selectedChanged();
    void keyCurrentChanged();
    void keyBindingChanged();
    void announcementChanged();
    void roleChanged();
    void passwordNameChanged();
    void invalidChanged();

private:
    void announceFocus();
    //! Tells, on the next turn, that the keys are on what holds `row` (which stops being a key row),
    //! when they rest there still with no key row of its own.
    static void announceHolderOnTheNextTurn(QQuickItem *row);
    //! Tells the announcements that waited for this turn.
    static void announceWaiting();

    bool m_disabled = false;
    QString m_unavailableReason;
    bool m_selected = false;
    bool m_selectable = false;
    bool m_keyCurrent = false;
    bool m_announcing = false;
    bool m_showing = false;
    QString m_keyBinding;
    QString m_announcement;
    int m_role = -1;
    QString m_passwordName;
    bool m_invalid = false;
    //! The item while it is a key row (see `keyCurrent`), as the set of key rows knows it.
    const QQuickItem *m_keyRow = nullptr;
};

//! Installs the interface factory once; later calls do nothing.
void installAccessibleItemFactory();

} // namespace kavlo
