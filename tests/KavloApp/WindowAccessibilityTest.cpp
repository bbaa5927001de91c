#include "KavloDesignSystem/KavloTheme/KavloAccessible.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Search/Model/SearchResultsModel.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Shared/ToastPresenter.h"
#include "KavloFeatures/Shared/ToastState.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/AccessibilityBus.h"
#include "tests/KavloApp/Support/DrawnOrder.h"
#include "tests/KavloApp/Support/FrontOverlay.h"
#include "tests/KavloApp/Support/KeyWalk.h"
#include "tests/KavloApp/Support/LayerInventory.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/KavloApp/Support/ScrollBarRoom.h"
#include "tests/support/KavloTest.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

#include <functional>

// What answers an element's actions: the handlers of `Accessible`'s action signals.
#include <QtCore/private/qmetaobject_p.h>
#include <QtCore/private/qobject_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>

//! Registers a class that reads the window back through the accessibility bus: CTest runs it in a
//! real window under a private session bus, with Qt's AT-SPI bridge on (tests/KavloApp/CMakeLists.txt).
#define KAVLO_ACCESSIBILITY_TEST(Class) KAVLO_TEST(Class)

namespace WindowAccessibilitySuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

using Element = AccessibleElement;

namespace {

// A layer the walk reads only as a layer, not inside: Qt Quick's own file dialog, which the program
// shows where the desktop offers none of its own. What lies inside it is Qt's, out of the program's
// reach; the rules read everything else.
QPointer<QQuickItem> &foreignLayer()
{
    static QPointer<QQuickItem> layer;
    return layer;
}
bool isForeign(const QQuickItem *item)
{
    return foreignLayer() && item != foreignLayer() && foreignLayer()->isAncestorOf(item);
}

// The items under `root` the rules read: visible ones outside the foreign layer, and with `drawnOnly`
// not wholly transparent either, each parent before its children (the last child's branch first).
QList<QQuickItem *> shownItems(QQuickItem *root, bool drawnOnly = false)
{
    QList<QQuickItem *> shown;
    QList<QQuickItem *> pending { root };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item->isVisible() || (drawnOnly && item->opacity() <= 0) || isForeign(item))
            continue;
        shown.append(item);
        pending.append(item->childItems());
    }
    return shown;
}

// The elements the platform's bridge serves that stand for a hidden item: the tree the bridge walks,
// read in this process, where each element's item is known. (Over the bus a hidden element and one
// scrolled out of its page both lack the visible state.)
QStringList hiddenButAnnounced(QQuickWindow *window)
{
    QStringList hidden;
    QList<QAccessibleInterface *> pending { QAccessible::queryAccessibleInterface(window) };
    while (!pending.isEmpty()) {
        QAccessibleInterface *element = pending.takeLast();
        if (!element)
            continue;
        if (auto *item = qobject_cast<QQuickItem *>(element->object()); item && isForeign(item))
            continue;
        if (auto *item = qobject_cast<QQuickItem *>(element->object()); item && !item->isVisible()) {
            QStringList names;
            for (const QQuickItem *it = item; it && names.size() < 3; it = it->parentItem()) {
                if (!it->objectName().isEmpty())
                    names.append(it->objectName());
            }
            hidden.append(QStringLiteral("hidden but announced: \"%1\" (%2) in %3")
                              .arg(element->text(QAccessible::Name),
                                  QString::fromLatin1(item->metaObject()->className()), names.join(QLatin1Char('<'))));
        }
        for (int i = 0; i < element->childCount(); ++i)
            pending.append(element->child(i));
    }
    return hidden;
}

// A text as the window draws it: its words, where they show on the screen (within every area that
// clips it), and the item that draws them.
struct DrawnText {
    QString text;
    QRect shown;
    QString item;
};

// How a text is compared with what is read: case aside (titles drawn upper-cased are read as
// written) and runs of white space as one.
QString folded(const QString &text)
{
    return text.simplified().toCaseFolded();
}

// Glyphs of the icon font draw symbols, not words: their controls carry the names.
bool isDecorative(const QQuickItem *item)
{
    return QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("KavloIcon"));
}

// Every text the window draws now: each shown text, text edit or text input with words in it, seen at
// least in part (not hidden, not transparent, not scrolled or clipped out of the window). A masked
// password field draws dots, not its text. With `scrolledIn`, also what a scroll hides (the keys and a
// reader bring it into view): what scrolling areas and the window cut off counts as drawn.
void collectDrawnTexts(
    QQuickItem *item, QRectF clip, qreal opacity, const QPoint &origin, QList<DrawnText> &texts, bool scrolledIn)
{
    opacity *= item->opacity();
    if (!item->isVisible() || qFuzzyIsNull(opacity) || isForeign(item))
        return;
    const QRectF area = item->mapRectToScene(item->boundingRect());
    if (item->clip() && !(scrolledIn && item->inherits("QQuickFlickable")))
        clip = clip.intersected(area);
    const bool isText
        = item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
    if (isText && !isDecorative(item) && item->property("echoMode").toInt() == 0) {
        QString words = item->property("text").toString().simplified();
        // A menu's title draws its mnemonic underlined, without the mark.
        if (item->inherits("QQuickMnemonicLabel"))
            words.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
        const QRectF shown = area.intersected(clip);
        if (!words.isEmpty() && shown.width() >= 1 && shown.height() >= 1) {
            QStringList names;
            for (const QQuickItem *it = item; it && names.size() < 3; it = it->parentItem()) {
                if (!it->objectName().isEmpty())
                    names.append(it->objectName());
            }
            texts.append({ words, shown.toAlignedRect().translated(origin),
                QStringLiteral("%1 in %2")
                    .arg(QString::fromLatin1(item->metaObject()->className()), names.join(QLatin1Char('<'))) });
        }
    }
    for (QQuickItem *child : item->childItems())
        collectDrawnTexts(child, clip, opacity, origin, texts, scrolledIn);
}

QList<DrawnText> drawnTexts(QQuickWindow *window, bool scrolledIn = false)
{
    QList<DrawnText> texts;
    const QRectF whole = scrolledIn ? QRectF(-1e6, -1e6, 2e6, 2e6) : QRectF(QPointF(0, 0), window->size());
    collectDrawnTexts(window->contentItem(), whole, 1.0, window->mapToGlobal(QPoint(0, 0)), texts, scrolledIn);
    return texts;
}

// Whether a text standing at `text` may name or describe the control at `control`: it lies on it, right
// above or below it (a field's label), or on its left in the same lines of the page (a switch's title
// and explanation).
bool standsBeside(const QRect &text, const QRect &control)
{
    const int dx = std::max({ 0, control.left() - text.right(), text.left() - control.right() });
    const int dy = std::max({ 0, control.top() - text.bottom(), text.top() - control.bottom() });
    return std::max(dx, dy) <= 16 || (dy <= 16 && text.right() <= control.left() && dx <= 480);
}

// Whether a screen reader can reach `drawn`: an element where the text shows (or beside it, as a
// field's label above the field that it names) reads its words, by its name, its description (a row's
// value and hint), as its text (a field's content), or as its key binding (a menu command's shortcut).
bool reaches(const QList<Element> &tree, const DrawnText &drawn)
{
    const QString words = folded(drawn.text);
    return std::any_of(tree.cbegin(), tree.cend(), [&](const Element &element) {
        return standsBeside(drawn.shown, element.extents)
            && (folded(element.name).contains(words) || folded(element.description).contains(words)
                || folded(element.text).contains(words)
                || std::any_of(element.keyBindings.cbegin(), element.keyBindings.cend(),
                    [&](const QString &binding) { return folded(binding) == words; }));
    });
}

bool isTextElement(const Element &element)
{
    return element.role == QLatin1String("label") || element.role == QLatin1String("heading");
}

// What a screen reader meets wrongly in `tree`: a text it reads twice (a static text or heading inside
// an element whose name already says it, or beside a control whose name does: the label of a field or a
// switch), a description that repeats the name, a control exposed as a bare container (a named filler),
// an unnamed control, field or layer, a push button with a checked state (a view switch is tabs or radio
// buttons), a focusable scroll bar without a name, a menu read with its mnemonic's mark.
QStringList misreadElements(const QList<Element> &tree)
{
    static const QRegularExpression mnemonic(QStringLiteral("&\\w"));
    static const QStringList controls { QStringLiteral("push button"), QStringLiteral("toggle button"),
        QStringLiteral("check box"), QStringLiteral("radio button"), QStringLiteral("page tab"),
        QStringLiteral("combo box"), QStringLiteral("menu item"), QStringLiteral("list item"), QStringLiteral("text"),
        QStringLiteral("entry"), QStringLiteral("slider"), QStringLiteral("page tab list") };
    static const QStringList layers { QStringLiteral("dialog"), QStringLiteral("menu"), QStringLiteral("popup menu"),
        QStringLiteral("alert") };
    QStringList faults;
    for (const Element &element : tree) {
        if (!element.has("showing"))
            continue;
        if (isTextElement(element) && !element.name.isEmpty()) {
            // A window or a layer is named by the title it holds.
            static const QStringList titled { QStringLiteral("frame"), QStringLiteral("dialog"),
                QStringLiteral("popup menu"), QStringLiteral("menu") };
            for (const Element *holder : ancestorsOf(tree, element)) {
                // A list item's description speaks what the item shows as the keys reach it; a reader
                // browsing into the item meets its texts where they stand.
                if (!titled.contains(holder->role)
                    && (folded(holder->name).contains(folded(element.name))
                        || (folded(holder->description).contains(folded(element.name))
                            && holder->role != QLatin1String("list item"))))
                    faults.append(QStringLiteral("read twice, in %1: %2").arg(holder->describe(), element.describe()));
            }
            // (A choice in an open layer is no label's control: the page's text beside the layer is the
            // page's, read there.)
            const auto layerOf = [&](const Element &inner) -> QString {
                for (const Element *holder : ancestorsOf(tree, inner)) {
                    if (holder->role == QLatin1String("dialog") || holder->role == QLatin1String("popup menu"))
                        return holder->path;
                }
                return {};
            };
            for (const Element &control : tree) {
                // (A list item that holds the text speaks it in its description, as above.)
                const bool describesItsOwn = control.role == QLatin1String("list item")
                    && element.path.startsWith(control.path + QLatin1Char('.'))
                    && folded(control.name) != folded(element.name);
                if (&control != &element && !describesItsOwn && control.has("showing")
                    && controls.contains(control.role)
                    && (folded(control.name) == folded(element.name)
                        || folded(control.description) == folded(element.name))
                    && standsBeside(element.extents, control.extents) && layerOf(control) == layerOf(element))
                    faults.append(
                        QStringLiteral("read twice, beside %1: %2").arg(control.describe(), element.describe()));
            }
        }
        // A text is read, not used: read as unavailable, a reader dims every message.
        if (isTextElement(element) && !element.has("enabled"))
            faults.append(QStringLiteral("a text read as unavailable: ") + element.describe());
        if (element.role != QLatin1String("frame") && !element.description.isEmpty()
            && folded(element.description) == folded(element.name))
            faults.append(QStringLiteral("a description that repeats the name: ") + element.describe());
        if (element.role == QLatin1String("filler") && !element.name.isEmpty())
            faults.append(QStringLiteral("a control read as a bare container: ") + element.describe());
        if ((controls.contains(element.role) && element.role != QLatin1String("list item")
                && (element.has("focusable") || element.has("editable")))
            && element.name.trimmed().isEmpty())
            faults.append(QStringLiteral("a control without its name: ") + element.describe());
        if (layers.contains(element.role) && element.name.trimmed().isEmpty())
            faults.append(QStringLiteral("a layer without its name: ") + element.describe());
        if (element.role == QLatin1String("push button") && element.has("checked"))
            faults.append(QStringLiteral("a choice read as a push button: ") + element.describe());
        if (element.role == QLatin1String("scroll bar") && element.has("focusable") && element.name.isEmpty())
            faults.append(QStringLiteral("a focusable scroll bar without a name: ") + element.describe());
        if (element.role.startsWith(QLatin1String("menu")) && element.name.contains(mnemonic))
            faults.append(QStringLiteral("a menu read with its mnemonic's mark: ") + element.describe());
    }
    return faults;
}

// The part of `item` the window shows: its rectangle within the window and within every ancestor that
// clips it.
QRectF shownPart(const QQuickItem *item)
{
    QRectF shown
        = item->mapRectToScene(item->boundingRect()).intersected(QRectF(QPointF(0, 0), item->window()->size()));
    for (const QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->clip())
            shown = shown.intersected(ancestor->mapRectToScene(ancestor->boundingRect()));
    }
    return shown;
}

bool isDrawn(const QQuickItem *item)
{
    const QRectF shown = shownPart(item);
    return isShown(item) && shown.width() >= 1 && shown.height() >= 1;
}

QString nameOf(const QQuickItem *item)
{
    QStringList names;
    for (const QQuickItem *it = item; it && names.size() < 3; it = it->parentItem()) {
        if (!it->objectName().isEmpty())
            names.append(it->objectName());
    }
    return QString::fromLatin1(item->metaObject()->className()) + QStringLiteral(" in ") + names.join(QLatin1Char('<'));
}

// Whether `item` draws itself disabled: a design-system control turned off (`isEnabled`, its
// `effectiveEnabled`), or an item Qt Quick disables.
bool isDrawnDisabled(const QQuickItem *item)
{
    const QVariant effective = item->property("effectiveEnabled");
    if (effective.isValid())
        return !effective.toBool();
    const QVariant own = item->property("isEnabled");
    if (own.isValid() && own.metaType() == QMetaType::fromType<bool>())
        return !own.toBool();
    return !item->isEnabled();
}

// The title styles: a text drawn in one is a title.
bool isTitleStyle(const QString &style)
{
    return style == QLatin1String("largeTitle") || style.startsWith(QLatin1String("title"));
}

// What a screen reader meets wrongly against what the window draws: a control drawn disabled and read
// as enabled, a tab stop read as unavailable that does not say why, an element whose item is clipped or
// scrolled out and read as showing, a title not read as a heading, a multi-line field not read as one,
// and a control that shows a tick without a checked state. Each item is matched with its element over
// the bus by its path from the application.
QStringList misreadAgainstTheWindow(QQuickWindow *window, const QList<Element> &tree)
{
    QStringList faults;
    QList<QQuickItem *> pending { window->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible() || item->opacity() <= 0 || isForeign(item))
            continue;
        pending.append(item->childItems());
        const bool title = item->inherits("QQuickText") && isTitleStyle(item->property("textStyle").toString())
            && !item->property("text").toString().isEmpty() && isDrawn(item);
        if (title) {
            const Element *element = elementAt(tree, busPathOf(item));
            QString read = element ? element->describe() : QStringLiteral("nothing");
            if (!element || element->role != QLatin1String("heading")) {
                // Read by its holder (a dialog or section named by it) as a heading there.
                if (!findElement(tree, QStringLiteral("heading"), item->property("text").toString()))
                    faults.append(QStringLiteral("a title not read as a heading: \"%1\" (%2), read as %3")
                                      .arg(item->property("text").toString(), nameOf(item), read));
            }
        }
        const QString symbol = item->property("symbol").toString();
        if (symbol.startsWith(QLatin1String("checkmark")) && !symbol.contains(QLatin1String("badge"))
            && isDrawn(item)) {
            // The control that shows it: a tick in a card or a row that is no control only decorates.
            const Element *holder = nullptr;
            for (QQuickItem *it = item->parentItem(); it && !holder; it = it->parentItem())
                holder = elementAt(tree, busPathOf(it));
            static const QStringList choices { QStringLiteral("push button"), QStringLiteral("toggle button"),
                QStringLiteral("check box"), QStringLiteral("radio button"), QStringLiteral("list item"),
                QStringLiteral("menu item") };
            if (holder && choices.contains(holder->role) && !holder->has("checked"))
                faults.append(QStringLiteral("a tick shown, no checked state: ") + holder->describe());
        }
        const QString path = busPathOf(item);
        if (path.isEmpty())
            continue;
        const Element *element = elementAt(tree, path);
        if (!element)
            continue;
        if (!isDrawn(item) && element->has("showing"))
            faults.append(QStringLiteral("read as showing, not drawn: %1 (%2)").arg(element->describe(), nameOf(item)));
        // (A text that takes no input leaves it to what holds it: it is drawn as it always is.)
        if (isDrawn(item) && isDrawnDisabled(item) && !isTextElement(*element)
            && (element->has("enabled") || element->has("sensitive")))
            faults.append(
                QStringLiteral("drawn disabled, read as enabled: %1 (%2)").arg(element->describe(), nameOf(item)));
        // A tab stop read as unavailable says why it cannot act: "unavailable" alone does not tell a wait
        // from a fault. (A control Qt Quick disables, or a button read as dimmed, is no tab stop; one that
        // turned unavailable under the keys keeps them, read where its reader already is.)
        if (isDrawn(item) && item->isEnabled() && item->activeFocusOnTab() && !item->hasActiveFocus()
            && !element->has("enabled") && !element->has("sensitive")) {
            const KavloAccessible *attached = KavloAccessible::of(item);
            const QString reason = attached ? attached->unavailableReason() : QString();
            if (reason.isEmpty() || !element->description.contains(reason))
                faults.append(QStringLiteral("a tab stop read as unavailable, not saying why: %1 (%2)")
                                  .arg(element->describe(), nameOf(item)));
        }
        if (item->inherits("QQuickTextEdit") && !item->property("readOnly").toBool() && !element->has("multi line"))
            faults.append(QStringLiteral("a field of several lines read as one line: ") + element->describe());
    }
    return faults;
}

// Every drawn text a screen reader cannot reach, each described.
QStringList unreadTexts(QQuickWindow *window, const QList<Element> &tree)
{
    QStringList faults;
    for (const DrawnText &text : drawnTexts(window)) {
        if (!reaches(tree, text))
            faults.append(QStringLiteral("drawn but not read: \"%1\" (%2) at %3,%4")
                              .arg(text.text, text.item)
                              .arg(text.shown.x())
                              .arg(text.shown.y()));
    }
    return faults;
}

