/*
 * Expands the order type list with the instantiating macro, once per type.
 */
#include "database/legacy/types/order_types.h"

namespace marvo {

MARVO_LEGACY_ORDER_TYPES(MARVO_LEGACY_TYPE_INSTANTIATE)

}  // namespace marvo
