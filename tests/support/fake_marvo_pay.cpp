/*
 * Keeps the invoices in a map by uuid and answers the back office's payment routes from it. The
 * constructor registers the creation, scan-pay and onboarding routes, while every invoice, made
 * over HTTP or added by the test, gets a status route and a start-sync route of its own. The
 * status route looks the invoice up at request time, so a status set by the test or by a scan
 * payment shows in the next read.
 */
#include "support/fake_marvo_pay.h"

#include <cmath>

namespace marvo::test {

namespace {
const QString invoicePath = QStringLiteral("/v1/marvo-pay/invoice");
}

// The handlers hold `this`, so this object must outlive the last request the server passes to
// them.
FakeMarvoPayService::FakeMarvoPayService(FakeBackOffice& server) : _server(server) {
    server.route("POST", invoicePath, [this](const SeenRequest& r) {
        // The hook replaces the whole default: nothing is counted or stored and no status route is
        // made, so a test whose program goes on to read the invoice adds it with addInvoice().
        if (createInvoice) return createInvoice(r);
        const Json body = r.json();
        Invoice invoice;
        invoice.uuid = QStringLiteral("inv-%1").arg(++_created);
        invoice.orderId = QString::fromStdString(body.value("order_id", std::string()));
        // Rounded because the product may fall just short of a whole number: 19.99 * 100 gives
        // 1998.99..., which a plain cast would turn into 1998.
        invoice.amountCoins = std::llround(body.value("amount", 0.0) * 100);
        invoice.withOfd = body.value("with_ofd", false);
        _invoices[invoice.uuid] = invoice;
        routeInvoice(invoice.uuid);
        return FakeReply::json({{"status_code", 200},
                                {"data",
                                 {{"checkout_url", "https://pay.example/" + invoice.uuid.toStdString()},
                                  {"uuid", invoice.uuid.toStdString()}}}});
    });
    server.route("POST", invoicePath + QStringLiteral("/scanpay"), [this](const SeenRequest& r) {
        if (scanPay) return scanPay(r);
        const QString uuid = QString::fromStdString(r.json().value("invoice_id", std::string()));
        // operator[] would add an empty invoice for an unknown id, hence the check; the answer is
        // "success" either way.
        if (_invoices.count(uuid)) _invoices[uuid].status = QStringLiteral("success");
        return FakeReply::json({{"status", "success"}});
    });
    setShops(Json::array());
}

void FakeMarvoPayService::addInvoice(Invoice invoice) {
    const QString uuid = invoice.uuid;
    _invoices[uuid] = std::move(invoice);
    routeInvoice(uuid);
}

int FakeMarvoPayService::statusReads(const QString& uuid) const {
    int n = 0;
    for (const auto& r : _server.allRequests())
        if (r.method == "GET" && r.path == invoicePath + QLatin1Char('/') + uuid) ++n;
    return n;
}

void FakeMarvoPayService::setShops(const Json& shops) {
    _server.json("GET", QStringLiteral("/v1/marvo-pay/onboarding"), {{"shops", shops}});
}

void FakeMarvoPayService::routeInvoice(const QString& uuid) {
    _server.route("GET", invoicePath + QLatin1Char('/') + uuid, [this, uuid](const SeenRequest&) {
        const Invoice& i = _invoices.at(uuid);
        return FakeReply::json({{"uuid", i.uuid.toStdString()},
                                {"order_id", i.orderId.toStdString()},
                                {"status", i.status.toStdString()},
                                {"checkout_url", "https://pay.example/" + i.uuid.toStdString()},
                                {"receipt_url", i.receiptUrl.toStdString()},
                                {"ps", "payme"},
                                {"amount_coins", i.amountCoins},
                                {"with_ofd", i.withOfd}});
    });
    _server.json("POST", invoicePath + QLatin1Char('/') + uuid + QStringLiteral("/start-sync"), {{"status", "ok"}});
}

}  // namespace marvo::test
