#include "KavloFeatures/Chat/Model/ChatEngineHost.h"

#include <QFile>
#include <QThreadPool>

namespace kavlo {

void ChatEngineHost::deleteStagedFiles(const QList<PendingComposerAttachmentDraft> &drafts)
{
    if (drafts.isEmpty())
        return;
    QStringList paths;
    for (const PendingComposerAttachmentDraft &draft : drafts)
        paths.append(draft.stagingFileURL.toLocalFile());
    QThreadPool::globalInstance()->start([paths] {
        for (const QString &path : paths) {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    });
}

} // namespace kavlo
