// The completion of a payment (fiscal transaction, then the local write), and the customer and
// the debt given on the payment screen. The debt lives in the state only; the local payment write
// stores it with the order, so a screen closed unpaid leaves no debt behind.
#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/async/attempt.h"
#include "core/network/errors/answer_lost.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "features/payment/domain/fiscal_receipt_rules.h"
#include "shared/domain/fiscal_codes.h"
#include "features/payment/domain/payment_failures.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/domain/repositories/make_payment_repository.h"
#include "features/payment/presentation/bloc/make_payment_bloc.h"
#include "core/async/clock.h"
#include "core/async/id_generator.h"

namespace marvo {

namespace {

constexpr auto kTag = "MakePaymentBloc";

// Takes the state by value and hands back a changed copy, so the caller's state stays as it was.
// Clearing paymentFailure keeps the reason of an earlier attempt out of a new one; errorMessage is
// left as it is.
MakePaymentState withStatus(MakePaymentState s, Progress status) {
    s.makePaymentStatus = status;
    s.paymentFailure = PaymentFailure::none;
    s.customerAction = MakePaymentCustomerAction::initial;
    return s;
}

// Ends the payment in a failure of `kind`: the state says failure, the screen is told once.
void fail(const Emitter<MakePaymentState, PaymentEffect>& emit, PaymentFailure kind, QString message) {
    // Builds on emit.state(), so changes made while the payment was waiting are kept. The kind
    // must be set after withStatus, which resets it to none.
    MakePaymentState s = withStatus(emit.state(), Progress::failure);
    s.paymentFailure = kind;
    s.errorMessage = message;
    emit(std::move(s));
    // The message is moved only here, after the state has taken its copy; the other order would
    // leave the state with an emptied text.
    emit.effect(PaymentFailed{kind, std::move(message)});
}

// Shared by the adding of a debt, which writes createdAt with it, and the edit, which parses
// createdAt with it. A change on one side alone would make every debt given on this screen look
// unreadable to the edit. The text carries no time zone.
const QString kStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The debt has its own status beside makePaymentStatus, so giving, editing or dropping a debt does
// not look like a step of the payment. A failed debt action sets errorMessage separately.
MakePaymentState debtStatus(MakePaymentState s, Progress status) {
    s.debtActionStatus = status;
    s.customerAction = MakePaymentCustomerAction::initial;
    return s;
}

}  // namespace

// Cash counts net of the change recorded on it: 100 handed over with 20 returned adds 80. A cash
// payment without a recorded change counts in full.
double MakePaymentBloc::receivedCash(const PaymentTypeMap<double>& payments) {
    double sum = 0;
    for (const auto& [type, amount] : payments) {
        if (!isCashPayment(type)) continue;
        sum += amount - (type.returnedAmount ? type.returnedAmount->toDouble() : 0);
    }
    return sum;
}

// Defined by exclusion: whatever is neither cash nor debt counts as card money. A new payment type
// therefore lands here unless isCashPayment or isDebtPayment claims it.
double MakePaymentBloc::receivedCard(const PaymentTypeMap<double>& payments) {
    double sum = 0;
    for (const auto& [type, amount] : payments)
        if (!isCashPayment(type) && !isDebtPayment(type)) sum += amount;
    return sum;
}

// Only the debt part is summed. It is money not received now, so buildTransaction spreads it over
// the items and does not report it as cash or card.
double MakePaymentBloc::otherPrice(const PaymentTypeMap<double>& payments) {
    double sum = 0;
    for (const auto& [type, amount] : payments)
        if (isDebtPayment(type)) sum += amount;
    return sum;
}

// The three sums split the payments between them, so each amount counts once. Cash 100 with 20
// change, card 50 and debt 30 give 80 + 50 + 30 = 160.
double MakePaymentBloc::netReceived(const PaymentTypeMap<double>& payments) {
    return receivedCash(payments) + receivedCard(payments) + otherPrice(payments);
}

// The largest gap, in hundredths, that still counts as rounding: one less than the smallest step
// of the retail precision, and at least 1. Precision 0 gives 100 / 1 - 1 = 99, precision 1 gives
// 100 / 10 - 1 = 9, and precision 2 gives 0, raised to 1. A negative precision is treated as 0,
// and the loop stops once the divisor passes 100, so a large precision cannot overflow it.
qint64 MakePaymentBloc::roundingGapLimitTiyin() const {
    qint64 divisor = 1;
    for (int i = 0; i < std::max(_in.retailPrecision, 0) && divisor <= 100; ++i) divisor *= 10;
    return std::max<qint64>(100 / divisor - 1, 1);
}

// Sends nothing and changes no state, so it can be built more than once for one payment: for the
// fiscal service, and again for the stored request. Both calls must get the same event and
// payments for the two transactions to match.
EposTransactionEntity MakePaymentBloc::buildTransaction(const DoMakePaymentEvent& event, const QString& method,
                                                        const PaymentTypeMap<double>& payments) const {
    // Any method other than "refund" is built as a sale, the empty one included. Callers must
    // therefore drop an empty method from fiscalMethodFor first.
    const bool refund = method == QLatin1String("refund");
    const std::vector<SaleOrderItemEntity>& lines = refund ? event.returnItems : event.order.items;
    // The debt share goes onto the items before the money is settled, because the received sums
    // are fitted to these very items and the same list then goes into the receipt.
    const std::vector<EposItemEntity> shared =
        withEposDebtShare(eposItemsOf(lines, refund, event.nds), tiyin(otherPrice(payments)));
    // The result comes as card first, then cash, in the order of the arguments. Swapping the two
    // names would report card money as cash.
    const auto [card, cash] = eposReceivedSettledToItemsCashFirst(shared, tiyin(receivedCard(payments)),
                                                                   tiyin(receivedCash(payments)), roundingGapLimitTiyin());
    EposTransactionEntity tx;
    tx.externalId = event.order.orderId;
    tx.method = method;
    tx.companyName = _in.companyName;
    tx.companyInn = event.inn;
    tx.staffName = event.cashierName;
    tx.printerSize = 80;
    tx.params.items = shared;
    tx.params.receivedCash = cash;
    tx.params.receivedCard = card;
    tx.params.paycheckNumber = event.order.orderNumber;
    // A refund points back to the receipt of the sale, which the event carries in eposInfo; a sale
    // has nothing to refer to.
    if (refund) tx.refundInfo = refundInfoOf(event.eposInfo);
    return tx;
}

// The match is exact and case-sensitive, so "Sale" gives an empty method just as an exchange does.
QString MakePaymentBloc::fiscalMethodFor(const QString& orderType) {
    if (orderType == QLatin1String("SALE")) return QStringLiteral("sale");
    if (orderType == QLatin1String("RETURN")) return QStringLiteral("refund");
    return {};
}

// An exchange is not a refund here, whatever receipt its sale had. With a receipt asked for, it
// goes on to _registerFiscalReceipt and ends there as an unsupported order type.
bool MakePaymentBloc::refundOfUnfiscalSale(const QString& orderType, const std::optional<EposInfoEntity>& sale) {
    return fiscalMethodFor(orderType) == QLatin1String("refund") && !hasFiscalReceipt(sale);
}

std::optional<QString> MakePaymentBloc::fiscalCodesError(const std::vector<SaleOrderItemEntity>& lines) {
    QStringList missing;
    for (const auto& line : lines) {
        if (hasFiscalCode(line.product)) continue;
        // The product as the cashier knows it: its name, then its code.
        const QString name = line.product ? line.product->name.value_or(QString()).trimmed() : QString();
        const QString code = line.product ? line.product->barcode.value_or(QString()).trimmed() : QString();
        // Name "Tea" with code "123" reads "Tea (123)"; with one of the two empty, the other
        // stands alone. A line without a product, or with neither text, falls back to its product
        // id.
        QString named = name.isEmpty() ? code : code.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, code);
        if (named.isEmpty()) named = line.productId.value_or(QString());
        // Duplicates are dropped by the text shown, so a product sold on two lines is named once.
        // A line with no name, code or id still adds an entry, so it still stops the receipt.
        if (!missing.contains(named)) missing << named;
    }
    if (missing.isEmpty()) return std::nullopt;
    // The ways out, by the words the cashier reads on them: the product card's field for the code
    // (on its characteristics tab) and this screen's fiscal box.
    return Localization::text(QString::fromLatin1(msgKey("MAKE_PAYMENT_MISSING_IKPU")),
                              {{QStringLiteral("products"), missing.join(QStringLiteral(", "))},
                               {QStringLiteral("tab"), l10n("TAB_CHARACTERISTICS")},
                               {QStringLiteral("field"), l10n("CLASS_CODE")},
                               {QStringLiteral("box"), l10n("MAKE_PAYMENT_SEND_EPOS")}});
}

