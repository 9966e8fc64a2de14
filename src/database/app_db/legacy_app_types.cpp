/*
 * Emits the one compiled copy of the templates the header declares extern.
 */
#include "database/app_db/legacy_app_types.h"

namespace marvo {

MARVO_LEGACY_APP_TYPES(MARVO_LEGACY_TYPE_INSTANTIATE)

}  // namespace marvo
