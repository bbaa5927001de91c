/*
 * Starts attachment downloads and link openings as coroutine jobs in one task scope, while the
 * fetching, saving and opening themselves are functions handed in at construction.
 */
#include "KavloFeatures/Tasks/View/TaskAttachmentTransfers.h"

#include <QDesktopServices>
#include <QPointer>

namespace kavlo {

void TaskAttachmentTransfers::openWithDesktop(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

TaskAttachmentTransfers::TaskAttachmentTransfers(LinkFetcher fetchLink, Saver save, LinkOpener open, QObject *parent)
    : QObject(parent)
    , m_fetchLink(std::move(fetchLink))
    , m_save(std::move(save))
    , m_open(std::move(open))
{
}

TaskAttachmentTransfers::~TaskAttachmentTransfers() = default;

void TaskAttachmentTransfers::downloadAttachment(const TaskAttachment &attachment)
{
    // The job captures its own copy of the function, so it need not reach back into this object.
    Saver save = m_save;
    m_jobs.start([save, attachment](std::stop_token) -> QCoro::Task<void> { co_await save(attachment); });
}

void TaskAttachmentTransfers::openAttachment(const TaskAttachment &attachment)
{
    LinkFetcher fetchLink = m_fetchLink;
    LinkOpener open = m_open;
    QPointer<TaskAttachmentTransfers> self(this);
    m_jobs.start([fetchLink, open, attachment, self](std::stop_token stop) -> QCoro::Task<void> {
        const std::optional<QUrl> link = co_await fetchLink(attachment);
        // The fetch may finish after this object is gone or its jobs were told to stop; the link
        // is then dropped unopened.
        if (!self || stop.stop_requested() || !link)
            co_return;
        open(*link);
    });
}

} // namespace kavlo