// The parameters are taken by value so that the coroutine owns them while it waits, even if the
// caller passed temporaries. The answer goes back untouched, and no state is emitted; a failure
// reaches the caller as an exception.
QCoro::Task<std::optional<qint64>> MakePaymentBloc::precheckOrder(QString comment, bool isReturn, QString orderId,
                                                                  PaymentTypeMap<double> payments, bool skipOfd,
                                                                  bool withoutCashback) {
    auto call = _services.payments.precheckOrder(std::move(comment), isReturn, std::move(orderId), std::move(payments),
                                                 skipOfd, withoutCashback);
    std::optional<qint64> code = co_await call;
    co_return code;
}

// Runs in a fixed order: paid check, payable check, fiscal receipt, local write. Each step that
// fails ends the payment through fail(), and nothing after it runs. The receipt comes before the
// write because the write stores the receipt's data with the order.
QCoro::Task<> MakePaymentBloc::_onMakePayment(DoMakePaymentEvent event, Emit emit) {
    // Only success blocks a further event. After a failure the cashier can pay again, and the
    // whole sequence starts over.
    if (state().makePaymentStatus == Progress::success) co_return;
    // The payments are taken once: the fiscal receipt and the stored order get the same ones.
    const PaymentTypeMap<double> payments = event.payments ? *event.payments : state().selectedPaymentTypes;
    // paymentsFrozen() reads this status, so it must be set before the first wait.
    emit(withStatus(state(), Progress::inProgress));
    const QString orderId = event.order.orderId.value_or(QString());

    // An order already stored as paid (a retry after the program stopped between the write and
    // the screen's answer) is done: nothing is sent or written again.
    auto paidMark = attempt(_services.payments.isOrderPaid(orderId));
    const Attempt<bool> paid = co_await emit.guard(std::move(paidMark));
    // An unreadable order is not taken for an unpaid one: going on could register and store a
    // payment that had already been made. The failure must be checked before the value is read.
    if (paid.failure) {
        Log::e(QStringLiteral("%1: the order could not be read").arg(QLatin1String(kTag)), LogError(paid.failure));
        fail(emit, PaymentFailure::orderUnreadable, ParseToErrorObject::errorMessage(paid.failure));
        co_return;
    }
    if (*paid.value) {
        Log::i(QStringLiteral("%1: order %2 is already paid").arg(QLatin1String(kTag), orderId));
        emit(withStatus(emit.state(), Progress::success));
        // Nothing was written in this run, so the effect carries no text from makePayment, unlike
        // the normal end below.
        emit.effect(PaymentCompleted{});
        co_return;
    }

    std::optional<EposInfoEntity> eposInfo;
    // All three conditions must hold. A return of a sale without a receipt skips the block and
    // goes straight to the local write, with eposInfo left empty.
    if (_in.financesEnabled && event.sendEpos && !refundOfUnfiscalSale(event.orderType, event.eposInfo)) {
        // A receipt once registered cannot be taken back: what the store's write would refuse is
        // refused before the fiscal service hears of the payment.
        auto payable = attempt(_services.payments.checkPayable(orderId));
        const Attempt<void> checked = co_await emit.guard(std::move(payable));
        if (checked.failure) {
            Log::e(QStringLiteral("%1: the payment would not be stored").arg(QLatin1String(kTag)), LogError(checked.failure));
            fail(emit, PaymentFailure::notStored, ParseToErrorObject::errorMessage(checked.failure));
            co_return;
        }
        // The helper takes the event and the payments by reference. Both live in this coroutine,
        // which stays suspended until the helper ends, so the references hold.
        auto fiscalReceipt = _registerFiscalReceipt(event, payments, emit);
        eposInfo = co_await emit.guard(std::move(fiscalReceipt));
        if (!eposInfo) co_return;  // failed, and said so
    }

    // Read after the waits, so the customer and the debt are those on the screen when the write
    // starts, while the payments are still the copy taken at the beginning. No wait may be put
    // between this line and the last use of the reference.
    const MakePaymentState& now = emit.state();
    MakePaymentRequest request;
    request.chequeId = event.chequeId;
    request.comment = event.comment;
    request.customerId = now.customer.id.value_or(QString());
    request.eposInfo = eposInfo;
    request.isRefund = event.isRefund;
    if (now.createdDebt) request.createdDebt = *now.createdDebt;
    request.orderId = orderId;
    request.orderType = event.orderType;
    request.payments = payments;
    request.withoutCashback = event.withoutCashback;
    // What a receipt of this payment registers, also when none is asked for now: a receipt
    // registered for the order before is stored with it only when it carries the same.
    if (const QString method = fiscalMethodFor(event.orderType); !method.isEmpty())
        request.fiscalTransaction = buildTransaction(event, method, payments);
    auto paidOrderWrite = attempt(_services.payments.makePayment(std::move(request)));
    Attempt<QString> written = co_await emit.guard(std::move(paidOrderWrite));
    // A fiscal receipt may already be registered at this point. The payment still ends in failure,
    // not success, so that the cashier can run it again and get the order stored.
    if (written.failure) {
        Log::e(QStringLiteral("%1: the payment could not be stored").arg(QLatin1String(kTag)), LogError(written.failure));
        fail(emit, PaymentFailure::notStored, ParseToErrorObject::errorMessage(written.failure));
        co_return;
    }
    // Success is told only once the order is stored, and the effect passes on the text that
    // makePayment returned.
    emit(withStatus(emit.state(), Progress::success));
    emit.effect(PaymentCompleted{std::move(*written.value)});
}

