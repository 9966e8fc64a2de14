/*
 * Fills a host context field by field from the sale's state as it stands at the call, leaving that
 * state unchanged.
 */
#include "features/sale/presentation/sale_host_context.h"

#include "features/sale/presentation/sale_state.h"

namespace marvo {

SaleHostContext saleHostContextOf(const SaleState& sale) {
    SaleHostContext c;
    c.user = sale.user;
    c.shop = sale.shop;
    c.loyaltyProgram = sale.loyaltyProgram;
    c.cashBoxes = sale.cashBoxes;
    c.users = sale.users;
    c.userId = sale.userId;
    c.financesEnabled = sale.financesEnabled;
    return c;
}

}  // namespace marvo
