#pragma once

#include <QString>

#include <functional>
#include <map>

#include "support/fake_back_office.h"

namespace marvo::test {

// The MarvoPay endpoints of the back office: invoices that the test moves through their states,
// wallet-code payments and the shops' onboarding. Invoices made by the program get the uuids
// "inv-1", "inv-2", ... and start in "billing".
class FakeMarvoPayService {
public:
    struct Invoice {
        QString uuid;
        QString orderId;
        QString status = QStringLiteral("billing");
        qint64 amountCoins = 0;
        bool withOfd = false;
        QString receiptUrl;
    };

    explicit FakeMarvoPayService(FakeBackOffice& server);

    // An invoice the back office already knows (left from an earlier run).
    void addInvoice(Invoice invoice);
    void setStatus(const QString& uuid, const QString& status) { _invoices[uuid].status = status; }
    [[nodiscard]] const Invoice& invoice(const QString& uuid) const { return _invoices.at(uuid); }
    [[nodiscard]] int created() const { return _created; }
    [[nodiscard]] int statusReads(const QString& uuid) const;

    // The scan-pay answer; by default the invoice becomes "success" and the answer says so.
    std::function<FakeReply(const SeenRequest&)> scanPay;
    // Answer of the invoice creation; by default a new invoice.
    std::function<FakeReply(const SeenRequest&)> createInvoice;
    // The shops' onboarding (GET /v1/marvo-pay/onboarding).
    void setShops(const Json& shops);

private:
    void routeInvoice(const QString& uuid);
    FakeBackOffice& _server;
    std::map<QString, Invoice> _invoices;
    int _created = 0;
};

}  // namespace marvo::test
