#pragma once

#include "shared/domain/order_item_entity.h"

namespace marvo {

// Stored sellers keep a display name; the first and last names that screens show are taken
// from it when there is one: the part before its first space and the part after its last
// space (a one-word name gives that word to both). Without a name the stored first and last
// names stay as they are.
SellerEntity withNamesFromDisplayName(SellerEntity seller);

}  // namespace marvo
