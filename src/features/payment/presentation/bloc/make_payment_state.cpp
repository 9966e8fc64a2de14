/*
 * Gives the payment screen's state its comparison, its copy for debt changes and its text form.
 * The comparison decides whether two states count as different, the copy settles the debt and its
 * status in one step, and the text names the statuses and the chosen payments.
 */
#include "features/payment/presentation/bloc/make_payment_state.h"

#include <QStringList>

#include "core/record/value_ops.h"

namespace marvo {

namespace {

const char* progressName(Progress p) {
    switch (p) {
    case Progress::initial: return "initial";
    case Progress::inProgress: return "inProgress";
    case Progress::success: return "success";
    case Progress::failure: return "failure";
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler can
    // warn when a new value is not listed.
    return "";
}

const char* actionName(MakePaymentCustomerAction a) {
    switch (a) {
    case MakePaymentCustomerAction::initial: return "initial";
    case MakePaymentCustomerAction::selected: return "selected";
    case MakePaymentCustomerAction::deleted: return "deleted";
    }
    return "";
}

}  // namespace

// A field added to the struct has to be added here too, or two states that differ only in it
// compare as equal.
bool MakePaymentState::operator==(const MakePaymentState& o) const {
    return makePaymentStatus == o.makePaymentStatus && addGiftCardStatus == o.addGiftCardStatus &&
           debtActionStatus == o.debtActionStatus && shopEposStatus == o.shopEposStatus && totalPrice == o.totalPrice &&
           payAmount == o.payAmount && paymentTypes == o.paymentTypes &&
           selectedPaymentTypes.values_container() == o.selectedPaymentTypes.values_container() &&
           errorMessage == o.errorMessage && paymentFailure == o.paymentFailure && loyaltyProgram == o.loyaltyProgram && createdDebt == o.createdDebt &&
           customer == o.customer && customerDebt == o.customerDebt && customerAction == o.customerAction &&
           hasCashboxEpos == o.hasCashboxEpos && marvoPayAvailability == o.marvoPayAvailability;
}

MakePaymentState MakePaymentState::copyWithDebtAndCustomerAction(std::optional<CreatedDebtEntity> debt) const {
    MakePaymentState out = *this;
    out.debtActionStatus = Progress::success;
    out.customerAction = MakePaymentCustomerAction::initial;
    if (debt) {
        // Each given debt becomes a new immutable object, so states copied earlier keep theirs,
        // and an edit that changes no value still makes the states differ.
        out.createdDebt = debt->orderId.isEmpty() ? nullptr : std::make_shared<const CreatedDebtEntity>(*debt);
    }
    return out;
}

QString MakePaymentState::toString() const {
    QStringList chosen;
    // Amounts are printed with six significant digits: 15000 reads "15000", but 1250000 reads
    // "1.25e+06". The text suits a log, not a calculation.
    for (const auto& [type, amount] : selectedPaymentTypes)
        chosen << type.id.value_or(QString()) + QStringLiteral(": ") + QString::number(amount);
    // Each arg call fills the lowest markers still open, so the order of the calls must follow the
    // numbers. The free text goes in with the last call, where a percent marker inside an error
    // message is no longer replaced.
    return QStringLiteral("MakePaymentState(makePaymentStatus: %1, addGiftCardStatus: %2, debtActionStatus: %3, "
                          "shopEposStatus: %4, totalPrice: %5, payAmount: %6, paymentTypes: %7, "
                          "selectedPaymentTypes: {%8}, errorMessage: %9, customerAction: %10, hasCashboxEpos: %11)")
        .arg(QLatin1String(progressName(makePaymentStatus)), QLatin1String(progressName(addGiftCardStatus)),
             QLatin1String(progressName(debtActionStatus)), QLatin1String(progressName(shopEposStatus)))
        .arg(totalPrice)
        .arg(payAmount)
        .arg(paymentTypes.size())
        .arg(chosen.join(QStringLiteral(", ")), errorMessage, QLatin1String(actionName(customerAction)),
             hasCashboxEpos ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace marvo
