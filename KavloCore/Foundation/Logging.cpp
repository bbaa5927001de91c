#include "KavloCore/Foundation/Logging.h"

namespace kavlo {

Q_LOGGING_CATEGORY(lcNet, "kavlo.net")
Q_LOGGING_CATEGORY(lcRealtime, "kavlo.realtime")
Q_LOGGING_CATEGORY(lcStore, "kavlo.store")
Q_LOGGING_CATEGORY(lcUi, "kavlo.ui")
Q_LOGGING_CATEGORY(lcServices, "kavlo.services")

} // namespace kavlo
