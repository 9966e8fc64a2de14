#pragma once

// The inbound synchronisation engine, whose on-demand runs of one resource (runResource) the
// selling screens ask for through the till.
#include "features/sync_engine/inbound_sync/domain/engine/inbound_sync_engine.h"
