#pragma once
//! Kavlo's logging categories, declared in one place. Tokens, e-mail addresses and message bodies
//! are never logged.

#include <QLoggingCategory>

namespace kavlo {

Q_DECLARE_LOGGING_CATEGORY(lcNet) // "kavlo.net"
Q_DECLARE_LOGGING_CATEGORY(lcRealtime) // "kavlo.realtime"
Q_DECLARE_LOGGING_CATEGORY(lcStore) // "kavlo.store"
Q_DECLARE_LOGGING_CATEGORY(lcUi) // "kavlo.ui"
Q_DECLARE_LOGGING_CATEGORY(lcServices) // "kavlo.services"

} // namespace kavlo
