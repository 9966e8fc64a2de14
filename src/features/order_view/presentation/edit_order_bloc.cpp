/*
 * Drives the editing of a stored order: events change a copy of its details and a list of
 * payments, and saving sends what differs from the starting point. The constructor emits a first
 * state, registers the handlers and then queues the order's own payments as a SetSelectedPayment
 * event. Payment changes pass through mayChange and end in applySelection, which works out the
 * cash change, the paid sum and whether saving is allowed. Two baselines, _original for the
 * details and _stored for the payments, are what editOf compares against, so they must be taken
 * before the cashier changes anything. Amounts in the state are positive even for a return; the
 * sign comes back in editOf.
 */
#include "features/order_view/presentation/edit_order_bloc.h"

#include <cmath>

#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/order_view/presentation/order_bloc.h"
#include "shared/domain/payment_type_ids.h"

namespace marvo::order_view {

namespace {

// The upper bound for one cash entry in canSave; an amount equal to it still passes.
constexpr double cashCap = 999999999999.0;
// The parts of an order's total that are no payment record.
constexpr const char* debtPartId = "debt";
// fixedPart uses these strings as both id and paymentTypeId, and isPartOfTheOrder recognises a
// part by its id alone, so a part needs no flag of its own.
constexpr const char* balancePartId = "balance";
// The two system payment types the payment screen never offers.

EditDetails detailsOf(const OrderEntity& order) {
    EditDetails d;
    // The sale's wall-clock time as the till stored it, with or without seconds.
    d.soldAt = StringDateFormat::parseDateTime(order.displaySoldAt);
    // An order without detail yields just the sale time; the other fields stay empty and serve as
    // the baseline in that form.
    if (order.orderDetail) {
        const auto& detail = *order.orderDetail;
        d.customerId = detail.customerId;
        if (detail.customer) d.customerName = detail.customer->name.value_or(QString());
        d.cashierId = detail.userId;
        d.comment = detail.comment.value_or(QString());
        // The seller is read from the first seller of the first item, so each level is checked for
        // being absent or empty before it is indexed.
        if (detail.orderItems && !detail.orderItems->empty() && (*detail.orderItems)[0].sellers &&
            !(*detail.orderItems)[0].sellers->empty())
            d.sellerId = (*(*detail.orderItems)[0].sellers)[0].sellerId;
    }
    return d;
}

// Matches by id alone, so a copy of a type with other amounts or flags still finds its entry. The
// iterator points into the caller's list, which lets the handlers write through it or erase it.
auto findType(PaymentSelection& selection, const PaymentTypeEntity& type) {
    return std::find_if(selection.begin(), selection.end(), [&](const auto& e) { return e.first.id == type.id; });
}

double sumOf(const PaymentSelection& selection) {
    double sum = 0;
    for (const auto& [type, amount] : selection) sum += amount;
    return sum;
}

bool isPartOfTheOrder(const PaymentTypeEntity& type) {
    const QString id = type.id.value_or(QString());
    return id == QLatin1String(debtPartId) || id == QLatin1String(balancePartId);
}

// A part of the order's total that is no payment record: fixed, as the order was sold.
PaymentTypeEntity fixedPart(const char* id, const char* nameKey, double amount) {
    PaymentTypeEntity type;
    type.id = QString::fromLatin1(id);
    type.paymentTypeId = type.id;
    type.name = l10n(nameKey);
    type.isEditable = false;
    type.isRemovable = false;
    type.initialAmount = Num(amount);
    return type;
}

// The payment records an edit writes: the entries that are real payments, at their amounts.
PaymentSelection realPayments(const PaymentSelection& selection) {
    PaymentSelection out;
    for (const auto& entry : selection)
        if (!isPartOfTheOrder(entry.first)) out.push_back(entry);
    return out;
}

}  // namespace

// Uses absolute values, so a return with a total of -100 and a payment of -100 starts as 100
// against 100. Without order detail there are no entries at all.
std::vector<PaymentTypeEntity> initialPayments(const OrderEntity& order, const std::vector<PaymentTypeEntity>& offered) {
    std::vector<PaymentTypeEntity> out;
    if (!order.orderDetail) return out;
    const auto& detail = *order.orderDetail;
    const double total = std::abs(detail.totalPrice ? detail.totalPrice->toDouble() : 0.0);
    const double balance = std::abs(detail.loyaltyPayment ? detail.loyaltyPayment->toDouble() : 0.0);
    const double debt = order.debt && order.debt->amount ? order.debt->amount->toDouble() : 0.0;
    // The balance part is capped at the total: a loyalty payment of 120 on an order of 100 counts
    // as 100, so this part alone cannot exceed what the order costs.
    if (balance > 0) out.push_back(fixedPart(balancePartId, "PAYMENT_BALANCE", std::min(balance, total)));
    if (debt > 0) out.push_back(fixedPart(debtPartId, "PAYMENT_ON_CREDIT", debt));
    if (!detail.orderPayments) return out;
    for (const auto& p : *detail.orderPayments) {
        PaymentTypeEntity type;
        const auto known = std::find_if(offered.begin(), offered.end(), [&](const auto& t) { return t.id == p.companyPaymentTypeId; });
        if (known != offered.end()) {
            type = *known;
        } else {
            // A stored payment whose type is not among the offered ones is rebuilt from its own
            // record, so its money still counts towards the total. The constructor passes a list
            // already filtered by mayPayWith, so payments on filtered-out types arrive here too.
            type.id = p.companyPaymentTypeId;
            type.name = p.companyPaymentType.name;
            type.paymentTypeId = p.companyPaymentType.paymentTypeId;
        }
        type.giftCardId = p.giftCardId;
        // A certificate or a voucher stays as it was paid.
        const bool fixed = p.isCertificate == true || p.isVoucher == true;
        // Set after the type was copied, so the flags follow this payment and not whatever the
        // offered type carried.
        type.isEditable = !fixed;
        type.isRemovable = !fixed;
        type.initialAmount = Num(std::abs(p.paidAmount ? p.paidAmount->toDouble() : 0.0));
        out.push_back(std::move(type));
    }
    return out;
}

// A selected entry is compared by id, amount and returned amount. The offered types are filled in
// the constructor and not changed by any handler, so their count is enough here.
bool EditOrderState::operator==(const EditOrderState& o) const {
    if (selected.size() != o.selected.size()) return false;
    for (std::size_t i = 0; i < selected.size(); ++i)
        if (selected[i].first.id != o.selected[i].first.id || selected[i].second != o.selected[i].second ||
            selected[i].first.returnedAmount != o.selected[i].first.returnedAmount)
            return false;
    return editOrderStatus == o.editOrderStatus && users == o.users && totalPrice == o.totalPrice &&
           payAmount == o.payAmount && canSave == o.canSave && customerLocked == o.customerLocked && details == o.details &&
           paymentTypes.size() == o.paymentTypes.size();
}

// With a start of 2 and a value of 100.125, two places would alter the value, so the result is 3.
// A value that is still inexact at 5 places ends the search at 6, and a start of 6 or more comes
// back unchanged.
int workingPrecision(const std::vector<double>& values, int start) {
    int p = start;
    while (p < 6) {
        bool inexact = false;
        for (double v : values) inexact = inexact || FormatNumber::roundUp(v, p) != v;
        if (!inexact) break;
        ++p;
    }
    return p;
}

// A flag that is present decides even when it is false, so a type named like cash but flagged
// otherwise gets no change. The order's own parts are ruled out first.
bool isCash(const PaymentTypeEntity& type) {
    if (isPartOfTheOrder(type)) return false;
    if (type.isCashPaymentType) return *type.isCashPaymentType;
    return type.name == QStringLiteral("Наличные");
}

bool mayPayWith(const PaymentTypeEntity& type) {
    const QString kind = type.paymentTypeId.value_or(QString());
    return !isPartOfTheOrder(type) && type.dontShowInMakePayment != true && kind != QLatin1String(kMarvoPayPaymentTypeId) &&
           kind != QLatin1String(kHiddenSystemPaymentTypeA) && kind != QLatin1String(kHiddenSystemPaymentTypeB);
}

// The first state is emitted before the handlers and the last add, because initialPayments reads
// the offered types back from state().
EditOrderBloc::EditOrderBloc(std::shared_ptr<OrderRepository> repository, OrderEntity order,
                             std::vector<PaymentTypeEntity> paymentTypes, std::vector<UserEntity> users, int retailPrecision,
                             EditPermissions permissions)
    : Bloc(EditOrderState{}), _repository(std::move(repository)), _order(std::move(order)), _permissions(permissions) {
    EditOrderState initial;
    initial.users = std::move(users);
    for (auto& type : paymentTypes)
        if (mayPayWith(type)) initial.paymentTypes.push_back(std::move(type));
    const double total = _order.orderDetail && _order.orderDetail->totalPrice ? _order.orderDetail->totalPrice->toDouble() : 0;
    initial.totalPrice = std::abs(total);
    initial.details = _original = detailsOf(_order);
    // The total sets the first precision; a negative retail precision counts as 0.
    // SetSelectedPayment then widens it if a stored amount needs more places.
    _precision = workingPrecision({initial.totalPrice}, std::max(0, retailPrecision));
    emit(std::move(initial));

    on<SetSelectedPayment>([this](SetSelectedPayment e) -> QCoro::Task<> {
        PaymentSelection selection;
        std::vector<double> amounts;
        for (const auto& t : e.paymentTypes) {
            selection.emplace_back(t, t.initialAmount.toDouble());
            amounts.push_back(t.initialAmount.toDouble());
        }
        // Starts from the current precision, so it can grow but not shrink, and the total stays
        // exact at whatever the amounts need.
        _precision = workingPrecision(amounts, _precision);
        applySelection(std::move(selection));
        // Taken after applySelection so that the baseline holds the cash change as well. Taken
        // before it, an untouched order with change would look edited in editOf.
        _stored = realPayments(state().selected);
        co_return;
    });
    on<SelectPaymentEvent>([this](SelectPaymentEvent e) -> QCoro::Task<> {
        PaymentSelection selection = state().selected;
        // A type that is already chosen is left as it is; its amount changes through
        // UpdatePaymentEvent.
        if (!mayChange(e.paymentType, false) || findType(selection, e.paymentType) != selection.end()) co_return;
        // The new entry takes what is still open: with a total of 100 and 70 paid it starts at 30.
        // Once the total is covered it starts at 0, not below.
        const double remaining = std::max(0.0, state().totalPrice - state().payAmount);
        PaymentTypeEntity type = e.paymentType;
        type.initialAmount = Num(remaining);
        selection.emplace_back(type, remaining);
        applySelection(std::move(selection));
    });
    on<UpdatePaymentEvent>([this](UpdatePaymentEvent e) -> QCoro::Task<> {
        PaymentSelection selection = state().selected;
        const auto it = findType(selection, e.paymentType);
        // When the type is already chosen, the stored entry's own flags decide, not those of the
        // copy in the event, so a fixed certificate stays fixed whatever the caller passes.
        if (!mayChange(it != selection.end() ? it->first : e.paymentType, false)) co_return;
        if (it != selection.end()) it->second = e.amount;
        else selection.emplace_back(e.paymentType, e.amount);
        applySelection(std::move(selection));
        co_return;
    });
    on<DeletePaymentEvent>([this](DeletePaymentEvent e) -> QCoro::Task<> {
        PaymentSelection selection = state().selected;
        const auto it = findType(selection, e.paymentType);
        // Checked on the entry itself, with the rule for removing, which unlike the one for
        // changing does not ask mayPayWith. A payment on a type the edit does not offer can thus
        // be taken off but not altered.
        if (it == selection.end() || !mayChange(it->first, true)) co_return;
        selection.erase(it);
        applySelection(std::move(selection));
        co_return;
    });
    on<CheckCustomerLocked>([this](CheckCustomerLocked, Emit emit) -> QCoro::Task<> {
        auto asking = valueOrNothing(_repository->checkCustomerLocked(_order.id.value_or(QString())),
                                     QStringLiteral("EditOrderBloc: customer lock"));
        // A failed question gives no value and leaves the lock as it was. The state is read after
        // the wait, so edits made meanwhile are kept.
        const auto locked = co_await emit.guard(std::move(asking));
        if (!locked) co_return;
        auto next = emit.state();
        next.customerLocked = *locked;
        emit(std::move(next));
    });
    onDetailEvents();
    on<EditOrder>([this](EditOrder, Emit emit) { return onSave(std::move(emit)); }, EventMode::droppable);
    add(SetSelectedPayment{initialPayments(_order, state().paymentTypes)});
}

// Without the "payment-type" right no payment changes; the order's debt and balance parts and its
// certificates never do, and no money goes onto a type the edit does not offer.
bool EditOrderBloc::mayChange(const PaymentTypeEntity& type, bool removing) const {
    // Only an explicit false in isRemovable or isEditable blocks a change; an absent flag allows
    // it.
    if (!_permissions.changePayments || isPartOfTheOrder(type)) return false;
    if (removing) return type.isRemovable != false;
    return type.isEditable != false && mayPayWith(type);
}

void EditOrderBloc::onDetailEvents() {
    on<SetEditComment>([this](SetEditComment e) -> QCoro::Task<> {
        changeDetails([&](EditDetails& d) { d.comment = e.comment; });
        co_return;
    });
    on<SetEditCustomer>([this](SetEditCustomer e) -> QCoro::Task<> {
        // The lock is tested when the event arrives, so a choice made after the answer came in is
        // ignored even if the field was still open.
        if (state().customerLocked || !_permissions.changeCustomer) co_return;
        changeDetails([&](EditDetails& d) {
            d.customerId = e.customerId;
            d.customerName = e.name;
        });
    });
    on<SetEditCashier>([this](SetEditCashier e) -> QCoro::Task<> {
        changeDetails([&](EditDetails& d) { d.cashierId = e.userId; });
        co_return;
    });
    on<SetEditSeller>([this](SetEditSeller e) -> QCoro::Task<> {
        if (!_permissions.changeSeller) co_return;
        changeDetails([&](EditDetails& d) { d.sellerId = e.userId; });
    });
    on<SetEditSoldAt>([this](SetEditSoldAt e) -> QCoro::Task<> {
        if (!_permissions.changeDate) co_return;
        changeDetails([&](EditDetails& d) { d.soldAt = e.soldAt; });
    });
}

double EditOrderBloc::rounded(double v) const { return FormatNumber::roundUp(v, _precision); }

// Gives cash entries the surplus as their returned amount and clears an earlier one once nothing
// is over. With a total of 100 and 150 in cash the change is 50; lowering the cash to 100 removes
// it.
PaymentSelection EditOrderBloc::withCashChange(PaymentSelection selection) const {
    const double change = sumOf(selection) - state().totalPrice;
    for (auto& [type, amount] : selection)
        if (isCash(type)) type.returnedAmount = rounded(change) > 0 ? std::optional<Num>(Num(change)) : std::nullopt;
    return selection;
}

// Relies on the returned amounts set by withCashChange. Card 120 and cash 30 on a total of 100
// leave 50 to give back, more than the cash entry holds, so saving is refused. A card alone at 120
// fails too, as it gets no change and 120 is not 100.
bool EditOrderBloc::canSave(const PaymentSelection& selection) const {
    double sum = 0;
    for (const auto& [type, rawAmount] : selection) {
        const double amount = rounded(rawAmount);
        const double back = type.returnedAmount ? rounded(type.returnedAmount->toDouble()) : 0;
        if (back > amount) return false;
        if (isCash(type) && amount > cashCap) return false;
        sum += amount - back;
    }
    return rounded(sum) == rounded(state().totalPrice);
}

// The change must be worked out first, because canSave subtracts it. payAmount is the sum before
// change: 150 in cash for a total of 100 shows as 150 paid.
void EditOrderBloc::applySelection(PaymentSelection selection) {
    selection = withCashChange(std::move(selection));
    auto next = state();
    next.payAmount = sumOf(selection);
    next.canSave = canSave(selection);
    next.selected = std::move(selection);
    emit(std::move(next));
}

void EditOrderBloc::changeDetails(const std::function<void(EditDetails&)>& change) {
    auto next = state();
    change(next.details);
    emit(std::move(next));
}

// Fields left unset in the result are the ones that did not change. The rights are tested again
// here, in addition to the handlers.
OrderEdit EditOrderBloc::editOf(const EditOrderState& s) const {
    const EditDetails& d = s.details;
    OrderEdit edit;
    edit.orderId = _order.id.value_or(QString());
    const double total = _order.orderDetail && _order.orderDetail->totalPrice ? _order.orderDetail->totalPrice->toDouble() : 0;
    // The state's total has lost its sign, so the order itself is asked: -250 is a return, while 0
    // or a missing total is not.
    edit.isReturn = total < 0;
    // Only what changed and what the cashier may change is written.
    if (_permissions.changeDate && d.soldAt != _original.soldAt) edit.soldAt = d.soldAt;
    if (_permissions.changeCustomer && !s.customerLocked && d.customerId != _original.customerId) edit.customerId = d.customerId;
    if (d.cashierId != _original.cashierId) edit.cashierId = d.cashierId;
    if (_permissions.changeSeller && d.sellerId != _original.sellerId) edit.sellerId = d.sellerId;
    if (d.comment != _original.comment) edit.comment = d.comment;
    // The payments are written when the cashier changed them; the debt and balance parts never are.
    PaymentSelection payments;
    for (const auto& [type, amount] : realPayments(s.selected)) {
        PaymentTypeEntity t = type;
        if (t.returnedAmount) t.returnedAmount = Num(rounded(t.returnedAmount->toDouble()));
        payments.emplace_back(t, rounded(amount));
    }
    auto sameAsStored = [&] {
        // Compared position by position at the working precision, so the same payments in another
        // order count as changed: card 60 then cash 40 differs from cash 40 then card 60.
        if (payments.size() != _stored.size()) return false;
        for (std::size_t i = 0; i < payments.size(); ++i) {
            const auto& [type, amount] = payments[i];
            const auto& [was, wasAmount] = _stored[i];
            const auto back = [this](const PaymentTypeEntity& t) {
                return t.returnedAmount ? rounded(t.returnedAmount->toDouble()) : 0.0;
            };
            if (type.id != was.id || amount != rounded(wasAmount) || back(type) != back(was)) return false;
        }
        return true;
    };
    if (_permissions.changePayments && !sameAsStored()) edit.payments = std::move(payments);
    return edit;
}

// Rethrows to choose by the exception's type, so failure must hold an exception. Errors without a
// case of their own fall through to the general text.
QString EditOrderBloc::refused(EditOrderState& s, const std::exception_ptr& failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const OrderCustomerLockedError&) {
        // Once the lock is set, editOf leaves the customer out, so a second attempt can save the
        // remaining changes.
        s.customerLocked = true;
        s.details.customerId = _original.customerId;  // the customer follows its sale
        s.details.customerName = _original.customerName;
        return l10n("ORDER_CUSTOMER_LOCKED");
    } catch (const OrderNotStoredError&) {
        return l10n("ORDER_NOT_FOUND");
    } catch (...) {
    }
    return ParseToErrorObject::errorMessage(failure);
}

// Checks canSave itself, so the rule holds for any sender of EditOrder and not just for the page's
// button.
QCoro::Task<> EditOrderBloc::onSave(Emit emit) {
    if (!emit.state().canSave) co_return;
    QString message;
    // The edit is built from the state at this moment. The callback writes to message by
    // reference, which works because the variable lives in this coroutine until the wait is over.
    auto saving = emit.track(
        &EditOrderState::editOrderStatus, _repository->editOrder(editOf(emit.state())), {},
        [this, &message](EditOrderState& s, const std::exception_ptr& failure) { message = refused(s, failure); },
        QStringLiteral("EditOrderBloc error"));
    const bool saved = co_await std::move(saving);
    if (!saved) {
        emit.effect(OrderEditFailed{message});
        co_return;
    }
    emit.effect(OrderEdited{});
}

}  // namespace marvo::order_view
