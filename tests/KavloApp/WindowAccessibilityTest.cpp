#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/FrontOverlay.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"

#include <QAccessible>
#include <QProcess>
#include <QQuickItem>
#include <QTest>

#include <nlohmann/json.hpp>

//! Registers a class that reads the window back through the accessibility bus: CTest runs it in a
//! real window under a private session bus, with Qt's AT-SPI bridge on (tests/KavloApp/CMakeLists.txt).
#define KAVLO_ACCESSIBILITY_TEST(Class) KAVLO_TEST(Class)

namespace WindowAccessibilitySuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// One element of the tree a screen reader meets.
struct Element {
    QString path;
    QString role;
    QString name;
    QString description;
    QStringList states;
    //! What its text interface holds (a field's or a selectable text's content).
    QString text;
    //! Where it stands on the screen.
    QRect extents;

    [[nodiscard]] bool has(const char *state) const { return states.contains(QLatin1String(state)); }
    [[nodiscard]] QString describe() const
    {
        return QStringLiteral("%1 \"%2\" (%3) [%4] at %5")
            .arg(role, name, description, states.join(QLatin1Char(' ')), path);
    }
};

// What a screen reader meets in this process now, read over the accessibility bus by pyatspi as an
// assistive technology reads it. The event loop runs meanwhile: this process answers the reader.
QList<Element> accessibilityTree(QString &error)
{
    QList<Element> elements;
    // The application shows on the bus once Qt's bridge has joined it; until then the reader says so
    // (status 3) and is asked again.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(KAVLO_ACCESSIBILITY_TREE_READER), QString::number(QCoreApplication::applicationPid()) });
        if (!waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 600000)) {
            error = QStringLiteral("the reader never finished");
            return {};
        }
        if (reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 3)
            continue;
        if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
            error = QString::fromUtf8(reader.readAllStandardError());
            return {};
        }
        for (const QByteArray &line : reader.readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const nlohmann::json object = nlohmann::json::parse(line.toStdString());
            Element element { QString::fromStdString(object.at("path").get<std::string>()),
                QString::fromStdString(object.at("role").get<std::string>()),
                QString::fromStdString(object.at("name").get<std::string>()),
                QString::fromStdString(object.at("description").get<std::string>()), {},
                QString::fromStdString(object.at("text").get<std::string>()), {} };
            for (const auto &state : object.at("states"))
                element.states.append(QString::fromStdString(state.get<std::string>()));
            const auto &box = object.at("extents");
            element.extents
                = QRect(box.at(0).get<int>(), box.at(1).get<int>(), box.at(2).get<int>(), box.at(3).get<int>());
            elements.append(element);
        }
        return elements;
    }
    error = QStringLiteral("the window never showed on the accessibility bus");
    return {};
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
// password field draws dots, not its text.
void collectDrawnTexts(QQuickItem *item, QRectF clip, qreal opacity, const QPoint &origin, QList<DrawnText> &texts)
{
    opacity *= item->opacity();
    if (!item->isVisible() || qFuzzyIsNull(opacity))
        return;
    const QRectF area = item->mapRectToScene(item->boundingRect());
    if (item->clip())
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
        collectDrawnTexts(child, clip, opacity, origin, texts);
}

QList<DrawnText> drawnTexts(QQuickWindow *window)
{
    QList<DrawnText> texts;
    collectDrawnTexts(
        window->contentItem(), QRectF(QPointF(0, 0), window->size()), 1.0, window->mapToGlobal(QPoint(0, 0)), texts);
    return texts;
}

// Whether a screen reader can reach `drawn`: an element where the text shows reads its words, by its
// name, its description (a row's value and hint), or as its text (a field's content).
bool reaches(const QList<Element> &tree, const DrawnText &drawn)
{
    const QString words = folded(drawn.text);
    return std::any_of(tree.cbegin(), tree.cend(), [&](const Element &element) {
        return element.extents.intersects(drawn.shown)
            && (folded(element.name).contains(words) || folded(element.description).contains(words)
                || folded(element.text).contains(words));
    });
}

// The elements that hold `element` in the tree, nearest first.
QList<const Element *> ancestorsOf(const QList<Element> &tree, const Element &element)
{
    QList<const Element *> ancestors;
    QString path = element.path;
    while (path.contains(QLatin1Char('.'))) {
        path.truncate(path.lastIndexOf(QLatin1Char('.')));
        const auto found = std::find_if(tree.cbegin(), tree.cend(), [&](const Element &e) { return e.path == path; });
        if (found != tree.cend())
            ancestors.append(&*found);
    }
    return ancestors;
}

