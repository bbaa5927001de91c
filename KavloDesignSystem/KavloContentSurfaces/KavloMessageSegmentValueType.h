#pragma once
//! The message segment's QML name (`kavloMessageSegment`), for the message text and the bubble.

#include "KavloCore/Domain/KavloMessageSegment.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

// The value itself lives in the core so that the chat model, which makes segments, links no Qt
// Quick; the registration lives here, beside the controls that read it.
struct KavloMessageSegmentValueType {
    Q_GADGET
    QML_FOREIGN(kavlo::KavloMessageSegment)
    QML_VALUE_TYPE(kavloMessageSegment)
};

} // namespace kavlo
