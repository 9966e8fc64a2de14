#pragma once

#include <memory>

#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"
#include "features/till/public/till_shift.h"

namespace marvo {

class ServiceLocator;

// The till's four ports over the session's till data, as a selling screen's controller takes
// them: one object per port, the four made anew on each call over what registerTill registered
// and what the session has of payment (the cashbox's payment types, the payment service's shops),
// synchronisation (the inbound engine) and the feature flags; a part the session lacks fails or
// reports an incomplete run.
struct TillSessionPorts {
    std::shared_ptr<TillLookups> lookups;
    std::shared_ptr<TillOrders> orders;
    std::shared_ptr<TillReferences> references;
    std::shared_ptr<TillShift> shift;
};
[[nodiscard]] TillSessionPorts tillSessionPorts(ServiceLocator& scope);

}  // namespace marvo
