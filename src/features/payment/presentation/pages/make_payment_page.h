#pragma once

#include "features/till/public/payment_outcome.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/till/public/parent_payment_entity.h"
#include "features/payment/presentation/bloc/make_payment_bloc.h"
#include "features/payment/presentation/pages/new_debt_page.h"
#include "features/payment/presentation/widgets/marvo_pay_qr_view.h"
#include "features/payment/public/marvo_pay_entities.h"
#include "features/payment/qr/marvo_pay_gate.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/shop_entity.h"

class QLabel;

namespace marvo::layout {
class NamedStack;
}

namespace marvo {

class ButtonsSection;
class MarvoPayConnectivity;
class MarvoPayGate;
class MarvoPayOnboardingRepository;
class MarvoPayRepository;
class PaymentReceiptBox;
class PaymentTypesWidget;
class PricesSection;
class Receipt;
class ScreenKeyboardListenerBloc;
class SelectedPaymentTypesWidget;
class TimerSource;

// What the sale page hands the payment screen.
struct MakePaymentPageArgs {
    std::optional<ChequeEntity> cheque;
    SaleOrderEntity order;
    ShopEntity shop;
    QString cashierName;
    double totalPriceItems = 0;
    std::optional<LoyaltyProgramEntity> loyaltyProgram;
    std::vector<SaleOrderItemEntity> returnItems;
    CustomerEntity customer;
    CustomerDebtEntity customerDebt;
    double returnLoyaltyPayment = 0;
    double debtAmount = 0;
    QHash<QString, bool> permissions;
    std::function<void(const CustomerEntity&)> onClientSelected;
    std::optional<EposInfoEntity> eposInfo;
    std::optional<QString> cashboxId;  // given only when finances are enabled
    bool financesEnabled = false;
    PaymentTypeMap<double> selectedPaymentTypes;  // non-empty only for the quick cash payment
    double marvoPayRefundableAmount = 0;
    std::vector<ParentPaymentEntity> parentPayments;
    // Settings.
    int retailPrecision = 0;
    QString currency = QStringLiteral("UZS");
    bool isQaEnvironment = false;
    QString companyName;
    QString userId;                  // who gives a debt
    bool internetConnection = true;  // the debt sheet shows the debtor's balance only online
};

struct DebtSheetArgs {
    double maxAmount = 0;
    QString orderId;
    bool isEdit = false;
    double editAmount = 0;
};

// The services and dialogs of the screen; the dialogs are seams so that tests can answer them.
struct MakePaymentPageServices {
    MakePaymentRepository* payments = nullptr;
    CompanyPaymentTypesRepository* paymentTypes = nullptr;
    OpenCashboxRepository* cashboxes = nullptr;
    MarvoPayRepository* marvoPay = nullptr;
    MarvoPayOnboardingRepository* onboarding = nullptr;
    MarvoPayConnectivity* connectivity = nullptr;
    MarvoPayAvailabilitySource* availability = nullptr;
    TimerSource* timers = nullptr;  // the process-wide source when none
    std::function<void(bool)> setEposCheckBox;
    // The shop's clock (ShopClock::now), for the time the receipt preview shows; the computer's
    // own zone when none.
    std::function<QDateTime()> now;
    std::function<void(const QString&)> sendAnalyticsEvent;
    std::function<QCoro::Task<MarvoPayResult>(QWidget*, MarvoPayQrView::Args)> openQrSheet;
    std::function<QCoro::Task<>(QWidget*, FiscalizationWarning)> showFiscalizationWarning;
    QString supportPhone;  // shown by the fiscalisation warning
    // The debt sheet answers the debt amount, or none; the real sheet when not given.
    std::function<QCoro::Task<std::optional<double>>(QWidget*, DebtSheetArgs)> openDebtSheet;
    // The debt sheet's search of the local customers.
    DebtCustomerSearch searchCustomers;
};

// The screen on which the cashier pays the open sale: amount to collect, the cashbox's payment
// types, the chosen payments as amount tiles, the receipt as it will print and the pay button. It
// closes with "success" after a completed payment, with nothing otherwise; its opener answers
// paid, left, or failed (a quick payment that closes on its failure says why).
// While a payment runs the screen cannot be closed: Back, the B key and a tap outside are refused.
class MakePaymentPage : public Page<MakePaymentBloc> {
public:
    MakePaymentPage(MakePaymentPageArgs args, MakePaymentPageServices services, QWidget* parent = nullptr);
    ~MakePaymentPage() override;

    // Opens the screen as the sale page's side sheet and answers how the payment ended.
    static QCoro::Task<PaymentOutcome> open(QWidget* context, MakePaymentPageArgs args,
                                                    MakePaymentPageServices services);

    // Called with the result when the screen is not inside a side sheet.
    std::function<void(std::optional<QString>)> onClose;