// An empty result means that fail() has already been called, so the caller must just stop; a
// second report would show the failure twice. The checks that need no service come first.
QCoro::Task<std::optional<EposInfoEntity>> MakePaymentBloc::_registerFiscalReceipt(const DoMakePaymentEvent& event,
                                                                                  const PaymentTypeMap<double>& payments,
                                                                                  Emit emit) {
    // Codes are checked over the sold and the returned lines together, while buildTransaction
    // registers only one of the two lists. A missing code in either stops the receipt.
    std::vector<SaleOrderItemEntity> lines = event.order.items;
    lines.insert(lines.end(), event.returnItems.begin(), event.returnItems.end());
    if (const auto missing = fiscalCodesError(lines)) {
        fail(emit, PaymentFailure::missingFiscalCodes, *missing);
        co_return std::nullopt;
    }
    const QString method = fiscalMethodFor(event.orderType);
    // Without this stop an exchange would be built as a sale, since buildTransaction treats every
    // method but "refund" that way.
    if (method.isEmpty()) {
        // Only sales and returns can be fiscalised: end in a failure the screen can show.
        Log::e(QStringLiteral("%1: no fiscal transaction for order type \"%2\"").arg(QLatin1String(kTag), event.orderType));
        fail(emit, PaymentFailure::unsupportedOrderType,
             Localization::text(QString::fromLatin1(msgKey("MAKE_PAYMENT_UNSUPPORTED_ORDER_TYPE")),
                                {{QStringLiteral("type"), event.orderType}}));
        co_return std::nullopt;
    }
    auto fiscalTransaction = attempt(_services.payments.sendTransaction(buildTransaction(event, method, payments)));
    Attempt<EposInfoEntity> sent = co_await emit.guard(std::move(fiscalTransaction));
    if (!sent.failure) co_return std::move(sent.value);
    // The causes are told apart from the most specific to the most general, and the first match
    // ends the payment. The general text at the end says that the module failed, so it must come
    // after the case where the outcome is unknown.
    Log::e(QStringLiteral("%1: the fiscal transaction failed").arg(QLatin1String(kTag)), LogError(sent.failure));
    // The order's receipt went to the module with other goods or money: nothing was asked.
    if (auto otherwise = receiptRegisteredOtherwise(sent.failure)) {
        fail(emit, PaymentFailure::notStored, std::move(*otherwise));
        co_return std::nullopt;
    }
    // The receipt may be registered (the answer was lost): not "did not register".
    if (const QString inDoubt = settledMessageKey(sent.failure); !inDoubt.isEmpty()) {
        fail(emit, PaymentFailure::fiscalModule, l10n(inDoubt));
        co_return std::nullopt;
    }
    QString message;
    // The service's own words are preferred. Other exceptions go through the sanitizer, because
    // this text reaches the screen; the exception itself goes to the log.
    if (auto own = backOfficeMessage(sent.failure)) {
        message = *own;
    } else {
        // An exception_ptr cannot be inspected directly; rethrowing it is the way to reach the
        // exception's type and text.
        try {
            std::rethrow_exception(sent.failure);
        } catch (const std::exception& e) {
            message = NetworkLogSanitizer::safeError(e);
        } catch (...) {
            // Something thrown that is not a std::exception has no text to read.
            message = QStringLiteral("unknown error");
        }
    }
    fail(emit, PaymentFailure::fiscalModule,
         Localization::text(QString::fromLatin1(msgKey("MAKE_PAYMENT_EPOS_ERROR")), {{QStringLiteral("message"), message}}));
    co_return std::nullopt;
}

