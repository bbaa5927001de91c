#include "KavloFeatures/Chat/Model/ChatEngineHost.h"

#include "KavloCore/Foundation/KavloError.h"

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

void captureError(KavloTelemetry &telemetry, const std::exception_ptr &error, const QString &context,
    const KavloTelemetryProperties &properties)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        telemetry.capture(exception, context, properties);
    } catch (...) {
        telemetry.capture(KavloError(QString()), context, properties);
    }
}

} // namespace kavlo
