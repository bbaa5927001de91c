#pragma once
//! The places of the window that the walks work control by control (the keyboard's action walk, the
//! pointer's walk): how each is opened, where its controls are while it is open, and which of them can
//! act; and the overlays a walk brings up over a page that holds something to lose.

#include "KavloDesignSystem/KavloTheme/KavloAccessible.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloFeatures/Account/Model/AuthenticationForm.h"
#include "KavloFeatures/Account/Model/ProfileDraftForm.h"
#include "KavloFeatures/Chat/View/ChatComposerState.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/FrontOverlay.h"
#include "tests/KavloApp/Support/KeyWalk.h"
#include "tests/KavloApp/Support/RealWindow.h"

#include <QAccessible>
#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace kavlo::test {

using namespace std::chrono_literals;

// How each overlay or sheet of the table is brought up, over a page that holds something to lose: the
// tasks screen with a task selected (or the settings page with an edited name).
using Opener = std::function<bool(RealWindow &)>;

inline bool onSettingsWithAnEditedName(RealWindow &w)
{
    w.model().navigateToSettings();
    w.settle(1s);
    if (!waitUntil([&] { return isShown(w.item(QStringLiteral("settingsView"))); }))
        return false;
    w.model().profileDraftForm()->setProfileDisplayName(QStringLiteral("Edited name"));
    w.settle();
    return w.waitForFrame();
}