// What the screen reader reads in `tree`: each showing element that says something, as "role: name
// (description) [text]", one a line, in the tree's order.
QString readAloud(const QList<Element> &tree)
{
    QStringList lines;
    for (const Element &element : tree) {
        if (!element.has("showing")
            || (element.name.isEmpty() && element.description.isEmpty() && element.text.isEmpty()))
            continue;
        QString line = element.role + QStringLiteral(": ") + element.name.simplified();
        if (!element.description.isEmpty())
            line += QStringLiteral(" (") + element.description.simplified() + QLatin1Char(')');
        if (!element.text.isEmpty() && element.text != element.name)
            line += QStringLiteral(" [") + element.text.simplified() + QLatin1Char(']');
        for (const char *state : { "disabled", "checked", "selected", "focused", "multi line" }) {
            if (QLatin1String(state) == QLatin1String("disabled") ? !element.has("enabled") : element.has(state))
                line += QStringLiteral(" {") + QLatin1String(state) + QLatin1Char('}');
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString firstChannelName(KavloAppModel &model, qint64 *unread)
{
    for (const Conversation &conversation : model.chat().conversations()->conversations()) {
        if (conversation.kind == ConversationKind::channel) {
            *unread = conversation.unreadCount;
            return conversation.name;
        }
    }
    return {};
}

// Moves the pointer to rest in the window's corner, where it wakes no tooltip. A state reached by a
// click rests it there before it is read: a tooltip that comes after its delay under a pointer left
// on a row would show or not depending on how long the reading takes.
bool restThePointer(RealWindow &w)
{
    return w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2))
        && waitUntil([&] { return shownToolTip(w.window()).isEmpty(); });
}

// Brings the loaded window to one of the states the walks read.
bool show(RealWindow &w, const QString &state)
{
    KavloAppModel &model = w.model();
    if (state == QLatin1String("search"))
        model.workspaceSearch()->presentSearch();
    else if (state == QLatin1String("notifications"))
        model.setIsNotificationsPresented(true);
    else if (state == QLatin1String("empty popover")) {
        model.workspaceNotifications()->install({});
        model.setIsNotificationsPresented(true);
    } else if (state == QLatin1String("tasks"))
        model.navigateToTasks();
    else if (state == QLatin1String("board") || state == QLatin1String("calendar")) {
        if (!onTasksWithASelectedTask(w))
            return false;
        model.tasksController()->setTaskViewModeRawValue(state);
    } else if (state == QLatin1String("toast")) {
        model.toasts()->setToast(ToastState::persistent(QStringLiteral("Notification update failed"),
            QStringLiteral("Try again in a moment."), QStringLiteral("exclamationmark.triangle")));
    } else if (state == QLatin1String("settings") || state == QLatin1String("administration"))
        model.navigateToSettings();
    else if (state == QLatin1String("chat") || state == QLatin1String("thread"))
        model.selectConversation(model.chat().conversations()->conversations().constFirst().id());
    else if (state == QLatin1String("channelSheet"))
        model.chatSheets()->presentNewChannelComposer();
    else if (state == QLatin1String("directMessageSheet"))
        model.chatSheets()->presentNewDirectMessageComposer();
    else if (state == QLatin1String("projects editor")) {
        model.navigateToTasks();
        model.tasksController()->presentProjectManagementSheet();
        w.settle(1s);
        if (model.tasksController()->projects().isEmpty())
            return false;
        model.tasksController()->beginEditingProject(model.tasksController()->projects().constFirst().id());
    } else if (state == QLatin1String("task editor new")) {
        model.navigateToTasks();
        model.tasksController()->presentNewTaskEditorSheet();
        w.settle();
        model.tasksController()->setTaskEditorTitle(QStringLiteral("Plan the launch"));
        model.tasksController()->setTaskEditorDetail(QStringLiteral("First line\nSecond line"));
        model.tasksController()->addTaskEditorSubtask();
    } else if (state == QLatin1String("task editor edit")) {
        model.navigateToTasks();
        w.settle(1s);
        const std::optional<Task> task = taskWithSubtasksAndADueDate(model);
        if (!task)
            return false;
        model.tasksController()->presentTaskEditorSheet(task->id());
        w.settle();
        TaskEditorDraft draft = model.tasksController()->taskEditorDraft();
        if (!draft.dueDate || draft.subtasks.isEmpty()) {
            draft.dueDate = w.ready.harness.clock->now();
            model.tasksController()->setTaskEditorDraft(draft);
            model.tasksController()->addTaskEditorSubtask();
            model.tasksController()->addTaskEditorSubtask();
        }
    } else if (state == QLatin1String("delete confirmation")) {
        if (!onTasksWithASelectedTask(w) || !w.click(QStringLiteral("inspectorDelete")) || !restThePointer(w))
            return false;
    } else if (state == QLatin1String("disabled menu")) {
        // A file still syncing (the preview's are): its menu's entries are both disabled.
        if (!openAChannelWithAFile(w) || !w.click(w.item(QStringLiteral("attachmentButton")), 1, Qt::RightButton))
            return false;
    }
    w.settle(1s);
    if (state == QLatin1String("administration")) {
        if (!waitUntil([&] { return isShown(w.item(QStringLiteral("workspaceAdmin"))); })
            || !w.click(QStringLiteral("workspaceAdmin")) || !restThePointer(w))
            return false;
        w.settle(1s);
    }
    if (state == QLatin1String("thread")) {
        // The first message with a thread, opened as a person opens it.
        if (!waitUntil([&] { return isShown(w.item(QStringLiteral("openThreadButton"))); })
            || !w.click(w.item(QStringLiteral("openThreadButton")))
            || !waitUntil([&] { return isShown(w.item(QStringLiteral("threadRoot"))); }) || !restThePointer(w))
            return false;
        w.settle(1s);
    }
    if (state == QLatin1String("board"))
        return waitUntil([&] { return isShown(w.item(QStringLiteral("taskBoardCard"))); }) && w.waitForFrame();
    if (state == QLatin1String("calendar"))
        return waitUntil([&] { return isShown(w.item(QStringLiteral("taskCalendarRow"))); }) && w.waitForFrame();
    if (state == QLatin1String("toast"))
        return waitUntil([&] { return isShown(w.item(QStringLiteral("toastTitle"))); }) && w.waitForFrame();
    if (state == QLatin1String("projects editor"))
        return waitUntil([&] { return isShown(w.item(QStringLiteral("projectEditor"))); }) && w.waitForFrame();
    if (state == QLatin1String("disabled menu"))
        return waitUntil([&] { return isShown(w.item(QStringLiteral("menuEntry_Open"))); }) && w.waitForFrame();
    if (state == QLatin1String("channelSheet") || state == QLatin1String("directMessageSheet"))
        return waitUntil([&] { return isShown(w.item(QStringLiteral("sheetTitle"))); }) && w.waitForFrame();
    if (state == QLatin1String("search") || state.contains(QLatin1String("notifications"))
        || state.contains(QLatin1String("popover")) || state.startsWith(QLatin1String("task editor"))
        || state == QLatin1String("delete confirmation") || state == QLatin1String("administration"))
        return waitUntil([&] { return frontOverlay(w.window()) != nullptr; }) && w.waitForFrame();
    return w.waitForFrame();
}

// ---- The walk: every state of the inventory at every size, over one window per session and size.

// One accessibility event as the window hands it to the platform's bridge: what it is, of which
// element (its role, name, description and unique id, which its address on the bus ends in), and for a
// change of state which states changed.
struct BridgedEvent {
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    QAccessible::Id id = 0;
    QAccessible::State changed;
    QString description;
};

// The bus address of the element `id` names, as the AT-SPI bridge forms it.
QString busObjectOf(QAccessible::Id id)
{
    return QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(id);
}

// Records, while it lives, the accessibility events the window hands the platform's bridge, handing
// each on to it.
class BridgedEvents {
public:
    BridgedEvents()
    {
        s_recording = this;
        m_previous = QAccessible::installUpdateHandler(&BridgedEvents::handle);
    }
    ~BridgedEvents()
    {
        QAccessible::installUpdateHandler(m_previous);
        s_recording = nullptr;
    }
    BridgedEvents(const BridgedEvents &) = delete;
    BridgedEvents &operator=(const BridgedEvents &) = delete;

    QList<BridgedEvent> events;

private:
    // Handed on as the window would without it: with the handler that was there (none: the bridge).
    static void handle(QAccessibleEvent *event)
    {
        if (!s_recording)
            return;
        if (QAccessibleInterface *element = event->accessibleInterface()) {
            BridgedEvent bridged { event->type(), element->role(), element->text(QAccessible::Name),
                QAccessible::uniqueId(element), {}, element->text(QAccessible::Description) };
            if (event->type() == QAccessible::StateChanged)
                bridged.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
            s_recording->events.append(bridged);
        }
        const QAccessible::UpdateHandler previous = s_recording->m_previous;
        QAccessible::installUpdateHandler(previous);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(&BridgedEvents::handle);
    }

    static inline BridgedEvents *s_recording = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
};

// A focus event of an item of the test's own: the window sends it after every event it sent before, in
// order, so once the listener hears it, it has heard everything the window sent before it. (A wait on a
// barrier is certain to end: the item stays until it is heard.)
class Barrier {
public:
    explicit Barrier(RealWindow &w)
        : m_w(w)
    {
    }

    //! Sends the next barrier and waits until it is heard; whether it was.
    bool pass(AccessibilityFocusEvents &events, int milliseconds = 120000)
    {
        const QString name = QStringLiteral("walk barrier %1").arg(++m_count);
        QQmlComponent component(&m_w.ready.engine);
        component.setData("import QtQuick\nItem { width: 1; height: 1; Accessible.role: Accessible.StaticText; "
                          "Accessible.name: objectName }",
            QUrl());
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({ { QStringLiteral("objectName"), name } }));
        auto *item = qobject_cast<QQuickItem *>(object.get());
        if (!item)
            return false;
        item->setParentItem(m_w.window()->contentItem());
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        return events.waitFor([&](const HeardFocus &focus) { return focus.name == name; }, milliseconds);
    }
    //! Waits until the window knows someone listens (it learns so from the bus a little after the
    //! listener starts): a barrier a turn until one is heard.
    bool reach(AccessibilityFocusEvents &events)
    {
        return waitUntil([&] { return pass(events, 500); }, 300000);
    }
    //! Hears everything the window has sent so far and drops it: what is heard next was sent after
    //! this. (A frame first: an announcement the window has queued goes out on the next turn.)
    bool dropHeard(AccessibilityFocusEvents &events)
    {
        if (!m_w.waitForFrame() || !pass(events))
            return false;
        events.clear();
        return true;
    }
    //! Whether `focus` is one of the barriers.
    [[nodiscard]] static bool isBarrier(const HeardFocus &focus)
    {
        return focus.name.startsWith(QLatin1String("walk barrier "));
    }
    //! The names of what `events` has heard so far, the barriers left out.
    [[nodiscard]] static QStringList namesHeard(AccessibilityFocusEvents &events)
    {
        QStringList names;
        for (const HeardFocus &focus : events.heard()) {
            if (!isBarrier(focus))
                names.append(focus.name);
        }
        return names;
    }

private:
    RealWindow &m_w;
    int m_count = 0;
};

// One window of the walk with its listener: the states of one session read it one after another.
struct WalkWindow {
    QString session;
    QSize size;
    RealWindow w;
    // Made after the window and gone before it.
    std::unique_ptr<AccessibilityFocusEvents> events;
    std::unique_ptr<Barrier> barrier;
    // A task's file, added once for the states that show one.
    bool hasTaskFile = false;
    // The password typed into the sign-in form.
    QString typedPassword;
    // What reaching the state found wrong (a toast not announced as it appeared).
    QStringList probeFaults;
    // A screen model that outlives its screen, left without its context by the last state.
    QPointer<QObject> contextless;
    // What the window handed the platform's bridge, from its making on (made after the window, gone
    // before it); the events since the last state was read.
    std::unique_ptr<BridgedEvents> bridged;
    // The elements announced as they showed (their bus addresses), since the window was made, and what
    // each announcement said (its name and description).
    QSet<QString> announced;
    QStringList announcedTexts;
    // The states of every element the last state's reading met, by bus address.
    QHash<QString, QStringList> statesBefore;
    // The pickers whose Press was performed (by objectName and name): once per window.
    QSet<QString> pressedPickers;
    ~WalkWindow()
    {
        bridged.reset();
        events.reset();
    }
};

std::unique_ptr<WalkWindow> makeWalkWindow(const QString &session, QSize size)
{
    auto walk = std::make_unique<WalkWindow>();
    walk->session = session;
    walk->size = size;
    bool loaded = false;
    if (session == QLatin1String("workspace")) {
        loaded = walk->w.load(size);
    } else {
        loaded = walk->w.loadWith(
            [&](ModelHarness &harness) -> KavloAppModel & {
                if (session == QLatin1String("signedOut")) {
                    harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
                    return harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(true));
                }
                if (session == QLatin1String("profile")) {
                    UserProfile user = harness.store->currentUserProfile();
                    user.isProfileComplete = false;
                    harness.auth->restoreAnswer = [user] { return AuthSession::authenticated(user); };
                } else if (session == QLatin1String("setup")) {
                    harness.workspaces->answerNoWorkspaces = true;
                } else {
                    harness.auth->holds.held.insert(QStringLiteral("restoreSession"));
                }
                return harness.make();
            },
            size);
    }
    if (!loaded)
        return nullptr;
    walk->bridged = std::make_unique<BridgedEvents>();
    walk->events = std::make_unique<AccessibilityFocusEvents>();
    walk->barrier = std::make_unique<Barrier>(walk->w);
    if (!walk->events->isListening() || !walk->barrier->reach(*walk->events))
        return nullptr;
    return walk;
}

// The shell model the window shows.
QObject *shellOf(RealWindow &w)
{
    return w.window()->property("shell").value<QObject *>();
}

// Every object of the window: its items and the objects they hold (a popup, a menu, a picker's list),
// also those of a list's rows (which no object holds), and the objects the window holds itself (the
// menu bar's).
QList<QObject *> windowObjects(RealWindow &w)
{
    QList<QObject *> objects = w.window()->findChildren<QObject *>();
    QSet<QObject *> seen(objects.cbegin(), objects.cend());
    QList<QQuickItem *> pending { w.window()->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        pending.append(item->childItems());
        if (!seen.contains(item)) {
            seen.insert(item);
            objects.append(item);
        }
        for (QObject *held : item->children()) {
            if (!seen.contains(held)) {
                seen.insert(held);
                objects.append(held);
            }
        }
    }
    return objects;
}

// Every object named `name` in the window.
QList<QObject *> objectsNamed(RealWindow &w, const QString &name)
{
    QList<QObject *> named = windowObjects(w);
    named.removeIf([&](const QObject *object) { return object->objectName() != name; });
    return named;
}

// Every popup open in the window (a tooltip aside).
QList<QObject *> openPopups(RealWindow &w)
{
    QList<QObject *> open = windowObjects(w);
    open.removeIf([](const QObject *object) {
        return !object->inherits("QQuickPopup") || object->inherits("QQuickToolTip")
            || !object->property("opened").toBool();
    });
    return open;
}

// ---- The rules every state of the walk is read by, over the whole tree, besides those above.

// Whether `element` lies inside `holder` in the tree.
bool isInside(const Element &element, const Element &holder)
{
    return element.path.startsWith(holder.path + QLatin1Char('.'));
}

// A password field is named by its label, and its text is the bullets it draws, as many as the typed
// characters, never the typed text: any program on the session's accessibility bus may read it.
QStringList passwordFaults(QQuickWindow *window, const QList<Element> &tree)
{
    QStringList faults;
    static const QRegularExpression bulletsOnly(QStringLiteral("^[\\x{2022}\\x{25CF}*]*$"));
    for (const Element &element : tree) {
        if (element.role != QLatin1String("password text") || !element.has("showing"))
            continue;
        if (element.name.trimmed().isEmpty())
            faults.append(QStringLiteral("a password field without its name: ") + element.describe());
        if (!bulletsOnly.match(element.text).hasMatch())
            faults.append(QStringLiteral("a password field that reads out what was typed: %1 [%2]")
                              .arg(element.describe(), element.text));
    }
    QList<QQuickItem *> pending { window->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (isForeign(item))
            continue;
        pending.append(item->childItems());
        if (!item->inherits("QQuickTextInput") || item->property("echoMode").toInt() == 0 || !isDrawn(item))
            continue;
        const Element *element = elementAt(tree, busPathOf(item));
        const QString typed = item->property("text").toString();
        if (!element || element->role != QLatin1String("password text"))
            faults.append(QStringLiteral("a field that draws bullets, not read as a password: %1 (%2)")
                              .arg(element ? element->describe() : QStringLiteral("nothing"), nameOf(item)));
        else if (element->text.size() != typed.size())
            faults.append(QStringLiteral("a password field read with %1 characters for %2 typed: %3")
                              .arg(element->text.size())
                              .arg(typed.size())
                              .arg(element->describe()));
    }
    return faults;
}

// A list item is read by what it shows: as the keys reach it a reader speaks its name and description,
// so they carry every text inside it (a message's text, not only its author and time).
QStringList listItemFaults(const QList<Element> &tree)
{
    static const QStringList controls { QStringLiteral("push button"), QStringLiteral("check box"),
        QStringLiteral("toggle button"), QStringLiteral("radio button"), QStringLiteral("menu item"),
        QStringLiteral("text"), QStringLiteral("entry") };
    QStringList faults;
    for (const Element &item : tree) {
        if (item.role != QLatin1String("list item") || !item.has("showing"))
            continue;
        if (item.name.trimmed().isEmpty())
            faults.append(QStringLiteral("a list item without its name: ") + item.describe());
        const QString said = folded(item.name + QLatin1Char(' ') + item.description);
        for (const Element &text : tree) {
            if (!isInside(text, item) || !isTextElement(text) || !text.has("showing") || text.name.trimmed().isEmpty())
                continue;
            // A control inside the item reads its own texts.
            const QList<const Element *> holders = ancestorsOf(tree, text);
            const bool inControl = std::any_of(holders.cbegin(), holders.cend(),
                [&](const Element *holder) { return isInside(*holder, item) && controls.contains(holder->role); });
            if (!inControl && !said.contains(folded(text.name)))
                faults.append(QStringLiteral("a list item that does not say what it shows: %1 misses \"%2\"")
                                  .arg(item.describe(), text.name.simplified()));
        }
    }
    return faults;
}

// Nothing is reported showing that a reader cannot place or name: an element met twice (a copy outside
// the window's tree, an orphan), one without a place on the screen, and one without a name (a
// container that only groups others aside). Nor, showing or not, a control that stands nowhere on the
// screen (an orphan of an item in no window): a reader moving through the controls would still land on
// it.
QStringList orphanAndUnnamedFaults(const QList<Element> &tree)
{
    static const QStringList containers { QStringLiteral("filler"), QStringLiteral("panel"),
        QStringLiteral("separator"), QStringLiteral("menu bar"), QStringLiteral("scroll pane"),
        QStringLiteral("viewport"), QStringLiteral("application") };
    QStringList faults;
    QHash<QString, QString> firstPath;
    for (const Element &element : tree) {
        if (!element.object.isEmpty()) {
            if (firstPath.contains(element.object))
                faults.append(QStringLiteral("an orphan: met at %1 and again as %2")
                                  .arg(firstPath.value(element.object), element.describe()));
            else
                firstPath.insert(element.object, element.path);
        }
        if ((element.has("focusable") || element.has("editable")) && element.extents.isEmpty()
            && element.extents.topLeft().isNull())
            faults.append(QStringLiteral("an orphan control, nowhere on the screen: ") + element.describe());
        if (!element.has("showing"))
            continue;
        if (element.extents.width() <= 0 || element.extents.height() <= 0)
            faults.append(QStringLiteral("reported showing without a place on the screen: ") + element.describe());
        if (element.name.trimmed().isEmpty() && element.description.isEmpty() && !containers.contains(element.role))
            faults.append(QStringLiteral("an unnamed element reported showing: ") + element.describe());
    }
    return faults;
}

// The element that stands for the open popup `popup` (the popup's own item, which holds its content).
const Element *elementOfPopup(QObject *popup, const QList<Element> &tree)
{
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *it = content; it; it = it->parentItem()) {
        if (it->inherits("QQuickPopupItem"))
            return elementAt(tree, busPathOf(it));
    }
    return nullptr;
}

// Every layer is a dialog or a menu a reader names as the keys enter it: every popup open in the window,
// a tooltip as a tool tip read by its text; a menu's entries are menu items (the inventory's menus, and
// Qt Quick's), and a picker's list is named by the picker.
QStringList layerFaults(RealWindow &w, const QList<Element> &tree, const QStringList &menus)
{
    static const QStringList layerRoles { QStringLiteral("dialog"), QStringLiteral("popup menu"),
        QStringLiteral("menu"), QStringLiteral("alert") };
    static const QStringList entryRoles { QStringLiteral("push button"), QStringLiteral("check box"),
        QStringLiteral("toggle button"), QStringLiteral("radio button"), QStringLiteral("list item") };
    QStringList faults;
    for (QObject *popup : openPopups(w)) {
        const Element *element = elementOfPopup(popup, tree);
        const QString what = popup->objectName().isEmpty() ? QString::fromLatin1(popup->metaObject()->className())
                                                           : popup->objectName();
        if (!element) {
            faults.append(QStringLiteral("an open layer not in the tree: ") + what);
            continue;
        }
        if (!layerRoles.contains(element->role) || element->name.trimmed().isEmpty())
            faults.append(
                QStringLiteral("a layer that is no named dialog or menu: %1 (%2)").arg(element->describe(), what));
        const bool isMenu = popup->inherits("QQuickMenu") || menus.contains(popup->objectName());
        if (isMenu) {
            if (!element->role.contains(QLatin1String("menu")))
                faults.append(QStringLiteral("a menu read as a %1: %2").arg(element->role, what));
            for (const Element &entry : tree) {
                if (isInside(entry, *element) && entry.has("showing") && entryRoles.contains(entry.role))
                    faults.append(QStringLiteral("a menu's entry read as a %1: %2").arg(entry.role, entry.describe()));
            }
        }
        // A picker's list is named by its picker.
        if (auto *picker = popup->parent(); picker && picker->inherits("QQuickComboBox")) {
            QAccessibleInterface *pickerElement = QAccessible::queryAccessibleInterface(picker);
            const QString pickerName = pickerElement ? pickerElement->text(QAccessible::Name) : QString();
            if (pickerName.isEmpty() || element->name != pickerName)
                faults.append(QStringLiteral("a picker's list not named by its picker \"%1\": %2")
                                  .arg(pickerName, element->describe()));
        }
    }
    const QString tip = shownToolTip(w.window());
    if (!tip.isEmpty() && !findElement(tree, QStringLiteral("tool tip"), tip))
        faults.append(QStringLiteral("a tooltip not read as one: \"%1\"").arg(tip));
    return faults;
}

// A shortcut drawn beside a command is its key binding: a reader names it with the command.
QStringList keyBindingFaults(QQuickWindow *window, const QList<Element> &tree)
{
    static const QRegularExpression shortcut(QStringLiteral("^(Ctrl|Shift|Alt|Meta)(\\+\\S+)+$"));
    QStringList faults;
    for (const DrawnText &text : drawnTexts(window)) {
        if (!shortcut.match(text.text).hasMatch())
            continue;
        const bool bound = std::any_of(tree.cbegin(), tree.cend(), [&](const Element &element) {
            return element.has("showing") && standsBeside(text.shown, element.extents)
                && std::any_of(element.keyBindings.cbegin(), element.keyBindings.cend(),
                    [&](const QString &binding) { return binding.compare(text.text, Qt::CaseInsensitive) == 0; });
        });
        if (!bound)
            faults.append(QStringLiteral("a shortcut drawn beside a command, not its key binding: \"%1\" (%2)")
                              .arg(text.text, text.item));
    }
    return faults;
}

// Whether `text` is said in `said` with a word for its tick's state right after it (a subtask read as
// "Draft the brief, done" in a card read as one element).
bool saysWithState(const QString &said, const QString &text, bool ticked)
{
    const QString words = ticked ? QStringLiteral("(done|completed|checked|selected)")
                                 : QStringLiteral("(not done|open|not checked|not selected)");
    return QRegularExpression(QRegularExpression::escape(folded(text)) + QStringLiteral("\\W{1,3}") + words)
        .match(folded(said))
        .hasMatch();
}

// A tick (or the empty circle of an open one) drawn beside a choice carries its state: the choice is a
// check box or another two-state element, checked (or selected) as the tick shows; an item of a list or
// menu checked as it shows, or checkable where it shows none; or the element that reads the choice's
// text says its state with it.
QStringList tickFaults(QQuickWindow *window, const QList<Element> &tree)
{
    static const QStringList choices { QStringLiteral("toggle button"), QStringLiteral("check box"),
        QStringLiteral("radio button"), QStringLiteral("list item"), QStringLiteral("menu item"),
        QStringLiteral("check menu item"), QStringLiteral("radio menu item"), QStringLiteral("table cell") };
    QStringList faults;
    for (QQuickItem *item : shownItems(window->contentItem())) {
        const QString symbol = item->property("symbol").toString();
        const bool ticked = symbol.startsWith(QLatin1String("checkmark")) && !symbol.contains(QLatin1String("badge"));
        const bool open = symbol == QLatin1String("circle");
        if ((!ticked && !open) || !isDrawn(item) || item->opacity() <= 0)
            continue;
        // The text it marks: the first text beside it in its row.
        QString marked;
        for (QQuickItem *sibling : item->parentItem()->childItems()) {
            if (sibling != item && sibling->inherits("QQuickText") && sibling->isVisible())
                marked = sibling->property("text").toString();
            if (!marked.isEmpty())
                break;
        }
        const Element *holder = nullptr;
        for (QQuickItem *it = item->parentItem(); it && !holder; it = it->parentItem())
            holder = elementAt(tree, busPathOf(it));
        if (!holder)
            continue;
        static const QStringList twoStates { QStringLiteral("check box"), QStringLiteral("radio button"),
            QStringLiteral("toggle button"), QStringLiteral("check menu item"), QStringLiteral("radio menu item") };
        if (choices.contains(holder->role)) {
            const bool stated = ticked
                ? holder->has("checked") || holder->has("selected")
                : !holder->has("checked") && (twoStates.contains(holder->role) || holder->has("checkable"));
            if (!stated)
                faults.append(
                    QStringLiteral("a %1 drawn, its state not read: %2")
                        .arg(ticked ? QStringLiteral("tick") : QStringLiteral("open tick"), holder->describe()));
        } else if (!marked.isEmpty() && holder->role != QLatin1String("push button")
            && !saysWithState(holder->name + QLatin1Char(' ') + holder->description, marked, ticked)) {
            faults.append(
                QStringLiteral("a %1 drawn beside \"%2\", its state not read: %3")
                    .arg(ticked ? QStringLiteral("tick") : QStringLiteral("open tick"), marked, holder->describe()));
        }
    }
    return faults;
}

