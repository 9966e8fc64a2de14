#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "features/payment/domain/entities/created_debt_entity.h"
#include "features/payment/domain/entities/marvo_pay_availability.h"
#include "features/till/public/sale_reference_entities.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/request_progress.h"

namespace marvo {

// One-shot signal to the payment screen about the customer.
enum class MakePaymentCustomerAction { initial, selected, deleted };

// Where a payment failed, as the controller learnt it: the screen picks what the cashier reads by
// the kind, never by the text of the error.
enum class PaymentFailure {
    none,
    orderUnreadable,       // the order's paid mark could not be read
    missingFiscalCodes,    // lines without a fiscal product code (errorMessage names them)
    unsupportedOrderType,  // an order type the fiscal module cannot register
    fiscalModule,          // the fiscal module refused or could not be reached (errorMessage says why)
    notStored,             // the local write of the paid order failed
};

// Whether the sale is a plain sale, a return or an exchange.
enum class SaleType { sale, returnSale, exchange };

// The one state of the payment screen. Compared field by field; the created debt compares by
// identity (the same given debt), the chosen payments element by element in order.
struct MakePaymentState {
    Progress makePaymentStatus = Progress::initial;
    Progress addGiftCardStatus = Progress::initial;
    Progress debtActionStatus = Progress::initial;
    Progress shopEposStatus = Progress::initial;
    double totalPrice = 0;
    double payAmount = 0;
    std::vector<PaymentTypeEntity> paymentTypes;
    PaymentTypeMap<double> selectedPaymentTypes;
    QString errorMessage;
    PaymentFailure paymentFailure = PaymentFailure::none;  // set with makePaymentStatus failure
    std::optional<LoyaltyProgramEntity> loyaltyProgram;
    std::shared_ptr<const CreatedDebtEntity> createdDebt;
    CustomerEntity customer;
    CustomerDebtEntity customerDebt;
    MakePaymentCustomerAction customerAction = MakePaymentCustomerAction::initial;
    bool hasCashboxEpos = false;
    MarvoPayAvailability marvoPayAvailability = MarvoPayAvailability::checking;

    bool operator==(const MakePaymentState& other) const;

    // A copy with debtActionStatus success, customerAction initial and the created debt: the given
    // one when its order id is set, none when it is given with an empty order id, the old one when
    // none is given.
    [[nodiscard]] MakePaymentState copyWithDebtAndCustomerAction(std::optional<CreatedDebtEntity> debt) const;
    // "MakePaymentState(makePaymentStatus: ...)".
    [[nodiscard]] QString toString() const;
};

// One-shot things the payment screen does once, beside the state.
// The payment completed (also one found stored as paid): tell the cashier and close with success.
// `notice`: what the cashier must know beside the success (goods a registered fiscal receipt sold
// beyond the shelf); empty when nothing.
struct PaymentCompleted {
    QString notice;
};
// The payment failed; the screen says so by the kind and puts the status back.
struct PaymentFailed {
    PaymentFailure kind = PaymentFailure::none;
    QString message;
};
// The cashbox's fiscal flag was read (or could not be): a quick payment starts or gives up.
struct CashboxChecked {
    bool readable = false;
};
// A debt was given, edited or dropped (`given`), or refused with `message`.
struct DebtSettled {
    bool given = false;
    QString message;
};
// A gift card was found, or refused with `message`.
struct GiftCardLooked {
    bool found = false;
    QString message;
};
// The customer was chosen or removed on the screen: the sale page takes it over.
struct CustomerChanged {
    CustomerEntity customer;
};
using PaymentEffect = std::variant<PaymentCompleted, PaymentFailed, CashboxChecked, DebtSettled, GiftCardLooked, CustomerChanged>;

}  // namespace marvo
