/*
 * Sends batches of products and stock receipts to the back office and turns the answer into a
 * completed, rejected or unknown ProductImportResult. Imports and receipts share one exchange:
 * HTTP first, then the websocket when the HTTP answer gave just a correlation id. Answers from
 * either way, and a receipt's kept outcome, go through the same verdict method. An import that
 * completed without line errors is then checked against the products the back office holds. A
 * receipt takes an idempotency key, by which its earlier outcome can be looked up before another
 * attempt.
 */
#include "features/sync_engine/outbound_sync/data/datasources/product_import_remote_data_source.h"

#include <algorithm>

#include <QSet>

#include "core/network/clients/products/products_api_client.h"
#include "core/utils/ordered_json.h"

#include "core/network/clients/product_import/product_import_api_client.h"
#include "core/network/http/back_office_answer.h"
#include "core/network/http/http_types.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/outbound_sync/data/datasources/order_outbound_remote_data_source.h"

namespace marvo {
namespace {

using namespace product_import;
const QString tag = QStringLiteral("ProductImportRemoteDataSource: ");

std::optional<ProductImportItem> itemOf(const ProductImportProductDto& p) {
    if (!p.id || p.id->isEmpty()) return std::nullopt;
    return ProductImportItem{*p.id, p.name, p.sku, p.barcode};
}

ProductImportLineError lineErrorOf(const ProductImportLineErrorDto& e) {
    ProductImportLineError out;
    out.line = e.line ? e.line : (e.errorInfo ? e.errorInfo->line : std::nullopt);
    const auto code = e.errorInfo && e.errorInfo->errorCode ? e.errorInfo->errorCode : e.errorCode;
    out.code = code ? QString::number(*code) : QString();
    out.message = e.message ? *e.message : (e.errorInfo && e.errorInfo->message ? *e.errorInfo->message : QString());
    out.data = e.errorInfo && e.errorInfo->data ? e.errorInfo->data : e.data;
    return out;
}

OutboundError error(OutboundFailureClass c, const char* code, const QString& message) {
    return OutboundError{c, QString::fromLatin1(code), message, std::nullopt, std::nullopt};
}

// Text for one log line. Row errors appear as line:code, so a code 20 on row 3 and an error with
// neither line nor code read "3:20,null:". An unknown result gives an empty text.
QString summary(const ProductImportResult& r) {
    if (const auto* c = std::get_if<ProductImportCompleted>(&r)) {
        QStringList errors;
        for (const auto& e : c->errors) errors << (e.line ? QString::number(*e.line) : QStringLiteral("null")) + u':' + e.code;
        return QStringLiteral("products=%1 services=%2 skipped=%3 errors=%4")
            .arg(c->products.size())
            .arg(c->serviceProducts.size())
            .arg(c->skipped.size())
            .arg(errors.join(u','));
    }
    if (const auto* rej = std::get_if<ProductImportRejected>(&r))
        return QStringLiteral("rejected ") + rej->error.code + u' ' + rej->error.message;
    return {};
}

// Line refusals in the body of a failed HTTP answer.
std::optional<ProductImportResult> refusalsIn(const RequestFailure& failure) {
    // A body is read for refusals only when it is the back office's own. Success is passed as
    // false below, so verdict gives a completed result only if at least one row error was found;
    // in the other cases nullopt leaves the classing to fromDio.
    if (!failure.response() || !carriesBackOfficeVerdict(*failure.response())) return std::nullopt;
    try {
        const Json body = Json::parse(failure.response()->body.toStdString());
        if (!body.is_object()) return std::nullopt;
        const auto response = fromJson<ProductImportAcceptResponse>(body);
        auto result = ProductImportRemoteDataSource::verdict(response.data, response.error, false);
        const auto* completed = std::get_if<ProductImportCompleted>(&result);
        if (completed && !completed->errors.empty()) return result;
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("the refused answer could not be read"), e);
    }
    return std::nullopt;
}

}  // namespace