// Whether `item` is set in a section title's type: a bold style of the body's size, or the small
// tracked capitals of a label.
bool isSetAsATitle(const QQuickItem *item)
{
    static const QStringList boldStyles { QStringLiteral("bodyBold"), QStringLiteral("headline"),
        QStringLiteral("calloutBold"), QStringLiteral("subheadlineBold") };
    const QString style = item->property("textStyle").toString();
    return boldStyles.contains(style)
        || (style == QLatin1String("caption1") && item->property("font").value<QFont>().letterSpacing() >= 0.4);
}

// What `item` holds that a reader meets: its shown texts with words and the controls the keys reach.
int thingsShownIn(const QQuickItem *item, const QList<Element> &tree, bool &holdsAHeading)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return 0;
    int count = 0;
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
        ++count;
        if (const Element *element = elementAt(tree, busPathOf(const_cast<QQuickItem *>(item)));
            element && element->role == QLatin1String("heading"))
            holdsAHeading = true;
    } else if (item->activeFocusOnTab()) {
        ++count;
    }
    for (const QQuickItem *child : item->childItems())
        count += thingsShownIn(child, tree, holdsAHeading);
    return count;
}

// A text that heads a section is a heading: a single line set as a section title, at the top of a
// column whose section holds more than a line (a control beside the title, or several texts and
// controls below it), read on its own. (A label over the heading it introduces, a page's eyebrow, heads
// nothing of its own.)
QStringList sectionTitleFaults(QQuickWindow *window, const QList<Element> &tree)
{
    QStringList faults;
    for (QQuickItem *item : shownItems(window->contentItem())) {
        if (!item->inherits("QQuickText") || !item->property("textStyle").isValid() || !isDrawn(item)
            || item->property("text").toString().isEmpty() || item->property("lineCount").toInt() != 1
            || !isSetAsATitle(item))
            continue;
        const Element *element = elementAt(tree, busPathOf(item));
        if (!element || element->role != QLatin1String("label"))
            continue;
        // The title's line: itself, or the item that holds it with a control beside it.
        QQuickItem *line = item->parentItem();
        QQuickItem *column = line && line->inherits("QQuickColumn") ? line : (line ? line->parentItem() : nullptr);
        QQuickItem *top = column == line ? item : line;
        if (!column || !column->inherits("QQuickColumn"))
            continue;
        QList<QQuickItem *> shown;
        for (QQuickItem *child : column->childItems()) {
            if (child->isVisible() && child->height() > 0 && !child->inherits("QQuickRepeater"))
                shown.append(child);
        }
        std::sort(shown.begin(), shown.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        if (shown.size() < 2 || shown.constFirst() != top)
            continue;
        bool lineHoldsAHeading = false;
        const bool controlBeside = top != item && thingsShownIn(top, tree, lineHoldsAHeading) > 1;
        bool introducesAHeading = false;
        thingsShownIn(shown.at(1), tree, introducesAHeading);
        int below = 0;
        bool belowHoldsAHeading = false;
        for (qsizetype i = 1; i < shown.size(); ++i)
            below += thingsShownIn(shown.at(i), tree, belowHoldsAHeading);
        if (introducesAHeading || (!controlBeside && below < 2))
            continue;
        faults.append(QStringLiteral("a section's title not read as a heading: \"%1\" (%2), read as %3")
                          .arg(item->property("text").toString(), nameOf(item), element->describe()));
    }
    return faults;
}

// Whether `item` draws its content faded as a disabled control does (a file still syncing: its symbol
// at half strength), though Qt Quick and the design system call it enabled.
bool isDrawnDimmed(const QQuickItem *item)
{
    QList<const QQuickItem *> pending;
    for (const QQuickItem *child : item->childItems())
        pending.append(child);
    while (!pending.isEmpty()) {
        const QQuickItem *child = pending.takeLast();
        if (!child->isVisible() || child->opacity() <= 0)
            continue;
        // What another element reads is that element's.
        if (QAccessible::queryAccessibleInterface(const_cast<QQuickItem *>(child)) && !isDecorative(child)
            && !child->inherits("QQuickText"))
            continue;
        qreal opacity = 1;
        for (const QQuickItem *it = child; it && it != item; it = it->parentItem())
            opacity *= it->opacity();
        if (isDecorative(child) && opacity < 0.6)
            return true;
        for (const QQuickItem *grandchild : child->childItems())
            pending.append(grandchild);
    }
    return false;
}

// What is drawn dimmed is read as unavailable, and the focus ring is drawn whole, never faded with the
// control it marks.
QStringList dimmedFaults(QQuickWindow *window, const QList<Element> &tree)
{
    static const QStringList controls { QStringLiteral("push button"), QStringLiteral("toggle button"),
        QStringLiteral("check box"), QStringLiteral("radio button"), QStringLiteral("menu item"),
        QStringLiteral("list item") };
    QStringList faults;
    for (QQuickItem *item : shownItems(window->contentItem())) {
        const Element *element = elementAt(tree, busPathOf(item));
        if (element && controls.contains(element->role) && isDrawn(item) && isDrawnDimmed(item)
            && (element->has("enabled") || element->has("sensitive")))
            faults.append(
                QStringLiteral("drawn dimmed, read as enabled: %1 (%2)").arg(element->describe(), nameOf(item)));
    }
    for (QQuickItem *ring : ringsShownIn(window->contentItem())) {
        qreal opacity = 1;
        for (const QQuickItem *it = ring; it; it = it->parentItem())
            opacity *= it->opacity();
        if (opacity < 0.99)
            faults.append(
                QStringLiteral("a focus ring drawn at %1 of its strength: %2").arg(opacity).arg(nameOf(ring)));
    }
    return faults;
}

// Whether the object `probe` names is on screen: a popup open, a picker's list open, an item shown.
bool isProbeShown(RealWindow &w, const QString &probe)
{
    if (probe == QLatin1String("toolTip"))
        return !shownToolTip(w.window()).isEmpty();
    for (QObject *object : objectsNamed(w, probe)) {
        if (object->inherits("QQuickComboBox")) {
            auto *popup = object->property("popup").value<QObject *>();
            if (popup && popup->property("opened").toBool())
                return true;
        } else if (object->inherits("QQuickPopup")) {
            if (object->property("opened").toBool())
                return true;
        } else if (object->inherits("QQuickAbstractDialog") || object->inherits("QQuickFileDialog")) {
            if (object->property("visible").toBool())
                return true;
        } else if (auto *item = qobject_cast<QQuickItem *>(object); item && isShown(item)) {
            return true;
        } else if (!qobject_cast<QQuickItem *>(object)) {
            return true;
        }
    }
    return false;
}

// The element that reads `item`: its own, or that of the nearest item around it that has one.
QAccessibleInterface *elementReading(QQuickItem *item)
{
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        if (QAccessibleInterface *element = QAccessible::queryAccessibleInterface(it);
            element && element->role() != QAccessible::NoRole)
            return element;
    }
    return nullptr;
}

// What the keys stand on in a list, grid, picker or menu: the row a list that keeps the keys marks as
// theirs (`KavloAccessible.keyCurrent`), the highlighted row of an open picker, the item a focus ring
// marks on what holds the keys (a grid's day), else what holds them.
QQuickItem *reachedItem(RealWindow &w)
{
    QList<QQuickItem *> pending { w.window()->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        pending.append(item->childItems());
        if (const KavloAccessible *attached = KavloAccessible::of(item);
            attached && attached->keyCurrent() && isShown(item))
            return item;
        if (!item->inherits("QQuickComboBox"))
            continue;
        auto *popup = item->property("popup").value<QObject *>();
        auto *list = popup && popup->property("opened").toBool() ? popup->property("contentItem").value<QQuickItem *>()
                                                                 : nullptr;
        if (!list)
            continue;
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row),
            Q_ARG(int, item->property("highlightedIndex").toInt()));
        return row;
    }
    QQuickItem *focused = w.window()->activeFocusItem();
    if (!focused)
        return nullptr;
    for (QQuickItem *ring : ringsShownIn(w.window()->contentItem())) {
        const auto *target = ring->property("target").value<QQuickItem *>();
        // (A ring drawn by what holds the keys, or by a holder of it, marks that.)
        if (target && isWithin(focused, target) && ring->parentItem() && !isWithin(focused, ring->parentItem()))
            return ring->parentItem();
    }
    return focused;
}

// Presses each of `keys` with the keys in a list, grid, picker or menu: each press that moves them must
// be heard as a move of the focus naming the item reached, with what it carries (its name and
// description as the window gives them), and once: a move heard twice is one message said twice. What
// is heard after a press is what came before the barrier sent after it.
QStringList unheardMoves(WalkWindow &walk, const QList<QKeyCombination> &keys)
{
    QStringList faults;
    RealWindow &w = walk.w;
    int moves = 0;
    // Whether `item` is the row a list marks as the keys' own.
    const auto isKeyRow = [](const QQuickItem *item) {
        const KavloAccessible *attached = KavloAccessible::of(item);
        return attached && attached->keyCurrent();
    };
    for (const QKeyCombination key : keys) {
        QQuickItem *before = reachedItem(w);
        // Everything sent before the key is heard before it is pressed.
        if (!w.waitForFrame() || !walk.barrier->pass(*walk.events)) {
            faults.append(QStringLiteral("no barrier heard"));
            break;
        }
        const qsizetype from = walk.events->heard().size();
        if (!w.key(key.key(), key.keyboardModifiers())) {
            faults.append(QStringLiteral("key %1 not delivered").arg(int(key.key())));
            continue;
        }
        // A list moves its key row as the key is handled; the row reached may be built a frame or more
        // later, as the list scrolls to it.
        if (isKeyRow(before) && !waitUntil([&] { return isKeyRow(reachedItem(w)); })) {
            faults.append(QStringLiteral("after key %1 no row holds the keys").arg(int(key.key())));
            continue;
        }
        QQuickItem *now = reachedItem(w);
        // (A frame first: the row reached is announced on the next turn.)
        if (!w.waitForFrame() || !walk.barrier->pass(*walk.events)) {
            faults.append(QStringLiteral("no barrier heard"));
            break;
        }
        if (!now) {
            faults.append(QStringLiteral("after key %1 nothing holds the keys").arg(int(key.key())));
            continue;
        }
        if (now == before)
            continue;
        ++moves;
        // One element says it holds the keys: the row reached, not also what keeps them for it (the
        // search field beside the result it marked).
        if (QQuickItem *holder = w.window()->activeFocusItem(); holder && holder != now) {
            QAccessibleInterface *held = QAccessible::queryAccessibleInterface(holder);
            if (held && held->state().focused)
                faults.append(QStringLiteral("after key %1, %2 says it holds the keys beside %3")
                                  .arg(int(key.key()))
                                  .arg(describe(holder), describe(now)));
        }
        QAccessibleInterface *element = elementReading(now);
        const QString name = element ? element->text(QAccessible::Name) : QString();
        const QString description = element ? element->text(QAccessible::Description) : QString();
        const QList<HeardFocus> heard = walk.events->heard().mid(from);
        const auto times = std::count_if(heard.cbegin(), heard.cend(), [&](const HeardFocus &focus) {
            return !Barrier::isBarrier(focus) && !name.isEmpty() && focus.name == name
                && focus.description == description;
        });
        QStringList others;
        for (const HeardFocus &focus : heard) {
            if (!Barrier::isBarrier(focus) && (focus.name != name || focus.description != description))
                others.append(QStringLiteral("%1 \"%2\"").arg(focus.role, focus.name));
        }
        if (times > 1 || (times == 1 && !others.isEmpty()))
            faults.append(QStringLiteral("a move heard %1 times, and %2 besides: key %3 reached %4 \"%5\"")
                              .arg(times)
                              .arg(others.isEmpty() ? QStringLiteral("nothing") : others.join(QStringLiteral("; ")))
                              .arg(int(key.key()))
                              .arg(describe(now), name));
        if (times == 0) {
            QStringList said;
            for (const HeardFocus &focus : heard) {
                if (!Barrier::isBarrier(focus))
                    said.append(QStringLiteral("%1 \"%2\" (%3)").arg(focus.role, focus.name, focus.description));
            }
            faults.append(QStringLiteral("a move not heard: key %1 reached %2 \"%3\" (%4); heard %5")
                              .arg(int(key.key()))
                              .arg(describe(now), name, description,
                                  said.isEmpty() ? QStringLiteral("nothing") : said.join(QStringLiteral("; "))));
        }
    }
    if (moves == 0)
        faults.append(QStringLiteral("no key moved through the list"));
    return faults;
}

// Whether `reached` holds; when not, says which step of reaching a state failed (the walk's log shows it).
bool step(bool reached, const char *what)
{
    if (!reached)
        qInfo().noquote() << "the walk could not" << what;
    return reached;
}

// Gives the screen model `screenModel` the context `context` (null: none).
void setContext(QObject *screenModel, QObject *context)
{
    const QMetaProperty property
        = screenModel->metaObject()->property(screenModel->metaObject()->indexOfProperty("context"));
    QVariant value(property.metaType());
    if (context)
        value = QVariant(property.metaType(), &context);
    property.write(screenModel, value);
}

// Closes whatever the last state left open (a popup, an overlay, a sheet, the inline editor, a tooltip),
// so the next state starts from the workspace's page.
bool closeLayers(WalkWindow &walk)
{
    RealWindow &w = walk.w;
    KavloAppModel &model = w.model();
    if (!restThePointer(w))
        return false;
    const auto anyPopupOpen = [&] { return !openPopups(w).isEmpty(); };
    // Escape closes the frontmost layer, as a person closes it.
    for (int press = 0; press < 8 && (anyPopupOpen() || frontOverlay(w.window())); ++press) {
        if (!step(w.key(Qt::Key_Escape), "press Escape"))
            return false;
        w.settle();
    }
    if (walk.contextless) {
        setContext(walk.contextless, shellOf(w)->property("chatContext").value<QObject *>());
        walk.contextless.clear();
    }
    if (model.appPhase() == KavloAppPhase::ready) {
        model.dismissTransientChrome();
        model.toasts()->setToast(std::nullopt);
        if (model.tasksController()->isTaskEditorSheetPresented()
            || model.tasksController()->isInspectorTaskEditorPresented())
            model.tasksController()->cancelTaskEditor();
        if (model.tasksController()->isProjectManagementSheetPresented())
            model.tasksController()->dismissProjectManagementSheet();
        if (model.chat().activeThreadRootMessageID())
            model.chat().closeThread();
    }
    w.settle(1s);
    return step(waitUntil(
                    [&] { return !frontOverlay(w.window()) && !anyPopupOpen() && shownToolTip(w.window()).isEmpty(); }),
               "close the last state's layers")
        && w.waitForFrame();
}

// The first message row of the open conversation whose message satisfies `wanted`, brought to the keys.
bool keysOnAMessage(RealWindow &w, const std::function<bool(QAbstractItemModel *, int)> &wanted)
{
    QQuickItem *keys = findAllItems(w.window()->contentItem(), QStringLiteral("timelineKeys")).value(0);
    if (!keys)
        return false;
    keys->forceActiveFocus(Qt::TabFocusReason);
    QAbstractItemModel *rows = w.model().timelineRows();
    return rows && keyRowTo(w, rows, [&](int row) { return wanted(rows, row); }) && w.waitForFrame();
}

// The task with subtasks and a due date the task states show, selected on the tasks screen.
std::optional<Task> selectTheWalkTask(RealWindow &w)
{
    KavloAppModel &model = w.model();
    if (!w.item(QStringLiteral("tasksScreen"))) {
        model.navigateToTasks();
        w.settle(1s);
    }
    const std::optional<Task> task = taskWithSubtasksAndADueDate(model);
    if (!task)
        return std::nullopt;
    model.tasksController()->selectTask(task->id());
    w.settle();
    if (!waitUntil([&] { return isShown(w.item(QStringLiteral("taskInspector"))); }))
        return std::nullopt;
    return task;
}

// Gives the walk's task a file, once: the preview's files are still syncing, drawn dimmed.
bool giveTheTaskAFile(WalkWindow &walk)
{
    RealWindow &w = walk.w;
    if (walk.hasTaskFile)
        return waitUntil([&] { return isShown(w.item(QStringLiteral("taskAttachmentRow"))); });
    const QString path = QDir::temp().filePath(QStringLiteral("kavlo-walk-brief.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("brief") != 5)
        return false;
    file.close();
    FilePickerSeam::setFake([path](const FilePickRequest &) {
        return FilePickAnswer { { QUrl::fromLocalFile(path) }, std::nullopt };
    });
    const bool clicked = w.click(QStringLiteral("inspectorAddFile"));
    FilePickerSeam::setFake({});
    w.settle(5s);
    walk.hasTaskFile = clicked && waitUntil([&] { return isShown(w.item(QStringLiteral("taskAttachmentRow"))); });
    return walk.hasTaskFile;
}

// The first shown item under `root` that Tab stops on, in the order the items are laid out.
QQuickItem *firstStopIn(QQuickItem *root)
{
    if (!root || !isShown(root))
        return nullptr;
    if (root->activeFocusOnTab())
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *stop = firstStopIn(child))
            return stop;
    }
    return nullptr;
}

// Opens the picker `picker` from the keys (Space on it), its list showing.
bool openPicker(RealWindow &w, QQuickItem *picker)
{
    if (!step(picker && isShown(picker), "find the picker"))
        return false;
    if (!step(w.scrollIntoView(picker), "scroll the picker into view"))
        return false;
    picker->forceActiveFocus(Qt::TabFocusReason);
    if (!w.key(Qt::Key_Space))
        return false;
    auto *popup = picker->property("popup").value<QObject *>();
    return popup && waitUntil([&] { return popup->property("opened").toBool(); }) && w.waitForFrame();
}

// The screen model object of `kind` under `screen` (a TasksScreenModel, a ChatScreenModel).
QObject *screenModelUnder(QQuickItem *screen, const char *kind)
{
    for (QObject *child : screen->findChildren<QObject *>()) {
        if (child->inherits(kind))
            return child;
    }
    return nullptr;
}

// ---- The rules the published criteria give (HACKING.md, "Accessibility: the criteria and their
// checks"), each over the whole of every state.

// The roles of what a user acts on or types into.
const QStringList &controlRoles()
{
    static const QStringList roles { QStringLiteral("push button"), QStringLiteral("toggle button"),
        QStringLiteral("check box"), QStringLiteral("radio button"), QStringLiteral("page tab"),
        QStringLiteral("combo box"), QStringLiteral("menu item"), QStringLiteral("check menu item"),
        QStringLiteral("radio menu item"), QStringLiteral("list item"), QStringLiteral("text"), QStringLiteral("entry"),
        QStringLiteral("password text"), QStringLiteral("slider"), QStringLiteral("spin button"),
        QStringLiteral("link"), QStringLiteral("table cell") };
    return roles;
}

// Whether a reader meets `element` as something to act on: a control the keys can reach, or an item
// of a list or menu the arrows move through.
bool isActionable(const Element &element)
{
    return controlRoles().contains(element.role)
        && (element.has("focusable") || element.has("editable") || element.role == QLatin1String("list item")
            || element.role.contains(QLatin1String("menu item")));
}

// 2.4.6, 4.1.2: no two things to act on in one state read alike (role, name and description): a reader
// moving through them could not tell which item each acts on (which member a "Remove" removes). Those a
// scroll hides count too, as the keys bring them into view; while a layer is open, what it holds (its
// element at `layerPath`), as nothing else can be reached.
QStringList alikeControlFaults(const QList<Element> &tree, const QString &layerPath)
{
    QHash<QString, const Element *> first;
    QStringList faults;
    for (const Element &element : tree) {
        const bool inReach = layerPath.isEmpty() ? true : element.path.startsWith(layerPath + QLatin1Char('.'));
        if (!isActionable(element) || !inReach)
            continue;
        const QString reading
            = element.role + QLatin1Char('|') + folded(element.name) + QLatin1Char('|') + folded(element.description);
        if (const Element *earlier = first.value(reading)) {
            faults.append(QStringLiteral("read alike, which does what cannot be told: %1 and %2")
                              .arg(earlier->describe(), element.describe()));
            continue;
        }
        first.insert(reading, &element);
    }
    return faults;
}

// The bus path of the frontmost layer of `window` (the popup that shows it, where one does), or "".
QString frontmostLayerPath(QQuickWindow *window)
{
    QQuickItem *layer = KavloModal::frontmostLayerOf(window);
    if (!layer)
        return {};
    QQuickItem *shown = layer;
    for (QQuickItem *it = layer; it; it = it->parentItem()) {
        if (it->inherits("QQuickPopupItem"))
            shown = it;
    }
    return busPathOf(shown);
}

// 1.1.1, 1.3.1: a picture beside a text that says what it shows is decorative and goes unnamed: named
// as the text, it is read twice (a profile picture beside its heading "Profile picture").
QStringList pictureReadTwiceFaults(const QList<Element> &tree)
{
    QStringList faults;
    for (const Element &picture : tree) {
        if (picture.role != QLatin1String("image") || !picture.has("showing") || picture.name.trimmed().isEmpty())
            continue;
        for (const Element &text : tree) {
            if (isTextElement(text) && text.has("showing") && folded(text.name) == folded(picture.name)
                && standsBeside(text.extents, picture.extents))
                faults.append(QStringLiteral("a picture named as the text beside it, read twice: %1 beside %2")
                                  .arg(picture.describe(), text.describe()));
        }
    }
    return faults;
}

// 1.3.1, 4.1.2: a control is read by what it shows (its name and description hold every text inside it
// that no control of its own reads); list items are read so by listItemFaults.
QStringList unsaidContentFaults(const QList<Element> &tree)
{
    static const QStringList holders { QStringLiteral("push button"), QStringLiteral("toggle button"),
        QStringLiteral("check box"), QStringLiteral("radio button"), QStringLiteral("page tab"),
        QStringLiteral("menu item") };
    QStringList faults;
    for (const Element &holder : tree) {
        if (!holder.has("showing") || !holders.contains(holder.role))
            continue;
        const QString said = folded(holder.name + QLatin1Char(' ') + holder.description);
        for (const Element &text : tree) {
            if (!isInside(text, holder) || !isTextElement(text) || !text.has("showing")
                || text.name.trimmed().isEmpty())
                continue;
            const QList<const Element *> between = ancestorsOf(tree, text);
            const bool inControl = std::any_of(between.cbegin(), between.cend(),
                [&](const Element *other) { return isInside(*other, holder) && controlRoles().contains(other->role); });
            if (!inControl && !said.contains(folded(text.name)))
                faults.append(QStringLiteral("a control that does not say what it shows: %1 misses \"%2\"")
                                  .arg(holder.describe(), text.name.simplified()));
        }
    }
    return faults;
}

