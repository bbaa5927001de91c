#include "KavloDesignSystem/KavloTheme/KavloAccessible.h"
#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloFeatures/Account/Model/AuthenticationForm.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/DrawnContrast.h"
#include "tests/KavloApp/Support/DrawnFrames.h"
#include "tests/KavloApp/Support/LayerInventory.h"
#include "tests/KavloApp/Support/QmlSourcePlaces.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"
#include "tests/support/TextExtent.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <qpa/qwindowsysteminterface.h>

namespace WindowScreensSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

QString rowName(const Conversation &conversation)
{
    return QStringLiteral("conversationRow-") + conversation.id().toString(QUuid::WithoutBraces);
}

// A conversation whose newest message carries a file, and another one to come from.
std::optional<Conversation> lastMessageWithAFile(KavloAppModel &model)
{
    for (const Conversation &conversation : model.chat().conversations()->conversations()) {
        const QList<Message> messages = model.chat().messagesByConversation(conversation.id());
        if (!messages.isEmpty() && !messages.constLast().attachments.isEmpty())
            return conversation;
    }
    return std::nullopt;
}

std::optional<Conversation> firstOfKind(KavloAppModel &model, ConversationKind kind)
{
    for (const Conversation &conversation : model.chat().conversations()->conversations()) {
        if (conversation.kind == kind)
            return conversation;
    }
    return std::nullopt;
}

// The first button (a design-system button) inside `holder`, in the order of its children.
QQuickItem *firstButtonIn(QQuickItem *holder)
{
    QList<QQuickItem *> pending { holder };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item != holder
            && QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("KavloButton")))
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

// What keeps a header from working at this window size: an action (any button in it) outside the
// window or the bar, a title that runs into the actions, or a title cut instead of wrapping whole
// onto further lines inside the bar.
QStringList headerFaults(QQuickItem *header)
{
    QStringList faults;
    if (!isShown(header))
        return { QStringLiteral("the header is not shown") };
    const QRectF window(QPointF(0, 0), header->window()->size());
    const QRectF bar = header->mapRectToScene(QRectF(0, 0, header->width(), header->height()));
    qreal actionsLeft = bar.right();
    QList<QQuickItem *> pending { header };
    int actions = 0;
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        pending.append(item->childItems());
        if (!QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("KavloButton"))
            || !isShown(item))
            continue;
        ++actions;
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!window.contains(area) || !bar.contains(area))
            faults.append(QStringLiteral("\"%1\" at x %2 lies outside").arg(item->objectName()).arg(area.x()));
        actionsLeft = std::min(actionsLeft, area.left());
    }
    if (actions == 0)
        faults.append(QStringLiteral("no action shown"));
    QQuickItem *title = findItem(header, QStringLiteral("toolbarTitle"));
    const QRectF titleArea = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    if (titleArea.right() > actionsLeft - 16)
        faults.append(QStringLiteral("the title runs into the actions"));
    if (title->property("truncated").toBool())
        faults.append(QStringLiteral("the title is cut"));
    if (laidOutTextHeight(title) > title->height() + 0.5 || !bar.contains(titleArea))
        faults.append(QStringLiteral("the title's lines run outside its place"));
    return faults;
}

// What keeps a header's texts from being read: the eyebrow, title and subtitle each shown with a
// size, inside the bar, one below another without overlapping.
QStringList headerTextFaults(QQuickItem *header)
{
    if (!isShown(header))
        return { QStringLiteral("the header is not shown") };
    const QRectF bar = header->mapRectToScene(QRectF(0, 0, header->width(), header->height()));
    QStringList faults;
    QList<std::pair<QString, QRectF>> texts;
    for (const QString &name :
        { QStringLiteral("toolbarEyebrow"), QStringLiteral("toolbarTitle"), QStringLiteral("toolbarSubtitle") }) {
        // Found whatever its size: a text laid out to no size is a fault to name, not a text to skip.
        const QList<QQuickItem *> found = findAllItems(header, name);
        QQuickItem *text = found.isEmpty() ? nullptr : found.constFirst();
        if (!text || !text->isVisible() || text->property("text").toString().isEmpty()) {
            faults.append(name + QStringLiteral(" is not shown"));
            continue;
        }
        const QRectF area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        if (area.width() < 1 || area.height() < 1 || !bar.contains(area))
            faults.append(QStringLiteral("%1 at (%2, %3 %4x%5) lies outside the bar (%6, %7 %8x%9)")
                              .arg(name)
                              .arg(area.x())
                              .arg(area.y())
                              .arg(area.width())
                              .arg(area.height())
                              .arg(bar.x())
                              .arg(bar.y())
                              .arg(bar.width())
                              .arg(bar.height()));
        for (const auto &[above, aboveArea] : std::as_const(texts)) {
            if (area.top() < aboveArea.bottom() - 0.5)
                faults.append(QStringLiteral("%1 overlaps %2").arg(name, above));
        }
        texts.append({ name, area });
    }
    return faults;
}

// The places of the sources a walk measured, each with what it was measured in: a field's ("field
// <place>") with the themes ("light", "dark") and "focused" where it held the keys; a control's state
// ("state <place>", for the place of the control and of each item round it) with the themes and, for a
// switch, "on" and "off".
using MeasuredPlaces = QHash<QString, QSet<QString>>;

// Saves the window as `name` in light and dark, and reads in each frame the contrast of every text and
// control it draws against what is drawn behind it, and whether every outline and line stands on whole
// pixels (DrawnContrast.h): the faults found. The places of the fields measured are added to `places`.
QStringList shootAndMeasure(const RealWindow &w, const QString &name, MeasuredPlaces *places = nullptr)
{
    QStringList faults;
    w.shoot(name, [&](const QString &mode, const QImage &frame) {
        const QString where
            = QStringLiteral("%1 at %2x%3, %4").arg(name).arg(w.window()->width()).arg(w.window()->height()).arg(mode);
        QList<DrawnContrast> measured;
        faults += drawnContrastFaults(w.window(), frame, where, &measured);
        faults += linesOffWholePixels(w.window(), where);
        for (const DrawnContrast &measure : std::as_const(measured)) {
            if (!places)
                break;
            if (measure.kind.startsWith(QLatin1String("field"))) {
                // The text's own place, and the places of the items round it: a field of the design
                // system's is measured on the surface of the place that uses it.
                for (const QString &place : measure.sites) {
                    QSet<QString> &seen = (*places)[QStringLiteral("field ") + place];
                    seen.insert(mode);
                    if (measure.focused)
                        seen.insert(QStringLiteral("focused ") + mode);
                }
            } else if (measure.kind == QLatin1String("switch") || measure.kind == QLatin1String("selected")
                || measure.kind == QLatin1String("checked")) {
                for (const QString &place : measure.sites) {
                    QSet<QString> &seen = (*places)[QStringLiteral("state ") + place];
                    seen.insert(mode);
                    if (measure.kind == QLatin1String("switch"))
                        seen.insert(measure.what.endsWith(QLatin1String("(on)")) ? QStringLiteral("on")
                                                                                 : QStringLiteral("off"));
                }
            }
        }
    });
    return faults;
}

