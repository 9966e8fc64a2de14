#pragma once

#include <functional>

#include "features/payment/public/di/payment_opener.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "features/sale/public/sale_host.h"

class QWidget;

namespace marvo {

class ServiceLocator;

// The quick sale's page for the sale page it is drawn in ("/grocerySale"), as the quick sale's
// module registers it with the root scope: made over the session of `locator` with the sale page's
// payment screen and product cards.
struct QuickSaleView {
    // A receipt the quick sale could not print offers `openPrinterSettings` (none: nothing offered).
    std::function<std::function<QWidget*(SaleHost&)>(ServiceLocator& locator, PaymentOpener pay, ProductCardSheets sheets,
                                                     std::function<void()> openPrinterSettings)>
        maker;
};

}  // namespace marvo
