#pragma once
//! The chat screen's presenters for QML: header actions, eyebrow, composer placeholder and the
//! message rows' menu.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

// Conversation kinds and roles arrive as their raw words ("channel", "directMessage"; "owner",
// "admin", "member", or empty without a membership).
class ChatScreenRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ChatScreenRules(QObject *parent = nullptr);

    //! Maps {kind, symbol, accessibilityLabel, isEnabled, help, accessibilityHint}, in order.
    Q_INVOKABLE QVariantList headerActions(
        const QString &conversationKind, const QString &role, bool supportsWorkspaceSearch, bool hasRelatedTask) const;
    Q_INVOKABLE QString eyebrow(const QString &conversationKind) const;
    Q_INVOKABLE QString composerPlaceholder(
        const QString &conversationKind, const QString &displayName, bool threadIsOpen) const;
    //! A message row's right-click menu: maps {kind ("replyInThread", "createTaskFromMessage"),
    //! label, isEnabled}, in order.
    Q_INVOKABLE QVariantList rowMenuEntries(
        bool canThreadReply, bool isOpenThread, bool canCreateTaskFromMessage) const;
    //! Whether a key press (its key and modifiers) opens the focused row's or file's menu.
    Q_INVOKABLE bool opensContextMenu(int key, int modifiers) const;
    //! What to do when the file picker ends ("chosen", "cancelled" or "failed"): {filesToImport}
    //! and, for a failure, {toastTitle, toastDetail, toastSeconds}.
    Q_INVOKABLE QVariantMap fileImportReaction(
        const QString &outcome, const QStringList &filePaths, const QString &errorDescription) const;
};

} // namespace kavlo
