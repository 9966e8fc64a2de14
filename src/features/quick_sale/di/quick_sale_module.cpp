#include "features/quick_sale/di/quick_sale_module.h"

#include "core/di/service_locator.h"
#include "features/quick_sale/di/quick_sale_registration.h"
#include "features/quick_sale/di/quick_sale_route.h"
#include "features/sale/public/di/quick_sale_view.h"

namespace marvo {

Module quickSaleModule() {
    Module module{.name = QStringLiteral("quick sale")};
    module.root = [](ServiceLocator& locator, RootStart) -> QCoro::Task<> {
        // One reader of stable weights for the whole run, over one of the scale services.
        registerWeightScaleReader(locator);
        // "/grocerySale" sells on the quick sale's own page.
        locator.registerSingleton<QuickSaleView>(std::make_shared<QuickSaleView>(QuickSaleView{quickSaleViewMaker}));
        co_return;
    };
    module.session = registerQuickSale;
    return module;
}

}  // namespace marvo
