/*
 * Gives the abstract keychain interface its one out-of-line destructor definition.
 */
#include "KavloData/Supabase/Session/KeychainSessionSecurity.h"

namespace kavlo {

KeychainSessionSecurity::~KeychainSessionSecurity() = default;

} // namespace kavlo