inline Opener openerFor(const QString &overlay)
{
    const auto keyOver = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [key, modifiers](RealWindow &w) { return onTasksWithASelectedTask(w) && w.key(key, modifiers); };
    };
    if (overlay == QLatin1String("new task"))
        return [](RealWindow &w) {
            return onTasksWithASelectedTask(w) && w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier)
                && waitUntil([&] { return isShown(w.item(QStringLiteral("taskEditorSheet"))); })
                && w.type(QStringLiteral("Draft"));
        };
    if (overlay == QLatin1String("search"))
        return keyOver(Qt::Key_K, Qt::ControlModifier);
    if (overlay == QLatin1String("new channel"))
        return keyOver(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    if (overlay == QLatin1String("new direct message"))
        return keyOver(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    if (overlay == QLatin1String("notifications"))
        return [](RealWindow &w) {
            if (!onTasksWithASelectedTask(w))
                return false;
            w.model().setIsNotificationsPresented(true);
            w.settle();
            return true;
        };
    if (overlay == QLatin1String("projects"))
        return [](RealWindow &w) {
            if (!onTasksWithASelectedTask(w))
                return false;
            w.model().tasksController()->presentProjectManagementSheet();
            w.settle();
            return true;
        };
    if (overlay == QLatin1String("edit channel"))
        return [](RealWindow &w) {
            w.model().selectConversation(firstChannel(w.model()).id());
            w.settle(1s);
            return waitUntil([&] { return isShown(w.item(QStringLiteral("headerAction_editChannel"))); })
                && w.click(QStringLiteral("headerAction_editChannel"));
        };
    if (overlay == QLatin1String("administration"))
        return [](RealWindow &w) { return onSettingsWithAnEditedName(w) && w.click(QStringLiteral("workspaceAdmin")); };
    if (overlay == QLatin1String("onboarding preview"))
        // Its header button shows only where the preview fallback applies: the page's model opens it.
        return [](RealWindow &w) {
            if (!onSettingsWithAnEditedName(w))
                return false;
            auto *screen = w.item(QStringLiteral("settingsView"))->property("screenModel").value<QObject *>();
            return screen && screen->setProperty("presentedSheet", QStringLiteral("onboardingPreview"));
        };
    if (overlay == QLatin1String("delete confirmation"))
        return [](RealWindow &w) { return onTasksWithASelectedTask(w) && w.click(QStringLiteral("inspectorDelete")); };
    return {};
}

// Brings the overlay up and waits until it is in front, drawn, and has the keys.
inline QQuickItem *open(RealWindow &w, const Opener &opener)
{
    if (!opener(w))
        return nullptr;
    QQuickItem *front = nullptr;
    const bool up = waitUntil([&] {
        w.settle();
        front = frontOverlay(w.window());
        return front && w.window()->activeFocusItem() && belongsTo(front, w.window()->activeFocusItem());
    });
    return up && w.waitForFrame() ? front : nullptr;
}

// Closes whatever overlays are up, as a person would: Escape until none is.
inline bool closeAll(RealWindow &w)
{
    for (int press = 0; press < 6 && frontOverlay(w.window()); ++press) {
        if (!w.key(Qt::Key_Escape))
            return false;
        w.settle(400ms);
    }
    return !frontOverlay(w.window()) && w.waitForFrame();
}

// Whether `item` is a control a key acts on as a click does: a button or a row of a sheet's list.
inline bool actsLikeAButton(const QQuickItem *item)
{
    const QMetaObject *meta = item->metaObject();
    return meta->indexOfSignal("action()") >= 0 || meta->indexOfSignal("activated()") >= 0
        || item->inherits("QQuickAbstractButton");
}

// Whether `item` is one of the design system's push buttons that the mouse can use now.
inline bool isUsableButton(const QQuickItem *item)
{
    return QByteArray(item->metaObject()->className()).startsWith("KavloButton")
        && item->property("effectiveEnabled").toBool() && !item->property("isLoading").toBool() && isShown(item);
}

// Loads `w` at 1180x760 over a start that stops at `gate` ("sign in", "sign up", "profile completion",
// "workspace setup", "failure").
inline bool loadAtTheGate(RealWindow &w, const QString &gate)
{
    const bool signIn = gate.startsWith(QLatin1String("sign"));
    if (!w.loadWith(
            [&](ModelHarness &harness) -> KavloAppModel & {
                if (signIn) {
                    harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
                    return harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(true));
                }
                if (gate == QLatin1String("profile completion")) {
                    UserProfile user = harness.store->currentUserProfile();
                    user.isProfileComplete = false;
                    harness.auth->restoreAnswer = [user] { return AuthSession::authenticated(user); };
                } else if (gate == QLatin1String("workspace setup")) {
                    harness.workspaces->answerNoWorkspaces = true;
                } else {
                    harness.auth->holds.held.insert(QStringLiteral("restoreSession"));
                }
                return harness.make();
            },
            QSize(1180, 760)))
        return false;
    if (gate == QLatin1String("failure")) {
        auto held = w.ready.harness.auth->holds.next(QStringLiteral("restoreSession"));
        if (!held)
            return false;
        held->fail(KavloError(QStringLiteral("The saved session could not be read.")));
        w.settle();
    } else if (gate == QLatin1String("sign up")) {
        w.model().authenticationForm()->setAuthenticationMode(AuthenticationMode::signUp);
        w.settle();
    }
    return true;
}

// A place of the window whose controls the action walk works: how it is opened, what shows while it
// is open, and whether its controls are those of the frontmost layer (a sheet, a popover) or those
// inside what shows (a part of a page).
struct ActionPlace {
    std::function<bool(RealWindow &)> open;
    QString shown;
    bool isLayer = false;
    //! Where its controls are while it is open, where neither its layer nor what shows of it is (a
    //! menu of Qt's, which is no layer of the program's): null while it is not open.
    std::function<QQuickItem *(RealWindow &)> scope = {};
    //! Its controls are found in its items' order, not as tab stops (a menu's entries, which the arrows
    //! reach).
    bool byTree = false;
    //! Shown at the start's gate this names (see `loadAtTheGate`), in a window of its own; "" for the
    //! workspace.
    QString gate = {};
};

// Shows the screen `show` navigates to, with the tasks shown as `view` where it names one, and waits
// until `shown` is shown.
inline std::function<bool(RealWindow &)> onTheScreen(
    const std::function<void(KavloAppModel &)> &show, const QString &shown, const QString &view = {})
{
    return [show, shown, view](RealWindow &w) {
        if (!view.isEmpty())
            w.model().tasksController()->setTaskViewModeRawValue(view);
        show(w.model());
        w.settle(1s);
        return waitUntil([&] { return isShown(w.item(shown)); });
    };
}