ProductImportResult ProductImportRemoteDataSource::verdict(const std::optional<ProductImportVerdictDto>& data,
                                                           const std::optional<ProductImportErrorDto>& error, bool success) {
    ProductImportCompleted out;
    // Errors may come in data, in error or in both; the two lists are joined, and a row named in
    // both appears twice.
    if (data && data->errors)
        for (const auto& e : *data->errors) out.errors.push_back(lineErrorOf(e));
    if (error && error->errors)
        for (const auto& e : *error->errors) out.errors.push_back(lineErrorOf(e));
    if (data) {
        for (const auto& p : data->products.value_or(std::vector<ProductImportProductDto>{}))
            if (auto i = itemOf(p)) out.products.push_back(*i);
        for (const auto& p : data->serviceProducts.value_or(std::vector<ProductImportProductDto>{}))
            if (auto i = itemOf(p)) out.serviceProducts.push_back(*i);
        for (const auto& s : data->skipped.value_or(std::vector<ProductImportSkippedDto>{})) {
            std::optional<ProductImportItem> item;
            // The existing product is taken first; only when it is missing or has no id does the
            // skipped row's own data stand in. A row with no id either way is dropped.
            if (s.existingProduct) item = itemOf(*s.existingProduct);
            if (!item) item = itemOf(ProductImportProductDto{s.id, s.name, s.sku, s.barcode});
            if (item) out.skipped.push_back(*item);
        }
    }
    // A refusal that names rows is still a completed result with errors: the caller sees which
    // rows failed and which went through. Rejected is left for a refusal without any row, and it
    // carries the unknownOutcome class here, so the class must be read along with the type.
    if (success || !out.errors.empty()) return out;
    auto text = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); };
    return ProductImportRejected{OutboundError{
        OutboundFailureClass::unknownOutcome, QStringLiteral("unknown_response"),
        QStringLiteral("the import was refused without naming a row: %1 %2")
            .arg(text(error ? error->code : std::nullopt), text(error ? error->message : std::nullopt)),
        std::nullopt, std::nullopt}};
}

QCoro::Task<ProductImportResult> ProductImportRemoteDataSource::send(ProductImportRequest request) {
    // The request is copied here because confirmUnnamed needs its rows after the exchange. An
    // unknown or rejected result is returned as it is.
    auto exchanging = exchange(request, false);
    ProductImportResult result = co_await exchanging;
    if (const auto* completed = std::get_if<ProductImportCompleted>(&result)) {
        auto confirming = confirmUnnamed(std::move(request), *completed);
        co_return co_await confirming;
    }
    co_return result;
}

// Finds the rows sent that the answer neither accepted nor skipped and asks whether the backend
// already holds them. For rows A, B, B and C with only A named, B and C are asked for; if B is
// found it joins the skipped list, while C stays unnamed in the result.
QCoro::Task<ProductImportResult> ProductImportRemoteDataSource::confirmUnnamed(ProductImportRequest request,
                                                                               ProductImportCompleted result) {
    if (!result.errors.empty() || !_products) co_return result;
    QSet<QString> named;
    for (const auto& item : result.accepted()) named.insert(item.id);
    for (const auto& item : result.skipped) named.insert(item.id);
    std::vector<QString> unnamed;
    for (const auto& line : request.products) {
        const QString id = line.id.value_or(QString());
        if (id.isEmpty() || named.contains(id) || std::find(unnamed.begin(), unnamed.end(), id) != unnamed.end()) continue;
        unnamed.push_back(id);
    }
    if (unnamed.empty()) co_return result;
    try {
        products::ProductsByIdsRequest lookup;
        lookup.productIds = unnamed;
        lookup.page = 1;
        lookup.limit = 500;
        auto asking = _products->getProductsByIds(std::move(lookup));
        const products::ProductsResponse found = co_await asking;
        std::vector<ProductImportItem> kept;
        for (const auto& p : found.products.value_or(std::vector<products::ProductDto>{})) {
            const QString id = p.id.value_or(QString());
            if (std::find(unnamed.begin(), unnamed.end(), id) == unnamed.end()) continue;
            kept.push_back(ProductImportItem{id, p.name, p.sku, p.barcode});
        }
        if (kept.empty()) co_return result;
        Log::i(tag + QStringLiteral("the backend already holds %1 row(s) the answer did not name").arg(kept.size()));
        ProductImportCompleted named2 = result;
        named2.skipped.insert(named2.skipped.end(), kept.begin(), kept.end());
        named2.errors.clear();
        co_return named2;
    } catch (...) {
        // The lookup only adds to an import that already completed, so its failure is logged and
        // does not change that result.
        Log::e(tag + QStringLiteral("the rows the answer did not name could not be looked up"), std::current_exception());
    }
    co_return result;
}