// The gift card's look-up failed: the cashier gets a short text; the exception and its trace
// stay in the log.
QString MakePaymentBloc::giftCardRefusal(const std::exception_ptr& error) {
    if (isGiftCardNotFound(error)) return l10n(msgKey("GIFT_CARD_NOT_FOUND"));
    return l10n(msgKey("GIFT_CARD_LOOKUP_FAILED"));
}

// Only looks the card up and tells the screen whether it was found; no payment is added to the
// state here.
QCoro::Task<> MakePaymentBloc::_onAddGiftCard(PaymentGiftCardEvent event, Emit emit) {
    MakePaymentState progress = _next();
    progress.addGiftCardStatus = Progress::inProgress;
    emit(progress);
    auto giftCardSearch = attempt(_services.payments.searchGiftCard(event.code));
    const Attempt<void> found = co_await emit.guard(std::move(giftCardSearch));
    // The state is taken afresh after the wait. Reusing the copy made before the search would undo
    // whatever other events changed meanwhile.
    MakePaymentState s = _next();
    if (!found.failure) {
        s.addGiftCardStatus = Progress::success;
        emit(s);
        emit.effect(GiftCardLooked{true, {}});
        co_return;
    }
    Log::e(QStringLiteral("%1: gift card look-up failed").arg(QLatin1String(kTag)), LogError(found.failure));
    s.addGiftCardStatus = Progress::failure;
    s.errorMessage = giftCardRefusal(found.failure);
    emit(s);
    emit.effect(GiftCardLooked{false, s.errorMessage});
}