// A sheet brought up over the dashboard by its keys.
inline std::function<bool(RealWindow &)> sheetByItsKeys(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return [key, modifiers](RealWindow &w) {
        w.model().navigateToDashboard();
        w.settle(1s);
        return waitUntil([&] { return isShown(w.item(QStringLiteral("dashboardScreen"))); }) && w.key(key, modifiers);
    };
}

// The keys on the first message of the open conversation for which `wanted` holds of its row.
inline bool keysOnAMessageWhere(RealWindow &w, const char *role)
{
    QAbstractItemModel *rows = w.model().timelineRows();
    QQuickItem *keys = w.item(QStringLiteral("timelineKeys"));
    if (!rows || !keys)
        return false;
    keys->forceActiveFocus(Qt::TabFocusReason);
    const int roleID = rows->roleNames().key(role);
    return keyRowTo(w, rows, [&](int row) {
        const QVariant value = rows->data(rows->index(row, 0), roleID);
        return value.typeId() == QMetaType::QVariantList ? !value.toList().isEmpty() : value.toBool();
    });
}

// The frontmost layer, while it holds an item named `name`.
inline std::function<QQuickItem *(RealWindow &)> layerHolding(const QString &name)
{
    return [name](RealWindow &w) -> QQuickItem * {
        QQuickItem *layer = KavloModal::frontmostLayerOf(w.window());
        return layer && !findAllShown(layer, name).isEmpty() ? layer : nullptr;
    };
}

// The open menu named `name` (a menu of Qt's), as its list of entries shows it.
inline std::function<QQuickItem *(RealWindow &)> openMenu(const QString &name)
{
    return [name](RealWindow &w) -> QQuickItem * {
        QObject *menu = w.window()->findChild<QObject *>(name);
        for (QQuickItem *item : findAllItems(w.window()->contentItem(), QString())) {
            if (item->parent() == menu && item->inherits("QQuickPopupItem") && isShown(item))
                return item;
        }
        return nullptr;
    };
}