// 1.1.1, 1.3.1: a count drawn as a bare number (beside a symbol that tells a sighted user what it
// counts, a paperclip's "3", or in a pill beside a name) is read with what it counts: the element that
// reads it says the number before a word ("3 attachments", "3 unread"), or, a text that shows a titled
// value, after its title ("Open Tasks, 3"), never alone. A control's name names what it acts on, not the
// count: a row read "design-review, 3" says a bare number. Counts a scroll hides count too.
QStringList bareNumberFaults(QQuickWindow *window, const QList<Element> &tree)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    QStringList faults;
    for (const DrawnText &drawn : drawnTexts(window, true)) {
        if (!digits.match(drawn.text).hasMatch())
            continue;
        const QString number = QRegularExpression::escape(drawn.text);
        const QRegularExpression before(QStringLiteral("\\b%1\\s+\\p{L}").arg(number));
        const QRegularExpression titled(QStringLiteral("\\p{L}[\\p{L}\\s]*[,:]?\\s+%1\\b").arg(number));
        // (A reader says the name, then the description: "Members, 3".)
        const bool said = std::any_of(tree.cbegin(), tree.cend(), [&](const Element &element) {
            const QString spoken = (element.name + QStringLiteral(", ") + element.description).simplified();
            return standsBeside(drawn.shown, element.extents)
                && (before.match(spoken).hasMatch()
                    || (!controlRoles().contains(element.role) && titled.match(spoken).hasMatch()));
        });
        if (!said)
            faults.append(
                QStringLiteral("a number read without what it counts: \"%1\" (%2)").arg(drawn.text, drawn.item));
    }
    return faults;
}

// 1.3.1: an element says each thing once: what a reader speaks for it (its name, then its description)
// holds no sentence twice, and no count twice (the same number before the same word: a message's
// "3 thread replies" and "3 replies").
QStringList saidTwiceFaults(const QList<Element> &tree)
{
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?](\\s+|$)|\\n"));
    static const QRegularExpression count(QStringLiteral("\\b(\\d+)((?:\\s+\\p{L}+){1,3})"));
    QStringList faults;
    for (const Element &element : tree) {
        if (!element.has("showing") || element.role == QLatin1String("frame"))
            continue;
        const QString said = element.name + QStringLiteral(". ") + element.description;
        QSet<QString> sentences;
        for (const QString &sentence : said.split(sentenceEnd, Qt::SkipEmptyParts)) {
            const QString words = folded(sentence);
            if (words.isEmpty())
                continue;
            if (sentences.contains(words))
                faults.append(
                    QStringLiteral("a sentence said twice, \"%1\": %2").arg(sentence.simplified(), element.describe()));
            sentences.insert(words);
        }
        // Each count with the words said after it.
        QList<QPair<QString, QStringList>> counts;
        for (auto match = count.globalMatch(folded(said)); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const QPair<QString, QStringList> counted { found.captured(1),
                found.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts) };
            for (const auto &[number, words] : std::as_const(counts)) {
                if (number == counted.first && std::any_of(words.cbegin(), words.cend(), [&](const QString &word) {
                        return counted.second.contains(word);
                    })) {
                    faults.append(QStringLiteral("a count said twice, %1: %2").arg(number, element.describe()));
                    break;
                }
            }
            counts.append(counted);
        }
    }
    return faults;
}

// 2.1.1: every row of the page can be reached by the keys: a list is one tab stop or holds them, and a
// row read as one element (a named panel) is a stop, holds one or lies in a list that is one (the
// signed-in owner's row, which holds no control of its own, is a stop itself). Rows below the fold count
// too, as the keys bring them into view; what an open layer covers waits until it closes. Read over the
// items, which know a list scrolled out of view from one hidden (over the bus both read as not showing).
QStringList unreachableRowFaults(QQuickWindow *window, const QList<Element> &tree)
{
    const auto holdsAStop = [](const QQuickItem *item) {
        QList<const QQuickItem *> inside { item };
        while (!inside.isEmpty()) {
            const QQuickItem *it = inside.takeLast();
            if (!it->isVisible() || !it->isEnabled())
                continue;
            if (it->activeFocusOnTab())
                return true;
            for (const QQuickItem *child : it->childItems())
                inside.append(child);
        }
        return false;
    };
    const auto inAStop = [](const QQuickItem *item) {
        for (const QQuickItem *it = item->parentItem(); it; it = it->parentItem()) {
            if (it->activeFocusOnTab())
                return true;
        }
        return false;
    };
    QStringList faults;
    for (QQuickItem *item : shownItems(window->contentItem(), true)) {
        // (What the tree leaves out, an empty list among them, holds no row to reach. A row that reads
        // all it shows in its own name has no children and is reached all the same: the owner's member
        // row, with no control of its own.)
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(item);
        if (!element || !KavloModal::isFrontmost(item) || busPathOf(item).isEmpty())
            continue;
        const bool list = element->role() == QAccessible::List && element->childCount() > 0;
        const bool row = element->role() == QAccessible::Grouping && !element->text(QAccessible::Name).isEmpty();
        if ((list || row) && !holdsAStop(item) && !inAStop(item)) {
            const Element *read = elementAt(tree, busPathOf(item));
            faults.append(QStringLiteral("%1 the keys cannot reach: %2 (%3)")
                              .arg(list ? QStringLiteral("a list") : QStringLiteral("a row"),
                                  read ? read->describe() : element->text(QAccessible::Name), nameOf(item)));
        }
    }
    return faults;
}

// 1.3.2: what a reader reads one after another follows the page as it is drawn, down a column and across
// a row: of two elements side by side in the tree and in one column of the page (they share at least
// half the narrower's width), the one drawn wholly below is not read first; of two in one row (they
// share at least half the lower one's height), the one drawn wholly to the right (a form's Create beside
// its Cancel) is not read first. (The menu bar is reached by its own keys, F10
// and the mnemonics, as a desktop's menu bar is; a layer over the page, a tooltip or a notification, by
// itself as it opens or appears: neither is read in the course of the page.)
QStringList readingOrderFaults(const QList<Element> &tree)
{
    static const QStringList apart { QStringLiteral("menu bar"), QStringLiteral("dialog"), QStringLiteral("popup menu"),
        QStringLiteral("menu"), QStringLiteral("tool tip"), QStringLiteral("notification"), QStringLiteral("alert"),
        QStringLiteral("window") };
    QStringList faults;
    for (const Element &holder : tree) {
        if (!holder.has("showing"))
            continue;
        QList<const Element *> shown = childrenOf(tree, holder);
        shown.removeIf([](const Element *child) {
            return !child->has("showing") || child->extents.isEmpty() || apart.contains(child->role);
        });
        for (qsizetype i = 0; i < shown.size(); ++i) {
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                const QString misplaced = drawnOrderFault(shown.at(i)->extents, shown.at(j)->extents);
                if (!misplaced.isEmpty())
                    faults.append(QStringLiteral("read before what is drawn %1 it: %2 before %3")
                                      .arg(misplaced, shown.at(i)->describe(), shown.at(j)->describe()));
            }
        }
    }
    return faults;
}

// 2.4.11, 2.4.7: no control that can take the keys (a tab stop of the frontmost layer, or of the page
// while no layer is open) lies under something that shows over the window on its own (a toast): the
// control a user works from the keys is not hidden from them. Each is measured by its whole box, as it
// is worked: a text field's bounding rectangle is only its text.
QStringList coveredControlFaults(QQuickWindow *window)
{
    QList<QQuickItem *> floating;
    QList<QQuickItem *> controls;
    for (QQuickItem *item : shownItems(window->contentItem(), true)) {
        const QAccessibleInterface *element = QAccessible::queryAccessibleInterface(item);
        if (element && element->role() == QAccessible::Notification && isDrawn(item))
            floating.append(item);
        else if (item->activeFocusOnTab() && isDrawn(item) && KavloModal::isFrontmost(item))
            controls.append(item);
    }
    QStringList faults;
    for (QQuickItem *control : std::as_const(controls)) {
        for (QQuickItem *over : std::as_const(floating)) {
            if (over == control || over->isAncestorOf(control) || !KavloModal::isDrawnAbove(over, control))
                continue;
            const QRectF covered = drawnPart(control).intersected(drawnPart(over));
            if (covered.width() >= 1 && covered.height() >= 1)
                faults.append(QStringLiteral("a control the keys can reach lies under %1: %2 at %3,%4")
                                  .arg(nameOf(over), nameOf(control))
                                  .arg(covered.x())
                                  .arg(covered.y()));
        }
    }
    return faults;
}

// 2.5.3: a control that draws its label is named by it: the name holds the drawn words (a "Remove"
// named "Remove Alex Rivera"), so a user who says what they see reaches it. A button's label is its
// `buttonLabel`. Any other control that draws the words it reads (a sidebar row, a tab, a member's
// check box) is named by its label, the largest of those words, and of alike ones the first in reading
// order; what else it draws (a count, a subtitle, a status) may be said in its description.
QStringList labelInNameFaults(QQuickWindow *window, const QList<Element> &tree)
{
    static const QList<QAccessible::Role> controlRoles { QAccessible::Button, QAccessible::CheckBox,
        QAccessible::RadioButton, QAccessible::PageTab, QAccessible::MenuItem };
    const auto isControl = [](QQuickItem *item) {
        const QAccessibleInterface *element = QAccessible::queryAccessibleInterface(item);
        return element && controlRoles.contains(element->role());
    };
    const auto isOut
        = [](const QQuickItem *item) { return !item->isVisible() || item->opacity() <= 0 || isForeign(item); };
    QStringList faults;
    QList<QQuickItem *> pending { window->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (isOut(item))
            continue;
        pending.append(item->childItems());
        if (!isControl(item) || !isDrawn(item))
            continue;
        const QQuickItem *label = nullptr;
        if (QByteArray(item->metaObject()->className()).startsWith("KavloButton")) {
            label = findItem(item, QStringLiteral("buttonLabel"));
        } else {
            // The texts the control reads itself: those read by their holder, with no control between.
            // Its label is the largest of them (a card's title, not the status chip above it), and of
            // alike ones the first read.
            QRectF first;
            int largest = 0;
            QList<QQuickItem *> inside = item->childItems();
            while (!inside.isEmpty()) {
                QQuickItem *child = inside.takeLast();
                if (isOut(child) || isControl(child))
                    continue;
                inside.append(child->childItems());
                if (!child->property("readByHolder").toBool() || child->property("text").toString().trimmed().isEmpty()
                    || !isDrawn(child))
                    continue;
                // Lines of text may overlap by their spacing: one is in the other's line where its middle
                // lies within the other's height.
                const QRectF at = shownPart(child);
                const int size = child->property("font").value<QFont>().pixelSize();
                const bool sameLine = (at.center().y() > first.top() && at.center().y() < first.bottom())
                    || (first.center().y() > at.top() && first.center().y() < at.bottom());
                const bool readFirst = sameLine ? at.left() < first.left() : at.top() < first.top();
                if (!label || size > largest || (size == largest && readFirst)) {
                    label = child;
                    first = at;
                    largest = size;
                }
            }
        }
        const QString drawn = label && isDrawn(label) ? label->property("text").toString() : QString();
        const Element *element = elementAt(tree, busPathOf(item));
        if (!drawn.trimmed().isEmpty() && element && !folded(element->name).contains(folded(drawn)))
            faults.append(
                QStringLiteral("a control not named by its drawn label \"%1\": %2").arg(drawn, element->describe()));
    }
    return faults;
}

// 4.1.3: a message that appears on its own (an error line under a form, drawn in the error colour) is
// read as a notification and announced as it appears, without the keys moving to it: by itself, or, where
// it says what another announcement said (a failure's toast that shows the same message), by that one,
// once. A line that repeats a message another notification in view says (the error under each section
// that draws it) may be read as a plain text: that notification announces it.
QStringList statusMessageFaults(QQuickWindow *window, const QList<Element> &tree, const WalkWindow &walk)
{
    const QColor error = KavloThemeObject::instance()->error();
    QStringList faults;
    for (QQuickItem *item : shownItems(window->contentItem(), true)) {
        if (!item->inherits("QQuickText") || item->property("text").toString().isEmpty() || !isDrawn(item)
            || item->property("color").value<QColor>() != error)
            continue;
        // A field in error draws its label and its symbol in the error colour: read by the field (its
        // name, and its state an invalid entry), they are no message of their own.
        if (isDecorative(item) || item->property("readByHolder").toBool())
            continue;
        const Element *element = elementAt(tree, busPathOf(item));
        const QString message = folded(item->property("text").toString());
        const bool toldByAnother = element && std::any_of(tree.cbegin(), tree.cend(), [&](const Element &other) {
            return &other != element && other.role == QLatin1String("notification") && other.has("showing")
                && folded(other.name + QLatin1Char(' ') + other.description).contains(message);
        });
        if (element && element->role != QLatin1String("notification") && toldByAnother)
            continue;
        if (!element || element->role != QLatin1String("notification"))
            faults.append(QStringLiteral("a message not read as a notification: \"%1\" (%2), read as %3")
                              .arg(item->property("text").toString(), nameOf(item),
                                  element ? element->describe() : QStringLiteral("nothing")));
        else if (!walk.announced.contains(element->object)
            && std::none_of(walk.announcedTexts.cbegin(), walk.announcedTexts.cend(),
                [&](const QString &said) { return said.contains(folded(element->name)); }))
            faults.append(QStringLiteral("a message not announced as it appeared: ") + element->describe());
    }
    return faults;
}

// 4.1.2, 1.3.1: an open layer (a sheet, a popover, a menu that holds the keys) is read as modal, and
// nothing it covers is read as showing: what the keys and the pointer cannot reach, a reader does not
// meet either (what is drawn over the layer, a toast, stays in reach).
QStringList behindTheLayerFaults(QQuickWindow *window, const QList<Element> &tree)
{
    QQuickItem *layer = KavloModal::frontmostLayerOf(window);
    if (!layer)
        return {};
    QStringList faults;
    QQuickItem *layerItem = layer;
    for (QQuickItem *it = layer; it; it = it->parentItem()) {
        if (it->inherits("QQuickPopupItem"))
            layerItem = it;
    }
    const Element *layerElement = elementAt(tree, busPathOf(layerItem));
    if (!layerElement || !layerElement->has("modal"))
        faults.append(QStringLiteral("an open layer not read as modal: %1 (%2)")
                          .arg(layerElement ? layerElement->describe() : QStringLiteral("nothing"), nameOf(layer)));
    QList<QQuickItem *> pending { window->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item->isVisible() || item->opacity() <= 0)
            continue;
        // The layer and what it holds are in reach; so is what holds it.
        if (item == layerItem || layerItem->isAncestorOf(item))
            continue;
        pending.append(item->childItems());
        if (item->isAncestorOf(layerItem) || KavloModal::isDrawnAbove(item, layerItem))
            continue;
        // A picker's list a control of the layer opened lies on the window's overlay: in reach.
        const QObject *owner = item->parent();
        if (item->inherits("QQuickPopupItem") && owner && owner->property("opened").toBool())
            continue;
        const Element *element = elementAt(tree, busPathOf(item));
        if (element && element->has("showing"))
            faults.append(QStringLiteral("read as showing beneath an open layer: %1 (%2)")
                              .arg(element->describe(), nameOf(item)));
    }
    return faults;
}

// 4.1.2, 2.4.3: one element at a time says it holds the keys: the control that holds them, or in a
// list that keeps them as one stop, its key row. Qt Quick marks every focus scope above that control
// focused too (a sheet's dialog while its field holds the keys, a list with its row): a reader asking
// where the keys are would hear several answers.
QStringList focusedElementFaults(const QList<Element> &tree)
{
    QStringList focused;
    for (const Element &element : tree) {
        if (element.has("focused"))
            focused.append(element.describe());
    }
    if (focused.size() <= 1)
        return {};
    return { QStringLiteral("%1 elements say they hold the keys: %2")
                 .arg(focused.size())
                 .arg(focused.join(QStringLiteral("; "))) };
}

// 4.1.2: every change of a checked or selected state is told to a reader as it happens, in the form
// this Qt's AT-SPI bridge sends on: a change of `checked` as a state change (Qt 6.4's bridge drops one
// of `selected` or `expanded`), a change of `selected` as a selection event on the element, which the
// bridge sends as the element's "selected" state change. Compared over the elements the last state's
// reading and this one both met showing; the window's events since then tell whether it was told.
QStringList silentChangeFaults(WalkWindow &walk, const QList<Element> &tree)
{
    QStringList faults;
    QHash<QString, QStringList> statesNow;
    for (const Element &element : tree) {
        if (!element.object.isEmpty() && element.has("showing"))
            statesNow.insert(element.object, element.states);
    }
    const auto told = [&](const QString &object, const char *state) {
        return std::any_of(walk.bridged->events.cbegin(), walk.bridged->events.cend(), [&](const BridgedEvent &event) {
            if (busObjectOf(event.id) != object)
                return false;
            if (QLatin1String(state) == QLatin1String("checked"))
                return event.type == QAccessible::StateChanged && event.changed.checked;
            return event.type == QAccessible::Selection || event.type == QAccessible::SelectionAdd
                || event.type == QAccessible::SelectionRemove;
        });
    };
    for (const Element &element : tree) {
        const auto before = walk.statesBefore.constFind(element.object);
        if (before == walk.statesBefore.cend() || !element.has("showing"))
            continue;
        for (const char *state : { "checked", "selected", "expanded" }) {
            if (before->contains(QLatin1String(state)) == element.has(state))
                continue;
            if (QLatin1String(state) == QLatin1String("expanded") || !told(element.object, state))
                faults.append(
                    QStringLiteral("a change of \"%1\" not told: %2").arg(QLatin1String(state), element.describe()));
        }
    }
    walk.statesBefore = statesNow;
    return faults;
}

// 2.4.2: the window is titled: a reader names it as the keys come into it.
QStringList windowTitleFaults(const QList<Element> &tree)
{
    QStringList faults;
    for (const Element &element : tree) {
        if (element.role == QLatin1String("frame") && !element.path.contains(QLatin1Char('.'))
            && element.name.trimmed().isEmpty())
            faults.append(QStringLiteral("a window without its title: ") + element.describe());
    }
    return faults;
}

// 2.1.4: no command answers a key alone: every shortcut a command names holds Ctrl, Alt or Meta, so
// a reader's own keys and speech input type nothing into a command.
QStringList characterKeyFaults(const QList<Element> &tree)
{
    static const QRegularExpression chord(
        QStringLiteral("^(Ctrl|Alt|Meta)\\+"), QRegularExpression::CaseInsensitiveOption);
    QStringList faults;
    for (const Element &element : tree) {
        for (const QString &binding : element.keyBindings) {
            if (!chord.match(binding).hasMatch() && !binding.startsWith(QLatin1String("<")))
                faults.append(QStringLiteral("a command on a key alone, \"%1\": %2").arg(binding, element.describe()));
        }
    }
    return faults;
}

// 2.5.8: every target (a control that can take the keys, which the pointer works too) is at least 24
// by 24, or a circle of 24 across on its centre meets no other target: a pointer lands on the one
// meant. A control's target is the shape its focus ring outlines (a field's box around its text, the
// row a list marks), else the control itself; it counts where any of it shows.
QStringList targetSizeFaults(QQuickWindow *window)
{
    QHash<QQuickItem *, QRectF> outlined;
    QList<QQuickItem *> stops;
    QList<QQuickItem *> pending { window->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        // (A ring shows only on the control that has the keys; it outlines its control all the same.)
        if (QByteArray(item->metaObject()->className()).startsWith("KavloFocusRing")) {
            auto *target = item->property("target").value<QQuickItem *>();
            if (target && item->parentItem() && item->property("current").toBool())
                outlined[target] = outlined.value(target).united(
                    item->parentItem()->mapRectToScene(item->parentItem()->boundingRect()));
            continue;
        }
        if (!item->isVisible() || item->opacity() <= 0 || isForeign(item))
            continue;
        pending.append(item->childItems());
        if (item->activeFocusOnTab() && isDrawn(item) && KavloModal::isFrontmost(item))
            stops.append(item);
    }
    QList<QPair<QQuickItem *, QRectF>> targets;
    for (QQuickItem *stop : std::as_const(stops))
        targets.append({ stop, outlined.value(stop).united(stop->mapRectToScene(stop->boundingRect())) });
    QStringList faults;
    for (const auto &[target, box] : std::as_const(targets)) {
        if (box.width() >= 24 && box.height() >= 24)
            continue;
        const QPointF centre = box.center();
        for (const auto &[other, otherBox] : std::as_const(targets)) {
            if (other == target || other->isAncestorOf(target) || target->isAncestorOf(other))
                continue;
            const qreal dx = std::max({ 0.0, otherBox.left() - centre.x(), centre.x() - otherBox.right() });
            const qreal dy = std::max({ 0.0, otherBox.top() - centre.y(), centre.y() - otherBox.bottom() });
            if (dx * dx + dy * dy < 12 * 12) {
                faults.append(
                    QStringLiteral("a target smaller than 24 by 24 (%1x%2) with another within its reach: %3 beside %4")
                        .arg(box.width())
                        .arg(box.height())
                        .arg(nameOf(target), nameOf(other)));
                break;
            }
        }
    }
    return faults;
}

// What an announcement of a notification says: its name and its description, as a reader speaks them.
QString saidBy(const BridgedEvent &event)
{
    return folded(event.name + QLatin1Char(' ') + event.description);
}

// Whether something answers the action `action` of the element of `item`: a handler of the
// `Accessible` signal for it (`Accessible.onToggleAction`), the item's own `accessible<Action>Action()`,
// a Qt Quick Controls button (which Qt presses or toggles as a click does), or, for a scroll bar, a
// slider or a spin box, its own step (Increase and Decrease). The focus action gives the item the keys.
bool answersAction(QQuickItem *item, QAccessible::Role role, const QString &action)
{
    if (action == QAccessibleActionInterface::setFocusAction())
        return true;
    if (item->inherits("QQuickAbstractButton")
        && (action == QAccessibleActionInterface::pressAction()
            || action == QAccessibleActionInterface::toggleAction()))
        return true;
    if (QQuickAccessibleAttached *attached = QQuickAccessibleAttached::attachedProperties(item)) {
        const QByteArray signal = (action.left(1).toLower() + action.mid(1) + QStringLiteral("Action()")).toLatin1();
        const int index = attached->metaObject()->indexOfSignal(signal.constData());
        if (index >= 0
            && QObjectPrivate::get(attached)->isSignalConnected(
                uint(QMetaObjectPrivate::signalIndex(attached->metaObject()->method(index)))))
            return true;
    }
    if (item->metaObject()->indexOfMethod(("accessible" + action.toLatin1() + "Action()").constData()) >= 0)
        return true;
    const bool steps = role == QAccessible::ScrollBar || role == QAccessible::Slider || role == QAccessible::SpinBox;
    return steps
        && ((action == QAccessibleActionInterface::increaseAction()
                && item->metaObject()->indexOfMethod("increase()") >= 0)
            || (action == QAccessibleActionInterface::decreaseAction()
                && item->metaObject()->indexOfMethod("decrease()") >= 0));
}

