#pragma once
//! Copying invite values to the system clipboard without losing what the user had there.

#include "KavloFeatures/Shared/ToastState.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace kavlo {

//! The clipboard as the copy actions see it; the application gives the system clipboard, tests a fake.
class ClipboardSeam {
public:
    virtual ~ClipboardSeam() = default;
    //! Puts plain text on the clipboard. A clipboard may refuse silently.
    virtual void setText(const QString &text) = 0;
    //! The plain text the clipboard holds now.
    [[nodiscard]] virtual QString text() const = 0;
};

enum class InviteCopyKind { link, token };

namespace ClipboardCopy {

//! Writes `text` and reads it back; true only when the clipboard now holds exactly `text`.
//! The clipboard is never cleared first, so a refused write leaves the user's old content intact.
[[nodiscard]] bool copyText(ClipboardSeam &clipboard, const QString &text);

//! Copies an invite link or token, trimmed, and gives the toast to show. A missing or blank value
//! writes nothing and gives no toast.
[[nodiscard]] std::optional<ToastState> copyInviteValue(
    ClipboardSeam &clipboard, const std::optional<QString> &value, InviteCopyKind kind);

} // namespace ClipboardCopy

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::InviteCopyKind)
