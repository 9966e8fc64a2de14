#pragma once

// What other features see of the outbound side's parked conflicts: a customer refused over its
// phone and a product creation refused as a duplicate, each with the user's possible decisions.
#include "features/sync_engine/outbound_sync/domain/entities/customer_conflict.h"
#include "features/sync_engine/outbound_sync/domain/entities/product_conflict.h"
