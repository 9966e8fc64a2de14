#pragma once

#include <functional>

#include "features/payment/public/di/payment_opener.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "features/quick_sale/presentation/quick_sale_page.h"
#include "features/sale/public/sale_host.h"

namespace marvo {

class ServiceLocator;

// Makes the grocery sale's page for the sale page it is drawn in ("/grocerySale"): its controller
// over the session, the host's user, shop and cashboxes (and their later changes), its payment
// screen, receipts and dialogs.
// A receipt that did not print offers `openPrinterSettings` (none: nothing offered).
[[nodiscard]] std::function<QWidget*(SaleHost&)> quickSaleViewMaker(ServiceLocator& locator, PaymentOpener pay,
                                                                   ProductCardSheets sheets,
                                                                   std::function<void()> openPrinterSettings = {});

// The customer form the client section opens: the product cards' form in a side sheet 768 wide,
// half the till's screen beside the cart, rather than the sale screen's wide one.
[[nodiscard]] CustomerFormOpener quickSaleCustomerForm(ServiceLocator& locator);

}  // namespace marvo
