#include "KavloCore/Foundation/Logging.h"

namespace kavlo {

// Debug and info lines are diagnostics for whoever turns their category on
// (`QT_LOGGING_RULES='kavlo.*=true'`); a user's terminal shows warnings and worse only.
Q_LOGGING_CATEGORY(lcNet, "kavlo.net", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRealtime, "kavlo.realtime", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStore, "kavlo.store", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "kavlo.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(lcServices, "kavlo.services", QtWarningMsg)

} // namespace kavlo
