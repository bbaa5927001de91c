/*
 * Checks the dashboard's presentation rules by calling free functions with plain values and
 * comparing the layouts, tasks and texts they return. Most rules are tabulated: a slot ending in
 * _data fills the rows, and the slot of the same name fetches one row at a time, builds its input
 * and compares. Tasks come from a compact spec such as "C:m", which is split into a title and
 * flags, turned into a Task, and reduced to titles again so that lists compare in order. No
 * application model or window is involved. The one piece of global state touched is the default
 * locale, which the unread pill test changes and puts back.
 */
#include "KavloFeatures/Dashboard/Screen/DashboardPresenter.h"

#include "KavloFeatures/Tasks/Model/TaskRules.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace DashboardPresenterSuite {

using namespace Qt::StringLiterals;

using namespace kavlo;

namespace {

// One workspace shared by the fixtures, so the tasks, project and conversation built here belong
// together. Its first field is zero, which keeps it apart from what id() returns for the numbers
// used here.
const QUuid workspaceID = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));

// Gives the same id for the same number on each call, so a test can name an entity twice and have
// the two match. The number is added to the first field: id(7) starts with 30000007 and id(1000)
// with 300003e8.
QUuid id(int n)
{
    return QUuid(0x30000000u + uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Tasks named by letters; "m" gives a source message, "c" a source conversation.
Task task(const QString &title, const QString &sources = {})
{
    // The id comes from the first character alone: "A" gives 65 and "B" gives 66. Titles must
    // therefore be non-empty, and within one list must start with different letters, or two tasks
    // would share an id. Letters also stay well below the 1000, 2000 and 3000 used for related
    // entities.
    const int n = title.at(0).unicode();
    // Status, priority and timestamp are the same for each task, so position in the list and the
    // two sources are what can tell them apart. The flags are looked up independently, so a string
    // may hold both, and letters other than "c" and "m" are ignored here.
    return Task(id(n), workspaceID, id(1000), std::nullopt, title, QString(), TaskStatus::todo, TaskPriority::medium,
        std::nullopt, std::nullopt, 0, Timestamp::fromMicrosecondsSinceEpoch(0),
        sources.contains(QLatin1Char('c')) ? std::optional<QUuid>(id(2000)) : std::nullopt,
        sources.contains(QLatin1Char('m')) ? std::optional<QUuid>(id(3000)) : std::nullopt, {});
}

// Reduces tasks to their titles in list order, so one comparison covers both which tasks were
// chosen and how they are sorted, and a failure names the titles.
QStringList titles(const QList<Task> &tasks)
{
    QStringList result;
    for (const Task &t : tasks)
        result.append(t.title);
    return result;
}

} // namespace

// Qt Test runs the private slots, and runs a slot with a _data partner once per row. A failed
// QCOMPARE returns from the slot at once, so later checks in it are skipped, and so is any
// clean-up placed after it.
class DashboardPresenterTest : public QObject {
    Q_OBJECT

private slots:
    void widthRule_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("layoutWidth");
        QTest::addColumn<bool>("twoColumns");
        QTest::addColumn<double>("railWidth");
        QTest::addColumn<double>("minimumHeight");

        // The layout stops narrowing at 960 while the window goes on to 900. The rail has a floor
        // too: 0.29 of 960 would be 278.4, yet 308 is expected.
        QTest::newRow("900 wide: laid out at 960, one column") << 900.0 << 1000.0 << 960.0 << false << 308.0 << 1000.0;
        // The cap on the rail does not depend on having two columns: 0.29 of 1279 is about 370.9,
        // so it is already held at 360 one unit below the two-column threshold.
        QTest::newRow("1279: one column") << 1279.0 << 900.0 << 1279.0 << false << 360.0 << 900.0;
        // Between the bounds the rail follows the width, here 319. The product is written out so
        // that the expectation shows the ratio.
        QTest::newRow("1100: rail at 0.29 of the width")
            << 1100.0 << 900.0 << 1100.0 << false << 1100.0 * 0.29 << 900.0;
        // The threshold is inclusive: 1280 itself gets two columns. The uncapped rail would be
        // 371.2.
        QTest::newRow("1280: two columns, rail capped at 360") << 1280.0 << 900.0 << 1280.0 << true << 360.0 << 900.0;
        QTest::newRow("wide") << 2400.0 << 900.0 << 2400.0 << true << 360.0 << 900.0;
        // 860 is a lower bound for the height; the rows with 900 and 1000 pass their own height
        // through unchanged.
        QTest::newRow("700 high: page stays 860 and scrolls") << 1400.0 << 700.0 << 1400.0 << true << 360.0 << 860.0;
    }

    void widthRule()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, layoutWidth);
        QFETCH(bool, twoColumns);
        QFETCH(double, railWidth);
        QFETCH(double, minimumHeight);

        const DashboardLayout layout = dashboardLayout(width, height);
        QCOMPARE(layout.layoutWidth, layoutWidth);
        QCOMPARE(layout.isTwoColumn, twoColumns);
        QCOMPARE(layout.railWidth, railWidth);
        // The minimum width is the width passed in, not the widened one: at 900 the layout is 960
        // wide while this stays 900.
        QCOMPARE(layout.minimumWidth, width);
        QCOMPARE(layout.minimumHeight, minimumHeight);
    }

    void featuredAndQueuedTasks_data()
    {
        // A spec is split at the colon, so "B:c" is task B with a source conversation and "A" is a
        // task with no source.
        QTest::addColumn<QStringList>("active"); // title, then ":m"/":c" for a source message/conversation
        QTest::addColumn<QString>("featured"); // empty: none
        QTest::addColumn<QStringList>("queued");

        // C is featured although it comes last. The remaining tasks keep their list order, and B's
        // source conversation earns it nothing in the queue.
        QTest::newRow("source message beats source conversation and order")
            << QStringList { u"A"_s, u"B:c"_s, u"C:m"_s } << u"C"_s << QStringList { u"A"_s, u"B"_s };
        // With two source conversations the earlier one wins, so B is featured and D is queued
        // like any other task.
        QTest::newRow("source conversation beats order")
            << QStringList { u"A"_s, u"B:c"_s, u"D:c"_s } << u"B"_s << QStringList { u"A"_s, u"D"_s };
        QTest::newRow("no sources: the first") << QStringList { u"A"_s, u"B"_s } << u"A"_s << QStringList { u"B"_s };
        // The queue stops at three: with A featured it takes B, C and D and leaves out E and F.
        QTest::newRow("six tasks: three queued") << QStringList { u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s }
                                                 << u"A"_s << QStringList { u"B"_s, u"C"_s, u"D"_s };
        // The limit counts tasks after the featured one has been passed over: A and B, then D in
        // place of C, which leaves E out.
        QTest::newRow("featured in the middle is skipped") << QStringList { u"A"_s, u"B"_s, u"C:m"_s, u"D"_s, u"E"_s }
                                                           << u"C"_s << QStringList { u"A"_s, u"B"_s, u"D"_s };
        QTest::newRow("none active") << QStringList {} << u""_s << QStringList {};
    }

    void featuredAndQueuedTasks()
    {
        QFETCH(QStringList, active);
        QList<Task> tasks;
        // For a spec without a colon the second section is empty, so the task gets no source.
        for (const QString &spec : active)
            tasks.append(task(spec.section(QLatin1Char(':'), 0, 0), spec.section(QLatin1Char(':'), 1)));
        QFETCH(QString, featured);
        QFETCH(QStringList, queued);

        const auto chosen = featuredTask(tasks);
        // No featured task becomes an empty string, which lets the "none active" row use the same
        // comparison. A null QString and an empty one compare equal.
        QCOMPARE(chosen ? chosen->title : QString(), featured);
        QCOMPARE(titles(queuedTasks(tasks)), queued);
    }

    // The queue reads only the tasks it can show: of a long list, the first few active ones and the
    // first with a source message or conversation, which give the featured and queued tasks of the
    // whole list. Done tasks count for nothing.
    void theQueueReadsOnlyTheTasksItCanShow_data()
    {
        QTest::addColumn<QStringList>("tasks"); // title, then ":m"/":c" for a source, ":d" for done
        QTest::addColumn<int>("read");
        // Sixteen tasks without a source, A to P, long enough that reading the whole list would
        // show clearly in the expected count.
        QStringList plain;
        for (char letter = 'A'; letter <= 'P'; ++letter)
            plain.append(QString(QLatin1Char(letter)));
        // Four is one featured task plus the three the queue can show.
        QTest::newRow("no sources") << plain << 4;
        // A to D, then Q, the first task with a source message. R has one too but comes later, so
        // it is not taken.
        QTest::newRow("a source message far down") << (plain + QStringList { u"Q:m"_s, u"R:m"_s }) << 5;
        // A to D, then Q as the first with a source conversation and S as the first with a source
        // message. Both are candidates even though S is the one that gets featured, which makes
        // six; T is a second conversation and is left out.
        QTest::newRow("a source conversation far down, then a message")
            << (plain + QStringList { u"Q:c"_s, u"R"_s, u"S:m"_s, u"T:c"_s }) << 6;
        // B already supplies the source message within the first four, so F's source conversation
        // further down adds no candidate.
        QTest::newRow("the featured task among the first")
            << QStringList { u"A"_s, u"B:m"_s, u"C"_s, u"D"_s, u"E"_s, u"F:c"_s, u"G"_s } << 4;
        // The active tasks are B, D, F, G, H and I. The first four are taken, then H for its
        // source message, which makes five. C has a source message as well but is done, so it does
        // not take H's place.
        QTest::newRow("done tasks skipped")
            << QStringList { u"A:d"_s, u"B"_s, u"C:md"_s, u"D:c"_s, u"E:d"_s, u"F"_s, u"G"_s, u"H:m"_s, u"I"_s } << 5;
        QTest::newRow("all done") << QStringList { u"A:d"_s, u"B:md"_s } << 0;
        QTest::newRow("none") << QStringList() << 0;
    }
    void theQueueReadsOnlyTheTasksItCanShow()
    {
        QFETCH(QStringList, tasks);
        QFETCH(int, read);
        QList<Task> list;
        for (const QString &spec : tasks) {
            const QString flags = spec.section(QLatin1Char(':'), 1);
            Task t = task(spec.section(QLatin1Char(':'), 0, 0), flags);
            if (flags.contains(QLatin1Char('d')))
                t.status = TaskStatus::done;
            list.append(t);
        }
        // The full active list is the reference: the presenter's choices from the short candidate
        // list must equal its choices from this one.
        const QList<Task> active = TaskRules::activeTasks(list);
        const QList<Task> candidates = priorityQueueCandidates(list);
        // The exact size matters because the comparisons below would also hold if the candidates
        // were simply the whole active list.
        QCOMPARE(candidates.size(), read);
        const auto featured = featuredTask(active);
        const auto shown = featuredTask(candidates);
        QCOMPARE(shown ? shown->title : QString(), featured ? featured->title : QString());
        QCOMPARE(titles(queuedTasks(candidates)), titles(queuedTasks(active)));
    }

    void conversationPreviewFallsBackToTheTopic_data()
    {
        QTest::addColumn<QStringList>("bodies"); // loaded messages, oldest first
        QTest::addColumn<bool>("hasEntry");
        QTest::addColumn<QString>("preview");

        QTest::newRow("newest loaded body") << QStringList { u"first"_s, u"newest"_s } << true << u"newest"_s;
        // An empty newest body is still the newest message, so neither the older "first" nor the
        // topic takes its place.
        QTest::newRow("attachment-only newest: empty, not the topic")
            << QStringList { u"first"_s, u""_s } << true << u""_s;
        // An empty list and a missing one both lead to the topic. The two rows differ in the
        // pointer passed: this one points to an empty list, the next passes null.
        QTest::newRow("entry without messages: topic") << QStringList {} << true << u"Launch planning"_s;
        QTest::newRow("not loaded: topic") << QStringList {} << false << u"Launch planning"_s;
        QTest::newRow("markup shown as typed") << QStringList { u"<b>bold</b>"_s } << true << u"<b>bold</b>"_s;
    }

    void conversationPreviewFallsBackToTheTopic()
    {
        QFETCH(QStringList, bodies);
        QFETCH(bool, hasEntry);
        QFETCH(QString, preview);

        const Conversation conversation(id(1), workspaceID, QStringLiteral("general"),
            QStringLiteral("Launch planning"), ConversationKind::channel, false, {}, 0,
            Timestamp::fromMicrosecondsSinceEpoch(0));
        QList<Message> messages;
        // The messages share one timestamp, so "newest" is decided by position: the last in the
        // list.
        for (const QString &body : bodies)
            messages.append(Message(
                QUuid::createUuid(), id(1), id(9), body, Timestamp::fromMicrosecondsSinceEpoch(0), 0, false, {}, {}));
        QCOMPARE(conversationPreview(conversation, hasEntry ? &messages : nullptr), preview);
    }

    // Without a workspace each text has its own fallback; with one, the workspace's own values are
    // used, even when empty.
    void headerAndQueueFallbacks()
    {
        QCOMPARE(dashboardTitle(std::nullopt), QStringLiteral("Workspace"));
        QCOMPARE(dashboardSubtitle(std::nullopt), QStringLiteral("Chat and task coordination for the current team."));
        QCOMPARE(
            priorityQueueSubtitle(std::nullopt), QStringLiteral("The main work shaping this workspace right now."));

        // An empty tagline is passed on, not replaced by the fallback.
        const Workspace workspace(workspaceID, QStringLiteral("Northwind"), QStringLiteral("northwind"), QString(),
            QStringLiteral("Ship the beta"));
        QCOMPARE(dashboardTitle(workspace), QStringLiteral("Northwind"));
        QCOMPARE(dashboardSubtitle(workspace), QString());
        QCOMPARE(priorityQueueSubtitle(workspace), QStringLiteral("Ship the beta"));
    }

    void projectAndAssigneeNames()
    {
        QCOMPARE(dashboardProjectName(std::nullopt), QStringLiteral("Project"));
        QCOMPARE(dashboardProjectName(Project(id(1000), workspaceID, QStringLiteral("Beta"), {}, {})),
            QStringLiteral("Beta"));

        const UserProfile ada(id(7), QStringLiteral("Ada"), QStringLiteral("ada"), {}, {}, {}, {}, true);
        // Members are looked up by user id, so the key has to be the profile's own id.
        const QHash<QUuid, UserProfile> members { { id(7), ada } };
        Task assigned = task(u"A"_s);
        assigned.assigneeID = id(7);
        Task assignedToStranger = task(u"B"_s);
        // Id 8 is not in the map. An assignee who cannot be found reads the same as no assignee,
        // as the check on task C shows.
        assignedToStranger.assigneeID = id(8);
        QCOMPARE(dashboardAssigneeName(assigned, members), QStringLiteral("Ada"));
        QCOMPARE(dashboardAssigneeName(assignedToStranger, members), QStringLiteral("Unassigned"));
        QCOMPARE(dashboardAssigneeName(task(u"C"_s), members), QStringLiteral("Unassigned"));
    }

    // The flag picks the wording: true for work that is finished, false for a workspace where the
    // first task has yet to be created.
    void emptyPriorityQueue()
    {
        QCOMPARE(priorityQueueEmptyState(true).title, QStringLiteral("All tasks completed"));
        QCOMPARE(priorityQueueEmptyState(true).detail,
            QStringLiteral("This workspace has no remaining active work in the priority queue."));
        QCOMPARE(priorityQueueEmptyState(false).title, QStringLiteral("No active tasks"));
        QCOMPARE(priorityQueueEmptyState(false).detail,
            QStringLiteral("Create the first task to anchor work coming out of a channel or direct message."));
    }

    void metricTilesCountWholeLists()
    {
        // The presenter is given finished counts, and most differ from one another, so a tile that
        // took the wrong one would usually show it.
        DashboardCounts counts;
        counts.activeTasks = 6;
        counts.projects = 2;
        counts.unreadConversations = 3;
        counts.channels = 4;
        counts.directMessages = 1;
        counts.dueSoonTasks = 0;
        counts.unreadNotifications = 6;
        const QList<DashboardMetric> tiles = dashboardMetrics(counts);
        // Must come before the indexing below: on a different size the slot returns here instead
        // of reading past the end.
        QCOMPARE(tiles.size(), 4);
        // Joining the three texts with a bar checks a whole tile in one comparison. The order of
        // the tiles is part of what is checked.
        QCOMPARE(tiles[0].title + u'|' + tiles[0].value + u'|' + tiles[0].detail,
            QStringLiteral("Open Tasks|6|2 active projects"));
        QCOMPARE(tiles[1].title + u'|' + tiles[1].value + u'|' + tiles[1].detail,
            QStringLiteral("Unread Threads|3|4 channels and 1 DMs"));
        QCOMPARE(tiles[2].title + u'|' + tiles[2].value + u'|' + tiles[2].detail,
            QStringLiteral("Due Soon|0|Within the next 48 hours"));
        QCOMPARE(tiles[3].title + u'|' + tiles[3].value + u'|' + tiles[3].detail,
            QStringLiteral("Notifications|6|Inbox items still unread"));
        // The noun does not change with the number, so one member reads "1 members", just as one
        // direct message reads "1 DMs" above.
        QCOMPARE(dashboardMemberCount(1), QStringLiteral("1 members"));
    }

    void queueTaskMetaLineKeepsTheBullet_data()
    {
        QTest::addColumn<QString>("projectName");
        QTest::addColumn<QString>("assigneeName");
        QTest::addColumn<QString>("line");

        QTest::newRow("both") << u"Beta"_s << u"Ada Park"_s << u"Beta \u2022 Ada Park"_s;
        // The separator is kept with its spaces even when one side is empty, so the line is a
        // plain join and not a list that drops blanks.
        QTest::newRow("no project name") << u""_s << u"Ada Park"_s << u" \u2022 Ada Park"_s;
        QTest::newRow("no assignee name") << u"Beta"_s << u""_s << u"Beta \u2022 "_s;
        QTest::newRow("fallbacks") << u"Project"_s << u"Unassigned"_s << u"Project \u2022 Unassigned"_s;
    }

    void queueTaskMetaLineKeepsTheBullet()
    {
        QFETCH(QString, projectName);
        QFETCH(QString, assigneeName);
        QFETCH(QString, line);
        QCOMPARE(queueTaskMetaLine(projectName, assigneeName), line);
    }

    void compactTaskDueText_data()
    {
        QTest::addColumn<std::optional<QString>>("dueDate");
        QTest::addColumn<QString>("text");

        // The date arrives already formatted and is passed through untouched; the function adds
        // only the text for a missing one.
        QTest::newRow("due") << std::optional<QString>(u"Dec 12, 2025"_s) << u"Dec 12, 2025"_s;
        QTest::newRow("no due date") << std::optional<QString>() << u"No date"_s;
    }

    void compactTaskDueText()
    {
        QFETCH(std::optional<QString>, dueDate);
        QFETCH(QString, text);
        // The namespace is needed because this slot has the same name as the function and would
        // hide it inside the class.
        QCOMPARE(kavlo::compactTaskDueText(dueDate), text);
    }

    void unreadPillOnlyFromOne_data()
    {
        QTest::addColumn<qint64>("unreadCount");
        QTest::addColumn<std::optional<QString>>("pill");
        // What a reader hears of the pill in its row: the count with what it counts.
        QTest::addColumn<QString>("spoken");

        // No pill is a missing value, not an empty string, while the spoken text is simply empty.
        QTest::newRow("none read") << qint64(0) << std::optional<QString>() << QString();
        QTest::newRow("a stray negative count") << qint64(-3) << std::optional<QString>() << QString();
        QTest::newRow("one") << qint64(1) << std::optional<QString>(u"1"_s) << u"1 unread"_s;
        QTest::newRow("many") << qint64(120) << std::optional<QString>(u"120"_s) << u"120 unread"_s;
        // Under the German locale set by the test, a grouped number would read "1.200".
        QTest::newRow("no group separator") << qint64(1200) << std::optional<QString>(u"1200"_s) << u"1200 unread"_s;
    }

    void unreadPillOnlyFromOne()
    {
        QFETCH(qint64, unreadCount);
        QFETCH(std::optional<QString>, pill);
        QFETCH(QString, spoken);
        // A locale that groups thousands changes nothing: the count is plain digits.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Both texts are taken while the German default is in force and compared after it is
        // restored. Comparing in between could return early and leave later tests with the wrong
        // locale.
        const std::optional<QString> text = conversationUnreadText(unreadCount);
        const QString said = conversationUnreadSpokenText(unreadCount);
        QLocale::setDefault(before);
        QCOMPARE(text, pill);
        QCOMPARE(said, spoken);
    }

    void accessibleLabelJoinsTheTextsShown_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("label");

        QTest::newRow("every text") << QStringList { u"launch"_s, u"3"_s, u"9:41 AM"_s, u"Ship it"_s }
                                    << u"launch, 3, 9:41 AM, Ship it"_s;
        // Dropping the blank avoids a doubled separator: the result is "Ada, Design lead" and not
        // "Ada, , Design lead".
        QTest::newRow("empty texts left out")
            << QStringList { u"Ada"_s, u""_s, u"Design lead"_s } << u"Ada, Design lead"_s;
        QTest::newRow("nothing") << QStringList { u""_s } << u""_s;
    }

    void accessibleLabelJoinsTheTextsShown()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, label);
        QCOMPARE(dashboardAccessibleLabel(texts), label);
    }

    // The priority card is read as one element: each subtask is said with the state its mark shows.
    void aSubtaskIsSaidWithItsState_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("isDone");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("done") << u"Draft the brief"_s << true << u"Draft the brief, done"_s;
        QTest::newRow("open") << u"Review"_s << false << u"Review, not done"_s;
        // Without a title nothing is said, not even the state, so a bare ", done" cannot end up in
        // the card's label.
        QTest::newRow("no title") << u""_s << true << u""_s;
    }
    void aSubtaskIsSaidWithItsState()
    {
        QFETCH(QString, title);
        QFETCH(bool, isDone);
        QFETCH(QString, spoken);
        QCOMPARE(dashboardSubtaskSpokenText(title, isDone), spoken);
    }

    // The help text changes together with the enabled state, so a disabled control says why it
    // cannot be used.
    void openChatExplainsWhyItIsDisabled()
    {
        QCOMPARE(dashboardOpenChatAction(true).isEnabled, true);
        QCOMPARE(dashboardOpenChatAction(true).help, QStringLiteral("Open chat"));
        QCOMPARE(dashboardOpenChatAction(false).isEnabled, false);
        QCOMPARE(dashboardOpenChatAction(false).help, QStringLiteral("No conversation available to open"));
    }
};

KAVLO_TEST(DashboardPresenterTest)

} // namespace DashboardPresenterSuite
#include "DashboardPresenterTest.moc"
