#pragma once
//! One piece of a message body: plain text, or a mention drawn as one.

#include "KavloCore/Foundation/CanonicalText.h"

#include <QString>

namespace kavlo {

struct KavloMessageSegment {
    QString text;
    bool isMention = false;

    friend bool operator==(const KavloMessageSegment &a, const KavloMessageSegment &b)
    {
        return fieldsEqual(a.text, b.text, a.isMention, b.isMention);
    }
};

inline size_t qHash(const KavloMessageSegment &v, size_t seed = 0)
{
    return fieldsHash(seed, v.text, v.isMention);
}

} // namespace kavlo
