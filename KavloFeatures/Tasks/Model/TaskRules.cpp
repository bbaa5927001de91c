/*
 * Collects the decisions and texts of the tasks feature as free functions that take all they need
 * as arguments and change nothing, apart from the project sort, which works in place. One group
 * guards the editor: which project a draft names, when saving or deleting is allowed, and what to
 * say when a project has gone. Another turns attachments and activity entries into display rows,
 * and the last filters, orders and counts tasks. A task is open when its status is anything but
 * done, and the lists and counts of tasks build on that rule.
 */
#include "KavloFeatures/Tasks/Model/TaskRules.h"

#include "KavloCore/Domain/AttachmentKind.h"
#include "KavloCore/Foundation/LocaleDateFormat.h"
#include "KavloCore/Foundation/UserTimeZone.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Input/TextCharacters.h"
#include "KavloFeatures/Shared/FileByteCount.h"

#include <QCollator>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <memory>

namespace kavlo::TaskRules {

namespace {

constexpr int seededTitleLimit = 96;

// The expression is built on the first call and shared by later ones.
const QRegularExpression &whiteSpace()
{
    // With Unicode properties "\\s" matches every white-space character, not only ASCII ones.
    static const QRegularExpression expression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// Makes an absent text and a blank one look the same, so callers need a single isEmpty() test for
// their fallback.
QString trimmedOrEmpty(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

QString seededTaskTitle(const QString &body)
{
    // Words split at every white-space character (line breaks included), joined by one space.
    const QString joined = body.split(whiteSpace(), Qt::SkipEmptyParts).join(QLatin1Char(' ')).trimmed();
    // A body that is empty or only white space still gets a usable title.
    if (joined.isEmpty())
        return QStringLiteral("Follow up from message");
    // Length is counted in characters by the text helper, not in QString's UTF-16 units. A title
    // of exactly 96 passes through whole.
    if (detail::characterCount(joined) <= seededTitleLimit)
        return joined;
    QString prefix;
    int taken = 0;
    detail::forEachCharacter(joined, [&](QStringView character) {
        // One place is kept for the ellipsis: 97 characters become the first 95 plus the ellipsis,
        // 96 in all. The walk still visits the rest of the text, but adds nothing more.
        if (taken < seededTitleLimit - 1) {
            prefix += character;
            ++taken;
        }
    });
    // The cut may fall just after a space; trimming puts the ellipsis directly behind the last
    // word.
    return prefix.trimmed() + QChar(0x2026);
}

// Steps through the statuses as a cycle, so a done task starts again at to do.
TaskStatus nextStatus(TaskStatus status)
{
    switch (status) {
    case TaskStatus::todo:
        return TaskStatus::inProgress;
    case TaskStatus::inProgress:
        return TaskStatus::review;
    case TaskStatus::review:
        return TaskStatus::done;
    case TaskStatus::done:
        return TaskStatus::todo;
    }
    return TaskStatus::todo;
}

// Recognises the error by its wording, ignoring case. The text for projectRequired, "Select a
// project to continue.", matches the second phrase, so rewording either side breaks the link. The
// phrases here must stay lower-case, because the description is folded first.
bool isTaskProjectSelectionOutOfDateError(const QString &description)
{
    const QString folded = description.trimmed().toLower();
    return folded.contains(u"select a project from this workspace") || folded.contains(u"select a project to continue");
}

QString projectSelectionRecoveryMessage(const TaskEditorContext &context, const std::optional<QUuid> &draftProjectID,
    const QUuid &attemptedProjectID, const QList<Project> &projects)
{
    const QString selectAnother
        = QStringLiteral("The selected project was deleted. Select a project from this workspace.");
    // An edited task gets its own message whatever the draft names, so the checks below concern
    // new tasks only.
    if (!context.isCreate())
        return QStringLiteral("This task references a deleted project. Select a valid project, then save again.");
    // Naming a replacement makes sense only if the draft has moved on from the project that just
    // failed.
    if (!draftProjectID || *draftProjectID == attemptedProjectID)
        return selectAnother;
    for (const Project &project : projects) {
        if (project.id() == *draftProjectID)
            return QStringLiteral("The selected project was deleted. Switched to ") + project.name
                + QStringLiteral(". Review and save again.");
    }
    // The draft's project is not in the list either, so there is no name to show.
    return selectAnother;
}

// Picks the project the editor should show, in falling order: the draft's own if listed, an edited
// task's own even if unlisted, the preferred one if listed, then the first in the list. An edit
// without a project goes on to the last two, as a new task does.
std::optional<QUuid> normalizedTaskEditorProjectID(const TaskEditorContext &context,
    const std::optional<QUuid> &draftProjectID, const QList<Project> &projects,
    const std::optional<QUuid> &preferredProjectID)
{
    // With nothing to choose from, a new task loses its project while an edit keeps what it had.
    // This return also guarantees that front() below has an element.
    if (projects.isEmpty())
        return context.isCreate() ? std::nullopt : draftProjectID;
    const auto listed = [&](const QUuid &id) {
        return std::any_of(
            projects.cbegin(), projects.cend(), [&](const Project &project) { return project.id() == id; });
    };
    if (draftProjectID && listed(*draftProjectID))
        return draftProjectID;
    if (!context.isCreate() && draftProjectID)
        return draftProjectID; // an edit keeps naming its vanished project
    if (preferredProjectID && listed(*preferredProjectID))
        return preferredProjectID;
    return projects.front().id();
}

// Saving needs an open editor, a title with more than white space, a project, and no save or
// delete under way.
bool canSaveTaskEditorChanges(bool supportsTaskMutation, const std::optional<TaskEditorContext> &context,
    const TaskEditorDraft &draft, bool isSaving, bool isDeleting)
{
    return supportsTaskMutation && context.has_value() && !draft.title.trimmed().isEmpty()
        && draft.projectID.has_value() && !isSaving && !isDeleting;
}

bool canDeleteTask(bool isReady, bool supportsTaskMutation, const Task &task, const std::optional<QUuid> &currentUserID,
    const std::optional<WorkspaceRole> &viewerRole)
{
    if (!isReady || !supportsTaskMutation)
        return false;
    // The creator may delete the task whatever their role; others need to be owner or admin.
    if (task.createdByID == currentUserID)
        return true;
    return isOwnerOrAdmin(viewerRole);
}

// Orders by name under the rules of the default locale, ignoring case. "Alpha" and "alpha"
// therefore tie, and the id text decides, which keeps their order the same from one sort to the
// next.
void sortProjectsForPresentation(QList<Project> &projects)
{
    QCollator collator { QLocale() };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(projects.begin(), projects.end(), [&](const Project &a, const Project &b) {
        if (const int names = collator.compare(a.name, b.name); names != 0)
            return names < 0;
        return collator.compare(uppercaseUUIDString(a.id()), uppercaseUUIDString(b.id())) < 0;
    });
}

std::optional<QString> attachmentImportFailureDetail(const QStringList &failedFileNames)
{
    // The apostrophe is the typographic one.
    const QString couldNot = QStringLiteral("Couldn\u2019t attach ");
    if (failedFileNames.isEmpty())
        return std::nullopt;
    // A single failure is named, while several are only counted: three names give "3 files."
    if (failedFileNames.size() == 1)
        return couldNot + failedFileNames.front() + QStringLiteral(".");
    return couldNot + QString::number(failedFileNames.size()) + QStringLiteral(" files.");
}

QString attachmentUploadSummary(int uploaded, int failedToStage)
{
    // Zero takes the plural too. The failure sentence is added only for a positive count, so 2 and
    // 1 give "Uploaded 2 attachments. 1 file failed to import."
    QString summary = uploaded == 1 ? QStringLiteral("Uploaded 1 attachment.")
                                    : QStringLiteral("Uploaded %1 attachments.").arg(uploaded);
    if (failedToStage == 1)
        summary += QStringLiteral(" 1 file failed to import.");
    else if (failedToStage > 1)
        summary += QStringLiteral(" %1 files failed to import.").arg(failedToStage);
    return summary;
}

QString taskActivityText(const TaskActivityEntry &entry)
{
    const QString subtaskTitle = trimmedOrEmpty(entry.subtaskTitle);
    // A missing or blank title still leaves a full sentence, such as "added a subtask".
    const QString subtask = subtaskTitle.isEmpty() ? QStringLiteral("a subtask") : subtaskTitle;
    const QString attachmentName = trimmedOrEmpty(entry.attachmentName);
    const QString attachment = attachmentName.isEmpty() ? QStringLiteral("an attachment") : attachmentName;
    switch (entry.kind) {
    case TaskActivityKind::taskCreated:
        return QStringLiteral("created this task");
    case TaskActivityKind::taskUpdated:
        return QStringLiteral("updated this task");
    case TaskActivityKind::taskStatusChanged:
        return QStringLiteral("changed task status");
    case TaskActivityKind::taskPriorityChanged:
        return QStringLiteral("changed task priority");
    case TaskActivityKind::subtaskAdded:
        return QStringLiteral("added ") + subtask;
    case TaskActivityKind::subtaskUpdated:
        return QStringLiteral("updated ") + subtask;
    case TaskActivityKind::subtaskCompleted:
        return QStringLiteral("completed ") + subtask;
    case TaskActivityKind::subtaskReopened:
        return QStringLiteral("reopened ") + subtask;
    case TaskActivityKind::subtaskRemoved:
        return QStringLiteral("removed ") + subtask;
    case TaskActivityKind::attachmentAdded:
        return QStringLiteral("added ") + attachment;
    case TaskActivityKind::attachmentRemoved:
        return QStringLiteral("removed ") + attachment;
    }
    // Reached only by a value outside the listed kinds, which yields an empty text.
    return {};
}

QString activityTimestampText(Timestamp time, const QLocale &locale, const QTimeZone &timeZone)
{
    // The thread's formats: an activity log writes one timestamp per entry, each in the same
    // locale and zone.
    const LocaleDateFormat &format = LocaleDateFormat::forThread(locale, timeZone);
    // When the thread's format cannot be used, QLocale's short format stands in, after the time is
    // moved to the same zone.
    if (!format.isValid())
        return locale.toString(time.toDateTime().toTimeZone(timeZone), QLocale::ShortFormat);
    return format.abbreviatedDateAndShortTime(time);
}

TaskRenderedAttachment renderedAttachment(const TaskAttachment &attachment)
{
    const QString caption = attachment.caption.trimmed();
    // The values are matched to the struct's fields by position, so this order must follow the
    // declaration. Title and detail are both strings, and swapping them would still compile.
    return TaskRenderedAttachment {
        attachment.id(),
        symbol(attachment.kind),
        attachment.name,
        caption.isEmpty() ? formattedFileByteCount(attachment.byteSize) : caption,
        attachment,
        attachment.hasPersistedStorage(),
    };
}

TaskRenderedActivityEntry renderedActivityEntry(const TaskActivityEntry &entry, const DisplayNameLookup &displayName,
    const QLocale &locale, const QTimeZone &timeZone)
{
    // Stays absent when the entry has no actor, and the name then falls back to "Someone".
    std::optional<QString> actor;
    if (entry.actorID)
        actor = displayName(*entry.actorID);
    return TaskRenderedActivityEntry {
        entry.id(),
        actor.value_or(QStringLiteral("Someone")),
        taskActivityText(entry),
        activityTimestampText(entry.createdAt, locale, timeZone),
        entry.createdAt,
    };
}

bool isOpen(const Task &task)
{
    return task.status != TaskStatus::done;
}

QList<Task> activeTasks(const QList<Task> &tasks)
{
    QList<Task> active;
    std::copy_if(tasks.cbegin(), tasks.cend(), std::back_inserter(active), isOpen);
    return active;
}

QList<Task> upcomingTasks(const QList<Task> &tasks)
{
    QList<Task> upcoming;
    std::copy_if(tasks.cbegin(), tasks.cend(), std::back_inserter(upcoming),
        [](const Task &task) { return isOpen(task) && task.dueDate; });
    // The filter has already dropped tasks without a due date, so the comparison may dereference
    // it. Tasks due at the same time keep their order from the input.
    std::stable_sort(
        upcoming.begin(), upcoming.end(), [](const Task &a, const Task &b) { return *a.dueDate < *b.dueDate; });
    return upcoming;
}

// Gives the same tasks as the first `limit` of upcomingTasks() without sorting the full list.
QList<Task> firstUpcomingTasks(const QList<Task> &tasks, qsizetype limit)
{
    // The best `limit` so far, in order: a task goes after those due no later, as the stable order
    // puts it, and pushes the last one out.
    QList<Task> first;
    if (limit <= 0)
        return first;
    for (const Task &task : tasks) {
        if (!isOpen(task) || !task.dueDate)
            continue;
        // Once the list is full, a task due no earlier than the last kept one cannot enter. With
        // limit 2 and due times 5, 3, 5, 1, the list goes 5, then 3 5, skips the second 5, and
        // ends as 1 3.
        if (first.size() == limit && !(*task.dueDate < *first.last().dueDate))
            continue;
        const auto place = std::upper_bound(first.begin(), first.end(), *task.dueDate,
            [](const Timestamp &due, const Task &kept) { return due < *kept.dueDate; });
        first.insert(place, task);
        if (first.size() > limit)
            first.removeLast();
    }
    return first;
}

int openTaskCount(const QList<Task> &tasks)
{
    return int(std::count_if(tasks.cbegin(), tasks.cend(), isOpen));
}

// Finds the moment two calendar days ahead at the same local time, not a fixed 48 hours. If clocks
// go forward by an hour in between, the limit is 47 hours away.
Timestamp dueSoonLimit(Timestamp now, const QTimeZone &timeZone)
{
    const qint64 micros = now.microsecondsSinceEpoch();
    // Rounds down on both sides of 1970. Plain division would round towards zero: -1 microsecond
    // must give -1 millisecond, not 0.
    const qint64 millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    // A zone the system cannot read counts as UTC, as the C library takes it: the calendar then
    // always has a zone, and two days on is always a date.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, validTimeZoneOrUtc(timeZone));
    const QDateTime later = local.addDays(2);
    // Without a usable date the limit is now itself, so only tasks already due are counted.
    if (!local.isValid() || !later.isValid())
        return now;
    // The calendar works in milliseconds; the offset it finds is added to the full-precision now.
    return Timestamp::fromMicrosecondsSinceEpoch(micros + (later.toMSecsSinceEpoch() - millis) * 1000);
}

// There is no lower bound, so overdue open tasks count as well, and a task due exactly at the
// limit is included.
int dueSoonTaskCount(const QList<Task> &tasks, Timestamp now, const QTimeZone &timeZone)
{
    const Timestamp limit = dueSoonLimit(now, timeZone);
    return int(std::count_if(tasks.cbegin(), tasks.cend(),
        [&](const Task &task) { return isOpen(task) && task.dueDate && *task.dueDate <= limit; }));
}

// Adds up the unread counts rather than counting conversations: 2, 0 and 3 give 5.
qint64 unreadConversationCount(const QList<Conversation> &conversations)
{
    qint64 total = 0;
    for (const Conversation &conversation : conversations)
        total += conversation.unreadCount;
    return total;
}

// Tells whether the candidate should win over the current task: an open one beats a done one, then
// the later update wins, then the lower id text. The id makes the choice independent of the order
// in which tasks are met, and a task never comes before itself.
bool linksBefore(const Task &candidate, const Task &current)
{
    const bool candidateOpen = candidate.status != TaskStatus::done;
    const bool currentOpen = current.status != TaskStatus::done;
    if (candidateOpen != currentOpen)
        return candidateOpen;
    if (candidate.updatedAt != current.updatedAt)
        return candidate.updatedAt > current.updatedAt;
    return uppercaseUUIDString(candidate.id()).compare(uppercaseUUIDString(current.id()), Qt::CaseInsensitive) < 0;
}

} // namespace kavlo::TaskRules