// Gives each editable text shown in front (in the frontmost layer, else on the page) the keys as a click
// gives them, without a ring, and reads its edge from the frame in light and in dark: a field's look
// while it holds the keys, on the surface it stands on there. A field whose places (`sourcePlace` of it
// and of the items round it) the walk has all measured so already is left. The keys go back where they
// were, and so does the theme. The faults found; the places measured are added to `places`.
QStringList measureFocusedFields(RealWindow &w, const QString &name, MeasuredPlaces &places)
{
    QStringList faults;
    QQuickItem *front = KavloModal::frontmostLayerOf(w.window());
    QList<QQuickItem *> inputs;
    collectItems(
        front ? front : w.window()->contentItem(),
        [](const QQuickItem *item) {
            return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
                && !item->property("readOnly").toBool() && item->isEnabled() && isShown(item)
                && KavloModal::isFrontmost(item);
        },
        inputs);
    const auto measuredBefore = [&](const QQuickItem *input) {
        for (const QQuickItem *it = input; it; it = it->parentItem()) {
            const QString place = sourcePlace(it);
            if (place.isEmpty())
                continue;
            const QSet<QString> seen = places.value(QStringLiteral("field ") + place);
            if (!seen.contains(QStringLiteral("focused light")) || !seen.contains(QStringLiteral("focused dark")))
                return false;
        }
        return true;
    };
    const QPointer<QQuickItem> keys = w.window()->activeFocusItem();
    auto *theme = KavloThemeObject::instance();
    const QString previousMode = theme->modeOverride();
    bool focusedAny = false;
    for (QQuickItem *input : std::as_const(inputs)) {
        if (measuredBefore(input))
            continue;
        focusedAny = true;
        input->forceActiveFocus(Qt::MouseFocusReason);
        for (const QString &mode : { QStringLiteral("light"), QStringLiteral("dark") }) {
            theme->setModeOverride(mode);
            w.settle();
            const QImage frame = w.window()->grabWindow();
            const std::optional<DrawnContrast> measure = measureFieldEdge(w.window(), frame, input);
            if (!measure || !measure->focused)
                continue;
            for (const QString &place : measure->sites) {
                QSet<QString> &seen = places[QStringLiteral("field ") + place];
                seen.insert(mode);
                seen.insert(QStringLiteral("focused ") + mode);
            }
            if (!measure->passes())
                faults.append(QStringLiteral("%1 at %2x%3, %4, holding the keys: %5")
                                  .arg(name)
                                  .arg(w.window()->width())
                                  .arg(w.window()->height())
                                  .arg(mode, measure->describe()));
        }
    }
    if (focusedAny) {
        theme->setModeOverride(previousMode);
        if (keys)
            keys->forceActiveFocus(Qt::OtherFocusReason);
        w.settle();
    }
    return faults;
}

// Each place of the sources that `places` does not hold measured in both themes: an editable text
// whose edge nothing read, at rest and holding the keys, a control's state that nothing read on the
// surface it is drawn on there (a switch on and off). A place added to the sources fails here until the
// walk shows it.
QStringList unmeasuredPlaces(const MeasuredPlaces &places)
{
    QStringList problems;
    const QStringList editable = editableTextPlaces(problems);
    const QStringList states = stateControlPlaces(problems);
    if (editable.size() < 5 || states.size() < 10)
        problems.append(QStringLiteral("%1 editable texts and %2 state controls found in the sources")
                            .arg(editable.size())
                            .arg(states.size()));
    const auto check = [&](const QString &kind, const QString &place) {
        const QSet<QString> seen = places.value(kind + u' ' + place);
        QStringList missing;
        for (const QString &theme : { QStringLiteral("light"), QStringLiteral("dark") }) {
            if (!seen.contains(theme))
                missing.append(theme);
            if (kind == QLatin1String("field") && !seen.contains(QStringLiteral("focused ") + theme))
                missing.append(QStringLiteral("focused in ") + theme);
        }
        if (seen.contains(QStringLiteral("on")) != seen.contains(QStringLiteral("off")))
            missing.append(seen.contains(QStringLiteral("on")) ? QStringLiteral("off") : QStringLiteral("on"));
        if (!missing.isEmpty())
            problems.append(QStringLiteral("the %1 at %2 was not measured %3")
                                .arg(kind == QLatin1String("field") ? QStringLiteral("editable text")
                                                                    : QStringLiteral("state control"),
                                    place, missing.join(QStringLiteral(", "))));
    };
    for (const QString &place : editable)
        check(QStringLiteral("field"), place);
    for (const QString &place : states)
        check(QStringLiteral("state"), place);
    return problems;
}

// Whether `faults` is empty; lists each on its own line when not (a failure's message is cut short).
bool noContrastFaults(const QStringList &faults)
{
    for (const QString &fault : faults)
        qInfo().noquote() << fault;
    return faults.isEmpty();
}

} // namespace

// Every screen, sheet, menu and popover of the ready window, opened with real clicks and keys and
// saved in light and dark at the usual and at the minimum window size, for review:
// build/test/tests/KavloApp/window-screenshots/<width>x<height>/<screen>-<mode>.png.
class WindowScreensTest final : public RealWindowTestCase {
    Q_OBJECT

private slots:
    // One function per size: each stays well inside Qt Test's time limit for a function, which
    // counts all rows of a data-driven one together.
    void everyScreenAtTheUsualSize() { walkEveryScreen(QSize(1400, 900)); }
    void everyScreenAtTheMinimumSize() { walkEveryScreen(QSize(1180, 760)); }

