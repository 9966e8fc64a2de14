#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "features/till/public/presentation/till_checkout_cart.h"

namespace marvo {

class SaleBloc;

// The sale page's cart as the checkout sees it: the open order once every write of the cart has
// reached the store, checked for what a payment needs; once paid, the next sale.
class SaleCheckoutCart final : public TillCheckoutCart {
public:
    struct Parts {
        std::weak_ptr<SaleBloc> bloc;
        // Told of the customer the payment screen picks (a debt's debtor) or of none.
        std::function<void(const CustomerEntity&)> customerPicked;
    };
    explicit SaleCheckoutCart(Parts parts) : _parts(std::move(parts)) {}

    QCoro::Task<CheckoutStart> writeOrder(CheckoutRequest request) override;
    void paymentEnded(const CheckoutOrder& order, const PaymentOutcome& outcome) override;
    QCoro::Task<> closePaid(CheckoutOrder order) override;

private:
    Parts _parts;
};

}  // namespace marvo
