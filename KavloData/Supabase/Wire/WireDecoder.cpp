/*
 * Hands out a WireDecoder, which has no state of its own.
 */
#include "KavloData/Supabase/Wire/WireDecoder.h"

namespace kavlo {

WireDecoder makeJSONDecoder()
{
    return WireDecoder {};
}

} // namespace kavlo