inline ActionPlace actionPlace(const QString &place)
{
    if (place == QLatin1String("administration"))
        return { openerFor(QStringLiteral("administration")), QStringLiteral("inviteManagementView"), true };
    if (place == QLatin1String("projects"))
        return { openerFor(QStringLiteral("projects")), QStringLiteral("projectManagementSheet"), true };
    if (place == QLatin1String("notifications"))
        return { openerFor(QStringLiteral("notifications")), QStringLiteral("notificationsPopover"), true };
    if (place == QLatin1String("task editor"))
        return { [](RealWindow &w) {
                    KavloAppModel &model = w.model();
                    model.navigateToTasks();
                    w.settle(1s);
                    const std::optional<Task> task = taskWithSubtasksAndADueDate(model);
                    if (!task)
                        return false;
                    model.tasksController()->presentTaskEditorSheet(task->id());
                    w.settle();
                    return true;
                },
            QStringLiteral("taskEditorSheet"), true };
    if (place == QLatin1String("composer"))
        // A conversation's composer with two files staged, each with its Remove.
        return { [](RealWindow &w) {
                    if (!openAChannelWithAFile(w))
                        return false;
                    static QTemporaryDir folder;
                    QList<QUrl> files;
                    for (const QString &name : { QStringLiteral("brief.pdf"), QStringLiteral("notes.txt") }) {
                        QFile file(folder.filePath(name));
                        if (!file.open(QIODevice::WriteOnly) || file.write("contents of " + name.toUtf8()) <= 0)
                            return false;
                        files.append(QUrl::fromLocalFile(file.fileName()));
                    }
                    w.model().chatComposer()->importComposerAttachments(files);
                    w.settle();
                    return waitUntil([&] {
                        return findAllShown(w.item(QStringLiteral("timelineComposer")), QStringLiteral("removeDraft"))
                                   .size()
                            == 2;
                    });
                },
            QStringLiteral("timelineComposer"), false };
    if (place == QLatin1String("inspector"))
        return { [](RealWindow &w) { return onTasksWithASelectedTask(w); }, QStringLiteral("taskInspector"), false };
    // The inspector's inline editor, open: an action that closes it (Cancel, Save, a Return that saves)
    // leaves the place, which opens again for the next.
    if (place == QLatin1String("inline editor"))
        return { [](RealWindow &w) {
                    if (!onTasksWithASelectedTask(w))
                        return false;
                    TasksController *tasks = w.model().tasksController();
                    tasks->beginInspectorTaskEditor(*tasks->selectedTaskID());
                    w.settle();
                    return waitUntil([&] { return isShown(w.item(QStringLiteral("inspectorEditorForm"))); })
                        && w.waitForFrame();
                },
            QStringLiteral("taskInspector"), false,
            [](RealWindow &w) -> QQuickItem * {
                QQuickItem *inspector = w.item(QStringLiteral("taskInspector"));
                return isShown(inspector) && w.model().tasksController()->isInspectorTaskEditorPresented()
                        && !KavloModal::frontmostLayerOf(w.window())
                    ? inspector
                    : nullptr;
            } };
    if (place == QLatin1String("settings"))
        return { [](RealWindow &w) {
                    w.model().navigateToSettings();
                    w.settle(1s);
                    return true;
                },
            QStringLiteral("settingsView"), false };
    // The screens, as a navigation shows them: their own controls (those of the sheets they open are
    // the sheets' places).
    const auto dashboard = [](KavloAppModel &model) { model.navigateToDashboard(); };
    const auto tasks = [](KavloAppModel &model) { model.navigateToTasks(); };
    if (place == QLatin1String("sidebar"))
        return { onTheScreen(dashboard, QStringLiteral("sidebar")), QStringLiteral("sidebar") };
    if (place == QLatin1String("toolbar"))
        return { onTheScreen(dashboard, QStringLiteral("windowToolbar")), QStringLiteral("windowToolbar") };
    if (place == QLatin1String("dashboard"))
        return { onTheScreen(dashboard, QStringLiteral("dashboardScreen")), QStringLiteral("dashboardScreen") };
    if (place == QLatin1String("tasks"))
        return { onTheScreen(tasks, QStringLiteral("tasksHeader")), QStringLiteral("tasksHeader") };
    for (const auto &[layout, view] :
        { std::pair { "task list", "list" }, std::pair { "board", "board" }, std::pair { "calendar", "calendar" } }) {
        const QString shown = QStringLiteral("tasks")
            + QString::fromLatin1(view).replace(0, 1, QChar::fromLatin1(view[0]).toUpper()) + QStringLiteral("Layout");
        if (place == QLatin1String(layout))
            return { onTheScreen(tasks, shown, QString::fromLatin1(view)), shown };
    }
    if (place == QLatin1String("chat"))
        return { [](RealWindow &w) { return openAChannelWithAFile(w); }, QStringLiteral("conversationColumn") };
    if (place == QLatin1String("thread"))
        return { [](RealWindow &w) {
                    if (!isShown(w.item(QStringLiteral("chatView"))) && !openAChannelWithAFile(w))
                        return false;
                    QAbstractItemModel *rows = w.model().timelineRows();
                    for (int row = 0; row < rows->rowCount() && !w.model().chat().activeThreadRootMessageID(); ++row) {
                        if (rows->data(rows->index(row, 0), rows->roleNames().key("canShowThreadAction")).toBool())
                            w.model().chat().openThread(
                                rows->data(rows->index(row, 0), rows->roleNames().key("messageID")).toUuid());
                    }
                    w.settle(1s);
                    return waitUntil([&] { return isShown(w.item(QStringLiteral("threadList"))); });
                },
            QStringLiteral("threadPanel") };
    // The sheets, each opened as a person opens it.
    if (place == QLatin1String("search"))
        return { [](RealWindow &w) {
                    // Typed into, so its results show.
                    return sheetByItsKeys(Qt::Key_K, Qt::ControlModifier)(w) && waitUntil([&] {
                        QQuickItem *field = w.item(QStringLiteral("searchInput"));
                        return field && field->hasActiveFocus();
                    }) && w.type(QStringLiteral("e"));
                },
            QStringLiteral("searchPanel"), true };
    if (place == QLatin1String("new channel"))
        return { sheetByItsKeys(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier), QStringLiteral("newChannelSheet"),
            true };
    if (place == QLatin1String("new channel, a name taken"))
        // The name of a channel the workspace has typed in: Create is refused with an error line.
        return { [](RealWindow &w) {
                    return sheetByItsKeys(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier)(w) && waitUntil([&] {
                        QQuickItem *field = w.item(QStringLiteral("channelNameField"));
                        return field && field->hasActiveFocus();
                    }) && w.type(firstChannel(w.model()).name);
                },
            QStringLiteral("newChannelSheet"), true };
    if (place == QLatin1String("new direct message"))
        return { sheetByItsKeys(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier),
            QStringLiteral("newDirectMessageSheet"), true };
    if (place == QLatin1String("edit channel"))
        return { [](RealWindow &w) {
                    w.model().selectConversation(firstChannel(w.model()).id());
                    w.settle(1s);
                    w.model().chatSheets()->presentEditChannelComposer();
                    w.settle();
                    return true;
                },
            QStringLiteral("editChannelSheet"), true };
    if (place == QLatin1String("new task"))
        return { [](RealWindow &w) {
                    w.model().navigateToTasks();
                    w.settle(1s);
                    w.model().tasksController()->presentNewTaskEditorSheet();
                    w.settle();
                    return true;
                },
            QStringLiteral("taskEditorSheet"), true };
    if (place == QLatin1String("onboarding preview"))
        return { openerFor(QStringLiteral("onboarding preview")), QStringLiteral("onboardingPreview"), true };
    // The menus, each opened from the keys, the keys before it on a control whose press opens something
    // (where the keys go back as the menu closes).
    if (place == QLatin1String("file menu"))
        return { [](RealWindow &w) {
                    w.model().navigateToDashboard();
                    w.settle(1s);
                    QQuickItem *search = w.item(QStringLiteral("toolbar-presentSearch"));
                    if (!search)
                        return false;
                    search->forceActiveFocus(Qt::TabFocusReason);
                    return w.key(Qt::Key_F10);
                },
            {}, false, openMenu(QStringLiteral("fileMenu")), true };
    if (place == QLatin1String("message menu"))
        return { [](RealWindow &w) {
                    return (isShown(w.item(QStringLiteral("chatView"))) || openAChannelWithAFile(w))
                        && keysOnAMessageWhere(w, "canThreadReply") && w.key(Qt::Key_F10, Qt::ShiftModifier);
                },
            {}, true, layerHolding(QStringLiteral("menuEntry_Reply in thread")) };
    // The gates, each in a window whose start stops there.
    for (const auto &[gate, shown] : { std::pair { "sign in", "authenticationGate" },
             std::pair { "sign up", "authenticationGate" }, std::pair { "profile completion", "profileCompletionGate" },
             std::pair { "workspace setup", "workspaceSetupGate" }, std::pair { "failure", "failureGate" } }) {
        if (place == QLatin1String(gate))
            // (A workspace made at the setup gate is one the service then lists.)
            return { [](RealWindow &w) {
                        w.ready.harness.workspaces->answerNoWorkspaces = false;
                        return true;
                    },
                QString::fromLatin1(shown), false, {}, false, QString::fromLatin1(gate) };
    }
    return {};
}

