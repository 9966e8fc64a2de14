/*
 * Emits the template code that the header's type list declares extern.
 */
#include "database/legacy/types/customer_types.h"

namespace marvo {

MARVO_LEGACY_CUSTOMER_TYPES(MARVO_LEGACY_TYPE_INSTANTIATE)

}  // namespace marvo