    // The keyboard shortcuts (B, L, F1..F17); true when the key did something.
    bool handleKey(int key);
    // Whether the screen's keys act now (not while a debt sheet holds them, nor once closed).
    [[nodiscard]] bool takesKeys() const { return !_closed && !_debtSheetOpen; }
    // The pay action: the checks, the QR gate and sheet, then the payment.
    QCoro::Task<> onTapPay();
    void onSelectPayment(const PaymentTypeEntity& type);
    // Closing without a result, refused while a payment runs; true when the screen closes.
    bool requestBack();
    [[nodiscard]] bool isPaymentRunning() const;
    [[nodiscard]] bool isClosed() const { return _closed; }
    [[nodiscard]] const std::optional<QString>& result() const { return _result; }

    [[nodiscard]] bool sendEpos() const { return _sendEpos; }
    [[nodiscard]] bool isRefund() const { return _isRefund; }
    [[nodiscard]] SaleType saleType() const { return _saleType; }
    [[nodiscard]] MarvoPayGate& gate() { return *_gate; }
    [[nodiscard]] ButtonsSection* buttons() const { return _buttons; }
    [[nodiscard]] PricesSection* prices() const { return _prices; }
    [[nodiscard]] PaymentTypesWidget* grid() const { return _grid; }
    [[nodiscard]] SelectedPaymentTypesWidget* chosen() const { return _chosen; }
    [[nodiscard]] Receipt* receipt() const;
    [[nodiscard]] PaymentReceiptBox* receiptBox() const { return _receiptBox; }

protected:
    void render(const MakePaymentState& state) override;
    void onEffect(const PaymentEffect& effect) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<bool> checksBeforePaying();
    // A change far above the sale is asked about first; true when paying goes on.
    QCoro::Task<bool> changeConfirmed();
    [[nodiscard]] MarvoPayGateRequest qrGateRequest(const PaymentTypeMap<double>& frozen) const;
    [[nodiscard]] MarvoPayPrecheck precheckOf(const PaymentTypeMap<double>& frozen) const;
    // Collects the QR part in its sheet, or shows why it cannot be paid; true when paying goes on.
    QCoro::Task<bool> passQrGate(MarvoPayPaymentGate answer);
    [[nodiscard]] DoMakePaymentEvent paymentEvent(const PaymentTypeMap<double>& frozen) const;
    // What the cashier reads about a failed payment of this kind.
    [[nodiscard]] QString failureText(PaymentFailure kind, const QString& message) const;
    void close(std::optional<QString> result);
    // Closes without a payment because of `message` (a quick payment that failed).
    void closeFailed(QString message);
    void notify(const QString& message, bool error, std::optional<int> width = 500);
    void setSendEpos(bool value);
    [[nodiscard]] bool isEposLocked() const;
    [[nodiscard]] bool refundOfUnfiscalSale() const;
    // Why the fiscal-module box cannot be changed, or empty.
    [[nodiscard]] QString eposLockedReason() const;
    // The order's type has a fiscal transaction (an exchange has none).
    [[nodiscard]] bool fiscalisable() const;
    void buildSections();
    void startLoading(double total);
    void startQuickPayment();
    QCoro::Task<> openDebt(PaymentTypeEntity debtType, bool isEdit);
    void openGiftCard();
    [[nodiscard]] QString orderId() const { return _args.order.orderId.value_or(QString()); }
    [[nodiscard]] bool quickPay() const { return !_args.selectedPaymentTypes.empty(); }
    MakePaymentPage(MakePaymentPageArgs args, MakePaymentPageServices services, std::shared_ptr<MakePaymentBloc> bloc,
                    QWidget* parent);
    [[nodiscard]] static std::shared_ptr<MakePaymentBloc> makeBloc(const MakePaymentPageArgs& args,
                                                                  const MakePaymentPageServices& services);

    MakePaymentPageArgs _args;
    MakePaymentPageServices _services;
    std::shared_ptr<MakePaymentBloc> _bloc;
    std::shared_ptr<MarvoPayGate> _gate;
    ScreenKeyboardListenerBloc* _keyboard;
    SaleType _saleType = SaleType::sale;
    bool _isRefund = false;
    bool _sendEpos = true;
    bool _withoutCashback = false;
    bool _isPaying = false;
    bool _quickPaymentStarted = false;
    bool _debtSheetOpen = false;
    std::optional<double> _nds;
    std::optional<QString> _marvoPayOrderId;
    bool _closed = false;
    std::optional<QString> _result;
    // Why the screen closed itself unpaid, read by open() once the screen is gone.
    std::shared_ptr<QString> _failure = std::make_shared<QString>();
    TaskScope _tasks;  // the pay checks, the sheets and dialogs the page opened
    Subscription _keyboardState;

    // The sections, each drawn from its slice of the state.
    layout::NamedStack* _content = nullptr;
    PaymentReceiptBox* _receiptBox = nullptr;
    ButtonsSection* _buttons = nullptr;
    PricesSection* _prices = nullptr;
    PaymentTypesWidget* _grid = nullptr;
    SelectedPaymentTypesWidget* _chosen = nullptr;
};

}  // namespace marvo
