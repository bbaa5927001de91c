// Each dashboard row and the priority card drawn from domain values through the snapshot's own
// mapping, for a table of inputs: every field the row shows is checked to be drawn (present, visible,
// inside the row, in its type style and colour, leaving pixels that hiding it takes away), long texts
// wrap or are cut as each field's line limit says, and each case is written to
// screenshots/dashboard-gallery-*.png for review.

#include "KavloCore/Domain/NotificationItem.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloFeatures/Dashboard/Screen/DashboardSnapshot.h"
#include "KavloFeatures/Dashboard/Screen/KavloDashboardModule.h"
#include "KavloFeatures/Dashboard/View/DashboardDateTexts.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QBuffer>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

namespace DashboardGallerySuite {

using namespace kavlo;
using namespace kavlo::testing;
using namespace Qt::StringLiterals;

namespace {

// The values a row view is given, as QML reads them (`model.values`).
class RowValues final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap values MEMBER values CONSTANT)

public:
    explicit RowValues(QVariantMap values)
        : values(std::move(values))
    {
    }
    // The property is constant and has no change signal, so the map must be complete before QML
    // reads it.
    QVariantMap values;
};

const QUuid workspaceID = QUuid::fromString(u"{00000000-0000-0000-0000-00000000000a}"_s);