// The event's customer serves only for its id; the one put in the state is read from the
// repository. When that read fails, the former customer stays and the screen gets no effect, only
// the log gets an entry.
QCoro::Task<> MakePaymentBloc::_onSelectCustomer(SelectCustomerOnMakePaymentEvent event, Emit emit) {
    auto customerRead = attempt(_services.payments.getCustomer(event.customer.id.value_or(QString())));
    Attempt<CustomerEntity> read = co_await emit.guard(std::move(customerRead));
    if (read.failure) {
        Log::e(QStringLiteral("%1: the customer could not be read").arg(QLatin1String(kTag)), LogError(read.failure));
        co_return;
    }
    // customerDebt is not touched here: the debts of the new customer come with a separate
    // GetCustomerDebtDetailsEvent.
    MakePaymentState s = emit.state();
    s.customer = std::move(*read.value);
    s.customerAction = MakePaymentCustomerAction::selected;
    emit(s);
    emit.effect(CustomerChanged{s.customer});
}

QCoro::Task<> MakePaymentBloc::_onGetCustomerDebtDetails(GetCustomerDebtDetailsEvent event, Emit emit) {
    auto debtRead = attempt(_services.payments.getClientDebt(event.customer.id.value_or(QString())));
    Attempt<CustomerDebtEntity> read = co_await emit.guard(std::move(debtRead));
    if (read.failure) {
        Log::e(QStringLiteral("%1: the customer's debts could not be read").arg(QLatin1String(kTag)), LogError(read.failure));
        co_return;
    }
    MakePaymentState s = emit.state();
    s.customerDebt = std::move(*read.value);
    // Set back so that the arrival of the debts is not taken for another customer selection.
    s.customerAction = MakePaymentCustomerAction::initial;
    emit(s);
}

// The debt enters the state only when the order check succeeds. The callbacks hold the event by
// reference, which is sound because the coroutine keeps the event until the tracked task has
// ended.
QCoro::Task<> MakePaymentBloc::_onAddDebt(AddDebtEvent event, Emit emit) {
    auto orderCheck = _services.payments.checkDebtOrder(event.orderId);
    auto tracking = emit.track(
        &MakePaymentState::debtActionStatus, std::move(orderCheck),
        [&event](MakePaymentState& s) {
            CreatedDebtEntity debt = event.debt;
            // The id and the creation time are set here, over whatever the event's debt carried.
            // _onEditDebt later refuses a debt whose creation time does not parse.
            debt.id = IdGenerator::instance().newId();
            debt.createdAt = Clock::instance().nowUtc().toUTC().toString(kStamp);
            s = s.copyWithDebtAndCustomerAction(debt);
        },
        [](MakePaymentState& s, const std::exception_ptr& error) {
            s.customerAction = MakePaymentCustomerAction::initial;
            s.errorMessage = ParseToErrorObject::errorMessage(error);
        },
        QStringLiteral("%1: the debt could not be given").arg(QLatin1String(kTag)));
    const bool given = co_await std::move(tracking);
    // One effect goes out for either outcome. The error text must be read after the wait, since
    // the failure callback writes it into the state.
    emit.effect(DebtSettled{given, given ? QString() : emit.state().errorMessage});
}

