#pragma once

#include <QHash>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/payment/domain/entities/epos_transaction_entity.h"
#include "features/till/public/parent_payment_entity.h"
#include "features/payment/presentation/bloc/make_payment_event.h"
#include "features/payment/presentation/bloc/make_payment_state.h"

namespace marvo {

class CompanyPaymentTypesRepository;
class MakePaymentRepository;
class MarvoPayAvailabilitySource;
class OpenCashboxRepository;
class Timer;
class TimerSource;

// What the payment screen gives the controller when it opens.
struct MakePaymentInputs {
    double totalPrice = 0;  // |order total| rounded to the retail precision
    QString shopId;
    SaleType saleType = SaleType::sale;
    int retailPrecision = 0;
    bool isRefund = false;
    bool financesEnabled = false;
    QHash<QString, bool> permissions;  // slug -> active
    std::vector<ParentPaymentEntity> parentPayments;
    double marvoPayRefundableAmount = 0;
    std::optional<LoyaltyProgramEntity> loyaltyProgram;
    CustomerEntity customer;
    CustomerDebtEntity customerDebt;
    PaymentTypeMap<double> selectedPaymentTypes;
    QString companyName;  // the settings' "companyName", named on the fiscal receipt
};

// The services the controller calls. `marvoPay` may be null (no QR payment service): the QR tile
// then stays "checking".
struct MakePaymentServices {
    MakePaymentRepository& payments;
    CompanyPaymentTypesRepository& paymentTypes;
    OpenCashboxRepository& cashboxes;
    MarvoPayAvailabilitySource* marvoPay = nullptr;
};

// The controller of the payment screen: the payment types offered, the payments chosen with their
// amounts, the debt and the customer, and the completion of the payment (fiscal transaction, then
// the local write that hands the order to outbound delivery).
class MakePaymentBloc : public Bloc<MakePaymentState, PaymentEffect> {
public:
    MakePaymentBloc(MakePaymentInputs inputs, MakePaymentServices services,
                    TimerSource& timers = TimerSource::instance());
    ~MakePaymentBloc() override;

    // The payment types offered on the screen, from the company's list in its order.
    [[nodiscard]] std::vector<PaymentTypeEntity> initializePaymentTypes(const std::vector<PaymentTypeEntity>& types) const;
    // The "balance" and "debt" seeds of a return, in millionths: (balance, debt).
    [[nodiscard]] std::pair<qint64, qint64> returnPaymentSeeds(qint64 loyaltyPayment, qint64 total, qint64 debt) const;
    // The order's stored total, 0 when it cannot be read.
    QCoro::Task<double> getPayAmount(QString orderId);
    void close() override;

    // Amounts the fiscal receipt reads from the chosen payments (the state's, or the given ones).
    [[nodiscard]] double receivedCash() const { return receivedCash(state().selectedPaymentTypes); }
    [[nodiscard]] double receivedCard() const { return receivedCard(state().selectedPaymentTypes); }
    [[nodiscard]] double otherPrice() const { return otherPrice(state().selectedPaymentTypes); }
    [[nodiscard]] static double receivedCash(const PaymentTypeMap<double>& payments);
    [[nodiscard]] static double receivedCard(const PaymentTypeMap<double>& payments);
    [[nodiscard]] static double otherPrice(const PaymentTypeMap<double>& payments);
    // What the payments bring in once the change is handed back: the amounts, less the change
    // recorded on the cash payments. The debt part counts.
    [[nodiscard]] static double netReceived(const PaymentTypeMap<double>& payments);
    // The payments settle the total: what they bring in net of change is the total, neither less
    // (money missing) nor more (an overpayment that no cash change hands back).
    [[nodiscard]] static bool settles(const MakePaymentState& state);
    [[nodiscard]] qint64 roundingGapLimitTiyin() const;
    [[nodiscard]] static double discount(double gross, double lineTotal) { return gross - lineTotal; }
    // The fiscal transaction of the payment event ("sale" or "refund").
    [[nodiscard]] EposTransactionEntity buildTransaction(const DoMakePaymentEvent& event, const QString& method) const {
        return buildTransaction(event, method, state().selectedPaymentTypes);
    }
    [[nodiscard]] EposTransactionEntity buildTransaction(const DoMakePaymentEvent& event, const QString& method,
                                                         const PaymentTypeMap<double>& payments) const;