// The same number gives the same ID, which is how separate builders refer to one another: a task
// assigned to id(1) finds the member stored under id(1). For example, id(10) has 0x7000000a as its
// first part and zeros after it. The cases use 1 for the member, 10 for the task, 100 and up for
// subtasks, 600 for the notification, 800 for the conversation and 900 for the project, so a new
// kind needs a number outside these.
QUuid id(int n)
{
    return QUuid(0x70000000u + uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// It must stay long enough to pass the line limits at the widths used, up to 720 for the card,
// because linesFault() also fails when a limited text is not cut. The cases compare with this
// value to decide whether to run the line checks.
const QString longText = u"Coordinate the launch review with design, engineering, support and marketing before "
                         u"the beta reaches every workspace, then collect the sign-offs, write the release notes, "
                         u"brief the support rota and archive the old onboarding channel once nobody needs it"_s;
const Timestamp due = Timestamp::fromDateTime(QDateTime(QDate(2025, 12, 12), QTime(15, 5), Qt::UTC));
// Two days before the due date: a thread row shows only the time of day even so.
const Timestamp activity = Timestamp::fromDateTime(QDateTime(QDate(2025, 12, 10), QTime(9, 41), Qt::UTC));

// The dates as a US English reader in UTC sees them; the inputs write through the same texts.
const DashboardDateTexts &dates()
{
    // Built on first use and kept until the program ends, so the formatting functions stored in
    // the inputs can call it at any later time.
    static const DashboardDateTexts texts(QLocale(u"en_US"_s), QTimeZone::utc());
    return texts;
}

// Inputs with one project ("Beta", or none when `projectName` is absent) and one member ("Ada Park",
// or none when `assigneeName` is absent) that tasks are assigned to.
DashboardInputs inputs(const std::optional<QString> &projectName, const std::optional<QString> &assigneeName)
{
    // An absent name and an empty one are different inputs. An empty assignee name still puts a
    // member in the map, while an absent one leaves the map empty even though task() assigns to
    // id(1), which is what yields "Unassigned".
    DashboardInputs result;
    if (assigneeName) {
        result.membersByID.insert(
            id(1), UserProfile(id(1), *assigneeName, u"ada"_s, {}, {}, u"person.crop.circle"_s, {}, true));
    }
    const std::optional<Project> project
        = projectName ? std::optional<Project>(Project(id(900), workspaceID, *projectName, {}, {})) : std::nullopt;
    // The project is captured by value because the returned inputs outlive this function's locals.
    // The task is ignored: whatever is asked about belongs to the one project, or to none.
    result.projectForTask = [project](const Task &) { return project; };
    result.formatDate = [](const Timestamp &moment) { return dates().dueDate(moment); };
    result.formatTime = [](const Timestamp &moment) { return dates().lastActivity(moment); };
    return result;
}

Task task(const QString &title, const QString &detail, TaskStatus status, TaskPriority priority,
    std::optional<Timestamp> dueDate, std::optional<QUuid> sourceConversation = std::nullopt,
    QList<TaskSubtask> subtasks = {})
{
    // Project and assignee IDs are fixed here; whether they resolve to names is decided by the
    // inputs passed alongside the task.
    return Task(id(10), workspaceID, id(900), std::nullopt, title, detail, status, priority, id(1), dueDate, 0,
        Timestamp::fromMicrosecondsSinceEpoch(0), sourceConversation, std::nullopt, std::move(subtasks));
}

// Encodes a plain picture in memory, so the photo cases need no file. At 96 by 64 it is not
// square, unlike the avatar's 34 by 34.
QByteArray png()
{
    QImage picture(96, 64, QImage::Format_RGB32);
    picture.fill(QColor(40, 140, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QColor themeColor(const char *name)
{
    // Looked up at each call and not cached, so a check reads the colour as it stands once the
    // Gallery has been built with its mode. A name the theme does not have gives an invalid
    // colour, which symbolFault() takes to mean that no colour is expected.
    return KavloThemeObject::instance()->property(name).value<QColor>();
}

QRectF sceneRect(const QQuickItem *item)
{
    // Items have different parents, so their rectangles can be compared only after mapping to the
    // scene.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A row or card view on its own in a shown window, given its values.
struct Gallery {
    // Generates a small QML document with the view's type, width and property name filled in. Each
    // arg() call replaces the lowest marker left, so the calls must stay in the order view, width,
    // property. The row stands at 20, 20 in a window 40 wider than itself: a width of 520 gives a
    // window 560 wide and 900 high with a margin of 20 on both sides. The model passed on is the
    // member `values`, written with `this` because the parameter hides it and ends with the
    // constructor.
    Gallery(QQmlEngine &engine, const QString &view, const QString &valuesProperty, const QVariantMap &values,
        qreal width, const QString &mode)
        : values(values)
        , screen(engine,
              u"import QtQuick\nimport Kavlo.Dashboard\nItem {\n    required property QtObject model\n"
              u"    %1 { objectName: \"row\"; x: 20; y: 20; width: %2; %3: model.values }\n}\n"_s.arg(view)
                  .arg(width)
                  .arg(valuesProperty)
                  .toUtf8(),
              &this->values, QSize(int(width) + 40, 900), mode)
    {
    }

    QQuickItem *row() const { return screen.find(u"row"_s); }
    //! Lays the window out: positioners place their children when the window is next drawn, so the
    //! places read after a change are current only after that.
    void settle() { (void)screen.window.grabWindow(); }
    QQuickItem *field(const QString &name) const { return screen.find(name); }

    //! Whether the item leaves pixels of its own: the window drawn with and without it differs where
    //! it stands.
    bool leavesInk(QQuickItem *item)
    {
        // The rectangle is read after a draw, since positioners may have pending moves that would
        // make it stale.
        settle();
        // Rounds outwards so that partly covered edge pixels are included, then clips to the
        // window, since pixels outside it are not in the grabbed picture. An item with no area in
        // the window has no ink.
        const QRect where = sceneRect(item).toAlignedRect().intersected(QRect(QPoint(), screen.window.size()));
        if (where.isEmpty())
            return false;
        const QImage with = screen.window.grabWindow().copy(where);
        // Hides the item for one grab, compares the same area, then shows it again. The item ends
        // up visible whatever it was before, so a test of its visibility has to come before this
        // call.
        item->setVisible(false);
        const QImage without = screen.window.grabWindow().copy(where);
        item->setVisible(true);
        // Hiding an item can move its neighbours in a positioner; drawing once more puts them back
        // before the next measurement.
        settle();
        return with != without;
    }

    //! What is wrong with text field `name`: it must show exactly `text` in `style` and `colour`,
    //! visible and inside the row's content box, and leave pixels unless the text is empty.
    QString textFault(const QString &name, const QString &text, const QString &style, const QColor &colour, qreal inset)
    {
        // The checks run from cheap property reads to geometry to pixels, and the first fault ends
        // them. The test for a missing item must stay first because the rest dereference it.
        QQuickItem *item = field(name);
        if (!item)
            return name + u" is missing"_s;
        if (!item->isVisible() || item->opacity() <= 0)
            return name + u" is hidden"_s;
        // Compares the text property, which holds the whole string even when the drawn text is
        // cut, so long texts are expected here in full and linesFault() looks at the cut.
        if (item->property("text").toString() != text)
            return u"%1 shows \"%2\", not \"%3\""_s.arg(name, item->property("text").toString(), text);
        // An empty style skips this check, for a text such as the card's title that is checked by
        // its font size instead.
        if (!style.isEmpty() && item->property("textStyle").toString() != style)
            return u"%1 is in %2, not %3"_s.arg(name, item->property("textStyle").toString(), style);
        if (item->property("color").value<QColor>() != colour)
            return u"%1 is coloured %2, not %3"_s.arg(
                name, item->property("color").value<QColor>().name(QColor::HexArgb), colour.name(QColor::HexArgb));
        settle();
        // The row's rectangle shrunk by the inset, then widened by half a point for rounding. For
        // a row 520 wide with an inset of 14, the allowed range across is 33.5 to 526.5, as the
        // row itself runs from 20 to 540.
        const QRectF box = sceneRect(row()).adjusted(inset, inset, -inset, -inset).adjusted(-0.5, -0.5, 0.5, 0.5);
        const QRectF area = sceneRect(item);
        // An empty text may be laid out to no width: its corners must still lie inside.
        if (!box.contains(area.topLeft()) || !box.contains(area.bottomRight()))
            return name + u" stands outside the row's content box"_s;
        // An empty text leaves no pixels, so the ink check would fail it for no reason.
        if (!text.isEmpty() && !leavesInk(item))
            return name + u" draws nothing"_s;
        return {};
    }

    //! What is wrong with how a long text `name` takes its lines: cut at `lineLimit` lines, or wrapped
    //! whole without a limit (0).
    QString linesFault(const QString &name, int lineLimit)
    {
        // Does not test for a missing field, so it is called after textFault() has accepted the
        // same name.
        QQuickItem *item = field(name);
        const int lines = item->property("lineCount").toInt();
        const bool cut = item->property("truncated").toBool();
        // A text that fits on one line fails too, because it would prove nothing about wrapping.
        if (lineLimit == 0 && (cut || lines < 2))
            return u"%1 should wrap whole, has %2 lines, cut: %3"_s.arg(name).arg(lines).arg(cut);
        // Both conditions are needed: a text cut too early is truncated with too few lines, and
        // one that just fits has the right number of lines without being cut.
        if (lineLimit > 0 && (!cut || lines != lineLimit))
            return u"%1 should be cut at %2 lines, has %3, cut: %4"_s.arg(name).arg(lineLimit).arg(lines).arg(cut);
        return {};
    }

    //! Writes the case to screenshots/dashboard-gallery-<kind>-<data tag>.png.
    void save(const QString &kind)
    {
        // The data tag is part of the name, so tags must differ among the rows of one kind or
        // their pictures would share a name. It also means this works only from a test with data
        // rows.
        screen.grab(u"dashboard-gallery-%1-%2"_s.arg(kind, QString::fromLatin1(QTest::currentDataTag())));
    }

    //! What is wrong with badge or avatar `name`: it must show `symbol` at `side` points square, in
    //! `foreground` (unless invalid), and leave pixels.
    QString symbolFault(const QString &name, const QString &symbol, qreal side, const QColor &foreground = {})
    {
        QQuickItem *item = field(name);
        if (!item)
            return name + u" is missing"_s;
        if (item->property("symbol").toString() != symbol)
            return u"%1 shows %2, not %3"_s.arg(name, item->property("symbol").toString(), symbol);
        if (item->size() != QSizeF(side, side))
            return u"%1 is %2 by %3"_s.arg(name).arg(item->width()).arg(item->height());
        // The default argument is an invalid colour, so callers that leave it out, such as the
        // avatar check, do not test the colour.
        if (foreground.isValid() && item->property("foreground").value<QColor>() != foreground)
            return name + u" has another colour"_s;
        if (!leavesInk(item))
            return name + u" draws nothing"_s;
        return {};
    }

    //! Whether two fields overlap.
    bool overlap(const QString &first, const QString &second)
    {
        settle();
        // Rectangles that merely touch along an edge do not intersect, so fields may stand
        // directly against each other.
        return sceneRect(field(first)).intersects(sceneRect(field(second)));
    }

    // Declared before the screen on purpose: members are built in this order and destroyed in
    // reverse, so the object QML reads exists before the window is made and is still there while
    // the window is taken down.
    RowValues values;
    ScreenWindow screen;
};

// QVERIFY2 returns from the function it stands in, so this belongs directly in a test slot. The
// fault helpers return a message instead of failing themselves, which makes a failure point at the
// check in the slot. The expression is evaluated once, which matters because the helpers redraw
// the window, and the loop form makes the macro a single statement.
#define CHECK_FAULT(expression)                                                                                        \
    do {                                                                                                               \
        const QString fault = (expression);                                                                            \
        QVERIFY2(fault.isEmpty(), qPrintable(fault));                                                                  \
    } while (false)

} // namespace

// Every row test follows the same path: domain values are built from the data row, the snapshot's
// mapping turns them into a map, a Gallery shows the view with that map, the fields are checked by
// object name, and the picture is saved last. A failed check returns early, so a failing case
// writes no picture.
class DashboardGalleryTest final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test drops this setting when a test function ends, so it is set in init(), which runs
        // before each data row, and not once for the whole class.
        QTest::failOnWarning(kavlo::test::qmlWarnings());
        // A new engine per data row keeps loaded components and their state from passing from one
        // case to the next. The dashboard's setup comes before a Gallery is made, whose QML
        // imports Kavlo.Dashboard.
        engine = std::make_unique<QQmlEngine>();
        initializeKavloDashboard(*engine);
    }
    // The Gallery is a local of the slot and is gone by now, so no window still uses the engine.
    void cleanup() { engine.reset(); }

    void queueTaskRow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("title");
        // Optional, because a missing project or assignee shows a placeholder while an empty name
        // shows as nothing.
        QTest::addColumn<std::optional<QString>>("project");
        QTest::addColumn<std::optional<QString>>("assignee");
        QTest::addColumn<QString>("status"); // raw value
        QTest::addColumn<bool>("hasDueDate");
        QTest::addColumn<QString>("meta");
        QTest::addColumn<QString>("statusTitle");

        QTest::newRow("all fields") << u"light"_s << u"Write release notes"_s << std::optional(u"Beta"_s)
                                    << std::optional(u"Ada Park"_s) << u"inProgress"_s << true
                                    << u"Beta \u2022 Ada Park"_s << u"In Progress"_s;
        QTest::newRow("all fields, dark")
            << u"dark"_s << u"Write release notes"_s << std::optional(u"Beta"_s) << std::optional(u"Ada Park"_s)
            << u"review"_s << true << u"Beta \u2022 Ada Park"_s << u"Review"_s;
        QTest::newRow("no due date: the status alone")
            << u"light"_s << u"Plan the retro"_s << std::optional(u"Beta"_s) << std::optional(u"Ada Park"_s)
            << u"todo"_s << false << u"Beta \u2022 Ada Park"_s << u"To Do"_s;
        QTest::newRow("long texts") << u"light"_s << longText << std::optional(longText) << std::optional(u"Ada Park"_s)
                                    << u"review"_s << true << longText + u" \u2022 Ada Park"_s << u"Review"_s;
        // The project and member exist but have empty names, so just the separator with its spaces
        // remains. Compare the next row, where both are absent and the placeholders "Project" and
        // "Unassigned" appear.
        QTest::newRow("empty texts keep the bullet")
            << u"light"_s << u""_s << std::optional(u""_s) << std::optional(u""_s) << u"done"_s << false
            << u" \u2022 "_s << u"Done"_s;
        QTest::newRow("no project or assignee")
            << u"light"_s << u"Fix the sign-in crash"_s << std::optional<QString>() << std::optional<QString>()
            << u"todo"_s << true << u"Project \u2022 Unassigned"_s << u"To Do"_s;
    }

    void queueTaskRow()
    {
        QFETCH(QString, mode);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, project);
        QFETCH(std::optional<QString>, assignee);
        QFETCH(QString, status);
        QFETCH(bool, hasDueDate);
        QFETCH(QString, meta);
        QFETCH(QString, statusTitle);

        // The raw value is dereferenced without a test, so the status column must hold names that
        // TaskStatus knows.
        const Task queued = task(title, {}, *fromRawValue<TaskStatus>(status), TaskPriority::high,
            hasDueDate ? std::optional(due) : std::nullopt);
        Gallery gallery(
            *engine, u"QueueTaskRow"_s, u"values"_s, queueTaskRowValues(queued, inputs(project, assignee)), 520, mode);
        QVERIFY(gallery.screen.exposed);
        CHECK_FAULT(gallery.textFault(u"queueTaskTitle"_s, title, u"bodyBold"_s, themeColor("textPrimary"), 14));
        CHECK_FAULT(gallery.textFault(u"queueTaskMeta"_s, meta, u"caption1"_s, themeColor("textSecondary"), 14));
        CHECK_FAULT(
            gallery.textFault(u"queueTaskStatus"_s, statusTitle, u"caption1"_s, themeColor("textSecondary"), 14));
        if (hasDueDate) {
            CHECK_FAULT(gallery.textFault(
                u"queueTaskDue"_s, dates().dueDate(due), u"caption1"_s, themeColor("textSecondary"), 14));
        } else {
            // The date field exists in the view even without a due date and is just hidden, so
            // looking it up still works.
            QVERIFY(!gallery.field(u"queueTaskDue"_s)->isVisible());
        }
        // The title starts at the inset's corner; the status and date keep to the trailing inset.
        QCOMPARE(sceneRect(gallery.field(u"queueTaskTitle"_s)).topLeft(),
            sceneRect(gallery.row()).topLeft() + QPointF(14, 14));
        // The right edge must be exact: for a row from 20 to 540 it is 526. The status keeps to
        // that edge whether or not a date is shown.
        QCOMPARE(sceneRect(gallery.field(u"queueTaskStatus"_s)).right(), sceneRect(gallery.row()).right() - 14);
        if (title == longText) {
            // The title may grow without limit, while the line with project and assignee stays at
            // one. The overlap checks matter here because long texts are what would run into the
            // status and the date.
            CHECK_FAULT(gallery.linesFault(u"queueTaskTitle"_s, 0));
            CHECK_FAULT(gallery.linesFault(u"queueTaskMeta"_s, 1));
            QVERIFY(!gallery.overlap(u"queueTaskTitle"_s, u"queueTaskStatus"_s));
            QVERIFY(!gallery.overlap(u"queueTaskMeta"_s, u"queueTaskDue"_s));
        }
        gallery.save(u"queue"_s);
    }

    void conversationRow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("isDirectMessage");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("symbol");
        // Kept apart from the unread count, so the expected label is written out and not computed
        // the way the view might.
        QTest::addColumn<QString>("pill"); // empty: no pill

        QTest::newRow("channel, nothing unread: its name as stored")
            << u"light"_s << false << u"launch"_s << qint64(0) << u"Ship it Friday"_s << u"number"_s << u""_s;
        QTest::newRow("direct message, one unread") << u"light"_s << true << u"Ben Ito"_s << qint64(1)
                                                    << u"See you at ten"_s << u"person.crop.circle"_s << u"1"_s;
        // The count is shown in full, with no upper cap on the label.
        QTest::newRow("120 unread, dark")
            << u"dark"_s << false << u"general"_s << qint64(120) << u"Welcome aboard"_s << u"number"_s << u"120"_s;
        QTest::newRow("long name and preview")
            << u"light"_s << false << longText << qint64(3) << longText << u"number"_s << u"3"_s;
        QTest::newRow("empty name and preview")
            << u"light"_s << true << u""_s << qint64(0) << u""_s << u"person.crop.circle"_s << u""_s;
    }

    void conversationRow()
    {
        QFETCH(QString, mode);
        QFETCH(bool, isDirectMessage);
        QFETCH(QString, name);
        QFETCH(qint64, unread);
        QFETCH(QString, preview);
        QFETCH(QString, symbol);
        QFETCH(QString, pill);

        // The conversation's name and activity time are expected in the row, whereas the preview
        // is handed separately to the mapping below and is expected unchanged.
        const Conversation conversation(id(800), workspaceID, name, u"Launch planning"_s,
            isDirectMessage ? ConversationKind::directMessage : ConversationKind::channel, false, {}, unread, activity);
        // No project and no member are supplied; the time formatter is still set, and the expected
        // time below is written through the same texts.
        Gallery gallery(*engine, u"ConversationRow"_s, u"values"_s,
            conversationRowValues(conversation, preview, inputs({}, {})), 520, mode);
        QVERIFY(gallery.screen.exposed);
        CHECK_FAULT(gallery.symbolFault(u"conversationBadge"_s, symbol, 34, themeColor("textSecondary")));
        CHECK_FAULT(gallery.textFault(u"conversationName"_s, name, u"bodyBold"_s, themeColor("textPrimary"), 14));
        CHECK_FAULT(gallery.textFault(
            u"conversationTime"_s, dates().lastActivity(activity), u"caption1"_s, themeColor("textTertiary"), 14));
        CHECK_FAULT(
            gallery.textFault(u"conversationPreview"_s, preview, u"callout"_s, themeColor("textSecondary"), 14));
        QCOMPARE(sceneRect(gallery.field(u"conversationTime"_s)).right(), sceneRect(gallery.row()).right() - 14);
        // With nothing unread the pill is hidden, not drawn as a zero.
        if (pill.isEmpty()) {
            QVERIFY(!gallery.field(u"conversationUnread"_s)->isVisible());
        } else {
            CHECK_FAULT(
                gallery.textFault(u"conversationUnreadText"_s, pill, u"caption1"_s, themeColor("textPrimary"), 14));
            // Checks the pill as a whole, in addition to the label inside it. It has to leave the
            // name on one side and the time on the other free.
            QVERIFY(gallery.leavesInk(gallery.field(u"conversationUnread"_s)));
            QVERIFY(!gallery.overlap(u"conversationName"_s, u"conversationUnread"_s));
            QVERIFY(!gallery.overlap(u"conversationUnread"_s, u"conversationTime"_s));
        }
        if (name == longText) {
            // The name wraps whole but the preview is cut at two lines, so a long name makes the
            // row taller while a long preview adds no more than its second line.
            CHECK_FAULT(gallery.linesFault(u"conversationName"_s, 0));
            CHECK_FAULT(gallery.linesFault(u"conversationPreview"_s, 2));
            QVERIFY(!gallery.overlap(u"conversationName"_s, u"conversationTime"_s));
        }
        gallery.save(u"thread"_s);
    }

    void compactTaskRow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("title");
        // A plain string, as the project is present in all of these cases; an empty one is a
        // project with an empty name.
        QTest::addColumn<QString>("project");
        QTest::addColumn<bool>("hasDueDate");

        QTest::newRow("due") << u"light"_s << u"Write release notes"_s << u"Beta"_s << true;
        QTest::newRow("due, dark") << u"dark"_s << u"Write release notes"_s << u"Beta"_s << true;
        QTest::newRow("no due date: \"No date\"") << u"light"_s << u"Plan the retro"_s << u"Beta"_s << false;
        QTest::newRow("long texts wrap") << u"light"_s << longText << longText << true;
        QTest::newRow("empty texts") << u"light"_s << u""_s << u""_s << true;
    }

    void compactTaskRow()
    {
        QFETCH(QString, mode);
        QFETCH(QString, title);
        QFETCH(QString, project);
        QFETCH(bool, hasDueDate);

        const Task upcoming
            = task(title, {}, TaskStatus::todo, TaskPriority::low, hasDueDate ? std::optional(due) : std::nullopt);
        // No member is given, since none of the fields checked here shows an assignee. The row is
        // 300 wide, against 520 for the queue row, so the long texts break into more lines.
        Gallery gallery(
            *engine, u"CompactTaskRow"_s, u"values"_s, compactTaskRowValues(upcoming, inputs(project, {})), 300, mode);
        QVERIFY(gallery.screen.exposed);
        CHECK_FAULT(gallery.textFault(u"compactTaskTitle"_s, title, u"bodyBold"_s, themeColor("textPrimary"), 14));
        CHECK_FAULT(
            gallery.textFault(u"compactTaskProject"_s, project, u"caption1"_s, themeColor("textSecondary"), 14));
        CHECK_FAULT(
            gallery.textFault(u"compactTaskStatus"_s, u"To Do"_s, u"caption1"_s, themeColor("textSecondary"), 14));
        // Without a due date the field stays visible and says "No date", where the queue row hides
        // its date field instead.
        CHECK_FAULT(gallery.textFault(u"compactTaskDue"_s, hasDueDate ? dates().dueDate(due) : u"No date"_s,
            u"caption1"_s, themeColor("textSecondary"), 14));
        if (title == longText) {
            // Neither text has a limit in this row, so title and project both wrap whole, and the
            // status and date must keep clear of the tall title.
            CHECK_FAULT(gallery.linesFault(u"compactTaskTitle"_s, 0));
            CHECK_FAULT(gallery.linesFault(u"compactTaskProject"_s, 0));
            QVERIFY(!gallery.overlap(u"compactTaskTitle"_s, u"compactTaskStatus"_s));
            QVERIFY(!gallery.overlap(u"compactTaskTitle"_s, u"compactTaskDue"_s));
        }
        gallery.save(u"upcoming"_s);
    }

    void notificationRow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<NotificationType>("type");
        QTest::addColumn<bool>("isUnread");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // The symbol expected for the type; the rows between them cover five notification types.
        QTest::addColumn<QString>("symbol");

        QTest::newRow("mention") << u"light"_s << NotificationType::mention << true << u"Ada mentioned you"_s
                                 << u"Can you check the copy?"_s << u"at"_s;
        QTest::newRow("direct message") << u"light"_s << NotificationType::directMessage << true
                                        << u"Ben wrote to you"_s << u"Lunch?"_s << u"bubble.left.and.bubble.right"_s;
        QTest::newRow("thread reply, read") << u"light"_s << NotificationType::threadReply << false << u"New reply"_s
                                            << u"Agreed."_s << u"text.bubble"_s;
        QTest::newRow("task assigned, dark") << u"dark"_s << NotificationType::taskAssigned << true
                                             << u"Assigned to you"_s << u"Write release notes"_s << u"checklist"_s;
        QTest::newRow("due soon, read, dark") << u"dark"_s << NotificationType::dueSoon << false << u"Due soon"_s
                                              << u"Plan the retro"_s << u"clock.badge.exclamationmark"_s;
        QTest::newRow("long title and body")
            << u"light"_s << NotificationType::mention << true << longText << longText << u"at"_s;
        QTest::newRow("empty body") << u"light"_s << NotificationType::threadReply << true << u"New reply"_s << u""_s
                                    << u"text.bubble"_s;
    }

    void notificationRow()
    {
        QFETCH(QString, mode);
        QFETCH(NotificationType, type);
        QFETCH(bool, isUnread);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, symbol);

        // The destination is a task whatever the type, as the checks below look at the badge and
        // the two texts and not at where the row leads.
        const NotificationItem notification(id(600), workspaceID, title, body, type, isUnread,
            Timestamp::fromMicrosecondsSinceEpoch(0), SearchResultDestination::task(id(10)));
        Gallery gallery(*engine, u"NotificationRow"_s, u"values"_s, notificationRowValues(notification), 300, mode);
        QVERIFY(gallery.screen.exposed);
        QQuickItem *badge = gallery.field(u"notificationBadge"_s);
        QCOMPARE(badge->property("symbol").toString(), symbol);
        // The read state shows in the badge's colour alone among these checks: primary when
        // unread, secondary when read, with title and body coloured the same either way.
        QCOMPARE(badge->property("foreground").value<QColor>(), themeColor(isUnread ? "textPrimary" : "textSecondary"));
        QCOMPARE(badge->size(), QSizeF(32, 32));
        QVERIFY(gallery.leavesInk(badge));
        CHECK_FAULT(gallery.textFault(u"notificationTitle"_s, title, u"bodyBold"_s, themeColor("textPrimary"), 14));
        CHECK_FAULT(gallery.textFault(u"notificationBody"_s, body, u"caption1"_s, themeColor("textSecondary"), 14));
        if (title == longText) {
            CHECK_FAULT(gallery.linesFault(u"notificationTitle"_s, 0));
            // The title wraps whole and the body stops at two lines.
            CHECK_FAULT(gallery.linesFault(u"notificationBody"_s, 2));
        }
        gallery.save(u"activity"_s);
    }

    void teamMemberRow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("role");
        QTest::addColumn<std::optional<QByteArray>>("photo");
        // Separate from the photo, because having bytes is not enough: they must also decode to a
        // picture.
        QTest::addColumn<bool>("showsPhoto");

        QTest::newRow("photo") << u"light"_s << u"Ada Park"_s << u"Reviewing mockups"_s << u"Design lead"_s
                               << std::optional(png()) << true;
        QTest::newRow("photo, dark") << u"dark"_s << u"Ada Park"_s << u"Reviewing mockups"_s << u"Design lead"_s
                                     << std::optional(png()) << true;
        QTest::newRow("no photo: the symbol")
            << u"light"_s << u"Ben Ito"_s << u"On call"_s << u"Engineer"_s << std::optional<QByteArray>() << false;
        // The bytes are present but are no image, so the avatar has to fall back to the symbol
        // exactly as if there were no photo, and without a QML warning, which init() turns into a
        // failure.
        QTest::newRow("bytes that are no picture: the symbol")
            << u"light"_s << u"Ben Ito"_s << u"On call"_s << u"Engineer"_s << std::optional(QByteArray("not a picture"))
            << false;
        QTest::newRow("long name and status")
            << u"light"_s << longText << longText << u"Engineer"_s << std::optional<QByteArray>() << false;
        QTest::newRow("empty texts") << u"light"_s << u""_s << u""_s << u""_s << std::optional<QByteArray>() << false;
    }

    void teamMemberRow()
    {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(QString, role);
        QFETCH(std::optional<QByteArray>, photo);
        QFETCH(bool, showsPhoto);

        const UserProfile member(id(1), name, u"ada"_s, {}, role, u"person.crop.circle"_s, photo, status, true);
        Gallery gallery(*engine, u"TeamMemberRow"_s, u"values"_s, teamMemberRowValues(member), 300, mode);
        QVERIFY(gallery.screen.exposed);
        QQuickItem *avatar = gallery.field(u"memberAvatar"_s);
        // This property tells picture from symbol. The symbol check after it holds in both cases,
        // since the avatar keeps its symbol value and its side of 34 even while a photo is shown.
        QCOMPARE(avatar->property("showsPicture").toBool(), showsPhoto);
        CHECK_FAULT(gallery.symbolFault(u"memberAvatar"_s, u"person.crop.circle"_s, 34));
        // This row's inset is 12, not the 14 of the other rows, and its name uses the smaller
        // subheadline style.
        CHECK_FAULT(gallery.textFault(u"memberName"_s, name, u"subheadline"_s, themeColor("textPrimary"), 12));
        CHECK_FAULT(gallery.textFault(u"memberStatus"_s, status, u"caption1"_s, themeColor("textSecondary"), 12));
        CHECK_FAULT(gallery.textFault(u"memberRoleTitle"_s, role, u"caption1"_s, themeColor("textTertiary"), 12));
        // The avatar, texts and role title stand centred on one another (a centred item stands on
        // whole pixels, so within half of one).
        QVERIFY(std::abs(sceneRect(avatar).center().y() - sceneRect(gallery.row()).center().y()) <= 0.5);
        // The name wraps whole, the status stays on one line, and the role title beside them must
        // not be covered by the long name.
        if (name == longText) {
            CHECK_FAULT(gallery.linesFault(u"memberName"_s, 0));
            CHECK_FAULT(gallery.linesFault(u"memberStatus"_s, 1));
            QVERIFY(!gallery.overlap(u"memberName"_s, u"memberRoleTitle"_s));
        }
        gallery.save(u"team"_s);
    }

    void priorityTaskCard_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("assignee");
        QTest::addColumn<bool>("hasDueDate");
        QTest::addColumn<bool>("fromThread");
        // One entry per subtask, in order, true for done; an empty list means the task has none.
        QTest::addColumn<QList<bool>>("subtasksDone");

        QTest::newRow("all fields") << u"light"_s << u"Fix the sign-in crash"_s << u"Collect the logs first."_s
                                    << u"Beta"_s << u"Ada Park"_s << true << true << QList<bool> { true, false };
        QTest::newRow("all fields, dark") << u"dark"_s << u"Fix the sign-in crash"_s << u"Collect the logs first."_s
                                          << u"Beta"_s << u"Ada Park"_s << true << true << QList<bool> { true, false };
        // More subtasks than the card shows: the first three are open, done, open, and the fourth
        // and fifth must not appear.
        QTest::newRow("five subtasks: the first three")
            << u"light"_s << u"Launch"_s << u"Go."_s << u"Beta"_s << u"Ada Park"_s << false << false
            << QList<bool> { false, true, false, true, true };
        QTest::newRow("empty detail and assignee")
            << u"light"_s << u"Plan the retro"_s << u""_s << u"Beta"_s << u""_s << false << false << QList<bool> {};
        QTest::newRow("long texts wrap") << u"light"_s << longText << longText << longText << u"Ada Park"_s << true
                                         << true << QList<bool> { false };
    }

    void priorityTaskCard()
    {
        QFETCH(QString, mode);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(QString, project);
        QFETCH(QString, assignee);
        QFETCH(bool, hasDueDate);
        QFETCH(bool, fromThread);
        QFETCH(QList<bool>, subtasksDone);

        QList<TaskSubtask> subtasks;
        // IDs count from 100 and titles from 1, so the first subtask is id(100) with the title
        // "Subtask 1".
        for (qsizetype i = 0; i < subtasksDone.size(); ++i)
            subtasks.append(TaskSubtask(id(100 + int(i)), u"Subtask %1"_s.arg(i + 1), subtasksDone.at(i)));
        // The source conversation is what makes the card offer its thread button; without one the
        // button must be hidden.
        const Task featured = task(title, detail, TaskStatus::inProgress, TaskPriority::urgent,
            hasDueDate ? std::optional(due) : std::nullopt, fromThread ? std::optional(id(800)) : std::nullopt,
            subtasks);
        // The card takes its map through a property called `task`, where the rows use `values`,
        // which is why the Gallery asks for the name.
        Gallery gallery(*engine, u"PriorityTaskCard"_s, u"task"_s,
            priorityTaskCardValues(featured, inputs(project, assignee)), 720, mode);
        QVERIFY(gallery.screen.exposed);
        // The project is shown in capitals, and the text property itself must hold them: "Beta" is
        // expected as "BETA". The card's inset is 20.
        CHECK_FAULT(
            gallery.textFault(u"cardProject"_s, project.toUpper(), u"caption1"_s, themeColor("textTertiary"), 20));
        QCOMPARE(gallery.field(u"cardProject"_s)->property("tracking").toDouble(), 0.4);
        // The empty style leaves the style name unchecked, because the title's size is tested
        // directly below as 30 pixels.
        CHECK_FAULT(gallery.textFault(u"cardTitle"_s, title, {}, themeColor("textPrimary"), 20));
        QCOMPARE(gallery.field(u"cardTitle"_s)->property("font").value<QFont>().pixelSize(), 30);
        CHECK_FAULT(gallery.textFault(u"cardDetail"_s, detail, u"callout"_s, themeColor("textSecondary"), 20));
        // The detail has a width limit of its own: the content box of a card 720 wide with insets
        // of 20 is 680, and the text must stop at 620.
        QVERIFY(gallery.field(u"cardDetail"_s)->width() <= 620);
        QVERIFY(gallery.leavesInk(gallery.field(u"cardStatus"_s)));
        QVERIFY(!gallery.overlap(u"cardTitle"_s, u"cardStatus"_s));

        // Priority and assignee always have their pills, an empty name too; the date only when due.
        for (const QString &pill : { u"cardPriority"_s, u"cardAssignee"_s }) {
            QVERIFY2(gallery.field(pill)->isVisible(), qPrintable(pill));
            QVERIFY2(gallery.leavesInk(gallery.field(pill)), qPrintable(pill));
        }
        QCOMPARE(gallery.field(u"cardPriority"_s)->property("text").toString(), u"Urgent"_s);
        QCOMPARE(gallery.field(u"cardPriority"_s)->property("foreground").value<QColor>(), themeColor("textSecondary"));
        // Read as a property and not through textFault(), so an empty assignee name passes as an
        // empty text while the pill around it has already been checked to draw.
        QCOMPARE(gallery.field(u"cardAssignee"_s)->property("text").toString(), assignee);
        QCOMPARE(gallery.field(u"cardAssignee"_s)->property("foreground").value<QColor>(), themeColor("textPrimary"));
        QCOMPARE(gallery.field(u"cardDue"_s)->isVisible(), hasDueDate);
        if (hasDueDate)
            QCOMPARE(gallery.field(u"cardDue"_s)->property("text").toString(), dates().dueDate(due));

        // The first three subtasks in their order: done ones quieter, open ones in the primary colour.
        QQuickItem *subtaskColumn = gallery.field(u"cardSubtasks"_s);
        // With no subtasks the whole column is hidden, not left as an empty gap.
        QCOMPARE(subtaskColumn->isVisible(), !subtasksDone.isEmpty());
        QList<QQuickItem *> shownSubtasks;
        // The column's children can include items that are not rows, such as the repeater that
        // makes them. A subtask row is recognised by having model data and no object name, so
        // giving the row an object name in QML would make this loop miss it.
        for (QQuickItem *child : subtaskColumn->childItems()) {
            if (child->objectName().isEmpty() && child->property("modelData").isValid())
                shownSubtasks.append(child);
        }
        // Five subtasks give three rows, two give two, and none gives an empty list, for which the
        // loop below does not run.
        QCOMPARE(shownSubtasks.size(), std::min<qsizetype>(3, subtasksDone.size()));
        for (qsizetype i = 0; i < shownSubtasks.size(); ++i) {
            auto *subtaskTitle
                = qobject_cast<QQuickItem *>(ScreenWindow::findIn(shownSubtasks.at(i), u"subtaskTitle"_s));
            auto *icon = qobject_cast<QQuickItem *>(ScreenWindow::findIn(shownSubtasks.at(i), u"subtaskIcon"_s));
            // Either cast is null if the named item is missing, so this must come before the
            // properties are read.
            QVERIFY(subtaskTitle && icon);
            // Text and icon share one colour that depends on the done flag. For flags true, false
            // the first row is secondary with a filled check mark, and the second is primary with
            // an open circle.
            const QColor colour = themeColor(subtasksDone.at(i) ? "textSecondary" : "textPrimary");
            QCOMPARE(subtaskTitle->property("text").toString(), u"Subtask %1"_s.arg(i + 1));
            QCOMPARE(subtaskTitle->property("textStyle").toString(), u"caption1"_s);
            QCOMPARE(subtaskTitle->property("color").value<QColor>(), colour);
            QCOMPARE(
                icon->property("symbol").toString(), subtasksDone.at(i) ? u"checkmark.circle.fill"_s : u"circle"_s);
            QCOMPARE(icon->property("color").value<QColor>(), colour);
            QVERIFY(gallery.leavesInk(subtaskTitle));
        }

        // Opening the task is offered in every case, while the thread button follows the task's
        // source conversation.
        QVERIFY(gallery.field(u"openTaskButton"_s)->isVisible());
        QCOMPARE(gallery.field(u"sourceThreadButton"_s)->isVisible(), fromThread);
        // Project, title and detail all wrap without a limit on the card, so none of the three
        // long texts may be cut.
        if (title == longText) {
            CHECK_FAULT(gallery.linesFault(u"cardProject"_s, 0));
            CHECK_FAULT(gallery.linesFault(u"cardTitle"_s, 0));
            CHECK_FAULT(gallery.linesFault(u"cardDetail"_s, 0));
        }
        gallery.save(u"card"_s);
    }

private:
    // Alive from init() to cleanup(), and so longer than the Gallery inside a test, which holds a
    // window built on it.
    std::unique_ptr<QQmlEngine> engine;
};

KAVLO_TEST(DashboardGalleryTest)

} // namespace DashboardGallerySuite
#include "DashboardGalleryTest.moc"
