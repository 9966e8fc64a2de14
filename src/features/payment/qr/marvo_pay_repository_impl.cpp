/*
 * Creates and follows QR invoices, charges a scanned wallet code, and keeps local rows for
 * payments whose end is not yet known. A row is registered for an order, gets its invoice id
 * through attachInvoice, and is later judged by reconcile, which asks outcome about it and deletes
 * it once it is settled. Money is never assumed lost or received on a missing answer: scanPay
 * turns to requireInvoicePaid in doubt, and reconcile keeps the row.
 */
#include "features/payment/qr/marvo_pay_repository_impl.h"

#include "core/database_sqlite/daos/marvo_pay_pending_payment_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/marvo_pay/marvo_pay_api_client.h"
#include "core/network/http/back_office_answer.h"
#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"

#include <QSet>

#include <cmath>

namespace marvo {

using Json = nlohmann::ordered_json;

namespace {

bool isNotFound(const RequestFailure& failure) { return failure.status() == 404; }

// Depth first: a map's own "code" / "details" (non-empty texts) before anything nested in it,
// earlier values before later ones.
void walkRefusal(const Json& node, QString& code, QString& details) {
    if (node.is_object()) {
        // The first non-empty text wins and numbers are passed over. In
        // {"code":"","data":{"code":"A"},"error":{"code":"B"}} the empty root code is skipped and
        // the result is A. Code and details may come from different levels.
        const auto take = [&node](const char* key, QString& into) {
            if (!into.isEmpty()) return;
            const auto it = node.find(key);
            if (it != node.end() && it->is_string() && !it->get<std::string>().empty())
                into = QString::fromStdString(it->get<std::string>());
        };
        take("code", code);
        take("details", details);
        // Relies on Json being ordered_json, which keeps the document's key order; plain
        // nlohmann::json would sort the keys and could pick another code.
        for (const auto& [key, value] : node.items()) walkRefusal(value, code, details);
    } else if (node.is_array()) {
        for (const auto& value : node) walkRefusal(value, code, details);
    }
}

MarvoPayInvoiceEntity fromStatus(const marvo_pay::MarvoPayInvoiceStatusResponse& r) {
    MarvoPayInvoiceEntity e;
    e.uuid = r.uuid;
    e.checkoutUrl = r.checkoutUrl;
    e.orderId = r.orderId;
    // Lower-cased first, so "SUCCESS" and "success" give the same status.
    e.status = parseMarvoPayInvoiceStatus(r.status.toLower());
    e.receiptUrl = r.receiptUrl;
    e.paymentSystem = r.ps;
    e.amountCoins = r.amountCoins;
    e.withOfd = r.withOfd;
    return e;
}

}  // namespace

// Gives null when there is no response or body, and a discarded value when the text is not JSON.
// Neither is an object or an array, so walkRefusal and isShopUnknownToProvider find nothing in
// them and need no special case.
Json failureBody(const RequestFailure& failure) {
    if (!failure.response() || failure.response()->body.isEmpty()) return nullptr;
    return Json::parse(failure.response()->body.toStdString(), nullptr, /*allow_exceptions=*/false);
}

// True just for the full nested shape, such as
// {"data":{"error_code":8007,"data":{"status_code":404,"error":{"code":"ERROR_NOT_FOUND"}}}}. Each
// type is checked before its value is read, because get() throws on a mismatch; the text "8007"
// therefore gives false.
bool isShopUnknownToProvider(const Json& body) {
    if (!body.is_object()) return false;
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object()) return false;
    const auto code = data->find("error_code");
    if (code == data->end() || !code->is_number() || code->get<double>() != 8007) return false;
    const auto inner = data->find("data");
    if (inner == data->end() || !inner->is_object()) return false;
    const auto status = inner->find("status_code");
    if (status == inner->end() || !status->is_number() || status->get<double>() != 404) return false;
    const auto error = inner->find("error");
    if (error == inner->end() || !error->is_object()) return false;
    const auto errorCode = error->find("code");
    return errorCode != error->end() && errorCode->is_string() && errorCode->get<std::string>() == "ERROR_NOT_FOUND";
}