// 4.1.2: every action an element offers a reader does what it says: something answers it (a reader's
// "Toggle" on a check box that nothing answers changes nothing, and the box still reads as one that can
// be ticked). What shows only (a subtask's line in the inspector, ticked in the editor) offers none.
QStringList actionFaults(QQuickWindow *window)
{
    QStringList faults;
    for (QQuickItem *item : shownItems(window->contentItem())) {
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(item);
        QAccessibleActionInterface *actions = element ? element->actionInterface() : nullptr;
        if (!actions || element->object() != item)
            continue;
        for (const QString &action : actions->actionNames()) {
            // (Only what a reader meets in the tree offers it anything.)
            if (!answersAction(item, element->role(), action) && !busPathOf(item).isEmpty())
                faults.append(QStringLiteral("an action nothing answers, \"%1\" of \"%2\" (%3)")
                                  .arg(action, element->text(QAccessible::Name), nameOf(item)));
        }
    }
    return faults;
}

// 4.1.2: what an element offers a reader it can do now, once each. An action offered twice is one a
// reader is told of twice (a button's own Press beside its handler's); an element read as unavailable
// (a file still syncing) offers nothing but taking the keys, as whatever else it offered would do
// nothing; a picker offers the Press that opens its list, as the desktop's combo boxes do
// (`pickerPressFaults` performs it).
QStringList offeredActionFaults(QQuickWindow *window)
{
    QStringList faults;
    for (QQuickItem *item : shownItems(window->contentItem())) {
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(item);
        QAccessibleActionInterface *actions = element ? element->actionInterface() : nullptr;
        if (!actions || element->object() != item || busPathOf(item).isEmpty())
            continue;
        const QStringList names = actions->actionNames();
        const QString name = element->text(QAccessible::Name);
        for (const QString &action : names) {
            if (names.count(action) > 1) {
                faults.append(QStringLiteral("an action offered %1 times, \"%2\" of \"%3\" (%4)")
                                  .arg(names.count(action))
                                  .arg(action, name, nameOf(item)));
                break;
            }
        }
        if (element->state().disabled) {
            for (const QString &action : names) {
                if (action != QAccessibleActionInterface::setFocusAction())
                    faults.append(
                        QStringLiteral("an action offered by what reads as unavailable, \"%1\" of \"%2\" (%3)")
                            .arg(action, name, nameOf(item)));
            }
        } else if (element->role() == QAccessible::ComboBox
            && !names.contains(QAccessibleActionInterface::pressAction())) {
            faults.append(
                QStringLiteral("a picker that offers no action to open it: \"%1\" (%2)").arg(name, nameOf(item)));
        }
    }
    return faults;
}

// 4.1.2: a picker's Press does what it says: performed as a reader's Press is (the bridge calls the
// element's own action), it opens the picker's list, which Escape closes again unchanged. Each picker
// the keys can reach now, once per window (its Press does not change with the state around it).
QStringList pickerPressFaults(WalkWindow &walk)
{
    RealWindow &w = walk.w;
    QStringList faults;
    for (QQuickItem *item : shownItems(w.window()->contentItem())) {
        if (!item->inherits("QQuickComboBox") || !isDrawn(item) || !KavloModal::isFrontmost(item)
            || !item->activeFocusOnTab())
            continue;
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(item);
        auto *popup = item->property("popup").value<QObject *>();
        if (!element || !popup || popup->property("visible").toBool() || element->state().disabled)
            continue;
        const QString name = element->text(QAccessible::Name);
        if (walk.pressedPickers.contains(item->objectName() + QLatin1Char('|') + name))
            continue;
        walk.pressedPickers.insert(item->objectName() + QLatin1Char('|') + name);
        const int chosen = item->property("currentIndex").toInt();
        QAccessibleActionInterface *actions = element->actionInterface();
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            continue;
        actions->doAction(QAccessibleActionInterface::pressAction());
        if (!waitUntil([&] { return popup->property("opened").toBool(); }, 20000))
            faults.append(
                QStringLiteral("a picker's Press that does not open its list: \"%1\" (%2)").arg(name, nameOf(item)));
        QMetaObject::invokeMethod(popup, "close");
        if (!waitUntil([&] { return !popup->property("visible").toBool(); }) || !w.waitForFrame())
            faults.append(QStringLiteral("a picker's list that never closed: \"%1\"").arg(name));
        if (item->property("currentIndex").toInt() != chosen)
            faults.append(QStringLiteral("a picker's Press that chose a row: \"%1\"").arg(name));
    }
    return faults;
}

// 1.3.1, 4.1.2: the item a screen shows as current is exposed as selected, and its like as not, whether
// or not it is drawn highlighted: the sidebar's row of the page shown, the tab of a view switch whose
// selected glass shows, and the task whose inspector shows (its list row, board card or calendar row,
// which the design leaves unhighlighted).
QStringList currentItemFaults(RealWindow &w, const QList<Element> &tree)
{
    KavloAppModel &model = w.model();
    const bool ready = model.appPhase() == KavloAppPhase::ready;
    const std::optional<QUuid> selectedTask = ready ? model.tasksController()->selectedTaskID() : std::nullopt;
    const SidebarSelection page = model.selection();
    QStringList faults;
    for (QQuickItem *item : shownItems(w.window()->contentItem())) {
        const QString name = item->objectName();
        std::optional<bool> current;
        if (name == QLatin1String("taskListRow") || name == QLatin1String("taskBoardCard")
            || name == QLatin1String("taskCalendarRow")) {
            QString taskId = item->property("taskId").toString();
            if (taskId.isEmpty())
                taskId = item->property("modelData").toMap().value(QStringLiteral("taskId")).toString();
            current = selectedTask && QUuid::fromString(taskId) == *selectedTask;
        } else if (ready && item->parentItem() && item->property("isTabStop").isValid()
            && (name == QLatin1String("dashboardRow") || name == QLatin1String("tasksRow")
                || name == QLatin1String("settingsRow") || name.startsWith(QLatin1String("conversationRow-")))) {
            using Kind = SidebarSelection::Kind;
            current = (name == QLatin1String("dashboardRow") && page.kind() == Kind::dashboard)
                || (name == QLatin1String("tasksRow") && page.kind() == Kind::tasks)
                || (name == QLatin1String("settingsRow") && page.kind() == Kind::settings)
                || (page.conversationID()
                    && QUuid::fromString(name.mid(int(qstrlen("conversationRow-")))) == *page.conversationID());
        } else if (name.startsWith(QLatin1String("segment"))) {
            QQuickItem *glass = findItem(item, QStringLiteral("selectedSegmentSurface"));
            if (!glass)
                continue;
            current = glass->isVisible() && glass->opacity() >= 1;
        }
        if (!current)
            continue;
        const Element *element = elementAt(tree, busPathOf(item));
        if (!element)
            continue;
        if (*current && (!element->has("selectable") || !element->has("selected")))
            faults.append(QStringLiteral("shown as current, not read as selected: %1 (%2)")
                              .arg(element->describe(), nameOf(item)));
        else if (!*current && element->has("selected"))
            faults.append(
                QStringLiteral("read as selected, not current: %1 (%2)").arg(element->describe(), nameOf(item)));
    }
    return faults;
}

// Notes the elements announced as they showed, and what the notifications among them said, from what
// the window handed over since the last state, and drops those events.
void noteAnnouncements(WalkWindow &walk)
{
    for (const BridgedEvent &event : std::as_const(walk.bridged->events)) {
        if (event.type != QAccessible::ObjectShow)
            continue;
        walk.announced.insert(busObjectOf(event.id));
        if (event.role == QAccessible::Notification)
            walk.announcedTexts.append(saidBy(event));
    }
    walk.bridged->events.clear();
}

// 4.1.3: one message is announced once for one cause. Of the notifications the window announced since
// the last state (each step of reaching a state is one cause: a refused save, a failed action), no two
// elements say one message (the same words, or one's words hold the other's: the error line under each
// section that draws it, and the failure's toast that shows it as its detail). (One element announces
// again as it shows again, a sheet reopened over a message it still shows; and the toast announces each
// message it shows.)
QStringList repeatedAnnouncementFaults(const WalkWindow &walk)
{
    QList<const BridgedEvent *> announced;
    for (const BridgedEvent &event : std::as_const(walk.bridged->events)) {
        if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification
            && !saidBy(event).isEmpty())
            announced.append(&event);
    }
    QStringList faults;
    for (qsizetype i = 0; i < announced.size(); ++i) {
        for (qsizetype j = i + 1; j < announced.size(); ++j) {
            const QString first = saidBy(*announced.at(i));
            const QString second = saidBy(*announced.at(j));
            if (announced.at(i)->id != announced.at(j)->id && (first.contains(second) || second.contains(first)))
                faults.append(QStringLiteral("one message announced twice: \"%1\" (%2) and \"%3\" (%4)")
                                  .arg(announced.at(i)->name + QLatin1Char(' ') + announced.at(i)->description,
                                      busObjectOf(announced.at(i)->id),
                                      announced.at(j)->name + QLatin1Char(' ') + announced.at(j)->description,
                                      busObjectOf(announced.at(j)->id)));
        }
    }
    return faults;
}

// 1.3.1, 3.3.2: a text that describes a field (the rules under a password field, a hint under a name)
// is tied to it: the field's description says it, so a reader hears it as the keys reach the field. A
// text read on its own right under an editable field, across the field's width, is a description left
// apart from the field unless the field's name or description says it.
QStringList untiedDescriptionFaults(const QList<Element> &tree)
{
    static const QStringList fields { QStringLiteral("text"), QStringLiteral("entry"),
        QStringLiteral("password text") };
    QStringList faults;
    for (const Element &field : tree) {
        if (!fields.contains(field.role) || !field.has("editable") || !field.has("showing"))
            continue;
        for (const Element &text : tree) {
            if (text.role != QLatin1String("label") || !text.has("showing") || text.name.trimmed().isEmpty())
                continue;
            const int below = text.extents.top() - field.extents.bottom();
            const bool under = below >= 0 && below <= 16 && text.extents.left() < field.extents.right()
                && text.extents.right() > field.extents.left();
            const QString words = folded(text.name);
            if (under && !folded(field.name).contains(words) && !folded(field.description).contains(words))
                faults.append(QStringLiteral("a description apart from its field: %1 under %2")
                                  .arg(text.describe(), field.describe()));
        }
    }
    return faults;
}

// 3.3.1, 4.1.2: a field drawn in error (its border in the error colour: a refusal of its value, from its
// own line or its form's) reads as an invalid entry over the bus, described by the refusal's words, and
// one drawn at rest does not; apart from that and the keys, it reads as its like at rest does (the
// bridge's own states, which the invalid entry is added to).
QStringList invalidFieldFaults(QQuickWindow *window, const QList<Element> &tree)
{
    QStringList faults;
    QList<QPair<QQuickItem *, const Element *>> fields;
    for (QQuickItem *item : shownItems(window->contentItem())) {
        if (!item->property("formError").isValid() || !item->property("error").isValid())
            continue;
        QQuickItem *input = findItem(item, QStringLiteral("fieldInput"));
        const Element *element = input ? elementAt(tree, busPathOf(input)) : nullptr;
        if (element && element->has("showing"))
            fields.append({ item, element });
    }
    const auto atRest = [](QStringList states) {
        states.removeAll(QStringLiteral("focused"));
        states.removeAll(QStringLiteral("invalid entry"));
        return states;
    };
    for (const auto &[field, element] : std::as_const(fields)) {
        const QString refusal = field->property("error").toString().isEmpty() ? field->property("formError").toString()
                                                                              : field->property("error").toString();
        if (!refusal.isEmpty() && !element->has("invalid entry"))
            faults.append(
                QStringLiteral("a field drawn in error, not read as an invalid entry: %1").arg(element->describe()));
        if (refusal.isEmpty() && element->has("invalid entry"))
            faults.append(QStringLiteral("a field at rest read as an invalid entry: %1").arg(element->describe()));
        if (!refusal.isEmpty() && !folded(element->description).contains(folded(refusal)))
            faults.append(QStringLiteral("a field in error that does not say why: %1").arg(element->describe()));
        for (const auto &[like, likeElement] : std::as_const(fields)) {
            if (like != field && likeElement->role == element->role && like->property("error").toString().isEmpty()
                && like->property("formError").toString().isEmpty()
                && atRest(likeElement->states) != atRest(element->states)) {
                faults.append(QStringLiteral("a field read otherwise than its like at rest: %1 beside %2")
                                  .arg(element->describe(), likeElement->describe()));
                break;
            }
        }
    }
    return faults;
}

// 4.1.2: every focus event the window sends names what the keys reached: a reader says nothing useful
// for an unnamed one (a menu bar taking the keys on the way into its menu).
QStringList unnamedFocusFaults(const WalkWindow &walk)
{
    QStringList faults;
    for (const BridgedEvent &event : std::as_const(walk.bridged->events)) {
        // (Inside Qt's own file dialog, which the walk reads only as a layer, the names are Qt's.)
        QAccessibleInterface *element = QAccessible::accessibleInterface(event.id);
        if (auto *item = element ? qobject_cast<QQuickItem *>(element->object()) : nullptr;
            item && foreignLayer() && foreignLayer()->isAncestorOf(item))
            continue;
        if (event.type == QAccessible::Focus && event.name.trimmed().isEmpty())
            faults.append(QStringLiteral("the keys reached something unnamed: role %1 (%2)")
                              .arg(int(event.role))
                              .arg(busObjectOf(event.id)));
    }
    return faults;
}
// The texts a reader takes for a status where the keys are: each text of the frontmost layer (or of the
// window, with none) read on its own, as a text or a notification, not within a row or a control a
// reader moves to, by the item that draws it.
QHash<QQuickItem *, QString> statusTexts(QQuickWindow *window)
{
    static const QList<QAccessible::Role> moveTargets { QAccessible::ListItem, QAccessible::PushButton,
        QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::MenuItem, QAccessible::PageTab,
        QAccessible::ComboBox, QAccessible::Cell, QAccessible::TreeItem };
    QQuickItem *layer = KavloModal::frontmostLayerOf(window);
    QHash<QQuickItem *, QString> texts;
    for (QQuickItem *item : shownItems(layer ? layer : window->contentItem(), true)) {
        if (!item->inherits("QQuickText") || !isDrawn(item) || busPathOf(item).isEmpty())
            continue;
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(item);
        if (!element || (element->role() != QAccessible::StaticText && element->role() != QAccessible::Notification))
            continue;
        bool withinATarget = false;
        for (QAccessibleInterface *holder = element->parent(); holder && !withinATarget; holder = holder->parent())
            withinATarget = moveTargets.contains(holder->role());
        if (!withinATarget)
            texts.insert(item, item->property("text").toString());
    }
    return texts;
}

// 4.1.3: what the keys change beside them is heard where they are. Of the status texts of the keys' layer
// before a step from the keys (`before`, with the window's events from `from` on), each one that the step
// changed or brought (a count, an error line) is announced as a notification saying it, the keys staying
// where they were.
QStringList unheardStatusChanges(WalkWindow &walk, const QHash<QQuickItem *, QString> &before, qsizetype from)
{
    QStringList faults;
    if (!walk.w.waitForFrame() || !walk.w.waitForFrame())
        return { QStringLiteral("no frame after a step from the keys") };
    const QList<BridgedEvent> sent = walk.bridged->events.mid(from);
    const QHash<QQuickItem *, QString> after = statusTexts(walk.w.window());
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto was = before.constFind(it.key());
        if (was != before.cend() && *was == it.value())
            continue;
        const QString words = folded(it.value());
        const bool heard = std::any_of(sent.cbegin(), sent.cend(), [&](const BridgedEvent &event) {
            return event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification
                && saidBy(event).contains(words);
        });
        if (!heard)
            faults.append(
                QStringLiteral("a change beside the keys not heard: \"%1\" (%2)").arg(it.value(), nameOf(it.key())));
    }
    return faults;
}

// A toast as the program shows one (a failed delete's) over whatever the state shows, the page or its
// frontmost layer: no control the keys can reach there lies under it.
QStringList toastOverTheStateFaults(WalkWindow &walk)
{
    RealWindow &w = walk.w;
    if (w.model().appPhase() != KavloAppPhase::ready || w.model().toasts()->toast())
        return {};
    w.model().toasts()->setToast(ToastState::persistent(QStringLiteral("Project delete failed"),
        QStringLiteral("The project could not be deleted. Try again in a moment."),
        QStringLiteral("exclamationmark.triangle")));
    // A frame lays the toast out, the next places it clear of what it would cover.
    QStringList faults;
    if (!waitUntil([&] { return isShown(w.item(QStringLiteral("toastTitle"))); }) || !w.waitForFrame()
        || !w.waitForFrame())
        faults.append(QStringLiteral("the toast never showed over the state"));
    else
        faults.append(coveredControlFaults(w.window()));
    w.model().toasts()->setToast(std::nullopt);
    w.settle();
    if (!waitUntil([&] { return !isShown(w.item(QStringLiteral("toastTitle"))); }) || !w.waitForFrame())
        faults.append(QStringLiteral("the toast over the state never went"));
    for (QString &fault : faults)
        fault.prepend(QStringLiteral("with a toast: "));
    return faults;
}