// What a screen reader meets wrongly in `tree`: a text it reads twice (a static text or heading inside
// an element whose name already says it), a control exposed as a bare container (a named filler), an
// unnamed field, a focusable scroll bar without a name, a menu read with its mnemonic's mark.
QStringList misreadElements(const QList<Element> &tree)
{
    static const QRegularExpression mnemonic(QStringLiteral("&\\w"));
    QStringList faults;
    for (const Element &element : tree) {
        const bool isText = element.role == QLatin1String("label") || element.role == QLatin1String("heading");
        if (isText && !element.name.isEmpty()) {
            for (const Element *holder : ancestorsOf(tree, element)) {
                if (holder->role != QLatin1String("frame") && folded(holder->name).contains(folded(element.name)))
                    faults.append(QStringLiteral("read twice, in %1: %2").arg(holder->describe(), element.describe()));
            }
        }
        if (element.role == QLatin1String("filler") && !element.name.isEmpty())
            faults.append(QStringLiteral("a control read as a bare container: ") + element.describe());
        if ((element.role == QLatin1String("text") || element.role == QLatin1String("entry")) && element.has("editable")
            && element.name.trimmed().isEmpty())
            faults.append(QStringLiteral("a field without its name: ") + element.describe());
        if (element.role == QLatin1String("scroll bar") && element.has("focusable") && element.name.isEmpty())
            faults.append(QStringLiteral("a focusable scroll bar without a name: ") + element.describe());
        if (element.role.startsWith(QLatin1String("menu")) && element.name.contains(mnemonic))
            faults.append(QStringLiteral("a menu read with its mnemonic's mark: ") + element.describe());
    }
    return faults;
}

// The elements directly inside `holder`, in the order a screen reader meets them.
QList<const Element *> childrenOf(const QList<Element> &tree, const Element &holder)
{
    QList<const Element *> children;
    for (const Element &element : tree) {
        if (element.path.startsWith(holder.path + QLatin1Char('.'))
            && !element.path.mid(holder.path.size() + 1).contains(QLatin1Char('.')))
            children.append(&element);
    }
    std::sort(children.begin(), children.end(), [](const Element *a, const Element *b) {
        return a->path.section(QLatin1Char('.'), -1).toInt() < b->path.section(QLatin1Char('.'), -1).toInt();
    });
    return children;
}

