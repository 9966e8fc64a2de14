#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <utility>

#include "features/till/public/presentation/till_checkout_cart.h"

namespace marvo {

class GroceryBloc;

// The quick sale's cart as the checkout sees it: the active cheque written into its order, with
// the cheque's own customer, return and debts for the payment screen; once paid, that cheque
// closed (whichever cheque is on screen by then).
class QuickSaleCheckoutCart final : public TillCheckoutCart {
public:
    struct Parts {
        std::weak_ptr<GroceryBloc> bloc;
        // The cashier's current cashbox: id and name.
        std::function<std::pair<QString, QString>()> cashbox;
        // The selling screen's context the payment screen reads; none: an empty one.
        std::function<TillSaleContext()> saleContext;
    };
    explicit QuickSaleCheckoutCart(Parts parts) : _parts(std::move(parts)) {}

    QCoro::Task<CheckoutStart> writeOrder(CheckoutRequest request) override;
    QCoro::Task<> closePaid(CheckoutOrder order) override;

private:
    Parts _parts;
};

}  // namespace marvo
