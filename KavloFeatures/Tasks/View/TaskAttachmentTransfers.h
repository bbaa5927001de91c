#pragma once
//! Saving and opening a task's stored attachments as work of the model, so it goes on when the
//! inspector or editor row that started it is gone.

#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/TaskAttachment.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace kavlo {

// Both operations report their failures themselves (the model's toasts); this object only starts
// them and hands a fetched link to the desktop. Its jobs end with it. Two quick clicks start two
// transfers, as two clicks on any download would.
class TaskAttachmentTransfers final : public QObject {
    Q_OBJECT

public:
    //! The signed link of a stored file, or none (after the fetcher's own toast).
    using LinkFetcher = std::function<QCoro::Task<std::optional<QUrl>>(TaskAttachment)>;
    //! Saves a copy into the Downloads folder and reports the outcome.
    using Saver = std::function<QCoro::Task<void>(TaskAttachment)>;
    //! Hands a link to the desktop's handler for it.
    using LinkOpener = std::function<void(const QUrl &)>;

    //! The desktop's handler: `QDesktopServices::openUrl`.
    static void openWithDesktop(const QUrl &url);

    TaskAttachmentTransfers(
        LinkFetcher fetchLink, Saver save, LinkOpener open = openWithDesktop, QObject *parent = nullptr);
    ~TaskAttachmentTransfers() override;

    void downloadAttachment(const TaskAttachment &attachment);
    //! Opens the fetched link; nothing when no link comes back.
    void openAttachment(const TaskAttachment &attachment);

private:
    LinkFetcher m_fetchLink;
    Saver m_save;
    LinkOpener m_open;
    TaskScope m_jobs; // last: cancelled before the members its jobs use
};

} // namespace kavlo