// An invoice whose answer was lost is never looked for: nobody was shown its QR code, so nobody
// can pay it, and the retry makes a new one. Nothing settles it because nothing depends on it.
QCoro::Task<MarvoPayInvoiceEntity> MarvoPayRepositoryImpl::createInvoice(double amount, QString orderId, QString shopId,
                                                                         bool withOfd) {
    // An amount of 15000.0 is sent as the integer 15000, and 15000.5 as a decimal. The 9e15 bound
    // keeps the cast inside the range where a double holds whole numbers exactly.
    marvo_pay::MarvoPayInvoiceRequest request;
    request.orderId = orderId;
    request.shopId = shopId;
    // A whole amount travels as an integer, as the service's own clients send it.
    request.amount = std::floor(amount) == amount && std::abs(amount) < 9e15 ? Num(static_cast<qint64>(amount)) : Num(amount);
    request.withOfd = withOfd;
    request.skipOrderExistance = true;
    auto call = _api.createInvoice(std::move(request));
    const marvo_pay::MarvoPayInvoiceResponse answer = co_await call;
    // Both values are required: the QR code needs the URL, and later status reads need the uuid. A
    // successful answer lacking either ends in the exception below, with the service's message if
    // it gave one.
    if (answer.data && !answer.data->checkoutUrl.isEmpty() && !answer.data->uuid.isEmpty()) {
        MarvoPayInvoiceEntity invoice;
        invoice.uuid = answer.data->uuid;
        invoice.checkoutUrl = answer.data->checkoutUrl;
        co_return invoice;
    }
    const std::optional<QString> message = answer.error ? answer.error->message : std::nullopt;
    throw MarvoPayException(message.value_or(QStringLiteral("empty data")));
}

// Ties the order's pending row to its invoice under the current company. outcome needs this id: a
// row without one is judged unpaid.
QCoro::Task<> MarvoPayRepositoryImpl::attachInvoice(QString invoiceId, QString orderId) {
    auto write = _pending.upsert(invoiceId, orderId, _settings.companyId());
    co_await write;
}

// Asking the service again to follow the same invoice is harmless: a retry after a lost answer
// reads the invoice again and sends this once more (MarvoPayBloc::onInitial).
QCoro::Task<> MarvoPayRepositoryImpl::startSync(QString invoiceId) {
    auto call = _api.startSync(invoiceId);
    co_await call;
}

QCoro::Task<MarvoPayInvoiceEntity> MarvoPayRepositoryImpl::getInvoiceStatus(QString invoiceId) {
    auto call = _api.getInvoiceStatus(invoiceId);
    const marvo_pay::MarvoPayInvoiceStatusResponse answer = co_await call;
    co_return fromStatus(answer);
}

// Returns normally only when the invoice reads as success. A failed read, a missing status or one
// still in progress all throw MarvoPayUndecidedException, so the caller cannot mistake doubt for a
// refusal. It looks once and does not poll.
QCoro::Task<> MarvoPayRepositoryImpl::requireInvoicePaid(QString invoiceId) {
    std::optional<MarvoPayInvoiceStatus> status;
    try {
        auto call = getInvoiceStatus(invoiceId);
        const MarvoPayInvoiceEntity invoice = co_await call;
        status = invoice.status;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("marvo pay scanpay: invoice %1 could not be re-checked").arg(invoiceId), e);
        throw MarvoPayUndecidedException();
    }
    if (status != MarvoPayInvoiceStatus::success) throw MarvoPayUndecidedException();
}

QCoro::Task<> MarvoPayRepositoryImpl::scanPay(QString code, QString invoiceId) {
    marvo_pay::MarvoPayScanPayRequest request;
    request.invoiceId = invoiceId;
    request.code = code;
    std::optional<marvo_pay::MarvoPayScanStatus> status;
    QString refusalCode;
    QString refusalDetails;
    // The handlers just set these flags, because C++ does not allow co_await inside a catch block;
    // the invoice check has to run after it.
    bool refused = false;
    bool lost = false;
    try {
        auto call = _api.scanPay(std::move(request));
        const marvo_pay::MarvoPayScanPayResponse answer = co_await call;
        status = answer.status;
    } catch (const RequestFailure& failure) {
        // Decided before the body is read, so a failure that may have landed is not taken for a
        // refusal, whatever its body says.
        lost = failure.mayHaveLanded();
        if (!lost) {
            walkRefusal(failureBody(failure), refusalCode, refusalDetails);
            Log::e(QStringLiteral("marvo pay scanpay refused: %1").arg(refusalCode), failure);
            refused = true;
        }
    } catch (...) {
        // An accepted answer that does not read is no refusal either.
        lost = answerMayHaveLanded(std::current_exception());
        // The request cannot have taken effect, so the error goes to the caller unchanged.
        if (!lost) throw;
    }
    if (lost) {
        // No verdict came back (dropped, timed out, a proxy's page): the wallet may have been
        // debited, and only the invoice can tell. The code is never sent again by itself.
        Log::w(QStringLiteral("marvo pay scanpay: the answer was lost; invoice %1 is read again").arg(invoiceId));
        auto check = requireInvoicePaid(invoiceId);
        co_await check;
        co_return;
    }
    if (refused) {
        // The debit may have happened: only the invoice can tell.
        if (refusalCode == QLatin1String("ERROR_DEBIT_UNKNOWN") || refusalCode == QLatin1String("ERROR_CALLBACK_TIMEOUT")) {
            auto check = requireInvoicePaid(invoiceId);
            co_await check;
            co_return;
        }
        // The text is empty when the refusal carried no details.
        throw MarvoPayException(refusalDetails);
    }
    if (status == marvo_pay::MarvoPayScanStatus::success) co_return;
    if (status == marvo_pay::MarvoPayScanStatus::failed) throw MarvoPayScanRefusedException();
    // Reached by a missing status or one that is neither success nor failed, which leaves the
    // invoice to decide.
    auto check = requireInvoicePaid(invoiceId);
    co_await check;
}

