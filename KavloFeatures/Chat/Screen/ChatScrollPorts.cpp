/*
 * Defines both scroll interfaces' virtual destructors out of line, in one place.
 */
#include "KavloFeatures/Chat/Screen/ChatScrollPorts.h"

namespace kavlo {

ChatScrollView::~ChatScrollView() = default;
ChatScrollModel::~ChatScrollModel() = default;

} // namespace kavlo
