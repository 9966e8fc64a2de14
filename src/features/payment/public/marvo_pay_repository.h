#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/payment/public/marvo_pay_entities.h"

namespace marvo {

// The data side of the MarvoPay QR payment: invoices on the back office and the local record of
// QR payments started for an order and not yet settled (pending payments).
class MarvoPayRepository {
public:
    virtual ~MarvoPayRepository() = default;
    virtual QCoro::Task<MarvoPayInvoiceEntity> createInvoice(double amount, QString orderId, QString shopId,
                                                             bool withOfd) = 0;
    virtual QCoro::Task<> attachInvoice(QString invoiceId, QString orderId) = 0;
    virtual QCoro::Task<> startSync(QString invoiceId) = 0;
    virtual QCoro::Task<MarvoPayInvoiceEntity> getInvoiceStatus(QString invoiceId) = 0;
    // Returns when paid; MarvoPayScanRefusedException, MarvoPayException or
    // MarvoPayUndecidedException otherwise.
    virtual QCoro::Task<> scanPay(QString code, QString invoiceId) = 0;
    // The pending record's writes take effect in the order they are asked, each asked when the
    // call is made: an unregister asked while a register is still under way removes what it wrote.
    virtual QCoro::Task<> registerPending(QString orderId) = 0;
    virtual QCoro::Task<> unregisterPending(QString orderId) = 0;
    virtual QCoro::Task<std::optional<MarvoPayPendingPayment>> findPending(QString orderId) = 0;
    // Settles the pending payments left by earlier runs; throws the first problem met.
    virtual QCoro::Task<> reconcile() = 0;
};

}  // namespace marvo
