#include "KavloCore/Async/Clock.h"

namespace kavlo {

Clock::~Clock() = default;

} // namespace kavlo