// Where the place's controls are while it is open (its layer, or what shows of it), else null.
inline QQuickItem *placeScope(RealWindow &w, const ActionPlace &place)
{
    if (place.scope)
        return place.scope(w);
    QQuickItem *shown = w.item(place.shown);
    if (!isShown(shown))
        return nullptr;
    QQuickItem *layer = KavloModal::frontmostLayerOf(w.window());
    if (place.isLayer)
        return layer && isWithin(shown, layer) ? layer : nullptr;
    return !layer ? shown : nullptr;
}

// Opens the place and waits until it shows, drawn, with the keys in it or on the page.
inline bool openPlace(RealWindow &w, const ActionPlace &place)
{
    return place.open(w) && waitUntil([&] {
        w.settle();
        return placeScope(w, place) != nullptr;
    }) && w.waitForFrame();
}

// What a control does, told apart from its like: its kind, name, label (its figures aside: a date
// button is one action whatever the date) and symbol. The Remove of every member is one action.
inline QString actionOf(const QQuickItem *control)
{
    static const QRegularExpression figures(QStringLiteral("\\d"));
    return QString::fromLatin1(control->metaObject()->className()).section(QStringLiteral("_QML"), 0, 0)
        + QLatin1Char('|') + control->objectName() + QLatin1Char('|')
        + control->property("label").toString().remove(figures) + QLatin1Char('|')
        + control->property("icon").toString();
}