// No invoice is known at this point; attachInvoice supplies it later.
QCoro::Task<> MarvoPayRepositoryImpl::registerPending(QString orderId) {
    auto write = _pending.insertIfAbsent(orderId, _settings.companyId());
    co_await write;
}

QCoro::Task<> MarvoPayRepositoryImpl::unregisterPending(QString orderId) {
    auto write = _pending.deleteByOrderId(orderId);
    co_await write;
}

QCoro::Task<std::optional<MarvoPayPendingPayment>> MarvoPayRepositoryImpl::findPending(QString orderId) {
    auto read = _pending.readByOrderId(orderId);
    const auto row = co_await read;
    if (!row) co_return std::nullopt;
    co_return MarvoPayPendingPayment{row->orderId, row->invoiceId};
}

QCoro::Task<MarvoPayRepositoryImpl::PaymentOutcome> MarvoPayRepositoryImpl::outcome(MarvoPayPendingPayment payment) {
    // Tested before the connection, so a row that never got an invoice is settled even offline.
    if (!payment.invoiceId || payment.invoiceId->isEmpty()) co_return PaymentOutcome::unpaid;
    // Offline is no evidence about the payment, so the row must survive until a later run.
    if (!_settings.internetConnection()) co_return PaymentOutcome::unknown;
    std::optional<MarvoPayInvoiceStatus> status;
    try {
        auto call = getInvoiceStatus(*payment.invoiceId);
        const MarvoPayInvoiceEntity invoice = co_await call;
        status = invoice.status;
    } catch (const RequestFailure& failure) {
        // A 404 means the service knows no such invoice, so there is nothing to wait for. Other
        // failures say nothing about the payment.
        co_return isNotFound(failure) ? PaymentOutcome::unpaid : PaymentOutcome::unknown;
    } catch (const std::exception&) {
        co_return PaymentOutcome::unknown;
    }
    if (status && isPaid(*status)) co_return PaymentOutcome::paid;
    if (status && isNotPaid(*status)) co_return PaymentOutcome::unpaid;
    // Left for a status that is absent or neither paid nor finally unpaid.
    co_return PaymentOutcome::unknown;
}

// Judges all rows first and deletes afterwards. With order A finalised, B's invoice unpaid and C's
// paid without its order being finalised, A and B lose their rows, C stays, and the exception
// about C is thrown at the end.
QCoro::Task<> MarvoPayRepositoryImpl::reconcile() {
    auto readAll = _pending.readAll(_settings.companyId());
    const auto rows = co_await readAll;
    if (rows.empty()) co_return;
    QSet<QString> keep;
    std::exception_ptr firstProblem;
    // Keeps the first problem and lets the loop go on, so one bad row does not block the others.
    const auto record = [&firstProblem](std::exception_ptr problem) {
        if (!firstProblem) firstProblem = std::move(problem);
    };
    for (const auto& row : rows) {
        try {
            auto read = _orders.get(row.orderId);
            const std::optional<OrderSnapshot> order = co_await read;
            if (order && order->isPaid.value_or(false)) continue;  // finalised: the row goes
            auto ask = outcome(MarvoPayPendingPayment{row.orderId, row.invoiceId});
            const PaymentOutcome result = co_await ask;
            switch (result) {
            case PaymentOutcome::unpaid:
                // The attempt failed. The order itself stays: it is the cashier's open or parked
                // sale, which the next payment (by any means) completes.
                if (order)
                    Log::w(QStringLiteral("marvo pay reconcile: QR attempt for order %1 failed (invoice unpaid); "
                                          "order kept")
                               .arg(row.orderId));
                break;
            case PaymentOutcome::paid:
                // The row stays, so the mismatch is reported again on each run until the order is
                // finalised.
                keep.insert(row.orderId);
                record(std::make_exception_ptr(MarvoPayException(
                    QStringLiteral("reconcile: order %1 was paid but never finalised").arg(row.orderId))));
                break;
            case PaymentOutcome::unknown: keep.insert(row.orderId); break;
            }
        } catch (...) {
            // Without a verdict, deleting the row would lose track of a payment that may have gone
            // through.
            keep.insert(row.orderId);
            record(std::current_exception());
        }
    }
    // Deletion goes by order id, so it waits until every row is judged: a kept order protects all
    // rows that share its id.
    for (const auto& row : rows) {
        if (keep.contains(row.orderId)) continue;
        auto remove = _pending.deleteByOrderId(row.orderId);
        co_await remove;
    }
    // Thrown last, so the settled rows are already gone when the caller hears of the problem.
    if (firstProblem) std::rethrow_exception(firstProblem);
}

}  // namespace marvo
