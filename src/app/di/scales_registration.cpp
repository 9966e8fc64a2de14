#include "app/di/registrations.h"

#include "features/quick_sale/di/quick_sale_registration.h"
#include "features/scales/di/scales_registration.h"

namespace marvo {

void registerScales(ServiceLocator& locator) {
    registerScaleServices(locator);
    // One reader of stable weights for the whole run, over one of these services.
    registerWeightScaleReader(locator);
}

}  // namespace marvo