QCoro::Task<> MakePaymentBloc::_onEditDebt(EditDebtEvent event, Emit emit) {
    // A copy, not a reference: the success callback builds on the debt as it was when the edit
    // began, even if the state changes during the order check.
    const auto debt = state().createdDebt;
    const QDateTime createdAt = debt ? QDateTime::fromString(debt->createdAt, kStamp) : QDateTime();
    // A missing debt and one whose createdAt does not parse, such as an empty text, are refused
    // alike. The parsed time serves for this check only.
    if (!debt || !createdAt.isValid()) {
        Log::e(QStringLiteral("%1: no debt to edit").arg(QLatin1String(kTag)));
        // Passing through inProgress makes the failure a change of status even when the previous
        // debt action had failed too.
        emit(debtStatus(state(), Progress::inProgress));
        MakePaymentState s = debtStatus(state(), Progress::failure);
        s.errorMessage = ParseToErrorObject::errorMessage(std::make_exception_ptr(std::logic_error("no debt to edit")));
        emit(s);
        emit.effect(DebtSettled{false, s.errorMessage});
        co_return;
    }
    auto orderCheck = _services.payments.checkDebtOrder(event.orderId);
    auto tracking = emit.track(
        &MakePaymentState::debtActionStatus, std::move(orderCheck),
        [&event, &debt](MakePaymentState& s) {
            s = s.copyWithDebtAndCustomerAction(debt->copyWith({.amount = event.amount, .comment = event.comment,
                                                                .createdAt = std::nullopt, .id = std::nullopt,
                                                                .repaymentDate = event.repaymentDate}));
        },
        [](MakePaymentState& s, const std::exception_ptr& error) {
            s.customerAction = MakePaymentCustomerAction::initial;
            s.errorMessage = ParseToErrorObject::errorMessage(error);
        },
        QStringLiteral("%1: the debt could not be edited").arg(QLatin1String(kTag)));
    const bool edited = co_await std::move(tracking);
    // On failure the debt and the chosen debt payment both keep their former amounts, so the two
    // still agree.
    if (!edited) {
        emit.effect(DebtSettled{false, emit.state().errorMessage});
        co_return;
    }
    emit(debtStatus(emit.state(), Progress::initial));
    emit.effect(DebtSettled{true, {}});
    // The debt's amount is held twice, in createdDebt and in the chosen payments. Editing a debt
    // of 30 to 50 must also bring the payment to 50, or otherPrice would still report 30. The type
    // is looked up among the offered ones; if no debt type is offered, the step is skipped.
    const auto& types = state().paymentTypes;
    const auto found = std::find_if(types.begin(), types.end(), [](const PaymentTypeEntity& t) { return isDebtPayment(t); });
    if (found != types.end()) add(UpdatePaymentEvent{*found, event.amount});
}

QCoro::Task<> MakePaymentBloc::_onDeleteDebt(DeleteDebtEvent event, Emit emit) {
    Q_UNUSED(event);
    emit(debtStatus(state(), Progress::inProgress));
    // Nothing is stored before the payment: dropping the debt is a change of this screen only.
    // The debt payment goes with it when one is chosen; without one the debt still goes, so a
    // payment can never store a debt that no chosen payment stands for.
    const auto& chosen = state().selectedPaymentTypes;
    // Only the first debt payment found is removed. The loop ends right after the event is added,
    // so it never goes on walking a map that the event may change.
    for (const auto& [type, amount] : chosen) {
        if (isDebtPayment(type)) {
            add(DeletePaymentEvent{type, amount});
            break;
        }
    }
    // The state gets an empty debt in place of the old one. The payment's own removal is left to
    // the DeletePaymentEvent above.
    emit(emit.state().copyWithDebtAndCustomerAction(CreatedDebtEntity{}));
    emit.effect(DebtSettled{true, {}});
    // Nothing is awaited here, so this statement is what makes the function a coroutine and lets
    // it return a task.
    co_return;
}

}  // namespace marvo
