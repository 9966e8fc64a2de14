/*
 * Declares the payment repository, which implements the domain interface over six collaborators it
 * holds by reference and does not own. Its operations return QCoro tasks, so a second call can
 * begin while an earlier one is suspended; the map of running writes and its counter are the state
 * such calls share. Whoever builds the object must keep the collaborators alive until it and its
 * unfinished tasks are gone.
 */
#pragma once

#include <QHash>

#include "core/async/completer.h"
#include "features/payment/domain/repositories/make_payment_repository.h"

namespace marvo {

class EposTransactionsApiClient;
class FiscalTransactionJournal;
class LocalStorage;
class MakePaymentDbClient;
class OrdersApiClient;
class TimerSource;

// The payment screen's data over the local store, the fiscal service and the back office.
class MakePaymentRepositoryImpl final : public MakePaymentRepository {
public:
    MakePaymentRepositoryImpl(MakePaymentDbClient& db, EposTransactionsApiClient& epos, FiscalTransactionJournal& journal,
                              OrdersApiClient& orders, LocalStorage& storage,
                              TimerSource& timers);

    QCoro::Task<double> getTotalOrderPrice(QString orderId) override;
    QCoro::Task<bool> isOrderPaid(QString orderId) override;
    QCoro::Task<> checkPayable(QString orderId) override;
    QCoro::Task<bool> paymentOutcome(QString orderId) override;
    QCoro::Task<EposInfoEntity> sendTransaction(EposTransactionEntity transaction) override;
    QCoro::Task<QString> makePayment(MakePaymentRequest request) override;
    // An empty result and a result of 0 are different answers, so test the optional itself and not
    // its value.
    QCoro::Task<std::optional<qint64>> precheckOrder(QString comment, bool isReturn, QString orderId,
                                                     PaymentTypeMap<double> payments, bool skipOfd,
                                                     bool withoutCashback) override;
    QCoro::Task<CustomerEntity> getCustomer(QString customerId) override;
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString customerId) override;
    QCoro::Task<> checkDebtOrder(QString orderId) override;
    QCoro::Task<> searchGiftCard(QString code) override;

    // How long each server call of the precheck is awaited.
    static constexpr int kPrecheckWaitMs = 8000;

private:
    // Takes the same arguments as precheckOrder, by value, so the coroutine owns its copies while
    // it is suspended.
    QCoro::Task<std::optional<qint64>> _precheck(QString comment, bool isReturn, QString orderId,
                                                 PaymentTypeMap<double> payments, bool skipOfd, bool withoutCashback);
    MakePaymentDbClient& _db;
    EposTransactionsApiClient& _epos;
    FiscalTransactionJournal& _journal;
    OrdersApiClient& _orders;
    LocalStorage& _storage;
    TimerSource& _timers;
    // The payment writes running, by order id; each is done when its write has ended.
    struct RunningWrite {
        quint64 number = 0;
        Completer<void> ended;
    };
    // A QHash keeps one value per key, so inserting an order id again replaces the entry that was
    // there.
    QHash<QString, RunningWrite> _writing;
    // Held in memory only, so it begins at 0 with each new repository.
    quint64 _writes = 0;
};

}  // namespace marvo
