#pragma once
//! What saving or opening a stored attachment reads of the model: the open workspace, the storage
//! service that signs links, and the toast that reports the outcome.

#include "KavloFeatures/Shared/ToastState.h"

#include <QUuid>

#include <optional>

namespace kavlo {

class UploadService;

// Every call comes from the main thread. The chat view's host is one; the tasks screen gives the
// downloads a host of its own over the model.
class ChatAttachmentDownloadsHost {
public:
    ChatAttachmentDownloadsHost() = default;
    virtual ~ChatAttachmentDownloadsHost() = default;
    Q_DISABLE_COPY_MOVE(ChatAttachmentDownloadsHost)

    //! The workspace whose storage is asked; none, and nothing is downloaded.
    [[nodiscard]] virtual std::optional<QUuid> selectedWorkspaceID() const = 0;
    //! The storage service of the current container, asked afresh at each download.
    [[nodiscard]] virtual UploadService &uploadService() = 0;
    virtual void showToast(const ToastState &toast) = 0;
};

} // namespace kavlo
