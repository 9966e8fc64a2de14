/*
 * Holds the single compiled copy of the catalogue types' template code.
 */
#include "database/legacy/types/catalogue_types.h"

namespace marvo {

MARVO_LEGACY_CATALOGUE_TYPES(MARVO_LEGACY_TYPE_INSTANTIATE)

}  // namespace marvo
