/*
 * Instantiates here, once, the per-type code for the listed types.
 */
#include "database/legacy/types/company_types.h"

namespace marvo {

MARVO_LEGACY_COMPANY_TYPES(MARVO_LEGACY_TYPE_INSTANTIATE)

}  // namespace marvo
