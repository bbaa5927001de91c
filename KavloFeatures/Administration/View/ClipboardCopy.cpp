/*
 * Turns an invite value into clipboard text and a toast that reports the outcome: normalize,
 * write, read back, then pick the wording by kind and result. The toast is only returned; showing
 * it is left to the caller.
 */
#include "KavloFeatures/Administration/View/ClipboardCopy.h"

#include "KavloFeatures/Administration/View/WorkspaceAdministrationPresenter.h"

using namespace std::chrono_literals;

namespace kavlo::ClipboardCopy {

bool copyText(ClipboardSeam &clipboard, const QString &text)
{
    clipboard.setText(text);
    // setText returns nothing, so this comparison is the only sign of a refused write.
    return clipboard.text() == text;
}

std::optional<ToastState> copyInviteValue(
    ClipboardSeam &clipboard, const std::optional<QString> &value, InviteCopyKind kind)
{
    const std::optional<QString> normalized = WorkspaceAdministrationPresenter::normalizedInviteValue(value);
    if (!normalized)
        return std::nullopt;
    const bool isLink = kind == InviteCopyKind::link;
    const QString symbol = QStringLiteral("doc.on.doc");
    // The trimmed text is both written and compared, so " abc " puts "abc" on the clipboard and
    // still counts as a success.
    if (copyText(clipboard, *normalized)) {
        return ToastState { isLink ? QStringLiteral("Invite link copied") : QStringLiteral("Invite token copied"),
            isLink ? QStringLiteral("Share the join link with a teammate.")
                   : QStringLiteral("The workspace token is ready to paste into Join workspace."),
            symbol, ToastDismissBehavior::after(2s) };
    }
    return ToastState { QStringLiteral("Copy failed"),
        isLink ? QStringLiteral("Invite links are not available on this platform yet.")
               : QStringLiteral("Invite tokens are not available on this platform yet."),
        symbol, ToastDismissBehavior::after(8s) };
}

} // namespace kavlo::ClipboardCopy