// Goes straight to exchange, without the product lookup of send: finding the products would not
// show whether the stock was booked.
QCoro::Task<ProductImportResult> ProductImportRemoteDataSource::sendReceipt(ProductImportRequest request, QString idempotencyKey) {
    return exchange(std::move(request), true, std::move(idempotencyKey));
}

// Has three endings: nullopt when the look-up finds nothing kept under this key, an unknown result
// when the record has no verdict yet or the look-up failed, and otherwise the verdict of the
// earlier attempt, built as for a fresh answer.
QCoro::Task<std::optional<ProductImportResult>> ProductImportRemoteDataSource::receiptOutcome(QString idempotencyKey) {
    std::optional<ProductImportResult> out;
    try {
        auto asking = _api.outcomeOf(idempotencyKey);
        const auto kept = co_await asking;
        if (!kept) co_return std::nullopt;
        if (!kept->hasVerdict()) {
            out = ProductImportUnknown{error(OutboundFailureClass::unknownOutcome, "unknown_response",
                                             QStringLiteral("the receipt's earlier verdict is not known yet"))};
        } else {
            // A status code decides when there is one: 207 is a success, 422 is not. Without it,
            // the attempt counts as successful unless the error has a message that is not empty.
            // The exchange reads its HTTP answer by the same rule.
            const bool success = kept->statusCode ? *kept->statusCode < 400
                                                  : !(kept->error && kept->error->message && !kept->error->message->isEmpty());
            out = verdict(kept->data, kept->error, success);
            Log::i(tag + QStringLiteral("the receipt was already answered [key=%1] ").arg(idempotencyKey) + summary(*out));
        }
    } catch (const RequestFailure& failure) {
        Log::e(tag + QStringLiteral("the receipt's earlier outcome could not be looked up [key=%1]").arg(idempotencyKey), failure);
        OutboundError e = OrderOutboundRemoteDataSource::fromDio(failure);
        // Not knowing whether the receipt was booked, it is never sent again blindly: whatever
        // the look-up met, the earlier attempt stays unsettled for the next one.
        e.failureClass = OutboundFailureClass::unknownOutcome;
        out = ProductImportUnknown{e};
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("the receipt's earlier outcome could not be looked up [key=%1]").arg(idempotencyKey), e);
        out = ProductImportUnknown{error(OutboundFailureClass::unknownOutcome, "transport", QString::fromUtf8(e.what()))};
    }
    co_return out;
}

