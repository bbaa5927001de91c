/*
 * Translates between the plain words, flags and maps QML handles and the typed facts the presenter
 * functions take. Each invokable turns its arguments into enums or a small struct, calls one free
 * function, and returns its text or flag directly or repacks its result into variant maps. The
 * object has no fields, so calls need no order. Unknown words never fail here; they fall back to a
 * default.
 */
#include "KavloFeatures/Chat/Screen/ChatScreenRules.h"

#include "KavloFeatures/Chat/Screen/ChatHeaderPresenter.h"
#include "KavloFeatures/Chat/Screen/ChatRowMenuPresenter.h"

#include <QVariantMap>

namespace kavlo {

namespace {

// Only the exact, case-sensitive word "directMessage" gives a direct message; an empty or unknown
// word counts as a channel.
ConversationKind kindFromWord(const QString &word)
{
    return word == QLatin1String("directMessage") ? ConversationKind::directMessage : ConversationKind::channel;
}

QString actionName(ChatHeaderActionKind kind)
{
    switch (kind) {
    case ChatHeaderActionKind::editChannel:
        return QStringLiteral("editChannel");
    case ChatHeaderActionKind::search:
        return QStringLiteral("search");
    case ChatHeaderActionKind::attachFiles:
        return QStringLiteral("attachFiles");
    case ChatHeaderActionKind::openRelatedTask:
        return QStringLiteral("openRelatedTask");
    }
    // Reached only by a value outside the cases above; the action then carries an empty kind.
    return {};
}

} // namespace

ChatScreenRules::ChatScreenRules(QObject *parent)
    : QObject(parent)
{
}

QVariantList ChatScreenRules::headerActions(
    const QString &conversationKind, const QString &role, bool supportsWorkspaceSearch, bool hasRelatedTask) const
{
    ChatHeaderFacts facts;
    facts.kind = kindFromWord(conversationKind);
    // An empty or unknown role matches no branch, so facts.role keeps the value ChatHeaderFacts
    // starts with.
    if (role == QLatin1String("owner"))
        facts.role = WorkspaceRole::owner;
    else if (role == QLatin1String("admin"))
        facts.role = WorkspaceRole::admin;
    else if (role == QLatin1String("member"))
        facts.role = WorkspaceRole::member;
    facts.supportsWorkspaceSearch = supportsWorkspaceSearch;
    facts.hasRelatedTask = hasRelatedTask;

    QVariantList result;
    for (const ChatHeaderAction &action : chatHeaderActions(facts)) {
        result.append(QVariantMap {
            { QStringLiteral("kind"), actionName(action.kind) },
            { QStringLiteral("symbol"), action.symbol },
            { QStringLiteral("accessibilityLabel"), action.accessibilityLabel },
            { QStringLiteral("isEnabled"), action.isEnabled },
            { QStringLiteral("help"), action.help },
            { QStringLiteral("accessibilityHint"), action.accessibilityHint },
        });
    }
    return result;
}

QString ChatScreenRules::eyebrow(const QString &conversationKind) const
{
    return chatHeaderEyebrow(kindFromWord(conversationKind));
}

QString ChatScreenRules::composerPlaceholder(
    const QString &conversationKind, const QString &displayName, bool threadIsOpen) const
{
    // The qualifier is needed: the bare name would find this member, which hides the free
    // function.
    return kavlo::composerPlaceholder(kindFromWord(conversationKind), displayName, threadIsOpen);
}

bool ChatScreenRules::opensContextMenu(int key, int modifiers) const
{
    return kavlo::opensContextMenu(key, Qt::KeyboardModifiers(modifiers));
}

QVariantList ChatScreenRules::rowMenuEntries(
    bool canThreadReply, bool isOpenThread, bool canCreateTaskFromMessage) const
{
    QVariantList result;
    // The three flags are matched by position and share one type, so a swapped pair would still
    // compile.
    for (const ChatRowMenuEntry &entry :
        chatRowMenuEntries({ canThreadReply, isOpenThread, canCreateTaskFromMessage })) {
        result.append(QVariantMap {
            { QStringLiteral("kind"), chatRowMenuActionName(entry.kind) },
            { QStringLiteral("label"), entry.label },
            { QStringLiteral("isEnabled"), entry.isEnabled },
        });
    }
    return result;
}

QVariantMap ChatScreenRules::fileImportReaction(
    const QString &outcome, const QStringList &filePaths, const QString &errorDescription) const
{
    FileImportOutcome value;
    // Any word but "chosen" or "failed", the empty one included, counts as a cancelled pick.
    value.kind = outcome == QLatin1String("chosen") ? FileImportOutcome::Kind::chosen
        : outcome == QLatin1String("failed")        ? FileImportOutcome::Kind::failed
                                                    : FileImportOutcome::Kind::cancelled;
    value.filePaths = filePaths;
    value.errorDescription = errorDescription;
    const FileImportReaction reaction = reactToFileImport(value);
    QVariantMap result { { QStringLiteral("filesToImport"), QStringList(reaction.filesToImport) } };
    // The three toast keys appear together or not at all, so a caller can test for toastTitle
    // alone; filesToImport is present either way, even when the list is empty.
    if (reaction.toastTitle) {
        result.insert(QStringLiteral("toastTitle"), *reaction.toastTitle);
        result.insert(QStringLiteral("toastDetail"), reaction.toastDetail);
        result.insert(QStringLiteral("toastSeconds"), reaction.toastSeconds);
    }
    return result;
}

} // namespace kavlo