    // A channel with a long name, made as a user makes one, at the smallest window: its title wraps
    // whole onto further lines and all four header actions stay on screen, with and without its
    // thread open; a direct message's header and the other screens' headers keep their actions too.
    void longTitlesAtTheMinimumSize()
    {
        const QString name = QStringLiteral("quarterly planning and roadmap review for the whole product organisation");
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        const auto shown = [&](const QString &itemName) {
            return waitUntil([&] { return isShown(w.item(itemName)) && w.waitStill(w.item(itemName)); });
        };
        const auto title = [&] {
            QQuickItem *header = w.item(QStringLiteral("chatHeader"));
            return header ? findItem(header, QStringLiteral("toolbarTitle"))->property("text").toString() : QString();
        };

        QVERIFY(w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("newChannelSheet")));
        QVERIFY(w.click(findItem(w.item(QStringLiteral("channelNameField")), QStringLiteral("fieldInput"))));
        QVERIFY(w.type(name));
        QVERIFY(w.click(findItem(w.item(QStringLiteral("newChannelSheet")), QStringLiteral("submitButton"))));
        w.settle(1s);
        QVERIFY(waitUntil([&] { return title() == name; }));
        QVERIFY(shown(QStringLiteral("chatHeader")));
        QVERIFY(w.waitStill(w.item(QStringLiteral("headerAction_openRelatedTask"))));
        QStringList faults = headerFaults(w.item(QStringLiteral("chatHeader")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(findItem(w.item(QStringLiteral("chatHeader")), QStringLiteral("toolbarTitle"))
                    ->property("lineCount")
                    .toInt()
            > 1);
        for (const QString &action :
            { QStringLiteral("headerAction_editChannel"), QStringLiteral("headerAction_search"),
                QStringLiteral("headerAction_attachFiles"), QStringLiteral("headerAction_openRelatedTask") })
            QVERIFY2(isShown(w.item(action)), qPrintable(action));
        QStringList contrastFaults = shootAndMeasure(w, QStringLiteral("long-channel-name"));

        // A first message, sent with Send's shortcut, and its thread opened by a double-click.
        QVERIFY(w.click(QStringLiteral("composerField")));
        QVERIFY(w.type(QStringLiteral("Agenda is in the topic")));
        QVERIFY(w.key(Qt::Key_Return, Qt::ControlModifier));
        w.settle(1s);
        QTRY_VERIFY(!findAllShown(w.window()->contentItem(), QStringLiteral("rowArea")).isEmpty());
        QVERIFY(w.click(findAllShown(w.window()->contentItem(), QStringLiteral("rowArea")).constFirst(), 2));
        QVERIFY(shown(QStringLiteral("threadList")));
        faults = headerFaults(w.item(QStringLiteral("chatHeader")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(isShown(w.item(QStringLiteral("closeThread"))));
        contrastFaults += shootAndMeasure(w, QStringLiteral("long-channel-name-thread"));
        QVERIFY(w.click(QStringLiteral("closeThread")));

        // A direct message: the same header, with three actions.
        QVERIFY(w.key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("newDirectMessageSheet")));
        const QList<QQuickItem *> teammates = findAllShown(w.window()->contentItem(), QStringLiteral("teammateRow"));
        QVERIFY(!teammates.isEmpty());
        QVERIFY(w.click(teammates.constLast()));
        QVERIFY(w.click(findItem(w.item(QStringLiteral("newDirectMessageSheet")), QStringLiteral("openButton"))));
        w.settle(1s);
        QVERIFY(waitUntil([&] { return !isShown(w.item(QStringLiteral("newDirectMessageSheet"))); }));
        QVERIFY(waitUntil([&] { return title() != name && !title().isEmpty(); }));
        QVERIFY(shown(QStringLiteral("chatHeader")));
        faults = headerFaults(w.item(QStringLiteral("chatHeader")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(!isShown(w.item(QStringLiteral("headerAction_editChannel"))));

        QVERIFY(w.key(Qt::Key_1, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("dashboardHeader")));
        faults = headerFaults(w.item(QStringLiteral("dashboardHeader")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(w.key(Qt::Key_2, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("tasksHeader")));
        faults = headerFaults(w.item(QStringLiteral("tasksHeader")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(w.waitForFrame());
        QVERIFY2(noContrastFaults(contrastFaults), "contrast below what it needs, each listed above");
    }

    // Opening a conversation at the smallest window shows its newest message whole, its file's
    // capsule too, above the composer: after the header has laid out its topic line, whether it is
    // opened first or come back to from another one.
    void theNewestMessageShowsWholeAboveTheComposer()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        KavloAppModel &model = w.model();
        const auto withFile = lastMessageWithAFile(model);
        QVERIFY2(withFile, "no conversation's newest message carries a file");
        std::optional<Conversation> other;
        for (const Conversation &conversation : model.chat().conversations()->conversations()) {
            if (conversation.id() != withFile->id() && conversation.kind == ConversationKind::channel)
                other = conversation;
        }
        QVERIFY(other);

        for (const std::optional<Conversation> &conversation : { withFile, other, withFile }) {
            QVERIFY(w.click(rowName(*conversation)));
            QVERIFY(waitUntil([&] { return isShown(w.item(QStringLiteral("chatView"))); }));
            w.settle(1s);
            if (conversation->id() != withFile->id())
                continue;
            QQuickItem *list = w.item(QStringLiteral("timelineList"));
            QVERIFY(list);
            QQuickItem *newest = nullptr;
            QVERIFY(waitUntil([&] {
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest), Q_ARG(int, 0));
                return isShown(newest) && isShown(findItem(newest, QStringLiteral("attachmentButton")));
            }));
            QVERIFY(w.waitStill(newest));
            QVERIFY(w.waitStill(w.item(QStringLiteral("timelineComposer"))));
            QVERIFY(w.waitStill(newest));
            QQuickItem *composer = w.item(QStringLiteral("timelineComposer"));
            QQuickItem *file = findItem(newest, QStringLiteral("attachmentButton"));
            const qreal rowBottom = newest->mapToScene(QPointF(0, newest->height())).y();
            const qreal fileBottom = file->mapToScene(QPointF(0, file->height())).y();
            const qreal listBottom = list->mapToScene(QPointF(0, list->height())).y();
            const qreal composerTop = composer->mapToScene(QPointF(0, 0)).y();
            const QString where = QStringLiteral("row bottom %1, file bottom %2, list bottom %3, composer top %4")
                                      .arg(rowBottom)
                                      .arg(fileBottom)
                                      .arg(listBottom)
                                      .arg(composerTop);
            QVERIFY2(rowBottom <= listBottom + 0.5 && rowBottom <= composerTop, qPrintable(where));
            QVERIFY2(fileBottom <= rowBottom + 0.5, qPrintable(where));
        }
        const QStringList contrastFaults = shootAndMeasure(w, QStringLiteral("newest-message-with-a-file"));
        QVERIFY2(noContrastFaults(contrastFaults), "contrast below what it needs, each listed above");
    }

    // Each tooltip of the sources, its control taken out of the window while the tip waits to open.
    void aTooltipWhoseControlLeavesTheWindowOpensNowhere()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        const auto channel = firstOfKind(w.model(), ConversationKind::channel);
        QVERIFY(channel);
        tooltipsWhoseControlLeavesTheWindow(w, *channel);
    }

private:
    // The workspace's screens, then the gates, at `size`; every place of the sources that draws a field
    // or a control's state measured on the way.
    void walkEveryScreen(QSize size)
    {
        QStringList contrastFaults;
        MeasuredPlaces places;
        walkTheWorkspace(size, contrastFaults, places);
        if (QTest::currentTestFailed())
            return;
        shootTheGates(size, contrastFaults, places);
        if (QTest::currentTestFailed())
            return;
        // Every editable text and every control's state of the sources was read, in both themes.
        contrastFaults += unmeasuredPlaces(places);
        QVERIFY2(noContrastFaults(contrastFaults),
            "contrast below what it needs, a control moved under the pointer, or a place of the sources not "
            "measured: each listed above");
    }

    // A tooltip waits a moment under a resting pointer before it opens, and its control may leave the
    // window in that moment: Ctrl+2 with the pointer on a button of the channel's header takes the
    // conversation's page out of the window at once, and deletes it only some turns of the event loop
    // later (the screen's loaders each let their item go a turn after the other). A wait that ends in
    // those turns, as it does when the keys' own turn lasts past it (the tasks screen built for the
    // first time), must open nothing and print nothing: the window's log stays empty ("cannot find
    // any window to open popup in" fails it). Each tooltip of the sources (the layer inventory's, which
    // its own test holds to them), the pointer resting on a control that shows it, the screen changed
    // from the keys while it waits, and the keys' turn made to last past its wait.
    void tooltipsWhoseControlLeavesTheWindow(RealWindow &w, const Conversation &channel)
    {
        const QList<std::pair<QString, std::function<QQuickItem *()>>> tooltips {
            { QStringLiteral("KavloDesignSystem/KavloButton/KavloButton.qml#button.ToolTip"),
                [&] { return w.item(QStringLiteral("headerAction_editChannel")); } },
            { QStringLiteral("KavloFeatures/Chat/Screen/ChatMessageRow.qml#rowArea.ToolTip"),
                [&] {
                    const QList<QQuickItem *> rows = findAllShown(w.window()->contentItem(), QStringLiteral("rowArea"));
                    return rows.isEmpty() ? nullptr : rows.constLast();
                } },
        };
        QString error;
        const QStringList inventory = layerInventoryKeys(QStringLiteral("tooltip"), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList tried;
        for (const auto &[key, control] : tooltips)
            tried.append(key);
        QCOMPARE(tried, inventory);

        for (const auto &[key, control] : tooltips) {
            if (!isShown(control()))
                QVERIFY(w.click(rowName(channel)));
            QVERIFY(waitUntil([&] { return isShown(control()) && w.waitStill(control()); }));
            const QPointer<QQuickItem> target = control();
            // The tooltip attached to it (an attached object is a child of what it is attached to).
            QObject *attached = nullptr;
            for (QObject *child : target->findChildren<QObject *>(Qt::FindDirectChildrenOnly)) {
                if (QByteArray(child->metaObject()->className()).startsWith("QQuickToolTipAttached"))
                    attached = child;
            }
            QVERIFY2(attached, qPrintable(key));
            const int delay = attached->property("delay").toInt();
            QVERIFY2(delay > 0, qPrintable(key));
            // Asked to show and waiting: the pointer rests on its control, the shared tip placed on it
            // and not shown yet (it shows once its wait ends). A machine too slow to catch it waiting
            // tries again, the pointer moved off and back.
            const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
            QObject *tip = nullptr;
            bool waiting = false;
            const auto placedOnTarget = [&] {
                tip = attached->property("toolTip").value<QObject *>();
                return tip && tip->property("parent").value<QQuickItem *>() == target;
            };
            std::optional<QDeadlineTimer> waitEnds;
            for (int attempt = 0; attempt < 3 && !waiting; ++attempt) {
                QVERIFY(w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2)));
                QVERIFY(waitUntil([&] { return !tip || !tip->property("visible").toBool(); }));
                QVERIFY(w.input->moveTo(centre));
                QVERIFY2(waitUntil(placedOnTarget), qPrintable(key));
                // Its wait started before this: ended by this deadline, with the slack Qt allows a
                // coarse timer.
                waitEnds.emplace(delay * 6 / 5 + 20, Qt::PreciseTimer);
                waiting = !tip->property("visible").toBool();
            }
            QVERIFY2(waiting, qPrintable(key + QStringLiteral(": each time, the tooltip opened before the keys came")));
            // Ctrl+2 handled in a turn of its own, as the program handles a key: the screen changes,
            // the control leaves the window, and is deleted only in the turns after it.
            for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease })
                QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
                    w.window(), type, Qt::Key_2, Qt::ControlModifier, QStringLiteral("2"));
            QVERIFY2(
                target && !target->window(), qPrintable(key + QStringLiteral(": still in the window, or deleted")));
            // That turn lasts past the tip's wait, as the first build of the tasks screen makes it last
            // in the program: the turns after it find the wait over.
            QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, waitEnds->remainingTime())));
            QVERIFY(waitUntil([&] { return !target; }));
            // A tip shown now is over a control of the new screen, where the pointer rests.
            QVERIFY2(!tip->property("visible").toBool() || isShown(tip->property("parent").value<QQuickItem *>()),
                qPrintable(key));
            QVERIFY(isShown(w.item(QStringLiteral("tasksScreen"))));
        }
    }

    // The gates a person meets before the workspace, each in a window of its own: signing in, whose
    // segments choose signing in or up, and setting a workspace up, whose segments choose creating or
    // joining one.
    void shootTheGates(QSize size, QStringList &contrastFaults, MeasuredPlaces &places)
    {
        for (const QString &gate : { QStringLiteral("authenticationModeControl"), QStringLiteral("setupModeControl"),
                 QStringLiteral("profileGateCard") }) {
            RealWindow w;
            QVERIFY(w.loadWith(
                [&](ModelHarness &harness) -> KavloAppModel & {
                    if (gate == QLatin1String("setupModeControl")) {
                        harness.workspaces->answerNoWorkspaces = true;
                        return harness.make();
                    }
                    if (gate == QLatin1String("profileGateCard")) {
                        UserProfile user = harness.store->currentUserProfile();
                        user.isProfileComplete = false;
                        harness.auth->restoreAnswer = [user] { return AuthSession::authenticated(user); };
                        return harness.make();
                    }
                    harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
                    return harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(true));
                },
                size));
            QVERIFY(waitUntil([&] { return isShown(w.item(gate)) && w.waitStill(w.item(gate)); }));
            QVERIFY(w.waitForFrame());
            const auto shoot = [&](const QString &name) {
                contrastFaults += shootAndMeasure(w, name, &places);
                contrastFaults += measureFocusedFields(w, name, places);
            };
            if (gate == QLatin1String("setupModeControl")) {
                shoot(QStringLiteral("workspace-setup-gate"));
                // Joining one, its own field.
                QVERIFY(w.click(findItem(w.item(gate), QStringLiteral("segment1"))));
                QVERIFY(waitUntil([&] { return isShown(w.item(QStringLiteral("joinWorkspaceForm"))); }));
                QVERIFY(w.waitForFrame());
                shoot(QStringLiteral("workspace-join-gate"));
            } else if (gate == QLatin1String("profileGateCard")) {
                shoot(QStringLiteral("profile-completion-gate"));
            } else {
                shoot(QStringLiteral("sign-in-gate"));
                // Signing up, with the fields only it asks for, and the link its email brings once
                // it is sent.
                w.model().authenticationForm()->setAuthenticationMode(AuthenticationMode::signUp);
                w.model().authenticationForm()->setIsAwaitingSignUpConfirmation(true);
                w.settle();
                QVERIFY(w.waitStill(w.item(gate)));
                shoot(QStringLiteral("sign-up-gate"));
            }
        }
    }

    void walkTheWorkspace(QSize size, QStringList &contrastFaults, MeasuredPlaces &fieldPlaces)
    {
        RealWindow w;
        QVERIFY(w.load(size));
        KavloAppModel &model = w.model();
        TasksController *tasks = model.tasksController();
        const auto shown = [&](const QString &name) {
            return waitUntil([&] { return isShown(w.item(name)) && w.waitStill(w.item(name)); });
        };
        const auto gone = [&](const QString &name) { return waitUntil([&] { return !isShown(w.item(name)); }); };
        // The button named `button` inside the shown item `holder`.
        const auto inside
            = [&](const QString &holder, const QString &button) { return findItem(w.item(holder), button); };
        const auto shoot = [&](const QString &name) {
            QVERIFY(w.waitForFrame());
            contrastFaults += shootAndMeasure(w, name, &fieldPlaces);
            contrastFaults += measureFocusedFields(w, name, fieldPlaces);
        };
        bool advancedRunningPast = false;
        bool advancedFitting = false;

        QVERIFY(shown(QStringLiteral("dashboardScreen")));
        shoot(QStringLiteral("dashboard"));

        // A picker open: its current row ticked among the others.
        QVERIFY(w.click(QStringLiteral("workspacePicker")));
        QObject *pickerPopup = w.item(QStringLiteral("workspacePicker"))->property("popup").value<QObject *>();
        QVERIFY(pickerPopup);
        QVERIFY(waitUntil([&] { return pickerPopup->property("opened").toBool(); }));
        QVERIFY(shown(QStringLiteral("pickerRow0")));
        shoot(QStringLiteral("workspace-picker"));
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(waitUntil([&] { return !pickerPopup->property("visible").toBool(); }));

        QVERIFY(w.click(w.itemWithText(QStringLiteral("&File"))));
        QVERIFY(shown(QStringLiteral("menu-newChannel")));
        shoot(QStringLiteral("file-menu"));
        // Its titles and keys read on what lies behind them in either theme, the theme turned while
        // it is open as the desktop's preference may turn it: the menu's background, or the row's own
        // where the arrows have marked it.
        QVERIFY(w.key(Qt::Key_Down));
        QTRY_VERIFY(w.item(QStringLiteral("menu-newChannel"))->property("highlighted").toBool());
        const QString previousMode = KavloThemeObject::instance()->modeOverride();
        for (const QString &mode : { QStringLiteral("dark"), QStringLiteral("light") }) {
            KavloThemeObject::instance()->setModeOverride(mode);
            QVERIFY(w.waitForFrame());
            QQuickItem *menu = w.item(QStringLiteral("menu-newChannel"))->parentItem();
            QVERIFY(menu);
            const QList<QQuickItem *> labels
                = findAllShown(menu, QStringLiteral("menuTitle")) + findAllShown(menu, QStringLiteral("menuShortcut"));
            QCOMPARE(labels.size(), 2 * 9);
            const QObject *fileMenu = w.window()->findChild<QObject *>(QStringLiteral("fileMenu"));
            const auto colourOf = [](const QObject *control) {
                const auto *background = control->property("background").value<QQuickItem *>();
                return background && background->isVisible() ? background->property("color").value<QColor>() : QColor();
            };
            const QColor menuBackground = colourOf(fileMenu);
            QVERIFY(menuBackground.isValid());
            for (const QQuickItem *label : labels) {
                const QQuickItem *row = label;
                while (row && !row->objectName().startsWith(QStringLiteral("menu-")))
                    row = row->parentItem();
                QVERIFY(row);
                const QColor rowBackground = colourOf(row);
                const QColor behind = rowBackground.isValid() ? rowBackground : menuBackground;
                const QColor ink = label->property("color").value<QColor>();
                const double ratio = KavloColor::contrastRatio(ink, behind);
                QVERIFY2(ratio >= 4.5,
                    qPrintable(QStringLiteral("%1, %2 \"%3\": %4 on %5, %6:1")
                                   .arg(mode, label->objectName(), label->property("text").toString(), ink.name(),
                                       behind.name())
                                   .arg(ratio, 0, 'f', 1)));
            }
        }
        KavloThemeObject::instance()->setModeOverride(previousMode);
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(gone(QStringLiteral("menu-newChannel")));

        QVERIFY(w.key(Qt::Key_K, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("searchPanel")));
        w.settle(1s);
        shoot(QStringLiteral("search"));
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(gone(QStringLiteral("searchPanel")));

        QVERIFY(w.click(QStringLiteral("toolbar-toggleNotifications")));
        QVERIFY(shown(QStringLiteral("notificationsPopover")));
        shoot(QStringLiteral("notifications"));
        QVERIFY(w.click(QStringLiteral("toolbar-toggleNotifications")));
        QVERIFY(gone(QStringLiteral("notificationsPopover")));

        QVERIFY(w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("newChannelSheet")));
        shoot(QStringLiteral("new-channel"));
        // A save the service refuses, a channel under the name of one the workspace has: the sheet
        // stays with its error line, the name field drawn in error (its form's refusal).
        const auto taken = firstOfKind(model, ConversationKind::channel);
        QVERIFY(taken);
        QVERIFY(w.click(findItem(w.item(QStringLiteral("channelNameField")), QStringLiteral("fieldInput"))));
        QVERIFY(w.type(taken->name));
        // The refusal's line appears above the buttons: Create stays where it was, under the pointer, in
        // every frame, the sheet growing upwards.
        {
            QQuickItem *create = inside(QStringLiteral("newChannelSheet"), QStringLiteral("submitButton"));
            QVERIFY(create && w.waitStill(create));
            DrawnBoxes boxes(w.window(), create);
            QVERIFY(w.input->moveTo(centreOf(create)));
            QVERIFY(w.waitForFrame());
            const std::optional<QRectF> before = boxes.takeLast();
            QVERIFY(before);
            QVERIFY(w.input->click(before->center()));
            w.settle(1s);
            QVERIFY(shown(QStringLiteral("channelError")));
            QVERIFY(w.waitStill(create));
            contrastFaults += framesThatMovedIt(boxes, *before, before->center(),
                QStringLiteral("Create, a channel name refused as taken"), UndrawnFrame::fault);
        }
        // The channel made private, its switch on, and a member ticked among the others.
        QVERIFY(w.click(QStringLiteral("privateChannelSwitch")));
        QTRY_VERIFY(w.item(QStringLiteral("privateChannelSwitch"))->property("checked").toBool());
        QVERIFY(shown(QStringLiteral("channelMemberList")));
        const QList<QQuickItem *> members
            = findAllShown(w.item(QStringLiteral("newChannelSheet")), QStringLiteral("channelMemberRow"));
        QVERIFY(!members.isEmpty());
        QVERIFY(w.click(members.constFirst()));
        shoot(QStringLiteral("new-channel-name-taken"));
        QVERIFY(w.click(inside(QStringLiteral("newChannelSheet"), QStringLiteral("cancelButton"))));
        QVERIFY(gone(QStringLiteral("newChannelSheet")));

        QVERIFY(w.key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("newDirectMessageSheet")));
        // A teammate chosen among the others.
        const QList<QQuickItem *> teammates
            = findAllShown(w.item(QStringLiteral("newDirectMessageSheet")), QStringLiteral("teammateRow"));
        QVERIFY(teammates.size() > 1);
        QVERIFY(w.click(teammates.constFirst()));
        shoot(QStringLiteral("new-direct-message"));
        QVERIFY(w.click(inside(QStringLiteral("newDirectMessageSheet"), QStringLiteral("cancelButton"))));
        QVERIFY(gone(QStringLiteral("newDirectMessageSheet")));

        QVERIFY(w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("taskEditorSheet")));
        // Its title field holds the keys as it opens: the frames show a field's focused look, its label
        // in the accent above it, in light and in dark.
        QVERIFY(findItem(w.item(QStringLiteral("taskEditorTitle")), QStringLiteral("fieldInput"))->hasActiveFocus());
        QVERIFY(waitUntil([&] {
            QQuickItem *label = findItem(w.item(QStringLiteral("taskEditorTitle")), QStringLiteral("floatingLabel"));
            return isShown(label) && label->opacity() == 1;
        }));
        shoot(QStringLiteral("new-task"));
        QVERIFY(w.click(QStringLiteral("taskEditorCancel")));
        QVERIFY(gone(QStringLiteral("taskEditorSheet")));

        QVERIFY(w.key(Qt::Key_2, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("tasksScreen")));
        shoot(QStringLiteral("tasks"));
        // The other layouts, each with the task the inspector shows among its likes; then back to the
        // first.
        QQuickItem *modes = w.item(QStringLiteral("taskViewModePicker"));
        const QString firstMode = tasks->taskViewModeRawValue();
        for (const QString &segment :
            { QStringLiteral("segment0"), QStringLiteral("segment1"), QStringLiteral("segment2") }) {
            QQuickItem *option = findItem(modes, segment);
            QVERIFY(option);
            if (KavloAccessible::of(option) && KavloAccessible::of(option)->selected())
                continue;
            QVERIFY(w.click(option));
            w.settle(1s);
            QVERIFY(w.waitStill(option));
            shoot(QStringLiteral("tasks-") + segment);
        }
        tasks->setTaskViewModeRawValue(firstMode);
        w.settle(1s);

        // The first task of the screen's layout opens in the inspector, and from there in the sheet.
        QQuickItem *task = nullptr;
        for (const QString &name :
            { QStringLiteral("taskListRow"), QStringLiteral("taskBoardCard"), QStringLiteral("taskCalendarRow") }) {
            if (!task)
                task = w.item(name);
        }
        QVERIFY(task);
        QVERIFY(w.click(task));
        QTRY_VERIFY(tasks->selectedTask().has_value());
        QVERIFY(shown(QStringLiteral("inspectorEditInSheet")));
        shoot(QStringLiteral("task-inspector"));
        // A click on Advance status adds an entry to the task's activity above the button: where the
        // inspector runs past its panel, the panel scrolls by as much in the same frame; where it fits,
        // the panel's content scrolls past its start while the pointer rests there; and the button stays
        // under the pointer in every frame, either way.
        {
            QQuickItem *inspector = w.item(QStringLiteral("inspectorScroll"));
            QVERIFY(inspector);
            const auto shownTask = tasks->selectedTask();
            QVERIFY(shownTask);
            const QList<Task> all = tasks->tasks();
            for (const bool runsPast : { false, true }) {
                // A task that moves on, whose inspector fits its panel, or runs past it.
                const auto wanted = [&](const Task &each) {
                    if (each.status == TaskStatus::done)
                        return false;
                    tasks->selectTask(each.id());
                    w.settle();
                    // Past it by more than the entry the click adds, or short of it by as much.
                    const qreal room = inspector->height() - inspector->property("contentHeight").toReal();
                    return w.waitForFrame() && isShown(w.item(QStringLiteral("inspectorAdvance")))
                        && (runsPast ? room < 0 : room > 60);
                };
                if (std::find_if(all.cbegin(), all.cend(), wanted) == all.cend())
                    continue;
                QQuickItem *advance = w.item(QStringLiteral("inspectorAdvance"));
                QVERIFY(w.scrollIntoView(advance));
                // The inspector of the task just chosen settled (a button already in view was not
                // scrolled to, and waited for by nothing): the box before the click is where it rests.
                QVERIFY(w.waitStill(advance));
                DrawnBoxes boxes(w.window(), advance);
                QVERIFY(w.waitForFrame());
                const std::optional<QRectF> before = boxes.takeLast();
                QVERIFY(before);
                const qreal height = inspector->property("contentHeight").toReal();
                QVERIFY(w.input->click(before->center()));
                w.settle(1s);
                QVERIFY(waitUntil([&] { return inspector->property("contentHeight").toReal() > height; }));
                QVERIFY(w.waitStill(advance));
                contrastFaults += framesThatMovedIt(boxes, *before, before->center(),
                    runsPast ? QStringLiteral("Advance status, the inspector running past its panel")
                             : QStringLiteral("Advance status, the inspector fitting its panel"),
                    UndrawnFrame::fault);
                (runsPast ? advancedRunningPast : advancedFitting) = true;
            }
            // Back to the task the layout showed first.
            tasks->selectTask(shownTask->id());
            w.settle();
            QVERIFY(w.waitForFrame());
        }
        QVERIFY(w.click(QStringLiteral("inspectorEditInSheet")));
        QVERIFY(shown(QStringLiteral("taskEditorSheet")));
        // Two subtasks added, the first ticked: a ticked box beside one that is not.
        for (const QString &subtask : { QStringLiteral("Draft the pilot list"), QStringLiteral("Book the kickoff") }) {
            QVERIFY(w.click(inside(QStringLiteral("taskEditorSheet"), QStringLiteral("addSubtask"))));
            QVERIFY(w.type(subtask));
        }
        const QList<QQuickItem *> subtasks
            = findAllShown(w.item(QStringLiteral("taskEditorSheet")), QStringLiteral("taskEditorSubtask"));
        QCOMPARE(subtasks.size(), 2);
        QVERIFY(w.click(firstButtonIn(subtasks.constFirst())));
        QTRY_VERIFY(firstButtonIn(subtasks.constFirst())->property("isChecked").toBool());
        shoot(QStringLiteral("edit-task"));
        // Its due date's calendar open: the day due chosen among the others.
        if (!isShown(w.item(QStringLiteral("dueDateButton"))))
            QVERIFY(w.click(inside(QStringLiteral("taskEditorSheet"), QStringLiteral("setDueDate"))));
        QVERIFY(w.click(inside(QStringLiteral("taskEditorSheet"), QStringLiteral("dueDateButton"))));
        QVERIFY(shown(QStringLiteral("dueDateMonthGrid")));
        shoot(QStringLiteral("due-date-calendar"));
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(gone(QStringLiteral("dueDateMonthGrid")));
        QVERIFY(w.click(QStringLiteral("taskEditorCancel")));
        QVERIFY(gone(QStringLiteral("taskEditorSheet")));

        QVERIFY(w.click(QStringLiteral("projectsAction")));
        QVERIFY(shown(QStringLiteral("projectManagementSheet")));
        shoot(QStringLiteral("projects"));
        // The editor below the rows, scrolled to as a person scrolls to it: its summary is an editable
        // area as its name field is.
        QQuickItem *summary = w.item(QStringLiteral("projectSummaryEditor"));
        if (!isShown(summary)) {
            const QList<QQuickItem *> projects
                = findAllShown(w.item(QStringLiteral("projectManagementSheet")), QStringLiteral("projectRow"));
            QVERIFY(!projects.isEmpty());
            QVERIFY(w.click(projects.constFirst()));
            QVERIFY(waitUntil([&] { return isShown(summary = w.item(QStringLiteral("projectSummaryEditor"))); }));
        }
        QVERIFY(w.scrollIntoView(summary));
        shoot(QStringLiteral("projects-editor"));
        QVERIFY(w.click(inside(QStringLiteral("projectManagementSheet"), QStringLiteral("doneButton"))));
        QVERIFY(gone(QStringLiteral("projectManagementSheet")));

        const auto channel = firstOfKind(model, ConversationKind::channel);
        QVERIFY(channel);
        QVERIFY(w.click(rowName(*channel)));
        QVERIFY(shown(QStringLiteral("chatView")));
        w.settle(1s);
        shoot(QStringLiteral("channel"));

        QTRY_VERIFY(!findAllShown(w.window()->contentItem(), QStringLiteral("rowMenuArea")).isEmpty());
        QVERIFY(w.click(
            findAllShown(w.window()->contentItem(), QStringLiteral("rowMenuArea")).constLast(), 1, Qt::RightButton));
        // The menu is a pop-up; its entries are what shows.
        QVERIFY(shown(QStringLiteral("menuEntry_Create task from message")));
        shoot(QStringLiteral("message-menu"));
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(gone(QStringLiteral("menuEntry_Create task from message")));

        QVERIFY(w.click(QStringLiteral("headerAction_editChannel")));
        QVERIFY(shown(QStringLiteral("editChannelSheet")));
        shoot(QStringLiteral("edit-channel"));
        QVERIFY(w.click(inside(QStringLiteral("editChannelSheet"), QStringLiteral("cancelButton"))));
        QVERIFY(gone(QStringLiteral("editChannelSheet")));

        if (const auto direct = firstOfKind(model, ConversationKind::directMessage)) {
            QVERIFY(w.click(rowName(*direct)));
            QVERIFY(shown(QStringLiteral("chatView")));
            w.settle(1s);
            shoot(QStringLiteral("direct-message"));
        }

        QVERIFY(w.key(Qt::Key_Comma, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("settingsView")));
        // The settings header has no actions beside its texts; they stand one below another.
        const QStringList headerFaults = headerTextFaults(w.item(QStringLiteral("settingsHeader")));
        QVERIFY2(headerFaults.isEmpty(), qPrintable(headerFaults.join(u'\n')));
        shoot(QStringLiteral("settings"));
        // The keys on Choose photo, as Tab puts them there, with their ring.
        w.item(QStringLiteral("choosePhoto"))->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil(
            [&] { return isShown(findItem(w.item(QStringLiteral("choosePhoto")), QStringLiteral("focusRing"))); }));
        // Its preferences, scrolled to as a person scrolls to them: the switches, on and off.
        QQuickItem *compact = w.item(QStringLiteral("switchCompactsidebar"));
        QVERIFY(w.scrollIntoView(compact));
        shoot(QStringLiteral("settings-preferences"));

        // A click on the compact sidebar's switch lays the page out again (the cards take the room the
        // sidebar gives up) while the keys rest, with their ring, on Choose photo: nothing moves under
        // the pointer. In every frame the switch stays where it was drawn
        // and under the pointer, so a second click at the same place turns it back: in light, then in
        // dark.
        {
            const QString previousMode = KavloThemeObject::instance()->modeOverride();
            DrawnBoxes boxes(w.window(), compact);
            QStringList moved;
            for (const QString &mode : { QStringLiteral("light"), QStringLiteral("dark") }) {
                KavloThemeObject::instance()->setModeOverride(mode);
                QVERIFY(w.waitStill(compact));
                const std::optional<QRectF> before = boxes.takeLast();
                QVERIFY(before);
                const bool wasOn = model.compactSidebarEnabled();
                QVERIFY(w.input->click(before->center()));
                w.settle();
                QVERIFY(waitUntil([&] {
                    return model.compactSidebarEnabled() != wasOn
                        && w.item(QStringLiteral("sidebar"))->width() == (wasOn ? 248 : 220);
                }));
                QVERIFY(w.waitStill(compact));
                moved += framesThatMovedIt(boxes, *before, before->center(),
                    QStringLiteral("%1, %2").arg(
                        mode, wasOn ? QStringLiteral("turned off") : QStringLiteral("turned on")),
                    UndrawnFrame::fault);
                // Moved away, it is no longer where a second click would land.
                if (!moved.isEmpty())
                    break;
                // The switch on, on its card.
                if (!wasOn) {
                    shoot(QStringLiteral("settings-compact-sidebar"));
                    (void)boxes.take();
                }
            }
            KavloThemeObject::instance()->setModeOverride(previousMode);
            QVERIFY(!moved.isEmpty() || !model.compactSidebarEnabled());
            // Reported with the walk's other faults, at its end.
            contrastFaults += moved;
        }

        // The profile picture's file dialog, Qt's own drawn in the window: its texts read in both
        // themes on the window's palette.
        QVERIFY(w.click(QStringLiteral("choosePhoto")));
        QQuickItem *dialogTitle = nullptr;
        QVERIFY(waitUntil([&] {
            dialogTitle = w.item(QStringLiteral("dialogTitleBarLabel"));
            return isShown(dialogTitle) && w.waitStill(dialogTitle);
        }));
        QQuickItem *dialog = dialogTitle;
        while (dialog->parentItem() && !dialog->parentItem()->inherits("QQuickOverlay"))
            dialog = dialog->parentItem();
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("profile-picture-dialog"), [&](const QString &mode, const QImage &frame) {
            QList<DrawnContrast> measured;
            const QString where = QStringLiteral("profile picture dialog at %1x%2, %3")
                                      .arg(w.window()->width())
                                      .arg(w.window()->height())
                                      .arg(mode);
            std::ignore = drawnContrastFaults(w.window(), frame, where, &measured, dialog);
            int texts = 0;
            for (const DrawnContrast &measure : std::as_const(measured)) {
                if (measure.kind != QLatin1String("text") && measure.kind != QLatin1String("large text"))
                    continue;
                ++texts;
                if (!measure.passes())
                    contrastFaults.append(where + QStringLiteral(": ") + measure.describe());
            }
            if (texts < 3)
                contrastFaults.append(QStringLiteral("%1: %2 texts measured").arg(where).arg(texts));
            // And the rest of what it draws: the marks between the path's folders, the filter box's
            // arrows, its frame and its path bar's outline.
            int symbols = 0;
            int lines = 0;
            for (const DrawnContrast &measure : measureDrawnParts(w.window(), frame, dialog)) {
                ++(measure.kind == QLatin1String("line") ? lines : symbols);
                if (!measure.passes())
                    contrastFaults.append(where + QStringLiteral(": ") + measure.describe());
            }
            if (symbols < 2 || lines < 1)
                contrastFaults.append(
                    QStringLiteral("%1: %2 marks and %3 outlines measured").arg(where).arg(symbols).arg(lines));
        });
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(waitUntil([&] { return !isShown(w.item(QStringLiteral("dialogTitleBarLabel"))); }));

        // The onboarding preview, the page's own sheet with its fields (its header button shows only
        // where the preview fallback applies: the page's model opens it).
        auto *settingsScreen = w.item(QStringLiteral("settingsView"))->property("screenModel").value<QObject *>();
        QVERIFY(settingsScreen);
        QVERIFY(settingsScreen->setProperty("presentedSheet", QStringLiteral("onboardingPreview")));
        QVERIFY(shown(QStringLiteral("onboardingPreview")));
        // Its fields below the fold, scrolled to as a person scrolls to them.
        QList<QQuickItem *> inviteField;
        collectItems(
            w.item(QStringLiteral("onboardingPreview")),
            [](const QQuickItem *item) {
                return item->property("placeholder").toString() == QLatin1String("Invite emails");
            },
            inviteField);
        QVERIFY(!inviteField.isEmpty() && w.scrollIntoView(inviteField.constFirst()));
        shoot(QStringLiteral("onboarding-preview"));
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(gone(QStringLiteral("onboardingPreview")));

        QVERIFY(w.click(QStringLiteral("workspaceAdmin")));
        QVERIFY(shown(QStringLiteral("inviteManagementView")));
        w.settle(1s);
        shoot(QStringLiteral("administration"));
        QVERIFY(w.click(inside(QStringLiteral("inviteManagementView"), QStringLiteral("closeButton"))));
        QVERIFY(gone(QStringLiteral("inviteManagementView")));

        QVERIFY(w.key(Qt::Key_1, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("dashboardScreen")));
        QVERIFY(w.waitForFrame());

        // The compact sidebar, as the setting turns it on.
        model.setCompactSidebarEnabled(true);
        QVERIFY(waitUntil([&] { return w.item(QStringLiteral("sidebar"))->width() == 220; }));
        shoot(QStringLiteral("dashboard-compact-sidebar"));
        model.setCompactSidebarEnabled(false);
        QVERIFY(waitUntil([&] { return w.item(QStringLiteral("sidebar"))->width() == 248; }));
        // The smallest window has a task whose inspector runs past its panel, the usual one a task whose
        // inspector fits.
        QVERIFY(advancedRunningPast || size != QSize(1180, 760));
        QVERIFY(advancedFitting || size != QSize(1400, 900));
    }
};

KAVLO_WINDOW_TEST(WindowScreensTest)

} // namespace WindowScreensSuite
#include "WindowScreensTest.moc"