// Brings the walk's window from whatever the last state left to `state`; `arrows` gets the keys that
// move through the state's list, grid, picker or menu, once the keys stand in it.
bool reach(WalkWindow &walk, const QString &state, QList<QKeyCombination> &arrows)
{
    RealWindow &w = walk.w;
    KavloAppModel &model = w.model();
    if (walk.session == QLatin1String("workspace") && !closeLayers(walk))
        return false;

    if (state == QLatin1String("workspace")) {
        model.navigateToDashboard();
        w.settle(1s);
        return waitUntil([&] { return isShown(w.item(QStringLiteral("dashboardScreen"))); }) && w.waitForFrame();
    }
    if (state == QLatin1String("button tooltip")) {
        model.navigateToDashboard();
        w.settle(1s);
        QQuickItem *button = w.item(QStringLiteral("toolbar-presentSearch"));
        return button && w.waitStill(button) && w.input->moveTo(centreOf(button))
            && waitUntil([&] { return !shownToolTip(w.window()).isEmpty(); }) && w.waitForFrame();
    }
    if (state == QLatin1String("workspace picker")) {
        arrows = { Qt::Key_Down, Qt::Key_Up };
        return openPicker(w, w.item(QStringLiteral("workspacePicker")));
    }
    if (state == QLatin1String("file menu")) {
        arrows = { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up };
        // Opened as the pointer opens it, on its title in the menu bar.
        QQuickItem *title = findShownByText(w.window()->contentItem(), QStringLiteral("&File"));
        return step(title && w.click(title), "click File in the menu bar")
            && step(waitUntil([&] { return isProbeShown(w, QStringLiteral("menu-quit")); }), "open the File menu")
            && w.waitForFrame();
    }
    if (state == QLatin1String("toast")) {
        // A toast is announced as it appears: the window tells the platform's bridge that it showed, as
        // a notification by its title (the bridge reports that as the element turning showing, on which
        // a screen reader speaks a notification). Read as the window hands it over: a listener on the
        // bus for elements turning showing would stay registered with this Qt's bridge for good.
        const qsizetype from = walk.bridged->events.size();
        if (!show(w, state))
            return false;
        const QString title = model.toasts()->toast() ? model.toasts()->toast()->title : QString();
        // The window announces on the turn after the toast shows, which `show` has let run.
        const QList<BridgedEvent> bridged = walk.bridged->events.mid(from);
        const bool announced = std::any_of(bridged.cbegin(), bridged.cend(), [&](const BridgedEvent &event) {
            return event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification && !title.isEmpty()
                && event.name.contains(title);
        });
        if (!announced)
            walk.probeFaults.append(QStringLiteral("a toast not announced as it appears: \"%1\"").arg(title));
        return true;
    }
    if (state == QLatin1String("search") || state == QLatin1String("notifications")
        || state == QLatin1String("empty popover") || state == QLatin1String("channelSheet")
        || state == QLatin1String("directMessageSheet") || state == QLatin1String("projects editor")
        || state == QLatin1String("task editor new") || state == QLatin1String("task editor edit")
        || state == QLatin1String("settings") || state == QLatin1String("administration")
        || state == QLatin1String("thread") || state == QLatin1String("board") || state == QLatin1String("calendar")) {
        if (state == QLatin1String("empty popover"))
            model.workspaceNotifications()->install({});
        if (!show(w, state))
            return false;
        if (state == QLatin1String("search")) {
            // The field keeps the keys; the arrows walk the results. Typed once the field has them, and
            // the arrows wait for the results of what was typed: results that arrive after the first
            // arrow start the mark over, and the arrows would seem to move nothing.
            if (!step(waitUntil([&] {
                    QQuickItem *field = w.item(QStringLiteral("searchInput"));
                    return field && field->hasActiveFocus();
                }),
                    "give the search field the keys"))
                return false;
            // What the typing changes beside the field (the count of results) is heard there.
            const QHash<QQuickItem *, QString> before = statusTexts(w.window());
            const qsizetype from = walk.bridged->events.size();
            if (!w.type(QStringLiteral("e")))
                return false;
            w.settle(1s);
            QAbstractItemModel *results = model.workspaceSearch()->searchResults();
            QQuickItem *list = w.item(QStringLiteral("searchResultsList"));
            if (!step(model.workspaceSearch()->searchQuery() == QLatin1String("e") && list, "type into the search")
                || !step(waitUntil([&] {
                       w.settle();
                       return results->rowCount() >= 3 && list->property("count").toInt() == results->rowCount()
                           && findAllShown(w.window()->contentItem(), QStringLiteral("searchResultRow")).size() >= 3;
                   }),
                    "show the results"))
                return false;
            walk.probeFaults.append(unheardStatusChanges(walk, before, from));
            arrows = { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up };
        } else if (state == QLatin1String("notifications")) {
            QQuickItem *row = w.item(QStringLiteral("notificationRow"));
            if (!row)
                return false;
            row->forceActiveFocus(Qt::TabFocusReason);
            arrows = { Qt::Key_Down, Qt::Key_Up };
        } else if (state == QLatin1String("board") || state == QLatin1String("calendar")) {
            const QString layout = state == QLatin1String("board") ? QStringLiteral("tasksBoardLayout")
                                                                   : QStringLiteral("tasksCalendarLayout");
            QQuickItem *first = firstStopIn(w.item(layout));
            if (!step(first != nullptr, "find the layout's first stop"))
                return false;
            first->forceActiveFocus(Qt::TabFocusReason);
            // (The board's keys may start on a card of its last lane.)
            arrows = state == QLatin1String("board")
                ? QList<QKeyCombination> { Qt::Key_Left, Qt::Key_Down, Qt::Key_Right }
                : QList<QKeyCombination> { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up };
        } else if (state == QLatin1String("administration")) {
            // An archive the service refuses (a channel it does not know): the sheet shows the refusal
            // under each section that draws the administration's error, and its toast says it too.
            const QList<QObject *> sheets = objectsNamed(w, QStringLiteral("administrationSheetModel"));
            if (!step(sheets.size() == 1, "find the administration sheet's model")
                || !QMetaObject::invokeMethod(sheets.constFirst(), "archiveChannel",
                    Q_ARG(QString, QUuid::createUuid().toString(QUuid::WithoutBraces))))
                return false;
            w.settle(1s);
            if (!step(waitUntil([&] {
                    return isShown(w.item(QStringLiteral("membersError")))
                        && isShown(w.item(QStringLiteral("toastTitle")));
                }),
                    "show the refused archive"))
                return false;
        }
        return w.waitForFrame();
    }
    if (state == QLatin1String("channel name taken")) {
        // A save the service refuses: a new channel under the name of one the workspace has. The sheet
        // stays open with the service's error line under its form, which appears on its own.
        qint64 unread = 0;
        const QString taken = firstChannelName(model, &unread);
        if (!step(!taken.isEmpty(), "find a channel's name") || !show(w, QStringLiteral("channelSheet")))
            return false;
        QQuickItem *field = w.item(QStringLiteral("channelNameField"));
        if (!step(field && waitUntil([&] {
                const QQuickItem *keys = w.window()->activeFocusItem();
                return keys && (keys == field || field->isAncestorOf(keys));
            }),
                "give the name field the keys"))
            return false;
        // What the refusal changes beside the field (its error line) is heard there, and so is the field
        // turning into an invalid entry.
        const QHash<QQuickItem *, QString> before = statusTexts(w.window());
        const qsizetype from = walk.bridged->events.size();
        if (!step(w.type(taken), "type a taken name") || !step(w.key(Qt::Key_Return), "press Return to create")
            || !step(waitUntil([&] { return isShown(w.item(QStringLiteral("channelError"))); }), "show the error line")
            || !restThePointer(w))
            return false;
        walk.probeFaults.append(unheardStatusChanges(walk, before, from));
        if (!waitUntil(
                [&] {
                    const QList<HeardFocus> &turned = walk.events->invalidEntries();
                    return std::any_of(turned.cbegin(), turned.cend(), [](const HeardFocus &change) {
                        return change.name == QLatin1String("Channel name") && change.description == QLatin1String("1");
                    });
                },
                20000))
            walk.probeFaults.append(QStringLiteral("the name field turning into an invalid entry was not heard"));
        return w.waitForFrame();
    }
    if (state == QLatin1String("chat") || state == QLatin1String("message tooltip")
        || state == QLatin1String("message menu") || state == QLatin1String("disabled menu")
        || state == QLatin1String("file dialog") || state == QLatin1String("edit channel sheet")) {
        if (!isShown(w.item(QStringLiteral("attachmentButton"))) && !openAChannelWithAFile(w))
            return false;
        if (state == QLatin1String("chat")) {
            arrows = { Qt::Key_End, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down };
            QQuickItem *keys = findAllItems(w.window()->contentItem(), QStringLiteral("timelineKeys")).value(0);
            if (!keys)
                return false;
            keys->forceActiveFocus(Qt::TabFocusReason);
            return w.waitForFrame();
        }
        if (state == QLatin1String("message tooltip")) {
            QQuickItem *row = nullptr;
            for (QQuickItem *area : findAllShown(w.window()->contentItem(), QStringLiteral("rowArea"))) {
                QQuickItem *message = messageRowOf(area);
                if (message && message->property("canThreadReply").toBool()
                    && shownPart(area).height() >= area->height() - 1) {
                    row = area;
                    break;
                }
            }
            return row && w.waitStill(row) && w.input->moveTo(centreOf(row))
                && waitUntil([&] { return !shownToolTip(w.window()).isEmpty(); }) && w.waitForFrame();
        }
        if (state == QLatin1String("message menu")) {
            if (!step(keysOnAMessage(w,
                          [](QAbstractItemModel *rows, int row) {
                              return rows->data(rows->index(row, 0), rows->roleNames().key("canThreadReply")).toBool();
                          }),
                    "put the keys on a message"))
                return false;
            arrows = { Qt::Key_Down, Qt::Key_Up };
            return step(w.key(Qt::Key_F10, Qt::ShiftModifier), "press Shift+F10")
                && step(
                    waitUntil([&] { return isProbeShown(w, QStringLiteral("rowMenu")); }), "open the message's menu")
                && w.waitForFrame();
        }
        if (state == QLatin1String("disabled menu")) {
            // A file still syncing (the preview's are): its menu's entries are both disabled. Opened from
            // the keys, the first entry takes them.
            QQuickItem *file = w.item(QStringLiteral("attachmentButton"));
            if (!keysOnAMessage(w, [](QAbstractItemModel *rows, int row) {
                    return !rows->data(rows->index(row, 0), rows->roleNames().key("attachments")).toList().isEmpty();
                }))
                return false;
            file = nullptr;
            for (QQuickItem *candidate : findAllShown(w.window()->contentItem(), QStringLiteral("attachmentButton"))) {
                if (candidate->activeFocusOnTab())
                    file = candidate;
            }
            if (!file)
                return false;
            file->forceActiveFocus(Qt::TabFocusReason);
            arrows = { Qt::Key_Down, Qt::Key_Up };
            return w.key(Qt::Key_F10, Qt::ShiftModifier)
                && waitUntil([&] { return isShown(w.item(QStringLiteral("menuEntry_Open"))); }) && w.waitForFrame();
        }
        if (state == QLatin1String("file dialog")) {
            FilePickerSeam::setFake({});
            return w.click(QStringLiteral("headerAction_attachFiles"))
                && waitUntil([&] { return isProbeShown(w, QStringLiteral("fileDialog")); }) && w.waitForFrame();
        }
        // The open channel's settings, as its header's Edit opens them.
        model.chatSheets()->presentEditChannelComposer();
        w.settle(1s);
        return waitUntil([&] { return isShown(w.item(QStringLiteral("sheetTitle"))); }) && w.waitForFrame();
    }
    if (state == QLatin1String("tasks") || state == QLatin1String("task file menu")
        || state == QLatin1String("delete confirmation") || state == QLatin1String("inspector editor")) {
        model.tasksController()->setTaskViewModeRawValue(QStringLiteral("list"));
        const std::optional<Task> task = selectTheWalkTask(w);
        if (!task || !waitUntil([&] { return isShown(w.item(QStringLiteral("tasksListLayout"))); }))
            return false;
        if (state == QLatin1String("tasks")) {
            // The keys on the list, which moves its key row with the arrows.
            QQuickItem *list = w.item(QStringLiteral("tasksListLayout"));
            if (!step(list && list->activeFocusOnTab(), "find the task list's stop"))
                return false;
            list->forceActiveFocus(Qt::TabFocusReason);
            arrows = { Qt::Key_Down, Qt::Key_Up, Qt::Key_Up };
            return w.waitForFrame();
        }
        if (state == QLatin1String("task file menu")) {
            QQuickItem *file = giveTheTaskAFile(walk) ? w.item(QStringLiteral("taskAttachmentRow")) : nullptr;
            return file && w.click(file, 1, Qt::RightButton)
                && waitUntil([&] { return isProbeShown(w, QStringLiteral("taskAttachmentMenu")); }) && w.waitForFrame();
        }
        if (state == QLatin1String("delete confirmation"))
            return w.click(QStringLiteral("inspectorDelete"))
                && waitUntil([&] { return frontOverlay(w.window()) != nullptr; }) && w.waitForFrame();
        model.tasksController()->beginInspectorTaskEditor(task->id());
        w.settle(1s);
        return waitUntil([&] { return isShown(w.item(QStringLiteral("inspectorEditorForm"))); }) && w.waitForFrame();
    }
    if (state == QLatin1String("task picker") || state == QLatin1String("due date picker")
        || state == QLatin1String("editor delete confirmation")) {
        if (!show(w, QStringLiteral("task editor edit")))
            return false;
        if (state == QLatin1String("task picker")) {
            arrows = { Qt::Key_Down, Qt::Key_Up };
            return openPicker(w, w.item(QStringLiteral("pickerPriority")));
        }
        if (state == QLatin1String("due date picker")) {
            arrows = { Qt::Key_Right, Qt::Key_Down, Qt::Key_Left };
            return w.click(QStringLiteral("dueDateButton"))
                && waitUntil([&] { return isProbeShown(w, QStringLiteral("dueDateCalendar")); }) && w.waitForFrame();
        }
        return w.click(QStringLiteral("taskEditorDelete"))
            && waitUntil([&] { return isProbeShown(w, QStringLiteral("taskDeleteConfirmation")); }) && w.waitForFrame();
    }
    if (state == QLatin1String("onboarding sheet") || state == QLatin1String("member role picker")) {
        if (!show(w,
                state == QLatin1String("onboarding sheet") ? QStringLiteral("settings")
                                                           : QStringLiteral("administration")))
            return false;
        if (state == QLatin1String("member role picker")) {
            arrows = { Qt::Key_Down, Qt::Key_Up };
            return openPicker(w, w.item(QStringLiteral("rolePicker")));
        }
        QQuickItem *settings = w.item(QStringLiteral("settingsView"));
        QObject *screenModel = settings ? settings->property("screenModel").value<QObject *>() : nullptr;
        if (!screenModel)
            return false;
        screenModel->setProperty("presentedSheet", QStringLiteral("onboardingPreview"));
        w.settle(1s);
        return waitUntil([&] { return isProbeShown(w, QStringLiteral("onboardingSheet")); }) && w.waitForFrame();
    }
    if (state == QLatin1String("tasks unavailable") || state == QLatin1String("chat unavailable")) {
        // A screen model without the model's parts shows the screen's empty state.
        QObject *screenModel = nullptr;
        if (state == QLatin1String("tasks unavailable")) {
            model.navigateToTasks();
            w.settle(1s);
            QQuickItem *screen = w.item(QStringLiteral("tasksScreen"));
            step(screen != nullptr, "find the tasks screen");
            screenModel = screen ? screenModelUnder(screen, "kavlo::TasksScreenModel") : nullptr;
        } else {
            model.selectConversation(firstChannel(model).id());
            w.settle(1s);
            QQuickItem *shell = w.item(QStringLiteral("workspaceShell"));
            screenModel = shell ? screenModelUnder(shell, "kavlo::ChatScreenModel") : nullptr;
        }
        if (!step(screenModel != nullptr, "find the screen's model"))
            return false;
        setContext(screenModel, nullptr);
        if (state == QLatin1String("chat unavailable"))
            walk.contextless = screenModel;
        w.settle();
        const QString probe = state == QLatin1String("tasks unavailable") ? QStringLiteral("tasksUnavailable")
                                                                          : QStringLiteral("chatUnavailable");
        return waitUntil([&] { return isShown(w.item(probe)); }) && w.waitForFrame();
    }
    if (state == QLatin1String("empty priority queue")) {
        // Every open task done: the queue has nothing to feature.
        model.navigateToDashboard();
        for (const Task &task : model.tasksController()->activeTasks())
            model.tasksController()->deleteTask(task.id());
        w.settle(2s);
        return waitUntil([&] { return isShown(w.item(QStringLiteral("emptyQueue"))); }) && w.waitForFrame();
    }
    if (state == QLatin1String("workspace switched")) {
        // Another workspace chosen in the sidebar's picker from the keys: once it is open a reader hears
        // it, once, by its name (a toast), and the picker that keeps the keys is heard again as its list
        // closes.
        model.navigateToDashboard();
        w.settle(1s);
        QQuickItem *picker = w.item(QStringLiteral("workspacePicker"));
        auto *list = picker ? picker->property("popup").value<QObject *>() : nullptr;
        const std::optional<QUuid> before = model.selectedWorkspaceID();
        if (!step(list && model.workspaces().size() >= 2, "find the workspace picker and another workspace"))
            return false;
        picker->forceActiveFocus(Qt::TabFocusReason);
        if (!step(w.key(Qt::Key_Space) && waitUntil([&] { return list->property("opened").toBool(); })
                    && w.waitForFrame() && w.key(Qt::Key_Down),
                "open the picker's list and mark the next workspace"))
            return false;
        const qsizetype from = walk.bridged->events.size();
        if (!step(w.key(Qt::Key_Return), "choose it"))
            return false;
        w.settle(1s);
        if (!step(waitUntil([&] {
                w.settle();
                return model.selectedWorkspaceID() != before
                    && !model.workspaceAdministration()->isMutatingWorkspaceAdmin();
            }),
                "open the workspace chosen"))
            return false;
        if (!waitUntil([&] { return isShown(w.item(QStringLiteral("toast"))); }) || !w.waitForFrame()
            || !w.waitForFrame())
            return false;
        const QList<BridgedEvent> sent = walk.bridged->events.mid(from);
        QString name;
        for (const Workspace &workspace : model.workspaces()) {
            if (workspace.id() == model.selectedWorkspaceID())
                name = workspace.name;
        }
        const auto told = std::count_if(sent.cbegin(), sent.cend(), [&](const BridgedEvent &event) {
            return event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification && !name.isEmpty()
                && saidBy(event).contains(folded(name));
        });
        if (told != 1)
            walk.probeFaults.append(
                QStringLiteral("the workspace switched to, \"%1\", announced %2 times").arg(name).arg(told));
        const auto backOnThePicker = std::count_if(sent.cbegin(), sent.cend(), [&](const BridgedEvent &event) {
            return event.type == QAccessible::Focus
                && event.id == QAccessible::uniqueId(QAccessible::queryAccessibleInterface(picker));
        });
        if (backOnThePicker != 1)
            walk.probeFaults.append(
                QStringLiteral("the picker heard %1 times as its list closed").arg(backOnThePicker));
        return true;
    }
    if (state == QLatin1String("no workspace selected")) {
        model.setSelectedWorkspaceID(std::nullopt);
        w.settle(1s);
        return waitUntil([&] { return isShown(w.item(QStringLiteral("noWorkspaceSelected"))); }) && w.waitForFrame();
    }

    // The gates.
    if (state == QLatin1String("sign in busy")) {
        // A person's sign-in: the address and the password typed, the form sent with Return, the service
        // still answering.
        if (!waitUntil([&] { return isShown(w.item(QStringLiteral("passwordField"))); }))
            return false;
        w.ready.harness.auth->holds.held.insert(QStringLiteral("signIn"));
        walk.typedPassword = QStringLiteral("hunter2-secret");
        QQuickItem *email = findItem(w.item(QStringLiteral("emailField")), QStringLiteral("fieldInput"));
        QQuickItem *password = findItem(w.item(QStringLiteral("passwordField")), QStringLiteral("fieldInput"));
        if (!email || !password)
            return false;
        email->forceActiveFocus(Qt::TabFocusReason);
        if (!w.type(QStringLiteral("ana@kavlo.app")))
            return false;
        password->forceActiveFocus(Qt::TabFocusReason);
        if (!w.type(walk.typedPassword) || !w.key(Qt::Key_Return))
            return false;
        return waitUntil([&] { return w.ready.harness.auth->holds.next(QStringLiteral("signIn")) != nullptr; })
            && waitUntil([&] { return isShown(w.item(QStringLiteral("buttonSpinner"))); }) && w.waitForFrame();
    }
    if (state == QLatin1String("sign in")) {
        // The sign-in refused: the form shows why, the password still in its field.
        if (auto held = w.ready.harness.auth->holds.next(QStringLiteral("signIn")))
            held->fail(KavloError(QStringLiteral("Invalid login credentials")));
        w.ready.harness.auth->holds.held.remove(QStringLiteral("signIn"));
        w.settle();
        return waitUntil([&] {
            return isShown(w.item(QStringLiteral("passwordField")))
                && !isShown(w.item(QStringLiteral("buttonSpinner")));
        }) && w.waitForFrame();
    }
    if (state == QLatin1String("sign up")) {
        model.authenticationForm()->setAuthenticationMode(AuthenticationMode::signUp);
        w.settle();
        return waitUntil([&] { return isShown(w.item(QStringLiteral("passwordConfirmationField"))); })
            && w.waitForFrame();
    }
    if (state == QLatin1String("profile completion"))
        return waitUntil([&] { return isShown(w.item(QStringLiteral("profileCompletionGateView"))); })
            && w.waitForFrame();
    if (state == QLatin1String("setup create") || state == QLatin1String("setup join")) {
        if (!waitUntil([&] { return isShown(w.item(QStringLiteral("workspaceSetupGate"))); }))
            return false;
        if (state == QLatin1String("setup join")) {
            // An invite received through a link: the form shows the token it resolved.
            model.workspaceSetup()->receiveInvite(QStringLiteral("kavlo-invite-4F2A9C"));
            w.settle(1s);
            if (!waitUntil([&] { return isShown(w.item(QStringLiteral("joinWorkspaceForm"))); }))
                return false;
        }
        w.settle(1s);
        return w.waitForFrame();
    }
    if (state == QLatin1String("bootstrapping"))
        return waitUntil([&] { return isShown(w.item(QStringLiteral("bootstrappingShell"))); }) && w.waitForFrame();
    if (state == QLatin1String("failure")) {
        if (auto held = w.ready.harness.auth->holds.next(QStringLiteral("restoreSession")))
            held->fail(KavloError(QStringLiteral("The saved session could not be read.")));
        w.settle();
        return waitUntil([&] { return isShown(w.item(QStringLiteral("failureGate"))); }) && w.waitForFrame();
    }
    qInfo().noquote() << "no way to reach the walk state" << state;
    return false;
}

} // namespace

