#pragma once

#include <vector>

#include "database/legacy/legacy_type.h"

namespace marvo {

// The legacy collections of subsystems catalogue, orders, customers and company, in the order the
// store is opened with them. The key-value collection and the outbound queue collection are
// declared with the facade that owns them and are added there.
[[nodiscard]] std::vector<const LegacyTypeInfo*> legacyCollections();

}  // namespace marvo
