/*
 * Anchors the abstract store's virtual destructor in this one translation unit.
 */
#include "KavloData/Supabase/Session/SupabaseSessionStore.h"

namespace kavlo {

SupabaseSessionStore::~SupabaseSessionStore() = default;

} // namespace kavlo