QCoro::Task<ProductImportResult> ProductImportRemoteDataSource::exchange(ProductImportRequest request, bool receipt,
                                                                         QString idempotencyKey) {
    const QString what = receipt ? QStringLiteral("receipt") : QStringLiteral("import");
    const QString shop = request.shopId.value_or(QString());
    // A receipt passes this point without a connection and checks for one after the request was
    // accepted, where a missing websocket means an unknown outcome and not offline.
    if (!receipt) {
        // The verdict of a batch may come over the websocket only: without it, nothing is sent.
        auto connecting = _rpc.awaitTransport();
        const bool up = co_await connecting;
        if (!up) {
            Log::w(tag + QStringLiteral("the websocket is down, holding %1 row(s) for shop %2").arg(request.products.size()).arg(shop));
            co_return ProductImportUnknown{error(OutboundFailureClass::offline, "no_network", QStringLiteral("no network"))};
        }
    }
    Log::i(tag + QStringLiteral("sending %1%2 row(s) for shop %3")
                     .arg(receipt ? QStringLiteral("receipt of ") : QString())
                     .arg(request.products.size())
                     .arg(shop));
    std::optional<QString> correlationId;
    try {
        auto sending = idempotencyKey.isEmpty()
                           ? _api.createWithProducts(std::move(request), QStringLiteral("HTTP"))
                           : _api.createWithProducts(std::move(request), QStringLiteral("HTTP"), idempotencyKey);
        const ProductImportAcceptResponse answer = co_await sending;
        // A verdict in the HTTP body ends the exchange here; the websocket is needed just for an
        // answer that accepts the request and defers the verdict.
        if (answer.hasVerdict()) {
            const bool success = answer.statusCode ? *answer.statusCode < 400
                                                   : !(answer.error && answer.error->message && !answer.error->message->isEmpty());
            auto result = verdict(answer.data, answer.error, success);
            Log::i(tag + QStringLiteral("the %1 answered over HTTP ").arg(what) + summary(result));
            co_return result;
        }
        correlationId = answer.responseCorrelationId();
        Log::i(tag + QStringLiteral("the %1 was accepted [correlationId=%2]").arg(what, correlationId.value_or(QString())));
    } catch (const RequestFailure& failure) {
        Log::e(tag + QStringLiteral("the %1 request failed").arg(what), failure);
        // Row errors are looked for before the status is classed: a 4xx would otherwise end as one
        // terminal rejection and the rows it named would be lost.
        if (auto refusals = refusalsIn(failure)) {
            Log::i(tag + QStringLiteral("the %1 was refused over HTTP ").arg(what) + summary(*refusals));
            co_return *refusals;
        }
        // A receipt whose request timed out is never taken as unsent: the client cannot tell a
        // connection that never came up from a request that went out and was not answered (its
        // connect time-out runs until the first answer byte), and the stock may have been booked.
        // As an unknown outcome, its kept verdict is looked up before it is sent again.
        const OutboundError e = OrderOutboundRemoteDataSource::fromDio(failure);
        if (e.failureClass == OutboundFailureClass::terminal) co_return ProductImportRejected{e};
        co_return ProductImportUnknown{e};
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("the %1 request failed").arg(what), e);
        co_return ProductImportUnknown{error(OutboundFailureClass::unknownOutcome, "transport", QString::fromUtf8(e.what()))};
    }
    // The request was accepted, so the missing id leaves nothing to wait on but does not mean it
    // was not carried out.
    if (!correlationId)
        co_return ProductImportUnknown{error(OutboundFailureClass::unknownOutcome, "unknown_response",
                                             QStringLiteral("the %1 was accepted without a correlation id").arg(what))};
    if (receipt) {
        auto connecting = _rpc.awaitTransport();
        const bool up = co_await connecting;
        if (!up) {
            Log::w(tag + QStringLiteral("the websocket was down [correlationId=%1]").arg(*correlationId));
            co_return ProductImportUnknown{error(OutboundFailureClass::unknownOutcome, "unknown_response",
                                                 QStringLiteral("the receipt was accepted while the websocket was down"))};
        }
    }
    std::optional<ProductImportResult> out;
    try {
        auto waiting = _rpc.awaitResponse(*correlationId, QStringLiteral("product-import.create_and_finish.success"), answerWait);
        const WsRpcResponse answer = co_await waiting;
        std::optional<ProductImportVerdictDto> data;
        std::optional<ProductImportErrorDto> err;
        // One side is decoded, chosen by the outcome, and only if it is an object. A success
        // without data gives a completed result with empty lists, whose rows send can then look up
        // for an import; a refusal without an error object gives a rejection that names no row.
        if (answer.isSuccess() && answer.data.data.is_object()) data = fromJson<ProductImportVerdictDto>(answer.data.data);
        if (!answer.isSuccess() && answer.data.error.is_object()) err = fromJson<ProductImportErrorDto>(answer.data.error);
        out = verdict(data, err, answer.isSuccess());
        Log::i(tag + QStringLiteral("the %1 answered [correlationId=%2] ").arg(what, *correlationId) + summary(*out));
    } catch (const WsRpcTimeoutException& e) {
        // The request was accepted before the wait began, so silence is an unknown outcome and not
        // a refusal: the rows may still have been booked.
        Log::e(tag + QStringLiteral("no %1 answer [correlationId=%2]").arg(what, *correlationId), e);
        out = ProductImportUnknown{error(OutboundFailureClass::unknownOutcome, "timeout",
                                         QStringLiteral("no %1 answer in %2s").arg(what).arg(answerWait.count() / 1000))};
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("the %1 answer could not be read").arg(what), e);
        out = ProductImportUnknown{error(OutboundFailureClass::unknownOutcome, "unknown_response", QString::fromUtf8(e.what()))};
    }
    co_return std::move(*out);
}

}  // namespace marvo
