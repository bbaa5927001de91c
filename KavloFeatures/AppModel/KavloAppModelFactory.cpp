// The program's one model, over the container its settings choose.

#include "KavloCore/Async/SystemClock.h"
#include "KavloData/Configuration/ProcessInfo.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

#include <QNetworkAccessManager>

namespace kavlo {

std::unique_ptr<KavloAppModel> KavloAppModel::systemDefault(KavloLiveServiceDependencies dependencies)
{
    std::shared_ptr<Clock> clock = dependencies.clock ? dependencies.clock : std::make_shared<SystemClock>();
    // One manager for the live services and the attachment downloads.
    if (!dependencies.urlSession)
        dependencies.urlSession = std::make_shared<QNetworkAccessManager>();
    std::shared_ptr<QNetworkAccessManager> urlSession = dependencies.urlSession;
    KavloServiceContainer services
        = KavloServiceContainer::makeDefault(ProcessInfo::processInfo(), std::move(dependencies));
    auto model = std::make_unique<KavloAppModel>(std::move(services), true, KavloAppModelTimings {}, std::move(clock));
    model->setAttachmentNetwork(std::move(urlSession));
    return model;
}

} // namespace kavlo