const Element *findElement(const QList<Element> &tree, const QString &role, const QString &name)
{
    const auto found
        = std::find_if(tree.cbegin(), tree.cend(), [&](const Element &e) { return e.role == role && e.name == name; });
    return found == tree.cend() ? nullptr : &*found;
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

// The accessibility bus this test reads: a session bus, and Qt's AT-SPI bridge on whatever the
// desktop's setting (CTest runs the class so).
bool readsTheAccessibilityBus()
{
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
        && qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == 1;
}
const char *const howToRun = "needs a session bus and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1: run it through CTest";

// Brings the window to one of the states the walks read.
bool show(RealWindow &w, const QString &state)
{
    KavloAppModel &model = w.model();
    if (state == QLatin1String("search"))
        model.workspaceSearch()->presentSearch();
    else if (state == QLatin1String("notifications"))
        model.setIsNotificationsPresented(true);
    else if (state == QLatin1String("tasks"))
        model.navigateToTasks();
    else if (state == QLatin1String("settings"))
        model.navigateToSettings();
    else if (state == QLatin1String("chat") || state == QLatin1String("thread"))
        model.selectConversation(model.chat().conversations()->conversations().constFirst().id());
    else if (state == QLatin1String("channelSheet"))
        model.chatSheets()->presentNewChannelComposer();
    else if (state == QLatin1String("directMessageSheet"))
        model.chatSheets()->presentNewDirectMessageComposer();
    w.settle(1s);
    if (state == QLatin1String("thread")) {
        // The first message with a thread, opened as a person opens it.
        if (!waitUntil([&] { return isShown(w.item(QStringLiteral("openThreadButton"))); })
            || !w.click(w.item(QStringLiteral("openThreadButton")))
            || !waitUntil([&] { return isShown(w.item(QStringLiteral("threadRoot"))); }))
            return false;
        w.settle(1s);
    }
    if (state == QLatin1String("channelSheet") || state == QLatin1String("directMessageSheet"))
        return waitUntil([&] { return isShown(w.item(QStringLiteral("sheetTitle"))); }) && w.waitForFrame();
    if (state == QLatin1String("search") || state == QLatin1String("notifications"))
        return waitUntil([&] { return frontOverlay(w.window()) != nullptr; }) && w.waitForFrame();
    return w.waitForFrame();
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
        QVERIFY2(readsTheAccessibilityBus(), howToRun);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(show(w, state));
        QString error;
        const QList<Element> tree = accessibilityTree(error);
        QVERIFY2(!tree.isEmpty(), qPrintable(error));
        QStringList faults = hiddenButAnnounced(w.window());
        for (const Element &element : tree) {
            if (element.role == QLatin1String("progress bar") || element.name == QLatin1String("Loading"))
                faults.append(QStringLiteral("announced as loading at rest: ") + element.describe());
            if (element.role == QLatin1String("push button")
                && (element.name.trimmed().isEmpty() || element.name == QLatin1String("Button")))
                faults.append(QStringLiteral("a button without its name: ") + element.describe());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Every text the window draws is read where it shows: as a static text or a heading, or within the
    // element that reads it (a button's name, a row read as one element, a field's content). Nothing
    // is read twice, and no control is read as a bare container, a field without its name, a
    // focusable scroll bar without one or a menu with its mnemonic's mark.
    void everyDrawnTextIsRead_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSize>("size");
        for (const char *state : { "workspace", "thread", "tasks", "settings", "search", "notifications",
                 "channelSheet", "directMessageSheet" })
            QTest::newRow(state) << QString::fromLatin1(state) << QSize(1400, 900);
        QTest::newRow("workspace-small") << QStringLiteral("workspace") << QSize(1180, 760);
        QTest::newRow("thread-small") << QStringLiteral("thread") << QSize(1180, 760);
    }
    void everyDrawnTextIsRead()
    {
        QFETCH(QString, state);
        QFETCH(QSize, size);
        QVERIFY2(readsTheAccessibilityBus(), howToRun);
        RealWindow w;
        QVERIFY(w.load(size));
        QVERIFY(show(w, state));
        const QList<DrawnText> drawn = drawnTexts(w.window());
        QString error;
        const QList<Element> tree = accessibilityTree(error);
        QVERIFY2(!tree.isEmpty(), qPrintable(error));
        QVERIFY(!drawn.isEmpty());

        QStringList faults = misreadElements(tree);
        for (const DrawnText &text : drawn) {
            if (!reaches(tree, text))
                faults.append(QStringLiteral("drawn but not read: \"%1\" (%2) at %3,%4")
                                  .arg(text.text, text.item)
                                  .arg(text.shown.x())
                                  .arg(text.shown.y()));
        }
        // Each on a line of its own: a failure's message is cut short.
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A conversation as a screen reader reads it: the header's title as a heading; the list "Messages"
    // holding each message as one of its items, with the message's texts and controls inside it in the
    // order they are laid out (author and time, the text, the file, the thread line); and the
    // composer as an editable text named by its placeholder.
    void aConversationReadsItsMessages()
    {
        QVERIFY2(readsTheAccessibilityBus(), howToRun);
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
            return !children.isEmpty() && children.first()->name.simplified() == caption.simplified();
        });
        QVERIFY2(withCaption != items.cend(), qPrintable(QStringLiteral("no item begins with \"%1\"").arg(caption)));
        QStringList read;
        for (const Element *child : childrenOf(tree, **withCaption))
            read.append(child->role + QLatin1Char(':') + child->name.simplified());
        const qsizetype bodyAt = read.indexOf(QStringLiteral("label:") + body.simplified());
        const qsizetype fileAt = read.indexOf(QStringLiteral("push button:") + fileName);
        qsizetype threadAt = read.indexOf(QStringLiteral("push button:Open thread"));
        if (threadAt < 0)
            threadAt = read.indexOf(QStringLiteral("push button:Thread open"));
        QVERIFY2(bodyAt == 1 && fileAt > bodyAt && (!hasThreadLine || threadAt > fileAt),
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
        QVERIFY2(readsTheAccessibilityBus(), howToRun);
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
        QVERIFY2(readsTheAccessibilityBus(), howToRun);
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
};

KAVLO_ACCESSIBILITY_TEST(WindowAccessibilityTest)

} // namespace WindowAccessibilitySuite
#include "WindowAccessibilityTest.moc"