// What a screen reader meets in the real window (AT-SPI, read by pyatspi): nothing idle is announced
// (no spinner or skeleton at rest, no hidden control), every button has its name, and the shell's
// controls carry the names, roles and values their views give them.
class WindowAccessibilityTest final : public RealWindowTestCase {
    Q_OBJECT

private slots:
    void nothingIdleIsAnnouncedAndEveryButtonHasItsName_data()
    {
        QTest::addColumn<QString>("state");
        for (const char *state : { "workspace", "search", "notifications", "tasks", "settings", "chat" })
            QTest::newRow(state) << QString::fromLatin1(state);
    }
    void nothingIdleIsAnnouncedAndEveryButtonHasItsName()
    {
        QFETCH(QString, state);
        QVERIFY2(readsTheAccessibilityBus(), readsTheAccessibilityBusHowTo);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(show(w, state));
        QString error;
        const QList<Element> tree = accessibilityTree(error);
        QVERIFY2(!tree.isEmpty(), qPrintable(error));
        QStringList faults = hiddenButAnnounced(w.window());
        for (const Element &element : tree) {
            // (A sign-in still answering is no rest: its button shows the progress.)
            if ((element.role == QLatin1String("progress bar") || element.name == QLatin1String("Loading"))
                && state != QLatin1String("sign in busy"))
                faults.append(QStringLiteral("announced as loading at rest: ") + element.describe());
            if (element.role == QLatin1String("push button")
                && (element.name.trimmed().isEmpty() || element.name == QLatin1String("Button")))
                faults.append(QStringLiteral("a button without its name: ") + element.describe());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Moving through a list that is one tab stop with the arrow keys is heard as a move of the focus at
    // every step, naming the item reached: the messages of a conversation, the cards of the board, the
    // search results (the keys stay in the search field), and the calendar's rows from the Tab onto it.
    // The search is typed one key at a time, each key bringing other results: no key typed is heard as
    // a move onto a result (the list's rows taken back into its pool of reusable ones mark nothing), and
    // each arrow is heard once, on the row it marked.
    void movingWithTheKeysIsHeardAsFocus_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("messages") << QStringLiteral("messages");
        QTest::newRow("board") << QStringLiteral("board");
        QTest::newRow("search results") << QStringLiteral("search results");
        QTest::newRow("search results, typed key by key") << QStringLiteral("search results, typed key by key");
        QTest::newRow("calendar") << QStringLiteral("calendar");
    }
    void movingWithTheKeysIsHeardAsFocus()
    {
        QFETCH(QString, list);
        QVERIFY2(readsTheAccessibilityBus(), readsTheAccessibilityBusHowTo);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        KavloAppModel &model = w.model();
        AccessibilityFocusEvents events;
        QVERIFY(events.isListening());
        // The window learns from the bus that someone listens a little after the listener starts:
        // Tab until a move of the focus is heard.
        QVERIFY(waitUntil(
            [&] { return w.key(Qt::Key_Tab) && waitUntil([&] { return !events.heard().isEmpty(); }, 500); }, 120000));
        // Before the Tab onto the list and before each key, everything the window sent so far is heard
        // and dropped: what is heard after was sent after.
        Barrier barrier(w);

        // The item the keys reached in the list: the key row, card or marked result.
        std::function<QQuickItem *()> reached;
        QList<Qt::Key> steps;
        QStringList ringless;
        if (list == QLatin1String("messages")) {
            QVERIFY(openAChannelWithAFile(w));
            // From the control before the messages: Tab onto them is heard on their key row.
            if (focusedName(w) == QLatin1String("timelineKeys"))
                QVERIFY(w.key(Qt::Key_Tab, Qt::ShiftModifier));
            QVERIFY(barrier.dropHeard(events));
            QVERIFY(tabUntil(
                w, [&] { return focusedName(w) == QLatin1String("timelineKeys"); }, ringless));
            reached = [&] {
                for (QQuickItem *row : findAllShown(w.window()->contentItem(), QStringLiteral("messageBubble"))) {
                    QQuickItem *holder = messageRowOf(row);
                    if (holder && holder->property("isKeyRow").toBool()
                        && isWithin(holder, w.item(QStringLiteral("timelineList"))))
                        return holder;
                }
                return static_cast<QQuickItem *>(nullptr);
            };
            steps = { Qt::Key_End, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down };
        } else if (list == QLatin1String("board") || list == QLatin1String("calendar")) {
            QVERIFY(onTasksWithASelectedTask(w));
            model.tasksController()->setTaskViewModeRawValue(list);
            w.settle(1s);
            const QString layout = list == QLatin1String("board") ? QStringLiteral("tasksBoardLayout")
                                                                  : QStringLiteral("tasksCalendarLayout");
            const QString entry
                = list == QLatin1String("board") ? QStringLiteral("taskBoardCard") : QStringLiteral("taskCalendarRow");
            QTRY_VERIFY(isShown(w.item(entry)));
            QVERIFY(w.waitForFrame());
            reached = [&w, entry]() -> QQuickItem * {
                for (QQuickItem *item : findAllShown(w.window()->contentItem(), entry)) {
                    for (QQuickItem *child : item->childItems()) {
                        if (child->property("isCurrent").toBool() && child->property("focusTarget").isValid())
                            return item;
                    }
                }
                return nullptr;
            };
            // The screen gave the keys to its layout as it opened: from the control before it, Tab onto the
            // list is heard too, on the item the keys stand on.
            if (isWithin(w.window()->activeFocusItem(), w.item(layout)))
                QVERIFY(w.key(Qt::Key_Tab, Qt::ShiftModifier));
            QVERIFY(barrier.dropHeard(events));
            // (The calendar hands the keys on to its current day.)
            QVERIFY(tabUntil(
                w, [&] { return isWithin(w.window()->activeFocusItem(), w.item(layout)); }, ringless));
            // The board's keys start on the selected task's card, in whichever lane: Left to the first
            // lane, then on across it.
            steps = list == QLatin1String("board") ? QList<Qt::Key> { Qt::Key_Left, Qt::Key_Left, Qt::Key_Left,
                Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up }
                                                   : QList<Qt::Key> { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up };
        } else {
            QVERIFY(w.key(Qt::Key_K, Qt::ControlModifier));
            QTRY_VERIFY(
                w.item(QStringLiteral("searchInput")) && w.item(QStringLiteral("searchInput"))->hasActiveFocus());
            const QString query = list == QLatin1String("search results") ? QStringLiteral("e") : QStringLiteral("des");
            QAbstractItemModel *results = model.workspaceSearch()->searchResults();
            QQuickItem *shownResults = w.item(QStringLiteral("searchResultsList"));
            QVERIFY(results && shownResults);
            // (Enough rows that the arrows below move the mark twice.)
            const int fewest = list == QLatin1String("search results") ? 3 : 2;
            QVERIFY(barrier.dropHeard(events));
            for (qsizetype typed = 1; typed <= query.size(); ++typed) {
                QVERIFY(w.type(query.mid(typed - 1, 1)));
                w.settle(1s);
                // The results of what is typed so far, drawn.
                QTRY_VERIFY(model.workspaceSearch()->searchQuery() == query.left(typed) && results->rowCount() >= fewest
                    && shownResults->property("count").toInt() == results->rowCount()
                    && findAllShown(w.window()->contentItem(), QStringLiteral("searchResultRow")).size() >= fewest);
                QVERIFY(w.waitForFrame() && barrier.pass(events));
                QStringList heard;
                for (const HeardFocus &focus : events.heard()) {
                    if (!Barrier::isBarrier(focus))
                        heard.append(focus.role + QLatin1Char(' ') + focus.name);
                }
                QVERIFY2(heard.isEmpty(),
                    qPrintable(QStringLiteral("typing \"%1\" into the search: heard \"%2\"")
                                   .arg(query.left(typed), heard.join(QStringLiteral("\", \"")))));
                events.clear();
            }
            QVERIFY(w.waitForFrame());
            reached = [&]() -> QQuickItem * {
                for (QQuickItem *row : findAllShown(w.window()->contentItem(), QStringLiteral("searchResultRow"))) {
                    if (isShown(findItem(row, QStringLiteral("searchResultMark"))))
                        return row;
                }
                return nullptr;
            };
            steps = { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up };
        }

        const auto nameOf = [](QQuickItem *item) {
            QAccessibleInterface *element = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
            return element ? element->text(QAccessible::Name) : QString();
        };
        const auto heardOn
            = [&](const QString &name) { return [name](const HeardFocus &focus) { return focus.name == name; }; };
        // The Tab onto a list is heard on the item the keys stand on, before any key moves them, and not
        // on the list that holds them first: one move, one focus event.
        if (!list.startsWith(QLatin1String("search results"))) {
            QQuickItem *first = nullptr;
            QTRY_VERIFY(first = reached());
            QVERIFY2(events.waitFor(heardOn(nameOf(first))),
                qPrintable(QStringLiteral("Tab onto the %1: heard %2").arg(list, events.describeHeard())));
            QQuickItem *holder = w.window()->activeFocusItem();
            QVERIFY(w.waitForFrame() && barrier.pass(events));
            if (holder != first && !nameOf(holder).isEmpty())
                QVERIFY2(!Barrier::namesHeard(events).contains(nameOf(holder)),
                    qPrintable(QStringLiteral("Tab onto the %1: heard \"%2\" itself: %3")
                                   .arg(list, nameOf(holder), events.describeHeard())));
        }
        // The message a key moves the messages' key row to: End the newest, Up the next older, Down the
        // next newer, at either end the one it is on.
        QAbstractItemModel *rows = model.timelineRows();
        const auto messageMovedTo = [&](Qt::Key key) {
            const int last = rows ? rows->rowCount() - 1 : -1;
            const int at = rows ? rowOfMessage(rows, keyMessageID(w)) : -1;
            return key == Qt::Key_End ? 0 : key == Qt::Key_Up ? std::min(at + 1, last) : std::max(at - 1, 0);
        };
        // Each key that moves the keys is heard (one that meets the list's edge moves nothing).
        int moves = 0;
        for (const Qt::Key key : std::as_const(steps)) {
            QQuickItem *before = reached();
            const int messageWanted = list == QLatin1String("messages") ? messageMovedTo(key) : -1;
            QVERIFY(barrier.dropHeard(events));
            QVERIFY(w.key(key));
            // The state the key means: the lists move the keys as the key is handled, and the item reached
            // may be built a frame or more later, as the list scrolls to it.
            if (list == QLatin1String("messages"))
                QTRY_COMPARE_WITH_TIMEOUT(rowOfMessage(rows, keyMessageID(w)), messageWanted, 20000);
            QQuickItem *now = nullptr;
            QTRY_VERIFY2_WITH_TIMEOUT((now = reached()) != nullptr, qPrintable(list), 20000);
            if (now == before)
                continue;
            ++moves;
            const QString name = nameOf(now);
            QVERIFY2(!name.isEmpty(), qPrintable(describe(now)));
            QVERIFY2(events.waitFor(heardOn(name)),
                qPrintable(QStringLiteral("%1 after key %2: wanted \"%3\", heard %4")
                               .arg(list)
                               .arg(int(key))
                               .arg(name, events.describeHeard())));
            // The keys stay in the search field: the marked row is the one move heard, once.
            if (list.startsWith(QLatin1String("search results"))) {
                QVERIFY(w.waitForFrame() && barrier.pass(events));
                const QStringList heard = Barrier::namesHeard(events);
                QVERIFY2(heard == QStringList { name },
                    qPrintable(QStringLiteral("%1 after key %2: wanted \"%3\" once, heard \"%4\"")
                                   .arg(list)
                                   .arg(int(key))
                                   .arg(name, heard.join(QStringLiteral("\", \"")))));
            }
        }
        QVERIFY2(moves >= 2, qPrintable(QStringLiteral("%1: %2 moves").arg(list).arg(moves)));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }

    // Choosing a tab with Space is heard: the tab Right reached (heard as the focus) turns selected,
    // and a reader hears its "selected" state change over the bus (on which it says "selected"), in the
    // tasks' view switch and in the sign-in form's.
    void choosingATabWithSpaceIsHeard_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("the tasks' view") << QStringLiteral("taskViewModePicker") << QStringLiteral("Board");
        QTest::newRow("sign in or sign up") << QStringLiteral("authenticationModeControl") << QStringLiteral("Sign Up");
    }
    void choosingATabWithSpaceIsHeard()
    {
        QFETCH(QString, control);
        QFETCH(QString, chosen);
        QVERIFY2(readsTheAccessibilityBus(), readsTheAccessibilityBusHowTo);
        RealWindow w;
        if (control == QLatin1String("taskViewModePicker")) {
            QVERIFY(w.load(QSize(1400, 900)));
            w.model().navigateToTasks();
            w.model().tasksController()->setTaskViewModeRawValue(QStringLiteral("list"));
            w.settle(1s);
        } else {
            QVERIFY(w.loadWith(
                [](ModelHarness &harness) -> KavloAppModel & {
                    harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
                    return harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(true));
                },
                QSize(1400, 900)));
        }
        QQuickItem *tabs = nullptr;
        QTRY_VERIFY(isShown(tabs = w.item(control)));
        AccessibilityFocusEvents events;
        QVERIFY(events.isListening());
        Barrier barrier(w);
        QVERIFY(barrier.reach(events));
        // On the first tab from the keys, then Right to the next one.
        tabs->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.key(Qt::Key_Right));
        QVERIFY(events.waitFor([&](const HeardFocus &focus) { return focus.name == chosen; }));
        QVERIFY(barrier.dropHeard(events));
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_VERIFY(w.model().appPhase() == KavloAppPhase::authenticationRequired
                ? w.model().authenticationForm()->authenticationMode() == AuthenticationMode::signUp
                : w.model().tasksController()->taskViewModeRawValue() == QLatin1String("board"));
        // Everything the window sent for the key is heard once a barrier sent after it is.
        QVERIFY(w.waitForFrame() && barrier.pass(events));
        const QList<HeardFocus> selections = events.selections();
        QStringList heard;
        for (const HeardFocus &selection : selections)
            heard.append(QStringLiteral("%1 \"%2\" %3").arg(selection.role, selection.name, selection.description));
        QVERIFY2(std::any_of(selections.cbegin(), selections.cend(),
                     [&](const HeardFocus &selection) {
                         return selection.role == QLatin1String("page tab") && selection.name == chosen
                             && selection.description == QLatin1String("1");
                     }),
            qPrintable(QStringLiteral("heard: ") + heard.join(QStringLiteral("; "))));
    }

    // The keys reaching the menus are heard once, on what holds them, by its name: F10 or the File
    // menu's mnemonic opens the first menu with its first command that acts given the keys, and
    // nothing else is heard on the way (not the menu's list, nothing unnamed, not the bar). A row per
    // key, the first press after start-up, and Alt+F once F10 has entered the menu and left it.
    void reachingTheMenusFromTheKeysIsHeardOnceOnWhatHoldsThem_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("inTheMenu");
        QTest::addColumn<bool>("menuEnteredBefore");
        QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << true << false;
        QTest::newRow("Alt+F, the first after start-up") << int(Qt::Key_F) << int(Qt::AltModifier) << true << false;
        QTest::newRow("Alt+F after F10 entered the menu") << int(Qt::Key_F) << int(Qt::AltModifier) << true << true;
    }
    void reachingTheMenusFromTheKeysIsHeardOnceOnWhatHoldsThem()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, inTheMenu);
        QFETCH(bool, menuEnteredBefore);
        QVERIFY2(readsTheAccessibilityBus(), readsTheAccessibilityBusHowTo);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(show(w, QStringLiteral("workspace")));
        QQuickItem *search = w.item(QStringLiteral("toolbar-presentSearch"));
        QVERIFY(search);
        search->forceActiveFocus(Qt::TabFocusReason);
        QObject *fileMenu = w.window()->findChild<QObject *>(QStringLiteral("fileMenu"));
        QVERIFY(fileMenu);
        if (menuEnteredBefore) {
            QVERIFY(w.key(Qt::Key_F10));
            QTRY_VERIFY(fileMenu->property("opened").toBool() && w.window()->activeFocusItem()
                && w.window()->activeFocusItem()->objectName().startsWith(QLatin1String("menu-")));
            QVERIFY(w.key(Qt::Key_Escape));
            QTRY_VERIFY(!fileMenu->property("visible").toBool() && search->hasActiveFocus());
        }
        AccessibilityFocusEvents events;
        QVERIFY(events.isListening());
        Barrier barrier(w);
        QVERIFY(barrier.reach(events));
        QVERIFY(barrier.dropHeard(events));
        QVERIFY(w.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
        QTRY_VERIFY(fileMenu->property("opened").toBool());
        QQuickItem *keys = nullptr;
        QTRY_VERIFY((keys = w.window()->activeFocusItem()) && keys != search);
        QCOMPARE(keys->objectName().startsWith(QLatin1String("menu-")), inTheMenu);
        QAccessibleInterface *holder = elementReading(keys);
        QVERIFY(holder);
        const QString name = holder->text(QAccessible::Name);
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(describe(keys)));
        // Everything the window sent for the key is heard once a barrier sent after it is.
        QVERIFY(w.waitForFrame() && barrier.pass(events));
        const QStringList heard = Barrier::namesHeard(events);
        QVERIFY2(heard == QStringList { name },
            qPrintable(
                QStringLiteral("heard: \"%1\"; the keys on \"%2\"").arg(heard.join(QStringLiteral("\", \"")), name)));
        QVERIFY(w.key(Qt::Key_Escape));
        QTRY_VERIFY(!fileMenu->property("visible").toBool());
    }

    // A conversation as a screen reader reads it: the header's title as a heading; the list "Messages"
    // holding each message as one of its items, named by its author and time, with the message's texts
    // and controls inside it in the order they are laid out (the text, the file, the thread line); and the
    // composer as an editable text named by its placeholder.
    void aConversationReadsItsMessages()
    {
        QVERIFY2(readsTheAccessibilityBus(), readsTheAccessibilityBusHowTo);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(show(w, QStringLiteral("chat")));
        KavloAppModel &model = w.model();
        const Conversation conversation = model.chat().conversations()->conversations().constFirst();
        QVERIFY(conversation.kind == ConversationKind::channel);

        // A message with a file, as the window shows it.
        QQuickItem *file = nullptr;
        QVERIFY(waitUntil([&] {
            file = w.item(QStringLiteral("attachmentButton"));
            return isShown(file);
        }));
        QQuickItem *message = file;
        while (message && !message->property("authorName").isValid())
            message = message->parentItem();
        QVERIFY(message);
        const QString caption = message->property("authorName").toString() + QStringLiteral(" \u00B7 ")
            + message->property("timestampText").toString();
        const QString body = message->property("bodyText").toString();
        const QString fileName = QStringLiteral("Attachment ")
            + file->property("attachment").toMap().value(QStringLiteral("title")).toString();
        const bool hasThreadLine = message->property("canShowThreadAction").toBool();

        QString error;
        const QList<Element> tree = accessibilityTree(error);
        QVERIFY2(!tree.isEmpty(), qPrintable(error));

        QVERIFY2(findElement(tree, QStringLiteral("heading"), conversation.name), qPrintable(conversation.name));
        const Element *list = findElement(tree, QStringLiteral("list"), QStringLiteral("Messages"));
        QVERIFY(list);
        QVERIFY(list->has("focusable"));
        QList<const Element *> items;
        for (const Element *child : childrenOf(tree, *list)) {
            if (child->role == QLatin1String("list item"))
                items.append(child);
        }
        QVERIFY2(items.size() >= 2, "every message is an item of the list");
        const auto withCaption = std::find_if(items.cbegin(), items.cend(), [&](const Element *item) {
            const QList<const Element *> children = childrenOf(tree, *item);
            return item->name.simplified() == caption.simplified();
        });
        QVERIFY2(withCaption != items.cend(), qPrintable(QStringLiteral("no item named \"%1\"").arg(caption)));
        QStringList read;
        for (const Element *child : childrenOf(tree, **withCaption))
            read.append(child->role + QLatin1Char(':') + child->name.simplified());
        const qsizetype bodyAt = read.indexOf(QStringLiteral("label:") + body.simplified());
        const qsizetype fileAt = read.indexOf(QStringLiteral("push button:") + fileName);
        qsizetype threadAt = read.indexOf(QStringLiteral("push button:Open thread"));
        if (threadAt < 0)
            threadAt = read.indexOf(QStringLiteral("push button:Thread open"));
        QVERIFY2(bodyAt == 0 && fileAt > bodyAt && (!hasThreadLine || threadAt > fileAt),
            qPrintable(read.join(QStringLiteral(" | "))));

        const QString placeholder = QStringLiteral("Message #") + conversation.name;
        const Element *composer = findElement(tree, QStringLiteral("text"), placeholder);
        QVERIFY2(composer && composer->has("editable") && composer->has("focusable") && composer->has("showing"),
            qPrintable(composer ? composer->describe() : placeholder));
    }

    // The dashboard and the sidebar as a screen reader reads them, in a window too low for the whole
    // page and without scrolling it: the header's title, every section's title and the sidebar's
    // group titles as headings (as written, not upper-cased), each section's list named by its title.
    void theDashboardAndSidebarReadTheirHeadings()
    {
        QVERIFY2(readsTheAccessibilityBus(), readsTheAccessibilityBusHowTo);
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        QVERIFY(show(w, QStringLiteral("workspace")));
        QQuickItem *header = w.item(QStringLiteral("dashboardHeader"));
        QVERIFY(isShown(header));
        QStringList headings { header->property("title").toString(), QStringLiteral("Priority Queue"),
            QStringLiteral("Recent Threads"), QStringLiteral("Upcoming Work"), QStringLiteral("Activity"),
            QStringLiteral("Team") };
        QVERIFY(!headings.first().isEmpty());
        for (QQuickItem *title : findAllShown(w.window()->contentItem(), QStringLiteral("groupTitle")))
            headings.append(title->parentItem()->property("title").toString());
        QVERIFY(headings.size() >= 8);

        QString error;
        const QList<Element> tree = accessibilityTree(error);
        QVERIFY2(!tree.isEmpty(), qPrintable(error));
        QCOMPARE(w.item(QStringLiteral("dashboardPage"))->property("contentY").toReal(), 0.0);
        for (const QString &heading : std::as_const(headings))
            QVERIFY2(findElement(tree, QStringLiteral("heading"), heading), qPrintable(heading));
        for (const char *section : { "Priority Queue", "Recent Threads", "Upcoming Work", "Activity", "Team" }) {
            const Element *list = findElement(tree, QStringLiteral("list"), QString::fromLatin1(section));
            QVERIFY2(list && !childrenOf(tree, *list).isEmpty(), section);
        }
    }

    // The shell as a screen reader reads it: the toolbar's buttons with their hints, the picker, the
    // profile picture, and each sidebar row by its title with its value and hint (the selected one
    // selected too).
    void theShellReadsAsItShows()
    {
        QVERIFY2(readsTheAccessibilityBus(), readsTheAccessibilityBusHowTo);
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        QVERIFY(show(w, QStringLiteral("workspace")));
        KavloAppModel &model = w.model();
        const qsizetype openTasks = model.tasksController()->activeTasks().size();
        qint64 unread = 0;
        const QString channel = firstChannelName(model, &unread);
        QVERIFY(!channel.isEmpty());

        struct Expected {
            QString role;
            QString name;
            QString description;
            bool selected = false;
        };
        const QString tasksValue = QStringLiteral("%1 open items").arg(openTasks)
            + (openTasks > 0 ? QStringLiteral(", %1 unread").arg(openTasks) : QString());
        const QList<Expected> expected {
            { QStringLiteral("push button"), QStringLiteral("Search"),
                QStringLiteral("Search the current workspace.") },
            { QStringLiteral("push button"), QStringLiteral("Notifications"),
                QStringLiteral("Open unread notifications for the current workspace.") },
            { QStringLiteral("combo box"), QStringLiteral("Workspace"), {} },
            { QStringLiteral("image"), QStringLiteral("Profile"), {} },
            { QStringLiteral("push button"), QStringLiteral("Dashboard"),
                QStringLiteral("Workspace overview, Selected. Current selection."), true },
            { QStringLiteral("push button"), QStringLiteral("Tasks"), tasksValue + QStringLiteral(". Open Tasks.") },
            { QStringLiteral("push button"), QStringLiteral("New channel"),
                QStringLiteral("Create a channel. Open New channel.") },
            { QStringLiteral("push button"), channel,
                unread > 0 ? QStringLiteral("%1 unread. Open %2.").arg(unread).arg(channel)
                           : QStringLiteral("Open %1.").arg(channel) },
            { QStringLiteral("push button"), QStringLiteral("New DM"),
                QStringLiteral("Start a 1:1 chat. Open New DM.") },
            { QStringLiteral("push button"), QStringLiteral("Settings"),
                QStringLiteral("Workspace and profile. Open Settings.") },
        };

        QString error;
        const QList<Element> tree = accessibilityTree(error);
        QVERIFY2(!tree.isEmpty(), qPrintable(error));
        for (const Expected &want : expected) {
            QStringList candidates;
            const auto found = std::find_if(tree.cbegin(), tree.cend(), [&](const Element &element) {
                if (element.role != want.role || element.name != want.name)
                    return false;
                candidates.append(element.describe());
                return (want.description.isEmpty() || element.description == want.description)
                    && element.has("selected") == want.selected
                    && (want.role == QLatin1String("image") || element.has("focusable"));
            });
            QVERIFY2(found != tree.cend(),
                qPrintable(
                    QStringLiteral("%1 \"%2\" (%3)%4; found: %5")
                        .arg(want.role, want.name, want.description,
                            want.selected ? QStringLiteral(", selected") : QString(),
                            candidates.isEmpty() ? QStringLiteral("nothing") : candidates.join(QStringLiteral("; ")))));
        }
    }

    // An action from the keys that hands them on (a line deleted, a member's role changed or the member
    // removed, a channel archived or restored, a task's deletion confirmed, a notification opened, a
    // channel created) is heard where the keys land, and only there: no focus event on the sheet's
    // dialog, a pane, or a control the keys pass on their way (the Delete that opened a confirmation,
    // the bell that opened the popover, the message list a sheet was opened from). What lands them on a
    // list that keeps them as one stop is heard on the list and its key row.
    void anActionFromTheKeysIsHeardOnlyWhereTheKeysLand_data()
    {
        QTest::addColumn<QString>("action");
        // In this order over one window: what changes the workspace most comes last, so an earlier
        // action does not find what it opens gone (a notification of a deleted task).
        for (const char *action : { "edit task: a subtask line deleted", "notifications: a notification opened",
                 "channel sheet: a channel created", "inspector: a task deletion confirmed",
                 "administration: a role changed", "administration: a member removed",
                 "administration: a channel archived", "administration: a channel restored" })
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void anActionFromTheKeysIsHeardOnlyWhereTheKeysLand()
    {
        QFETCH(QString, action);
        QVERIFY2(readsTheAccessibilityBus(), readsTheAccessibilityBusHowTo);
        // The actions share one window, each begun from the page with nothing open over it; one that
        // failed leaves it in no known state, and the next makes a new one.
        if (!m_actionWalk || !m_actionRowPassed || !closeLayers(*m_actionWalk)) {
            m_actionWalk.reset();
            m_actionWalk = makeWalkWindow(QStringLiteral("workspace"), QSize(1400, 900));
        }
        m_actionRowPassed = false;
        QVERIFY(m_actionWalk);
        RealWindow &w = m_actionWalk->w;
        KavloAppModel &model = w.model();
        AccessibilityFocusEvents &events = *m_actionWalk->events;
        Barrier &barrier = *m_actionWalk->barrier;

        const auto nameOf = [](QQuickItem *item) {
            QAccessibleInterface *element = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
            return element ? element->text(QAccessible::Name) : QString();
        };
        const auto administrationView = [&] {
            QQuickItem *sheet = w.item(QStringLiteral("inviteManagementView"));
            return sheet ? sheet->property("view").value<QObject *>() : nullptr;
        };
        const auto channelIDs = [&](const char *property) {
            QStringList ids;
            if (QObject *view = administrationView()) {
                for (const QVariant &row : view->property(property).toList())
                    ids.append(row.toMap().value(QStringLiteral("id")).toString());
            }
            return ids;
        };
        const auto firstNamed = [&](QQuickItem *root, const QString &objectName, const QString &prefix) {
            for (QQuickItem *item : root ? findAllShown(root, objectName) : QList<QQuickItem *>()) {
                if (nameOf(item).startsWith(prefix))
                    return item;
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        WorkspaceAdministration *administration = model.workspaceAdministration();
        // The control that acts, the keys pressed on it before the one heard after, that key, and when the
        // action is done.
        QQuickItem *control = nullptr;
        QList<Qt::Key> before;
        Qt::Key last = Qt::Key_Return;
        std::function<bool()> done;
        if (action.startsWith(QLatin1String("administration"))) {
            QVERIFY(show(w, QStringLiteral("administration")));
            QTRY_VERIFY(!channelIDs("activeChannelRows").isEmpty());
        }
        if (action == QLatin1String("edit task: a subtask line deleted")) {
            QVERIFY(show(w, QStringLiteral("task editor edit")));
            const qsizetype lines = model.tasksController()->taskEditorDraft().subtasks.size();
            QTRY_VERIFY(control
                = firstNamed(w.item(QStringLiteral("taskEditorSheet")), QString(), QStringLiteral("Delete subtask")));
            done = [&model, lines] { return model.tasksController()->taskEditorDraft().subtasks.size() == lines - 1; };
        } else if (action == QLatin1String("administration: a role changed")) {
            QTRY_VERIFY(control = w.item(QStringLiteral("rolePicker")));
            const QString name = nameOf(control);
            // The picker's list: watched, not held, should its row go.
            const QPointer<QObject> list = control->property("popup").value<QObject *>();
            QVERIFY(list);
            before = { Qt::Key_Space, Qt::Key_Down };
            done = [&, list, name] {
                QQuickItem *focused = w.window()->activeFocusItem();
                return (!list || !list->property("visible").toBool()) && !administration->isMutatingWorkspaceAdmin()
                    && focused && nameOf(focused) == name;
            };
        } else if (action == QLatin1String("administration: a member removed")) {
            QTRY_VERIFY(control = w.item(QStringLiteral("removeMemberButton")));
            const QString name = nameOf(control);
            done = [&, name] {
                return !administration->isMutatingWorkspaceAdmin()
                    && !firstNamed(
                        w.item(QStringLiteral("inviteManagementView")), QStringLiteral("removeMemberButton"), name);
            };
        } else if (action == QLatin1String("administration: a channel archived")) {
            QTRY_VERIFY(control = firstNamed(w.item(QStringLiteral("activeChannels")),
                            QStringLiteral("lifecycleAction"), QStringLiteral("Archive ")));
            const QStringList active = channelIDs("activeChannelRows");
            done = [&, active] {
                return !administration->isMutatingWorkspaceAdmin() && channelIDs("activeChannelRows") != active;
            };
        } else if (action == QLatin1String("administration: a channel restored")) {
            // A channel to restore: the one an earlier action archived, else one archived here.
            if (channelIDs("archivedChannelRows").isEmpty()) {
                const QString archived = channelIDs("activeChannelRows").constFirst();
                QMetaObject::invokeMethod(administrationView(), "archiveChannel", Q_ARG(QString, archived));
                QTRY_VERIFY(channelIDs("archivedChannelRows").contains(archived)
                    && !administration->isMutatingWorkspaceAdmin());
            }
            QTRY_VERIFY(control = firstNamed(w.item(QStringLiteral("archivedChannels")),
                            QStringLiteral("lifecycleAction"), QStringLiteral("Restore ")));
            const QStringList restorable = channelIDs("archivedChannelRows");
            done = [&, restorable] {
                return !administration->isMutatingWorkspaceAdmin() && channelIDs("archivedChannelRows") != restorable;
            };
        } else if (action == QLatin1String("inspector: a task deletion confirmed")) {
            QVERIFY(onTasksWithASelectedTask(w));
            QTRY_VERIFY(isShown(control = w.item(QStringLiteral("inspectorDelete"))));
            const qsizetype tasks = model.tasksController()->tasks().size();
            done = [&model, tasks] { return model.tasksController()->tasks().size() == tasks - 1; };
        } else if (action == QLatin1String("notifications: a notification opened")) {
            QVERIFY(show(w, QStringLiteral("notifications")));
            QTRY_VERIFY(isShown(control = w.item(QStringLiteral("notificationRow"))));
            done = [&] {
                return !w.item(QStringLiteral("notificationsPopover"))
                    || !isShown(w.item(QStringLiteral("notificationsPopover")));
            };
        } else if (action == QLatin1String("channel sheet: a channel created")) {
            model.selectConversation(firstChannel(model).id());
            w.settle(1s);
            QTRY_VERIFY(model.timelineRows() && model.timelineRows()->rowCount() > 0);
            QTRY_VERIFY(
                w.item(QStringLiteral("timelineKeys")) && w.item(QStringLiteral("timelineKeys"))->activeFocusOnTab());
            w.item(QStringLiteral("timelineKeys"))->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
            QTRY_VERIFY(isShown(w.item(QStringLiteral("channelSheet"))));
            QTRY_VERIFY(w.item(QStringLiteral("channelSheet"))->isAncestorOf(w.window()->activeFocusItem()));
            QVERIFY(w.type(QStringLiteral("heard-once")));
            QTRY_VERIFY(isShown(control = w.item(QStringLiteral("submitButton"))));
            done = [&] { return !w.item(QStringLiteral("channelSheet")); };
        }
        QVERIFY2(control && done, qPrintable(action));
        control->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.waitForFrame());
        for (const Qt::Key key : std::as_const(before)) {
            QVERIFY(w.key(key));
            w.settle();
            QVERIFY(w.waitForFrame());
        }
        // A confirmation the action asks for is answered from the keys: what is heard is what follows it.
        if (action == QLatin1String("inspector: a task deletion confirmed")) {
            QVERIFY(w.key(Qt::Key_Return));
            QQuickItem *confirm = nullptr;
            QTRY_VERIFY(isShown(confirm = w.item(QStringLiteral("confirmDelete"))));
            confirm->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(w.waitForFrame());
        }
        QVERIFY(barrier.dropHeard(events));
        // Where the keys went in the window, for the failure's message.
        QStringList went;
        const QMetaObject::Connection watch = connect(w.window(), &QQuickWindow::activeFocusItemChanged, this,
            [&] { went.append(describe(w.window()->activeFocusItem())); });
        const auto unwatch = qScopeGuard([&] { disconnect(watch); });
        QVERIFY(w.key(last));
        // Done, and the keys at rest on a control: over the frames the hand-overs take, nothing moves them.
        QQuickItem *landed = nullptr;
        QVERIFY2(waitUntil([&] {
            w.settle();
            QQuickItem *focused = w.window()->activeFocusItem();
            const bool resting = done() && focused && focused->activeFocusOnTab() && isShown(focused)
                && KavloModal::isFrontmost(focused);
            if (!resting || focused != landed) {
                landed = resting ? focused : nullptr;
                return false;
            }
            return w.waitForFrame() && w.waitForFrame() && w.window()->activeFocusItem() == landed;
        }),
            qPrintable(QStringLiteral("%1: the keys on %2").arg(action, describe(w.window()->activeFocusItem()))));
        QVERIFY(barrier.pass(events));
        // What may be heard: the control the keys landed on, and a key row of the list they landed on.
        QStringList landing { nameOf(landed) };
        for (QQuickItem *row : landed->childItems()) {
            QList<QQuickItem *> pending { row };
            while (!pending.isEmpty()) {
                QQuickItem *item = pending.takeFirst();
                if (const KavloAccessible *attached = KavloAccessible::of(item); attached && attached->keyCurrent())
                    landing.append(nameOf(item));
                pending.append(item->childItems());
            }
        }
        QStringList heard;
        QStringList onTheWay;
        for (const HeardFocus &focus : events.heard()) {
            if (Barrier::isBarrier(focus))
                continue;
            heard.append(focus.role + QLatin1Char(' ') + focus.name);
            if (!landing.contains(focus.name))
                onTheWay.append(focus.role + QLatin1Char(' ') + focus.name);
        }
        QVERIFY2(!heard.isEmpty(),
            qPrintable(QStringLiteral("%1: nothing heard as the keys landed on %2").arg(action, describe(landed))));
        QVERIFY2(onTheWay.isEmpty(),
            qPrintable(QStringLiteral("%1: the keys landed on %2 (\"%3\"), heard: %4; the keys went: %5")
                           .arg(action, describe(landed), landing.join(QStringLiteral("\", \"")),
                               heard.join(QStringLiteral(" -> ")), went.join(QStringLiteral(" -> ")))));

        m_actionRowPassed = true;
    }

    // A profile saved from the keys is heard once, where they are: an edit of the settings' full name,
    // Tab to Save, Return. The model saves it and a reader hears "Profile saved" once, as a notification
    // (the toast), while the keys rest on a control that is drawn, a Tab stop of the frontmost layer.
    void savingTheProfileFromTheKeysIsHeardOnce()
    {
        QVERIFY2(readsTheAccessibilityBus(), readsTheAccessibilityBusHowTo);
        // The walk reads one window at a time.
        m_actionWalk.reset();
        const std::unique_ptr<WalkWindow> walk = makeWalkWindow(QStringLiteral("workspace"), QSize(1400, 900));
        QVERIFY(walk);
        RealWindow &w = walk->w;
        KavloAppModel &model = w.model();
        QVERIFY(show(w, QStringLiteral("settings")));
        QQuickItem *nameField = w.item(QStringLiteral("settingsFullName"));
        QQuickItem *field = nameField ? findItem(nameField, QStringLiteral("fieldInput")) : nullptr;
        QVERIFY(field);
        field->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(w.type(QStringLiteral(" Jr")));
        QTRY_VERIFY(model.profileDraftForm()->hasUnsavedChanges());
        QStringList ringless;
        QVERIFY(tabUntil(
            w,
            [&] {
                QQuickItem *save = w.item(QStringLiteral("saveProfile"));
                return save && save->hasActiveFocus();
            },
            ringless));
        QVERIFY(w.waitForFrame());
        const qsizetype from = walk->bridged->events.size();
        QVERIFY(w.key(Qt::Key_Return));
        w.settle(1s);
        // Saved, and the keys at rest on a control: over the frames the shell's rebuilding takes, nothing
        // moves them.
        QQuickItem *landed = nullptr;
        QVERIFY2(waitUntil([&] {
            w.settle();
            QQuickItem *focused = w.window()->activeFocusItem();
            const bool resting = model.currentUser() && model.currentUser()->displayName.endsWith(QLatin1String(" Jr"))
                && !model.profileDraftForm()->hasUnsavedChanges() && focused && focused->activeFocusOnTab()
                && isDrawn(focused) && KavloModal::isFrontmost(focused);
            if (!resting || focused != landed) {
                landed = resting ? focused : nullptr;
                return false;
            }
            return w.waitForFrame() && w.waitForFrame() && w.window()->activeFocusItem() == landed;
        }),
            qPrintable(QStringLiteral("after Save: the keys on %1").arg(describe(w.window()->activeFocusItem()))));
        // The save is told once the workspace it rebuilt is ready; the window announces on the turn after.
        const bool toastShown = waitUntil([&] { return isShown(w.item(QStringLiteral("toast"))); });
        QVERIFY(w.waitForFrame() && w.waitForFrame());
        const QList<BridgedEvent> sent = walk->bridged->events.mid(from);
        const auto told = std::count_if(sent.cbegin(), sent.cend(), [&](const BridgedEvent &event) {
            return event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification
                && saidBy(event).contains(folded(QStringLiteral("Profile saved")));
        });
        QVERIFY2(told == 1,
            qPrintable(QStringLiteral("\"Profile saved\" announced %1 times (a toast %2)")
                           .arg(told)
                           .arg(toastShown ? QStringLiteral("shown") : QStringLiteral("never shown"))));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }

    // Every state of the walk as a screen reader reads it, at every size: each layer, loaded screen
    // and phase of the inventory (Support/layer-inventory.json), each state reached the shortest way
    // over one window per session and size, its inventory entries checked on screen. Every text the
    // window draws is read where it shows: as a static text or a heading, or within the element that
    // reads it (a button's name, a row read as one element, a field's content, a field named by its
    // label). Nothing is read twice, no control or layer goes unnamed, no control drawn disabled is read
    // as enabled, nothing clipped or scrolled out is read as showing, every title is a heading, a view
    // switch is no push button, a tick shows a checked state and a field of several lines is read as
    // one; nothing idle is announced and every button has its name. What is read in each state is
    // written to screen-reader/<state>-<size>.txt in the test's build folder. (Last of the class: its
    // windows outlive its rows.)
    void everyStateIsReadAsItShows_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QSize>("size");
        for (const QSize size : walkSizes()) {
            for (const WalkState &state : walkStates()) {
                const QString row
                    = size == walkSizes().constFirst() ? state.name : state.name + QStringLiteral("-small");
                QTest::newRow(qPrintable(row)) << state.name << state.session << size;
            }
        }
    }
    void everyStateIsReadAsItShows()
    {
        QFETCH(QString, state);
        QFETCH(QString, session);
        QFETCH(QSize, size);
        QVERIFY2(readsTheAccessibilityBus(), readsTheAccessibilityBusHowTo);
        // The actions' window goes first: the walk reads one window at a time.
        m_actionWalk.reset();
        // The states of a session share its window; one that failed leaves it in no known state, and
        // the next state makes a new one.
        if (!m_walk || !m_walkRowPassed || m_walk->session != session || m_walk->size != size) {
            m_walk.reset();
            m_walk = makeWalkWindow(session, size);
        }
        m_walkRowPassed = false;
        QVERIFY2(m_walk, qPrintable(session));
        WalkWindow &walk = *m_walk;
        RealWindow &w = walk.w;
        QList<QKeyCombination> arrows;
        QVERIFY2(reach(walk, state, arrows), qPrintable(state));

        // What the inventory says the state shows is on screen.
        QString error;
        const QList<InventoryEntry> inventory = layerInventory(error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList faults;
        for (const InventoryEntry &entry : inventory) {
            if (!entry.walk.contains(state))
                continue;
            if (entry.kind == QLatin1String("phase") || entry.kind == QLatin1String("gate")) {
                const QString shown = shellOf(w)
                                          ->property(entry.kind == QLatin1String("phase") ? "appPhase" : "rootContent")
                                          .toString();
                if (entry.key.section(QLatin1Char(':'), 1) != shown)
                    faults.append(QStringLiteral("%1 not shown: the window shows %2").arg(entry.key, shown));
            } else if (!isProbeShown(w, entry.probe)) {
                faults.append(QStringLiteral("%1 not shown (%2)").arg(entry.key, entry.probe));
            }
        }
        QVERIFY(!drawnTexts(w.window()).isEmpty());

        QList<Element> tree = accessibilityTree(error);
        QVERIFY2(!tree.isEmpty(), qPrintable(error));
        foreignLayer().clear();
        for (QObject *popup : openPopups(w)) {
            if (popup->inherits("QQuickFileDialogImpl")) {
                const Element *dialog = elementOfPopup(popup, tree);
                QVERIFY(dialog);
                foreignLayer() = popup->property("contentItem").value<QQuickItem *>()->parentItem();
                const Element kept = *dialog;
                tree.removeIf([&](const Element &element) { return isInside(element, kept); });
            }
        }
        faults.append(misreadElements(tree));
        faults.append(misreadAgainstTheWindow(w.window(), tree));
        faults.append(hiddenButAnnounced(w.window()));
        for (const Element &element : tree) {
            // (A sign-in still answering is no rest: its button shows the progress.)
            if ((element.role == QLatin1String("progress bar") || element.name == QLatin1String("Loading"))
                && state != QLatin1String("sign in busy"))
                faults.append(QStringLiteral("announced as loading at rest: ") + element.describe());
            if (element.role == QLatin1String("push button")
                && (element.name.trimmed().isEmpty() || element.name == QLatin1String("Button")))
                faults.append(QStringLiteral("a button without its name: ") + element.describe());
        }
        // A name the service refused as taken puts its field in error: read as an invalid entry.
        if (state == QLatin1String("channel name taken")) {
            QQuickItem *name = findItem(w.item(QStringLiteral("channelNameField")), QStringLiteral("fieldInput"));
            const Element *field = name ? elementAt(tree, busPathOf(name)) : nullptr;
            if (!field || !field->has("invalid entry"))
                faults.append(QStringLiteral("the refused name's field is not read as an invalid entry: %1")
                                  .arg(field ? field->describe() : QStringLiteral("nothing")));
        }
        // The thread panel's title, drawn small, is its heading all the same.
        if (state == QLatin1String("thread") && !findElement(tree, QStringLiteral("heading"), QStringLiteral("Thread")))
            faults.append(QStringLiteral("the thread panel's title is no heading"));
        // Every layer is a dialog or menu a reader announces by its name as the keys enter it.
        static const QHash<QString, QString> layers { { QStringLiteral("administration"),
                                                          QStringLiteral("Workspace Admin") },
            { QStringLiteral("projects editor"), QStringLiteral("Projects") },
            { QStringLiteral("search"), QStringLiteral("Search") },
            { QStringLiteral("task editor new"), QStringLiteral("New Task") },
            { QStringLiteral("task editor edit"), QStringLiteral("Edit Task") },
            { QStringLiteral("delete confirmation"), QStringLiteral("Delete this task permanently?") },
            { QStringLiteral("channelSheet"), QStringLiteral("New channel") },
            { QStringLiteral("channel name taken"), QStringLiteral("New channel") },
            { QStringLiteral("directMessageSheet"), QStringLiteral("New direct message") },
            { QStringLiteral("notifications"), QStringLiteral("Notifications") },
            { QStringLiteral("empty popover"), QStringLiteral("Notifications") },
            { QStringLiteral("disabled menu"), QStringLiteral("File actions") } };
        if (layers.contains(state) && !findElement(tree, QStringLiteral("dialog"), layers.value(state))
            && !findElement(tree, QStringLiteral("popup menu"), layers.value(state)))
            faults.append(QStringLiteral("the layer is no dialog or menu named \"%1\"").arg(layers.value(state)));
        faults.append(unreadTexts(w.window(), tree));
        faults.append(passwordFaults(w.window(), tree));
        faults.append(listItemFaults(tree));
        faults.append(orphanAndUnnamedFaults(tree));
        QStringList menus;
        for (const InventoryEntry &entry : inventory) {
            if (entry.kind == QLatin1String("menu") && entry.walk.contains(state))
                menus.append(entry.probe);
        }
        faults.append(layerFaults(w, tree, menus));
        faults.append(keyBindingFaults(w.window(), tree));
        faults.append(tickFaults(w.window(), tree));
        faults.append(sectionTitleFaults(w.window(), tree));
        faults.append(dimmedFaults(w.window(), tree));
        // Beside the reading, while the state shows: no scroll bar lies over what its list draws.
        faults.append(scrollBarsOverContent(w.window()));
        faults.append(walk.probeFaults);
        walk.probeFaults.clear();
        // The criteria's rules (HACKING.md).
        faults.append(alikeControlFaults(tree, frontmostLayerPath(w.window())));
        faults.append(pictureReadTwiceFaults(tree));
        faults.append(unsaidContentFaults(tree));
        faults.append(bareNumberFaults(w.window(), tree));
        faults.append(unreachableRowFaults(w.window(), tree));
        faults.append(readingOrderFaults(tree));
        faults.append(saidTwiceFaults(tree));
        faults.append(actionFaults(w.window()));
        faults.append(offeredActionFaults(w.window()));
        faults.append(untiedDescriptionFaults(tree));
        faults.append(invalidFieldFaults(w.window(), tree));
        faults.append(currentItemFaults(w, tree));
        faults.append(coveredControlFaults(w.window()));
        faults.append(labelInNameFaults(w.window(), tree));
        faults.append(behindTheLayerFaults(w.window(), tree));
        faults.append(focusedElementFaults(tree));
        faults.append(windowTitleFaults(tree));
        faults.append(characterKeyFaults(tree));
        faults.append(targetSizeFaults(w.window()));
        faults.append(silentChangeFaults(walk, tree));
        faults.append(repeatedAnnouncementFaults(walk));
        faults.append(unnamedFocusFaults(walk));
        noteAnnouncements(walk);
        faults.append(statusMessageFaults(w.window(), tree, walk));
        faults.append(toastOverTheStateFaults(walk));
        if (!arrows.isEmpty())
            faults.append(unheardMoves(walk, arrows));
        faults.append(pickerPressFaults(walk));

        const QString folder = QStringLiteral("screen-reader");
        QVERIFY(QDir().mkpath(folder));
        const QString name = QStringLiteral("%1/%2-%3x%4").arg(folder, state).arg(size.width()).arg(size.height());
        QFile reading(name + QStringLiteral(".txt"));
        QVERIFY(reading.open(QIODevice::WriteOnly | QIODevice::Truncate));
        reading.write(readAloud(tree).toUtf8());
        QFile whole(name + QStringLiteral(".tree"));
        QVERIFY(whole.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const Element &element : tree)
            whole.write((element.describe()
                + QStringLiteral(" ext %1,%2 %3x%4 obj %5 keys %6 text [%7]\n")
                      .arg(element.extents.x())
                      .arg(element.extents.y())
                      .arg(element.extents.width())
                      .arg(element.extents.height())
                      .arg(element.object, element.keyBindings.join(QLatin1Char('|')), element.text))
                            .toUtf8());
        // Each on a line of its own: a failure's message is cut short.
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        m_walkRowPassed = true;
    }
    void cleanupTestCase()
    {
        m_actionWalk.reset();
        m_walk.reset();
    }

private:
    std::unique_ptr<WalkWindow> m_walk;
    bool m_walkRowPassed = false;
    // The window the actions from the keys share, and whether the last of them passed.
    std::unique_ptr<WalkWindow> m_actionWalk;
    bool m_actionRowPassed = false;
};

KAVLO_ACCESSIBILITY_TEST(WindowAccessibilityTest)

} // namespace WindowAccessibilitySuite
#include "WindowAccessibilityTest.moc"
