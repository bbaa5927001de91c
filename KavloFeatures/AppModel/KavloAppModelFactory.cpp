// The program's one model, over the container its settings choose.

#include "KavloCore/Async/SystemClock.h"
#include "KavloData/Services/ProcessInfo.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"

namespace kavlo {

using namespace std::chrono_literals;

std::unique_ptr<KavloAppModel> KavloAppModel::systemDefault(KavloLiveServiceDependencies dependencies)
{
    std::shared_ptr<Clock> clock = dependencies.clock ? dependencies.clock : std::make_shared<SystemClock>();
    KavloServiceContainer services
        = KavloServiceContainer::makeDefault(ProcessInfo::processInfo(), std::move(dependencies));
    return std::make_unique<KavloAppModel>(
        std::move(services), true, 4s, 6s, 2s, 3s, 20s, 2s, 2s, 2s, std::move(clock));
}

} // namespace kavlo
