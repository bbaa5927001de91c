#pragma once
//! One piece of a message body: plain text, or a mention drawn as one. The chat engine produces the
//! design system's segment type, so the message bubble draws exactly what the model made.

#include "KavloDesignSystem/KavloContentSurfaces/KavloMessageSegment.h"