// Whether the keys can work `control` now: a button (or a sheet's row) or a picker, shown and usable.
inline bool isWorkable(const QQuickItem *control)
{
    if (!isShown(control) || !control->isEnabled())
        return false;
    if (QByteArray(control->metaObject()->className()).startsWith("KavloButton"))
        return isUsableButton(control);
    if (actsLikeAButton(control) || control->inherits("QQuickComboBox"))
        return true;
    // A control of its own making that a reader meets as a button (a staged file's Remove), or a stop
    // that acts on its rows from the keys (a list, a board, a view switch, the messages): a reader meets
    // it, or the rows in it, offering an action.
    if (!control->activeFocusOnTab())
        return false;
    const auto offersAnAction = [](const QQuickItem *item) {
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(const_cast<QQuickItem *>(item));
        if (!element)
            return false;
        if (element->role() == QAccessible::Button)
            return true;
        const QAccessibleActionInterface *actions = element->actionInterface();
        const QStringList names = actions ? actions->actionNames() : QStringList();
        return names.contains(QAccessibleActionInterface::pressAction())
            || names.contains(QAccessibleActionInterface::toggleAction());
    };
    if (offersAnAction(control))
        return true;
    QList<QQuickItem *> rows;
    collectItems(
        const_cast<QQuickItem *>(control),
        [&](const QQuickItem *item) { return item != control && isShown(item) && offersAnAction(item); }, rows);
    return !rows.isEmpty();
}

// The first control of `scope`, in the order of its tab stops, whose action has not been done yet.
inline QQuickItem *nextUnworkedControl(QQuickItem *scope, const QSet<QString> &done, bool byTree = false)
{
    if (byTree) {
        QList<QQuickItem *> controls;
        collectItems(
            scope, [&](const QQuickItem *item) { return isWorkable(item) && !done.contains(actionOf(item)); },
            controls);
        return controls.value(0);
    }
    // (A place that is one stop itself: a list.)
    if (scope->activeFocusOnTab() && isWorkable(scope) && !done.contains(actionOf(scope)))
        return scope;
    QQuickItem *first = KavloModal::nextTabStopIn(scope, nullptr, true);
    QSet<QQuickItem *> seen;
    for (QQuickItem *stop = first; stop && !seen.contains(stop); stop = KavloModal::nextTabStopIn(scope, stop, true)) {
        seen.insert(stop);
        if (isWorkable(stop) && !done.contains(actionOf(stop)))
            return stop;
    }
    return nullptr;
}

// What shows opened over or in the page: each popup (a picker's list, a calendar, a menu; a tooltip
// aside) and each part shown in place (an inline editor, a thread).
inline QList<QQuickItem *> shownOpenings(RealWindow &w)
{
    QList<QQuickItem *> openings;
    collectItems(
        w.window()->contentItem(),
        [](const QQuickItem *item) {
            if (item->inherits("QQuickPopupItem"))
                return item->isVisible() && item->parent() && !item->parent()->inherits("QQuickToolTip");
            const auto *modal
                = qobject_cast<KavloModalAttached *>(qmlAttachedPropertiesObject<KavloModal>(item, false));
            return modal && modal->isShownInPlace() && isShown(item);
        },
        openings);
    return openings;
}

} // namespace kavlo::test