    // The fiscal transaction's method for an order type: "sale" for a sale, "refund" for a return;
    // empty for any other type (an exchange), which the fiscal module cannot register.
    [[nodiscard]] static QString fiscalMethodFor(const QString& orderType);
    // A refund of a sale that has no fiscal receipt: there is nothing for the fiscal module to
    // refund against, so the money goes back without a fiscal receipt, as the sale was taken.
    [[nodiscard]] static bool refundOfUnfiscalSale(const QString& orderType, const std::optional<EposInfoEntity>& sale);
    // The translated "MAKE_PAYMENT_MISSING_IKPU" text naming the lines without a fiscal code, or none.
    [[nodiscard]] static std::optional<QString> fiscalCodesError(const std::vector<SaleOrderItemEntity>& lines);
    // The server precheck of a payment (see MakePaymentRepository::precheckOrder).
    QCoro::Task<std::optional<qint64>> precheckOrder(QString comment, bool isReturn, QString orderId,
                                                     PaymentTypeMap<double> payments, bool skipOfd, bool withoutCashback);

    [[nodiscard]] const MakePaymentInputs& inputs() const { return _in; }
    [[nodiscard]] const std::optional<QString>& lastCashboxId() const { return _lastCashboxId; }

private:
    using Emit = Emitter<MakePaymentState, PaymentEffect>;
    QCoro::Task<> _getPaymentTypes(GetPaymentTypes event, Emit emit);
    QCoro::Task<> _getCashboxIntegration(GetPaymentCashboxIntegration event, Emit emit);
    QCoro::Task<> _onMakePayment(DoMakePaymentEvent event, Emit emit);
    // The fiscal receipt of a payment, or none after a failure it has already told.
    QCoro::Task<std::optional<EposInfoEntity>> _registerFiscalReceipt(const DoMakePaymentEvent& event,
                                                                       const PaymentTypeMap<double>& payments, Emit emit);
    QCoro::Task<> _onAddGiftCard(PaymentGiftCardEvent event, Emit emit);
    [[nodiscard]] static QString giftCardRefusal(const std::exception_ptr& error);
    QCoro::Task<> _onAddDebt(AddDebtEvent event, Emit emit);
    QCoro::Task<> _onEditDebt(EditDebtEvent event, Emit emit);
    QCoro::Task<> _onDeleteDebt(DeleteDebtEvent event, Emit emit);
    QCoro::Task<> _onSelectCustomer(SelectCustomerOnMakePaymentEvent event, Emit emit);
    QCoro::Task<> _onGetCustomerDebtDetails(GetCustomerDebtDetailsEvent event, Emit emit);
    void _onChangeStatus(const PaymentStatusEvent& event);
    void _onSelectPayment(const SelectPaymentEvent& event);
    void _onDeletePayment(const DeletePaymentEvent& event);
    void _onUpdatePayment(const UpdatePaymentEvent& event);
    void _onSetSelectedPayment(const SetSelectedPaymentEvent& event);
    void _onRemoveClient();

    // The seeds of a return from the parent order's payments: (sum, seeds).
    [[nodiscard]] std::pair<double, PaymentTypeMap<double>> _seedParentPayments(
        const std::vector<PaymentTypeEntity>& offered) const;
    void _scheduleMarvoPayRetry();
    void _stopMarvoPayRetry();
    // Records on the cash payments the change that the payments of `s` exceed its total by.
    static void settleChange(MakePaymentState& s);
    // The payments cannot change while a payment runs: what the fiscal receipt got is stored.
    [[nodiscard]] bool paymentsFrozen() const { return state().makePaymentStatus == Progress::inProgress; }
    // The current state with customerAction back to initial: the base of every emitted state.
    [[nodiscard]] MakePaymentState _next() const;

    MakePaymentInputs _in;
    MakePaymentServices _services;
    TimerSource& _timers;
    std::optional<QString> _lastCashboxId;
    int _marvoPayRetryAttempt = 0;
    std::unique_ptr<Timer> _marvoPayRetryTimer;
    std::optional<Subscription> _marvoPayConnectivity;
};

}  // namespace marvo
